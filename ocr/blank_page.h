#pragma once
// Whether a scanned page holds anything: a feeder's empty backs and separator sheets are left
// out when the operator asks, so the test must never take a page with a line of text for one.
#include <cstddef>
#include <cstdint>
#include <functional>

class TBitmap;

// The grey a pixel of BGR rows is looked at as.
inline uint8_t BlankTestGrey(uint8_t blue, uint8_t green, uint8_t red) {
    return uint8_t((blue * 29u + green * 150u + red * 77u) >> 8);
}

// Top-down rows, rowStride bytes apart, of 1 (grey) or 3 (BGR) bytes a pixel, scanned at dpi
// (0: unknown, taken as an A4 page's width). Blank is paper with at most dust and noise on it:
// no mark 2 mm or more across, leaving out a 3 mm border where a scanner shows the sheet's edge.
bool IsBlankPage(const uint8_t* topRow, std::ptrdiff_t rowStride, int width, int height,
                 int bytesPerPixel, int dpi);
// The same of rows made on request: row(y) gives row y, valid until the next call, so a page
// held in another form is looked at without a copy of it whole.
using TBlankPageRow = std::function<const uint8_t*(int y)>;
bool IsBlankPage(const TBlankPageRow& row, int width, int height, int bytesPerPixel, int dpi);
// A 24-bit bitmap (any other is read as its 24-bit form).
bool IsBlankPage(const TBitmap& page, int dpi);
