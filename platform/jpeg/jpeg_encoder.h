#pragma once
// The encoder both picture classes share, writing into memory so a caller can hand the whole
// file on in one write.
#include <cstddef>
#include <cstdint>
#include <string>

// The resolution a JPEG file states in its JFIF header, dots per inch across and down; without
// one the file states only its 1:1 aspect.
struct TJpegDensity {
    int x = 0, y = 0;
    bool Given() const { return x > 0 && y > 0 && x <= 65535 && y <= 65535; }
};

// Raises EInvalidGraphic for an empty image or one the library refuses (too large).
std::string EncodeJpegBgrToMemory(const uint8_t* firstRow, std::ptrdiff_t stride, int width,
                                  int height, int quality, TJpegDensity density = {});
// One component: rows of 8-bit grey values.
std::string EncodeJpegGrayToMemory(const uint8_t* firstRow, std::ptrdiff_t stride, int width,
                                   int height, int quality);
