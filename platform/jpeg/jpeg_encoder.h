#pragma once
// The encoder both picture classes share, writing into memory so a caller can hand the whole
// file on in one write.
#include <cstddef>
#include <cstdint>
#include <string>

// Raises EInvalidGraphic for an empty image or one the library refuses (too large).
// threads: how many threads a large image may be split over in strips (joined into the very
// bytes of one call); 1 encodes it whole on the caller's thread, as a worker of the page pool
// does when other pages keep the other cores busy; 0 takes every usable core.
std::string EncodeJpegBgrToMemory(const uint8_t* firstRow, std::ptrdiff_t stride, int width,
                                  int height, int quality, int threads = 0);
