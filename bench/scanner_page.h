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

// Page `number` (from 1) of the scanner's A4 300-dpi colour batch.
inline TScannerPage ScannerColourPage(int number = 1) {
    TPageFormat format;
    format.width = 2480;
    format.height = 3508;
    format.dpi = 300;
    TScannerPage page;
    HGLOBAL dib = MakeVirtualPage(format, number);
    if (!dib) return page;
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    page.width = int(header->biWidth);
    page.height = int(header->biHeight);
    const std::size_t rowBytes = std::size_t(page.width) * 3;
    const auto stride = std::size_t(DibStride(page.width, 24));
    const auto* pixels = reinterpret_cast<const unsigned char*>(header) + header->biSize;
    page.bgr.resize(rowBytes * std::size_t(page.height));
    for (int y = 0; y < page.height; ++y)
        std::memcpy(page.bgr.data() + std::size_t(y) * rowBytes,
                    pixels + std::size_t(page.height - 1 - y) * stride, rowBytes);
    GlobalUnlock(dib);
    GlobalFree(dib);
    return page;
}
