// Turning pages and building thumbnails and preview images.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pdfscan/page_bitmaps.h"
#include "pdfscan_test_support.h"
#include "platform/gdi/bitmap.h"

namespace {

using pdfscan_test::FillPattern;
using pdfscan_test::FillSolid;

// Checks turning, thumbnail and preview code on bitmaps built in memory, so the expected result of
// each case can be worked out by hand. Pixel and SetPixel reach a pixel as three bytes in blue,
// green, red order, at 3 * x within its scan line, and the tests compare those triples. The
// turning calls change the bitmap they are given, so a test keeps the source page or fills a
// separate copy to compare with. The thumbnail and preview calls return a new bitmap instead.
std::vector<uint8_t> Pixel(const TBitmap& bitmap, int x, int y) {
    const uint8_t* p = bitmap.ScanLine(y) + 3 * x;
    return {p[0], p[1], p[2]};
}

// Copies three bytes without checking bounds: the bitmap must already be 24-bit and sized, x and y
// must lie inside it, and bgr must hold at least three values.
void SetPixel(TBitmap& bitmap, int x, int y, std::vector<uint8_t> bgr) {
    std::memcpy(bitmap.ScanLine(y) + 3 * x, bgr.data(), 3);
}

const std::vector<uint8_t> kWhite = {255, 255, 255};

}  // namespace

// Six different byte values tell a pixel swap from a plain byte reversal, which would put 6, 5, 4
// first instead of 4, 5, 6.
TEST(PdfScanRotate180, TwoByOneSwapsPixelsKeepingByteOrder) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(2, 1);
    SetPixel(bitmap, 0, 0, {1, 2, 3});
    SetPixel(bitmap, 1, 0, {4, 5, 6});
    Rotate180(bitmap);
    ASSERT_EQ(bitmap.Width(), 2);
    ASSERT_EQ(bitmap.Height(), 1);
    EXPECT_EQ(Pixel(bitmap, 0, 0), (std::vector<uint8_t>{4, 5, 6}));
    EXPECT_EQ(Pixel(bitmap, 1, 0), (std::vector<uint8_t>{1, 2, 3}));
}

