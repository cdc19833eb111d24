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
#include "platform/jpeg/gdiplus.h"
#include "platform/jpeg/jpeg_encoder.h"
#include "tests/support/patterned_dib.h"
#include "twain/acquired_pages.h"

// A page of a PDF scan counts against the memory the pages in flight are given with the 24-bit
// bitmap it is painted into, wherever it is not read from its own rows, and with the rows made
// for the encoder where they are made from an 8- or 1-bit page's own: grey and black-and-white
// pages without --compact once let twice as many pages in as 300 MB hold.
TEST(PdfPageWorkBytes, APagePaintedFirstCountsItsBitmap) {
    constexpr int width = 301, height = 200;
    const std::size_t bitmap = BytesPerRow(width, 24) * height;
    enum TRead { OwnRows, MadeRows, Painted };
    struct Case {
        const char* what;
        int bits;
        bool compact, ocr, deskew;
        TRead read;
    };
    const Case cases[] = {
        {"colour, read from its rows", 24, false, false, false, OwnRows},
        {"colour, recognised from its rows", 24, false, true, false, OwnRows},
        {"colour, deskewed", 24, false, false, true, Painted},
        {"grey", 8, false, false, false, MadeRows},
        {"black and white", 1, false, false, false, MadeRows},
        {"grey, compact", 8, true, false, false, MadeRows},
        {"black and white, compact", 1, true, false, false, MadeRows},
        {"grey, recognised", 8, false, true, false, Painted},
        {"grey, compact and recognised", 8, true, true, false, Painted},
        {"grey, compact and deskewed", 8, true, false, true, Painted},
        {"4 bits, compact", 4, true, false, false, Painted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TScanOptions options;
        options.compact = c.compact;
        options.ocr = c.ocr;
        options.deskew = c.deskew;
        const HGLOBAL dib = MakePatternedDib(width, height, c.bits);
        const std::size_t extra = c.read == Painted    ? bitmap
                                  : c.read == MadeRows ? JpegRowMakerBytes(width)
                                                       : 0;
        EXPECT_EQ(PdfPageWorkBytes(options, dib), GlobalSize(dib) + extra);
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
    const HGLOBAL dib = MakeBlankDib(width, height, bits);
    auto* colours = reinterpret_cast<RGBQUAD*>(static_cast<BITMAPINFOHEADER*>(GlobalLock(dib)) + 1);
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

// An 8- or 1-bit page without --compact is the colour JPEG of the page it paints, made from its
// own rows: the painted page's very bytes. Identical pages still share a fingerprint; a changed
// pixel or colour table never does.
TEST(EncodeDibAsJpeg, IndexedPagesGiveThePaintedPagesBytes) {
    struct Case {
        const char* what;
        int bits, tableEntries, width;
    };
    const Case cases[] = {
        {"grey", 8, 0, 301},
        {"8 bits, a short table", 8, 100, 301},
        {"black and white, a row ending inside a byte", 1, 0, 301},
        {"black and white, whole bytes", 1, 0, 304},
    };
    ASSERT_TRUE(GdiplusStartupLayer());
    TJpegPageSettings settings;
    settings.quality = 85;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto page = [&] { return MakePatternedDib(c.width, 200, c.bits, c.tableEntries); };
        TOwnedDib painted(1, page());
        TBitmap bitmap;
        TAcquiredPage(1, painted.dib).PaintInto(bitmap);
        const TEncodedJpegPage expected = EncodeJpegPage(bitmap, settings);

        TOwnedDib first(1, page()), same(2, page()), pixel(3, page()), table(4, page());
        auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(pixel.dib));
        const int entries = c.tableEntries ? c.tableEntries : 1 << c.bits;
        reinterpret_cast<uint8_t*>(header + 1)[entries * sizeof(RGBQUAD)] ^= 0x80;
        GlobalUnlock(pixel.dib);
        header = static_cast<BITMAPINFOHEADER*>(GlobalLock(table.dib));
        reinterpret_cast<RGBQUAD*>(header + 1)[1].rgbRed ^= 1;
        GlobalUnlock(table.dib);

        const TEncodedJpegPage made = EncodeDibAsJpeg(first, settings);
        EXPECT_TRUE(made.encoded);
        EXPECT_FALSE(made.jpeg.empty());
        EXPECT_EQ(made.jpeg, expected.jpeg);
        EXPECT_EQ(first.dib, nullptr) << "the DIB goes once read";
        EXPECT_EQ(EncodeDibAsJpeg(same, settings).fingerprint, made.fingerprint);
        EXPECT_NE(EncodeDibAsJpeg(pixel, settings).fingerprint, made.fingerprint);
        EXPECT_NE(EncodeDibAsJpeg(table, settings).fingerprint, made.fingerprint);
    }
    GdiplusShutdownLayer();
}
