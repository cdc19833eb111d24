#pragma once
// Packed DIBs as every layer reads them: the header, the colour table, then the rows, each
// padded to a multiple of 4 bytes. A DIB comes from outside (a source, a BMP file), so what its
// header says is read here once and each reader decides what it accepts.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/gdi/gdi_types.h"

// The bytes of one row of width pixels at bitCount bits each, padded to 4 bytes; 0 when either
// is not positive.
uint64_t DibStride(int64_t width, int bitCount);

struct TDibHeader {
    BITMAPINFOHEADER header{};  // as found at the start of the block
    int64_t rows = 0;           // biHeight without its sign
    bool bottomUp = true;       // a positive biHeight stores the bottom row first
    uint64_t stride = 0;        // DibStride(biWidth, biBitCount)
    uint64_t imageBytes = 0;    // stride * rows, UINT64_MAX past what 64 bits hold
    // biClrUsed, or for 8 bits and fewer the whole table the depth can index when it is 0.
    uint64_t declaredColours = 0;
};

// The header at the start of a block of blockSize bytes; nothing when the block is shorter than
// the 40-byte header. Nothing else is checked.
std::optional<TDibHeader> ReadDibHeader(const void* block, std::size_t blockSize);