// With one column, mirroring within a row changes nothing, so this passes only if the rows
// themselves change places.
TEST(PdfScanRotate180, OneByTwoSwapsRows) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(1, 2);
    SetPixel(bitmap, 0, 0, {1, 2, 3});
    SetPixel(bitmap, 0, 1, {4, 5, 6});
    Rotate180(bitmap);
    ASSERT_EQ(bitmap.Width(), 1);
    ASSERT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(Pixel(bitmap, 0, 0), (std::vector<uint8_t>{4, 5, 6}));
    EXPECT_EQ(Pixel(bitmap, 0, 1), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(PdfScanRotate180, TurningTwiceRestoresEveryByteOfTheFile) {
    // An odd width, so rows carry padding bytes.
    const std::string folder = pdfscan_test::ScratchFolder("rotate");
    TBitmap page;
    // 37 pixels take 111 bytes, which a BMP row pads to 112.
    FillPattern(page, 37, 23, 5);
    page.SaveToFile(folder + "1.bmp");
    const std::string before = pdfscan_test::ReadFileBytes(folder + "1.bmp");

    TBitmap turned;
    turned.LoadFromFile(folder + "1.bmp");
    Rotate180(turned);
    EXPECT_EQ(Pixel(turned, 36, 22), Pixel(page, 0, 0));
    EXPECT_EQ(Pixel(turned, 0, 0), Pixel(page, 36, 22));
    // A half turn sends (x, y) to (36 - x, 22 - y), so what stood at (26, 19) is now at (10, 3).
    EXPECT_EQ(Pixel(turned, 10, 3), Pixel(page, 26, 19));
    turned.SaveToFile(folder + "1.bmp");
    // Without this, a Rotate180 that did nothing would pass the round trip below.
    EXPECT_NE(pdfscan_test::ReadFileBytes(folder + "1.bmp"), before);

    TBitmap back;
    back.LoadFromFile(folder + "1.bmp");
    Rotate180(back);
    back.SaveToFile(folder + "1.bmp");
    EXPECT_EQ(pdfscan_test::ReadFileBytes(folder + "1.bmp"), before);
}

// A 3 x 2 page of six distinct pixels: each lands where a quarter turn puts it, and a turn
// each way, or two the same way, give back the page or its half turn exactly.
TEST(PdfScanRotateQuarter, PixelsLandWhereTheTurnPutsThemAndTurnsComposeExactly) {
    TBitmap page;
    page.SetPixelFormat(pf24bit);
    page.SetSize(3, 2);
    // Blue holds x and green holds y, so a misplaced pixel shows in the failure text where it came
    // from.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) SetPixel(page, x, y, {uint8_t(x), uint8_t(y), uint8_t(7)});
    struct Case {
        bool clockwise;
        int x, y;  // where the top-left pixel goes
    };
    // Clockwise sends (x, y) to (1 - y, x), so (0, 0) goes to (1, 0); the other way sends it to
    // (y, 2 - x), which is (0, 2).
    for (const Case c : {Case{true, 1, 0}, Case{false, 0, 2}}) {
        SCOPED_TRACE(c.clockwise);
        TBitmap turned;
        turned.Assign(page);
        RotateQuarter(turned, c.clockwise);
        ASSERT_EQ(turned.Width(), 2);
        ASSERT_EQ(turned.Height(), 3);
        EXPECT_EQ(Pixel(turned, c.x, c.y), Pixel(page, 0, 0));
        // The top-right pixel: right, it ends at the bottom right; left, at the top left.
        EXPECT_EQ(Pixel(turned, c.clockwise ? 1 : 0, c.clockwise ? 2 : 0), Pixel(page, 2, 0));
        RotateQuarter(turned, !c.clockwise);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(Pixel(turned, x, y), Pixel(page, x, y));
    }
    // Two clockwise turns take (x, y) to (1 - y, x) and then to (2 - x, 1 - y), which is the half
    // turn.
    TBitmap twice, half;
    twice.Assign(page);
    half.Assign(page);
    RotateQuarter(twice, true);
    RotateQuarter(twice, true);
    Rotate180(half);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(Pixel(twice, x, y), Pixel(half, x, y));
}

TEST(PdfScanThumbnail, PageIsCentredBetweenWhiteBars) {
    struct Case {
        int width, height;
        TPlacement inside;
    };
    // For 1000 x 1414 the height limits the scale: 1000 * 150 / 1414 is about 106, and (150 - 106)
    // / 2 leaves 22 white columns on each side.
    const Case cases[] = {
        {1000, 1414, {22, 0, 106, 150}},
        {1414, 1000, {0, 22, 150, 106}},
        {600, 600, {0, 0, 150, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        TBitmap page;
        FillSolid(page, c.width, c.height, 10, 20, 200);
        const auto thumbnail = MakeThumbnailBitmap(page, 150, 150);
        ASSERT_EQ(thumbnail->Width(), 150);
        ASSERT_EQ(thumbnail->Height(), 150);
        EXPECT_EQ(thumbnail->PixelFormat(), pf24bit);
        const TPlacement& in = c.inside;
        // A solid page stays solid when averaged; every pixel outside stays white.
        EXPECT_EQ(Pixel(*thumbnail, in.x, in.y), (std::vector<uint8_t>{10, 20, 200}));
        // The last pixel inside, (127, 149) in the first case, together with the white one at x =
        // 128 below, fixes the edge to the exact column.
        EXPECT_EQ(Pixel(*thumbnail, in.x + in.width - 1, in.y + in.height - 1),
                  (std::vector<uint8_t>{10, 20, 200}));
        if (in.x > 0) {
            EXPECT_EQ(Pixel(*thumbnail, in.x - 1, 75), kWhite);
            EXPECT_EQ(Pixel(*thumbnail, in.x + in.width, 75), kWhite);
            EXPECT_EQ(Pixel(*thumbnail, 0, 0), kWhite);
        }
        if (in.y > 0) {
            EXPECT_EQ(Pixel(*thumbnail, 75, in.y - 1), kWhite);
            EXPECT_EQ(Pixel(*thumbnail, 75, in.y + in.height), kWhite);
        }
    }
}

TEST(PdfScanThumbnail, ShrinkingAveragesInsteadOfPickingPixels) {
    // Alternate black and white columns: halftone gives grey, a nearest pick black or white.
    TBitmap page;
    FillSolid(page, 300, 300, 0, 0, 0);
    for (int y = 0; y < 300; ++y)
        for (int x = 1; x < 300; x += 2) SetPixel(page, x, y, {255, 255, 255});
    const auto thumbnail = MakeThumbnailBitmap(page, 150, 150);
    // Each target pixel covers one black and one white column, so the average is near 127; the
    // bounds leave room for the filter's weighting.
    const std::vector<uint8_t> middle = Pixel(*thumbnail, 75, 75);
    EXPECT_GT(middle[0], 90);
    EXPECT_LT(middle[0], 165);
}

TEST(PdfScanPreview, StretchedToTheDrawnSize) {
    TBitmap page;
    FillSolid(page, 1000, 1414, 30, 60, 90);
    const auto preview = MakePreviewBitmap(page, {343, 485});
    ASSERT_EQ(preview->Width(), 343);
    ASSERT_EQ(preview->Height(), 485);
    // The far corner shows that the stretch reaches the last row and column.
    EXPECT_EQ(Pixel(*preview, 342, 484), (std::vector<uint8_t>{30, 60, 90}));
    // A drawn size of zero yields an empty bitmap, not an exception.
    EXPECT_TRUE(MakePreviewBitmap(page, {0, 0})->Empty());
}
