#pragma once
// A packed DIB of a patterned page as a source delivers it, rows bottom-up: 24-bit colour, or 8,
// 4 or 1 bits a pixel with a colour table (tinted, so that its blue, green and red differ).
#include <cstddef>
#include <cstdint>

#include "platform/gdi/bitmap.h"
#include "platform/system/velorin_system.h"

// A packed DIB of the size and depth with its header filled in (100 dpi) and its colour table
// and rows zero. tableEntries: how many entries the table holds (biClrUsed), when fewer than the
// depth can index.
inline HGLOBAL MakeBlankDib(int width, int height, int bits, int tableEntries = 0) {
    const int entries = bits > 8 ? 0 : tableEntries > 0 ? tableEntries : 1 << bits;
    const std::size_t table = std::size_t(entries) * sizeof(RGBQUAD);
    const HGLOBAL dib = GlobalAlloc(
        GMEM_MOVEABLE | GMEM_ZEROINIT,
        sizeof(BITMAPINFOHEADER) + table + BytesPerRow(width, bits) * std::size_t(height));
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = uint16_t(bits);
    header->biClrUsed = tableEntries > 0 ? uint32_t(tableEntries) : 0;
    header->biXPelsPerMeter = header->biYPelsPerMeter = 3937;  // 100 dpi
    GlobalUnlock(dib);
    return dib;
}

// The pixels still use every index the depth has, past a short table too.
inline HGLOBAL MakePatternedDib(int width, int height, int bits = 24, int tableEntries = 0) {
    const int entries = bits > 8 ? 0 : tableEntries > 0 ? tableEntries : 1 << bits;
    const std::size_t stride = BytesPerRow(width, bits);
    const HGLOBAL dib = MakeBlankDib(width, height, bits, tableEntries);
    auto* colours = reinterpret_cast<RGBQUAD*>(static_cast<BITMAPINFOHEADER*>(GlobalLock(dib)) + 1);
    for (int i = 0; i < entries; ++i)
        colours[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
    uint8_t* rows = reinterpret_cast<uint8_t*>(colours + entries);
    for (int y = 0; y < height; ++y)
        for (std::size_t x = 0; x < stride; ++x) rows[y * stride + x] = uint8_t(x * 5 + y * 3);
    GlobalUnlock(dib);
    return dib;
}
