#pragma once
// The virtual scanner's own A4 300-dpi colour page, made by the scanner's page code linked into
// the benchmark (velorin_bench_pages): the page every yardstick encodes, so that it does the
// work the benchmarked code does on the pages it is given.
#include <cstdint>
#include <cstring>
#include <vector>

#include "dsm/page_generator.h"
#include "platform/gdi/dib_header.h"

struct TScannerPage {
    int width = 0, height = 0;
    std::vector<unsigned char> bgr;  // top-down rows, 3 bytes a pixel, no padding
};

// Hands each row of page `number` (from 1) of the scanner's A4 300-dpi colour batch to row(y,
// bgr), top row first, from the scanner's own block (one page in memory); false when the page
// could not be made.
template <typename Row>
bool ScannerColourRows(int number, Row&& row) {
    TPageFormat format;
    format.width = 2480;
    format.height = 3508;
    format.dpi = 300;
    HGLOBAL dib = MakeVirtualPage(format, number);
    if (!dib) return false;
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    const int width = int(header->biWidth), height = int(header->biHeight);
    const auto stride = std::size_t(DibStride(width, 24));
    const auto* pixels = reinterpret_cast<const unsigned char*>(header) + header->biSize;
    for (int y = 0; y < height; ++y) row(y, pixels + std::size_t(height - 1 - y) * stride);
    GlobalUnlock(dib);
    GlobalFree(dib);
    return true;
}

// The same page whole.
inline TScannerPage ScannerColourPage(int number = 1) {
    TScannerPage page;
    page.width = 2480;
    page.height = 3508;
    const std::size_t rowBytes = std::size_t(page.width) * 3;
    page.bgr.resize(rowBytes * std::size_t(page.height));
    if (!ScannerColourRows(number, [&](int y, const unsigned char* bgr) {
            std::memcpy(page.bgr.data() + std::size_t(y) * rowBytes, bgr, rowBytes);
        }))
        return {};
    return page;
}
