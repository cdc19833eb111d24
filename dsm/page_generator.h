#pragma once
// The virtual scanner's pages: a heading with the page number in large digits, a colour chart,
// a grey ramp and lines of text-like marks, the same for the same page number every time.
#include <string>
#include <vector>

#include "dsm/packed_dib.h"
#include "platform/system/velorin_system.h"

enum class TScanMode { Rgb, Gray, BlackWhite };

struct TPageFormat {
    int width = 0;  // pixels
    int height = 0;
    int dpi = 150;
    TScanMode mode = TScanMode::Rgb;
    // Image files delivered as the pages instead, page n the n-th, in colour or grey as each
    // file is; their resolution is the one set (dpiSet), else the file's, else 300.
    std::vector<std::string> images;
    bool dpiSet = false;
    // The back of a sheet: its heading and text, without the colour chart and the grey ramp,
    // so that a page tells by its pixels which side it is.
    bool back = false;
    // The part of the page delivered (a scan area), white beyond the page's edge; an empty
    // rectangle delivers the whole page.
    TPixelRect crop = {};
};

int BitCountOfMode(TScanMode mode);

// A new packed DIB (24-bit colour, 8-bit grey or 1-bit) of the page, or null when the format
// is impossible or memory ran out.
HGLOBAL MakeVirtualPage(const TPageFormat& format, int pageNumber);
