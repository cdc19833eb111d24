#pragma once
// The encoder both picture classes share, writing into memory so a caller can hand the whole
// file on in one write.
#include <cstddef>
#include <cstdint>
#include <string>

// Raises EInvalidGraphic for an empty image or one the library refuses (too large). dpi > 0 is
// stored as the file's JFIF density (dots per inch); 0 leaves the library's 1:1 aspect.
std::string EncodeJpegBgrToMemory(const uint8_t* firstRow, std::ptrdiff_t stride, int width,
                                  int height, int quality, int dpi = 0);
// One component: rows of 8-bit grey values.
std::string EncodeJpegGrayToMemory(const uint8_t* firstRow, std::ptrdiff_t stride, int width,
                                   int height, int quality);
