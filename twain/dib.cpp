// Measuring, checking and drawing packed DIBs. A DIB comes from a source, so nothing is read
// from it before its header, colour table and rows are known to lie inside its block.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/gdi/dib_header.h"
#include "platform/gdi/gdi.h"
#include "twain/twain.h"

namespace {

constexpr size_t InfoHeaderSize = sizeof(BITMAPINFOHEADER);

bool drawableBitCount(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The header of a block that holds at least a 40-byte header, locked; null otherwise.
const BITMAPINFOHEADER* lockHeader(HGLOBAL dib, size_t* blockSize) {
    *blockSize = GlobalSize(dib);
    if (*blockSize < InfoHeaderSize) return nullptr;
    return static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
}

// What the header of a block says, read under a lock of its own.
std::optional<TDibHeader> readHeader(HGLOBAL dib) {
    size_t size = 0;
    const BITMAPINFOHEADER* header = lockHeader(dib, &size);
    if (!header) return std::nullopt;
    std::optional<TDibHeader> read = ReadDibHeader(header, size);
    GlobalUnlock(dib);
    return read;
}

}  // namespace

int TWAIN_DibColorTableSize(const BITMAPINFOHEADER* header) {
    if (!header) return 0;
    // More than a 256-entry table is taken for no table at all.
    const uint64_t count = ReadDibHeader(header, sizeof *header)->declaredColours;
    return count > 256 ? 0 : int(count);
}

int TWAIN_DibColorTableSize(HGLOBAL dib) {
    size_t size = 0;
    const BITMAPINFOHEADER* header = lockHeader(dib, &size);
    if (!header) return 0;
    const int count = TWAIN_DibColorTableSize(header);
    GlobalUnlock(dib);
    return count;
}

const uint8_t* TWAIN_DibPixelData(const BITMAPINFOHEADER* header) {
    return reinterpret_cast<const uint8_t*>(header) + header->biSize +
           4 * size_t(TWAIN_DibColorTableSize(header));
}

int TWAIN_DibIsDrawable(const BITMAPINFOHEADER* header, size_t blockSize) {
    const std::optional<TDibHeader> dib = ReadDibHeader(header, blockSize);
    if (!dib) return 0;
    const BITMAPINFOHEADER& h = dib->header;
    // Only the 40-byte header that native transfers deliver; the core and the longer version
    // headers are refused rather than misread.
    if (h.biSize != InfoHeaderSize || h.biCompression != BI_RGB) return 0;
    if (!drawableBitCount(h.biBitCount) || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biHeight == INT32_MIN)
        return 0;
    const uint64_t head = InfoHeaderSize + 4 * uint64_t(TWAIN_DibColorTableSize(header));
    return head <= blockSize && dib->imageBytes <= blockSize - head;
}

int TWAIN_DibIsDrawable(HGLOBAL dib) {
    size_t size = 0;
    const BITMAPINFOHEADER* header = lockHeader(dib, &size);
    if (!header) return 0;
    const int drawable = TWAIN_DibIsDrawable(header, size);
    GlobalUnlock(dib);
    return drawable;
}

int TWAIN_DibPixelWidth(HGLOBAL dib) {
    const std::optional<TDibHeader> read = readHeader(dib);
    return read ? read->header.biWidth : 0;
}

int TWAIN_DibPixelHeight(HGLOBAL dib) {
    const std::optional<TDibHeader> read = readHeader(dib);
    // The rows of a top-down DIB are counted as rows too: a negative height would size the
    // caller's page bitmap as nothing.
    return read && read->rows <= INT32_MAX ? int(read->rows) : 0;
}

int TWAIN_DibBitsPerPixel(HGLOBAL dib) {
    const std::optional<TDibHeader> read = readHeader(dib);
    return read ? read->header.biBitCount : 0;
}

void TWAIN_PaintDib(HDC dc, int x, int y, int width, int height, HGLOBAL dib, int srcX, int srcY) {
    size_t size = 0;
    const BITMAPINFOHEADER* header = lockHeader(dib, &size);
    if (!header) return;
    // The rectangle is kept inside the DIB: the source and destination are the same size, so
    // whatever is cut from one is cut from the other.
    int64_t dx = x, dy = y, w = width, h = height, sx = srcX, sy = srcY;
    if (dc && TWAIN_DibIsDrawable(header, size)) {
        const int64_t rows = ReadDibHeader(header, size)->rows;
        if (sx < 0) {
            w += sx;
            dx -= sx;
            sx = 0;
        }
        if (sy < 0) {
            h += sy;
            dy -= sy;
            sy = 0;
        }
        w = std::min<int64_t>(w, header->biWidth - sx);
        h = std::min<int64_t>(h, rows - sy);
    }
    if (dc && w > 0 && h > 0 && dx <= INT32_MAX && dy <= INT32_MAX &&
        TWAIN_DibIsDrawable(header, size)) {
        const int tableSize = TWAIN_DibColorTableSize(header);
        const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(header);
        // An indexed DIB with a short colour table may still hold any index its depth allows;
        // the drawing gets a full table (missing entries black) so no index reads past it.
        std::vector<uint8_t> padded;
        if (header->biBitCount <= 8 && tableSize < (1 << header->biBitCount)) {
            const size_t full = size_t(1) << header->biBitCount;
            padded.assign(InfoHeaderSize + 4 * full, 0);
            std::memcpy(padded.data(), header, InfoHeaderSize + 4 * size_t(tableSize));
            auto* copy = reinterpret_cast<BITMAPINFOHEADER*>(padded.data());
            copy->biClrUsed = uint32_t(full);
            info = reinterpret_cast<const BITMAPINFO*>(padded.data());
        }
        StretchDIBits(dc, int(dx), int(dy), int(w), int(h), int(sx), int(sy), int(w), int(h),
                      TWAIN_DibPixelData(header), info, DIB_RGB_COLORS, SRCCOPY);
    }
    GlobalUnlock(dib);
}

HPALETTE TWAIN_BuildDibPalette(HGLOBAL dib) {
    size_t size = 0;
    const BITMAPINFOHEADER* header = lockHeader(dib, &size);
    if (!header) return nullptr;
    int count = TWAIN_DibColorTableSize(header);
    // The colour table must lie in the block; one that does not is treated as absent.
    if (header->biSize < InfoHeaderSize || uint64_t(header->biSize) + 4 * uint64_t(count) > size)
        count = 0;
    const int entries = count ? count : 256;
    std::vector<uint8_t> storage(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * size_t(entries), 0);
    auto* palette = reinterpret_cast<LOGPALETTE*>(storage.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = uint16_t(entries);
    PALETTEENTRY* entriesOut = palette->palPalEntry;
    if (count) {
        const auto* colors = reinterpret_cast<const RGBQUAD*>(
            reinterpret_cast<const uint8_t*>(header) + header->biSize);
        for (int i = 0; i < count; ++i)
            entriesOut[i] =
                PALETTEENTRY{colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue, 0};
    } else {
        std::memcpy(entriesOut, HalftonePalette.data(),
                    sizeof(PALETTEENTRY) * HalftonePalette.size());
    }
    HPALETTE result = CreatePalette(palette);
    GlobalUnlock(dib);
    return result;
}
