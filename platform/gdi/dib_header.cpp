#include "platform/gdi/dib_header.h"

#include <cstring>

uint64_t DibStride(int64_t width, int bitCount) {
    if (width <= 0 || bitCount <= 0) return 0;
    return (uint64_t(width) * uint64_t(bitCount) + 31) / 32 * 4;
}

std::optional<TDibHeader> ReadDibHeader(const void* block, std::size_t blockSize) {
    if (!block || blockSize < sizeof(BITMAPINFOHEADER)) return std::nullopt;
    TDibHeader dib;
    std::memcpy(&dib.header, block, sizeof dib.header);
    const int64_t height = dib.header.biHeight;
    dib.rows = height < 0 ? -height : height;
    dib.bottomUp = height > 0;
    dib.stride = DibStride(dib.header.biWidth, dib.header.biBitCount);
    // A header can promise more than 64 bits count; such a size stays the largest there is
    // rather than wrapping round to one that looks small.
    const uint64_t rows = uint64_t(dib.rows);
    dib.imageBytes = rows && dib.stride > UINT64_MAX / rows ? UINT64_MAX : dib.stride * rows;
    dib.declaredColours = dib.header.biClrUsed;
    if (dib.declaredColours == 0 && dib.header.biBitCount <= 8)
        dib.declaredColours = uint64_t(1) << dib.header.biBitCount;
    return dib;
}
