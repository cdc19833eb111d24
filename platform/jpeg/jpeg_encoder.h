#pragma once
// The encoder both picture classes share, writing into memory so a caller can hand the whole
// file on in one write.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The resolution a JPEG file states in its JFIF header, dots per inch across and down; without
// one the file states only its 1:1 aspect.
struct TJpegDensity {
    int x = 0, y = 0;
    bool Given() const { return x > 0 && y > 0 && x <= 65535 && y <= 65535; }
};

// Told of rows [top, top + count) once the library has read them, every row once, top first:
// a caller that makes a pass of its own over the rows makes it while they are still in the
// cache. Called on the encoding thread; must not throw.
using TJpegRowsRead = std::function<void(int top, int count)>;

// Raises EInvalidGraphic for an empty image or one the library refuses (too large).
// threads: how many threads a large image may be split over in strips (joined into the very
// bytes of one call); 1 encodes it whole on the caller's thread, as a worker of the page pool
// does when other pages keep the other cores busy; 0 takes every usable core. rowsRead, when
// given, is told of all the rows before the call returns (of a page in strips, of all of them
// at the end), and of some of them only when it raises.
std::string EncodeJpegBgrToMemory(const uint8_t* firstRow, std::ptrdiff_t stride, int width,
                                  int height, int quality, int threads = 0,
                                  TJpegDensity density = {}, const TJpegRowsRead& rowsRead = {});
// Makes rows [top, top + count) of an image into out, rows `stride` bytes apart, for an encoder
// that never holds the whole image. Called on the encoding threads, for different rows at once
// when the image is encoded in strips; what it raises, the encoding raises.
using TJpegRowMaker = std::function<void(int top, int count, uint8_t* out, std::size_t stride)>;
// EncodeJpegBgrToMemory of the BGR rows makeRows makes, a few at a time on each thread: the
// very bytes, without the whole image in memory.
std::string EncodeJpegBgrRowsToMemory(const TJpegRowMaker& makeRows, int width, int height,
                                      int quality, int threads = 0, TJpegDensity density = {});
// The most memory EncodeJpegBgrRowsToMemory takes for the rows it has made, on all its threads,
// with makerBytes more that the maker takes on each thread while it makes rows.
std::size_t JpegRowMakerBytes(int width, std::size_t makerBytes = 0);
// One component: rows of 8-bit grey values, encoded whole on the caller's thread; rowsRead as
// above.
std::string EncodeJpegGrayToMemory(const uint8_t* firstRow, std::ptrdiff_t stride, int width,
                                   int height, int quality, const TJpegRowsRead& rowsRead = {});
