#include <gtest/gtest.h>

#include <cstddef>

#include "cli/scan_command.h"
#include "platform/gdi/bitmap.h"
#include "tests/support/patterned_dib.h"

// A page of a PDF scan counts against the memory the pages in flight are given with the 24-bit
// bitmap it is painted into, wherever it is not read from its own rows: grey and black-and-white
// pages without --compact once let twice as many pages in as 300 MB hold.
TEST(PdfPageWorkBytes, APagePaintedFirstCountsItsBitmap) {
    constexpr int width = 301, height = 200;
    const std::size_t bitmap = BytesPerRow(width, 24) * height;
    struct Case {
        const char* what;
        int bits;
        bool compact, ocr, deskew;
        bool painted;
    };
    const Case cases[] = {
        {"colour, read from its rows", 24, false, false, false, false},
        {"colour, recognised from its rows", 24, false, true, false, false},
        {"colour, deskewed", 24, false, false, true, true},
        {"grey", 8, false, false, false, true},
        {"black and white", 1, false, false, false, true},
        {"grey, compact from its rows", 8, true, false, false, false},
        {"black and white, compact from its rows", 1, true, false, false, false},
        {"grey, compact and recognised", 8, true, true, false, true},
        {"grey, compact and deskewed", 8, true, false, true, true},
        {"4 bits, compact", 4, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TScanOptions options;
        options.compact = c.compact;
        options.ocr = c.ocr;
        options.deskew = c.deskew;
        const HGLOBAL dib = MakePatternedDib(width, height, c.bits);
        EXPECT_EQ(PdfPageWorkBytes(options, dib), GlobalSize(dib) + (c.painted ? bitmap : 0));
        GlobalFree(dib);
    }
}
