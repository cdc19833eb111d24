/*
 * Defines the records, constants and colour helpers that the bitmap and palette code share. Some
 * records are copied to and from files as raw bytes, so field order and size must not change.
 */
#pragma once
// The Windows bitmap records our bitmaps, DIBs and BMP files use, laid out byte for byte.
#include <cstdint>

#pragma pack(push, 2)
// With default alignment bfSize would move to offset 4 and the record would grow to 16 bytes.
struct BITMAPFILEHEADER {
    uint16_t bfType;
    uint32_t bfSize;
    uint16_t bfReserved1;
    uint16_t bfReserved2;
    uint32_t bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);

struct BITMAPINFOHEADER {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;  // positive: rows stored bottom-up
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// Blue comes first here but red in PALETTEENTRY; a raw copy between them would swap the two.
struct RGBQUAD {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;
};

// Only the first colour is declared; the table runs on past it, starting biSize bytes from the
// header's beginning.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

struct PALETTEENTRY {
    uint8_t peRed;
    uint8_t peGreen;
    uint8_t peBlue;
    uint8_t peFlags;
};

// palNumEntries gives the real length of the trailing array.
struct LOGPALETTE {
    uint16_t palVersion;
    uint16_t palNumEntries;
    PALETTEENTRY palPalEntry[1];
};

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t DIB_RGB_COLORS = 0;
constexpr uint32_t SRCCOPY = 0x00CC0020;
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;
constexpr uint8_t PC_NOCOLLAPSE = 4;

// A colour as Windows keeps it: 0x00BBGGRR.
using TColor = uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr uint8_t GetRValue(TColor c) {
    return c & 0xFF;
}
constexpr uint8_t GetGValue(TColor c) {
    return (c >> 8) & 0xFF;
}
constexpr uint8_t GetBValue(TColor c) {
    return (c >> 16) & 0xFF;
}
// RGB(255, 0, 0) is 0x0000FF: red is the low byte.
constexpr TColor RGB(uint8_t r, uint8_t g, uint8_t b) {
    return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}

class TDeviceContext;
using HDC = TDeviceContext*;
class TLogicalPalette;
using HPALETTE = TLogicalPalette*;
