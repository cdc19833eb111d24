/*
 * Computes the layout of packed DIBs, writes them and crops them. PackedDibLayout decides all
 * sizes and offsets, both for blocks to be allocated and for checking a block received, so the
 * writer and the reader agree on where a row lies. A writer owns its locked block until Release()
 * unlocks it and hands it over. Cropping reads through TLockedPage, which owns the source page,
 * and writes into a second block.
 */
#include "dsm/packed_dib.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/gdi/dib_header.h"

std::optional<TPackedDibLayout> PackedDibLayout(int width, int height, int bitCount) {
    if (width <= 0 || height <= 0) return std::nullopt;
    if (bitCount != 1 && bitCount != 8 && bitCount != 24) return std::nullopt;
    TPackedDibLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bitCount = bitCount;
    layout.colours = bitCount == 1 ? 2 : bitCount == 8 ? 256 : 0;
    // For example, 10 pixels at 1 bit need 2 bytes, padded to a stride of 4, and the pixels start
    // at 40 + 2 * 4 = 48.
    layout.stride = std::size_t(DibStride(width, bitCount));
    layout.pixelOffset = sizeof(BITMAPINFOHEADER) + layout.colours * sizeof(RGBQUAD);
    // biSizeImage is 32 bits wide.
    const std::size_t image = layout.stride * std::size_t(height);
    // Dividing back reveals a product that wrapped where size_t is narrow. The second test keeps
    // the header, table and pixels together within 32 bits.
    if (image / layout.stride != std::size_t(height) ||
        image > std::numeric_limits<uint32_t>::max() - layout.pixelOffset)
        return std::nullopt;
    layout.totalBytes = layout.pixelOffset + image;
    return layout;
}

// 300 dpi gives 11811.02, stored as 11811.
int32_t DibPelsPerMeter(int dpi) {
    return int32_t(std::lround(dpi / 0.0254));
}

// On failure both pointers stay null, so callers must check Valid() before using Row().
TPackedDibWriter::TPackedDibWriter(const TPackedDibLayout& layout, int dpi) : layout_(layout) {
    block_ = GlobalAlloc(GMEM_MOVEABLE, layout.totalBytes);
    if (!block_) return;
    auto* base = static_cast<uint8_t*>(GlobalLock(block_));
    if (!base) {
        GlobalFree(block_);
        block_ = nullptr;
        return;
    }
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = layout.width;
    // A positive height declares the rows bottom-up, which Row() relies on.
    header.biHeight = layout.height;
    header.biPlanes = 1;
    header.biBitCount = uint16_t(layout.bitCount);
    header.biCompression = BI_RGB;
    header.biSizeImage = uint32_t(layout.stride * std::size_t(layout.height));
    header.biXPelsPerMeter = DibPelsPerMeter(dpi);
    header.biYPelsPerMeter = header.biXPelsPerMeter;
    header.biClrUsed = layout.colours;
    header.biClrImportant = 0;
    std::memcpy(base, &header, sizeof header);
    auto* table = reinterpret_cast<RGBQUAD*>(base + sizeof header);
    for (uint32_t i = 0; i < layout.colours; ++i) {
        // With two entries the levels are 0 and 255; with 256 each index is its own level.
        const uint8_t level = layout.colours == 2 ? uint8_t(i * 255) : uint8_t(i);
        table[i] = RGBQUAD{level, level, level, 0};
    }
    pixels_ = base + layout.pixelOffset;
}

TPackedDibWriter::~TPackedDibWriter() {
    if (!block_) return;
    GlobalUnlock(block_);
    GlobalFree(block_);
}

HGLOBAL TPackedDibWriter::Release() {
    HGLOBAL block = block_;
    if (block) GlobalUnlock(block);
    block_ = nullptr;
    pixels_ = nullptr;
    return block;
}

namespace {

// The source page's rows, read through its header.
struct TLockedPage {
    // Takes ownership of the page. The layout stays empty when the lock fails, the block is too
    // small for its header or its pixels, or the header is unsupported, such as a negative height;
    // Row() may be used only when it is set.
    explicit TLockedPage(HGLOBAL page)
        : handle(page), base(static_cast<uint8_t*>(GlobalLock(page))) {
        if (!base || GlobalSize(page) < sizeof(BITMAPINFOHEADER)) return;
        std::memcpy(&header, base, sizeof header);
        layout = PackedDibLayout(header.biWidth, header.biHeight, header.biBitCount);
        if (layout && GlobalSize(page) < layout->totalBytes) layout.reset();
    }
    // Frees the page on every way out of CropPackedDib, failures included.
    ~TLockedPage() {
        if (base) GlobalUnlock(handle);
        GlobalFree(handle);
    }
    TLockedPage(const TLockedPage&) = delete;
    TLockedPage& operator=(const TLockedPage&) = delete;
    const uint8_t* Row(int y) const {
        return base + layout->pixelOffset + std::size_t(layout->height - 1 - y) * layout->stride;
    }

    HGLOBAL handle;
    uint8_t* base;
    BITMAPINFOHEADER header{};
    std::optional<TPackedDibLayout> layout;
};

}  // namespace

HGLOBAL CropPackedDib(HGLOBAL page, const TPixelRect& rect) {
    const TLockedPage source(page);
    if (!source.layout) return nullptr;
    const TPackedDibLayout& from = *source.layout;
    const auto layout = PackedDibLayout(rect.width, rect.height, from.bitCount);
    if (!layout) return nullptr;
    // Rounding restores the dpi that was stored: 11811 comes back as 300, where truncation would
    // give 299.
    TPackedDibWriter dib(*layout, int(std::lround(source.header.biXPelsPerMeter * 0.0254)));
    if (!dib.Valid()) return nullptr;
    // Index 1 of a 1-bit table and 255 of the grey ramp are white, as 0xFF is in colour.
    const int x0 = std::max(0, rect.x), x1 = std::min(from.width, rect.x + rect.width);
    for (int y = 0; y < rect.height; ++y) {
        uint8_t* out = dib.Row(y);
        std::memset(out, 0xFF, layout->stride);
        const int sy = rect.y + y;
        // Rows above or below the page, or a rectangle wholly beside it, keep the white fill.
        if (sy < 0 || sy >= from.height || x0 >= x1) continue;
        const uint8_t* in = source.Row(sy);
        if (from.bitCount == 1) {
            for (int x = x0; x < x1; ++x) {
                const int to = x - rect.x;
                // Only black pixels need work, as the row starts white. With rect.x = 3, source
                // pixel 10 is bit 0x20 of byte 1 and clears bit 0x01 of output byte 0.
                if (!(in[x >> 3] & (0x80 >> (x & 7)))) out[to >> 3] &= uint8_t(~(0x80 >> (to & 7)));
            }
        } else {
            const std::size_t bytes = std::size_t(from.bitCount / 8);
            // A negative rect.x shifts the copy right: at -5, source column 0 lands in output
            // column 5.
            std::memcpy(out + std::size_t(x0 - rect.x) * bytes, in + std::size_t(x0) * bytes,
                        std::size_t(x1 - x0) * bytes);
        }
    }
    return dib.Release();
}
