#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <string>

#include "cli/pdf_page_work.h"
#include "cli/scan_command.h"
#include "ocr/blank_page.h"
#include "platform/gdi/bitmap.h"
#include "tests/support/patterned_dib.h"
#include "twain/acquired_pages.h"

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

namespace {

// A grey (8 bits) or black-and-white (1 bit) page at 100 dpi, rows bottom-up, on white paper
// whose colour table may run backwards; a 4 mm square of ink in its middle when marked.
HGLOBAL paperDib(int bits, bool invertedTable, bool marked) {
    constexpr int width = 400, height = 560, mark = 16;
    const int entries = 1 << bits;
    const std::size_t stride = BytesPerRow(width, bits);
    const std::size_t table = std::size_t(entries) * sizeof(RGBQUAD);
    const HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT,
                                    sizeof(BITMAPINFOHEADER) + table + stride * height);
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = uint16_t(bits);
    header->biXPelsPerMeter = header->biYPelsPerMeter = 3937;
    auto* colours = reinterpret_cast<RGBQUAD*>(header + 1);
    for (int i = 0; i < entries; ++i) {
        const auto tone = uint8_t(i * 255 / (entries - 1));
        const uint8_t shown = invertedTable ? uint8_t(255 - tone) : tone;
        colours[i] = {shown, shown, shown, 0};
    }
    const int paper = invertedTable ? 0 : entries - 1;
    const int ink = entries - 1 - paper;
    uint8_t* rows = reinterpret_cast<uint8_t*>(colours + entries);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool inked =
                marked && std::abs(x - width / 2) < mark / 2 && std::abs(y - height / 2) < mark / 2;
            const int index = inked ? ink : paper;
            uint8_t* row = rows + std::size_t(y) * stride;
            if (bits == 8) {
                row[x] = uint8_t(index);
            } else if (index) {
                row[x / 8] |= uint8_t(0x80 >> (x % 8));
            }
        }
    GlobalUnlock(dib);
    return dib;
}

}  // namespace

// The blank test reads grey and black-and-white pages from their own rows, as they paint:
// the same answer as the painted page, without its 24-bit copy (with --skip-blank that copy
// was made for every page outside the memory the pages in flight are given).
TEST(IsBlankDib, GreyAndBlackAndWhitePagesAreLookedAtAsTheyPaint) {
    for (const int bits : {8, 1})
        for (const bool inverted : {false, true})
            for (const bool marked : {false, true}) {
                SCOPED_TRACE(std::to_string(bits) + " bits" + (inverted ? ", inverted table" : "") +
                             (marked ? ", marked" : ", paper"));
                const HGLOBAL dib = paperDib(bits, inverted, marked);
                TBitmap painted;
                TAcquiredPage(1, dib).PaintInto(painted);
                EXPECT_EQ(IsBlankPage(painted, 100), !marked);
                EXPECT_EQ(IsBlankDib(dib, 100), !marked);
                GlobalFree(dib);
            }
}

#if !defined(__SANITIZE_ADDRESS__)
namespace {

// The process's address space now, from /proc/self/statm.
std::size_t addressSpaceBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * std::size_t(sysconf(_SC_PAGESIZE));
}

}  // namespace

// Nor is a large page painted for it: a 1-bit page 10000 x 14000 is 17 MB, its 24-bit copy
// 420 MB, which the address space left here cannot take. (The address sanitizer reserves its
// shadow up front, so this is not run under it.)
TEST(IsBlankDibDeathTest, ALargeBlackAndWhitePageIsLookedAtWithoutItsColourCopy) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto lookWithLittleRoom = [] {
        const HGLOBAL dib = MakePatternedDib(10000, 14000, 1);
        rlimit limit{};
        limit.rlim_cur = addressSpaceBytes() + (std::size_t(150) << 20);
        limit.rlim_max = RLIM_INFINITY;
        setrlimit(RLIMIT_AS, &limit);
        IsBlankDib(dib, 300);
        std::_Exit(0);
    };
    EXPECT_EXIT(lookWithLittleRoom(), ::testing::ExitedWithCode(0), "");
}
#endif
