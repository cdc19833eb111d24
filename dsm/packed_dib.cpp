#include "dsm/packed_dib.h"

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
    layout.stride = std::size_t(DibStride(width, bitCount));
    layout.pixelOffset = sizeof(BITMAPINFOHEADER) + layout.colours * sizeof(RGBQUAD);
    // biSizeImage is 32 bits wide.
    const std::size_t image = layout.stride * std::size_t(height);
    if (image / layout.stride != std::size_t(height) ||
        image > std::numeric_limits<uint32_t>::max() - layout.pixelOffset)
        return std::nullopt;
    layout.totalBytes = layout.pixelOffset + image;
    return layout;
}

int32_t DibPelsPerMeter(int dpi) {
    return int32_t(std::lround(dpi / 0.0254));
}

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
