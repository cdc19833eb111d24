#pragma once
// The encoder both picture classes share, writing into memory so a caller can hand the whole
// file on in one write.
#include <cstddef>
#include <cstdint>
#include <string>

// Raises EInvalidGraphic for an empty image or one the library refuses (too large).
std::string EncodeJpegBgrToMemory(const uint8_t* firstRow, std::ptrdiff_t stride, int width,
                                  int height, int quality);
