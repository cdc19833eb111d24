/*
 * Checks the GDI-style drawing calls against small images whose pixels can be worked out by hand
 * or by formula. Bitmaps are filled through set and pattern, stretched onto another bitmap or onto
 * themselves, and read back through at as blue, green, red triples. For packed DIBs, makeDib
 * encodes an image and expected computes independently what each pixel should decode to, so the
 * two must change together. The last test compares rows produced in bands with the same stretch
 * drawn onto a whole bitmap, byte for byte.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/stretch_engine.h"

namespace {

struct Px {
    int b, g, r;
    bool operator==(const Px&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Px& p) {
    return os << "(b" << p.b << " g" << p.g << " r" << p.r << ")";
}

// Bytes are read in memory order, blue first, stepping 4 bytes per pixel for pf32bit and 3
// otherwise. The fourth byte of a 32-bit pixel is left out of the comparison. Coordinates are not
// checked, so callers must stay inside the bitmap.
Px at(const TBitmap& bm, int x, int y) {
    const uint8_t* p = bm.ScanLine(y) + x * (bm.PixelFormat() == pf32bit ? 4 : 3);
    return {p[0], p[1], p[2]};
}

// The step is fixed at 3 bytes, so this works on 24-bit bitmaps only, unlike at.
void set(TBitmap& bm, int x, int y, Px c) {
    uint8_t* p = bm.ScanLine(y) + x * 3;
    p[0] = uint8_t(c.b), p[1] = uint8_t(c.g), p[2] = uint8_t(c.r);
}

// Format and brush are set before SetSize because the tests count on the newly sized area already
// having the fill colour.
void makeBitmap(TBitmap& bm, int w, int h, TColor fill = clBlack, TPixelFormat f = pf24bit) {
    bm.SetPixelFormat(f);
    bm.Canvas().SetBrushColor(fill);
    bm.SetSize(w, h);
}

// Gives neighbouring pixels different colours, so a shift or mirror shows up: pattern(2, 1) is b85
// g81 r5, while pattern(3, 1) is b122 g86 r6. The mask keeps each channel within a byte, so the
// value survives being stored by set.
Px pattern(int x, int y) {
    return {(x * 37 + y * 11) & 255, (x * 5 + y * 71) & 255, (x * y + 3) & 255};
}

TEST(StretchBltTest, HalftoneAveragesTheCoveredArea) {
    TBitmap src, dst;
    makeBitmap(src, 4, 2);
    set(src, 0, 0, {10, 0, 255});
    set(src, 1, 0, {20, 0, 255});
    set(src, 0, 1, {30, 100, 0});
    set(src, 1, 1, {41, 100, 0});
    set(src, 2, 0, {200, 200, 200});
    set(src, 3, 0, {200, 200, 200});
    set(src, 2, 1, {200, 200, 200});
    set(src, 3, 1, {200, 200, 200});
    makeBitmap(dst, 2, 1);
    // The mode belongs to the device context drawn onto, so it is set on the target, not the
    // source.
    SetStretchBltMode(dst.Canvas().Handle(), HALFTONE);
    ASSERT_NE(
        StretchBlt(dst.Canvas().Handle(), 0, 0, 2, 1, src.Canvas().Handle(), 0, 0, 4, 2, SRCCOPY),
        0);
    EXPECT_EQ(at(dst, 0, 0), (Px{25, 50, 128}));  // 101 / 4 rounds to 25, 510 / 4 to 128
    EXPECT_EQ(at(dst, 1, 0), (Px{200, 200, 200}));

    // Three pixels onto two: the middle one is shared half and half.
    TBitmap row, half;
    makeBitmap(row, 3, 1);
    set(row, 0, 0, {0, 0, 0});
    set(row, 1, 0, {90, 90, 90});
    set(row, 2, 0, {180, 180, 180});
    makeBitmap(half, 2, 1);
    SetStretchBltMode(half.Canvas().Handle(), HALFTONE);
    StretchBlt(half.Canvas().Handle(), 0, 0, 2, 1, row.Canvas().Handle(), 0, 0, 3, 1, SRCCOPY);
    // Each target pixel covers 1.5 source pixels: (0 + 90 / 2) / 1.5 = 30 on the left and (90 / 2
    // + 180) / 1.5 = 150 on the right. The tolerance of 1 allows for rounding.
    EXPECT_NEAR(at(half, 0, 0).g, 30, 1);
    EXPECT_NEAR(at(half, 1, 0).g, 150, 1);
}

TEST(StretchBltTest, EqualSizeIsAnExactCopyWithClipping) {
    TBitmap src;
    makeBitmap(src, 9, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) set(src, x, y, pattern(x, y));
    for (int mode : {HALFTONE, COLORONCOLOR}) {
        TBitmap dst;
        makeBitmap(dst, 9, 7, RGB(1, 2, 3));
        SetStretchBltMode(dst.Canvas().Handle(), mode);
        StretchBlt(dst.Canvas().Handle(), 0, 0, 9, 7, src.Canvas().Handle(), 0, 0, 9, 7, SRCCOPY);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) ASSERT_EQ(at(dst, x, y), pattern(x, y)) << mode;

        // Shifted up-left by two: the rest of the target is untouched.
        TBitmap shifted;
        makeBitmap(shifted, 9, 7, RGB(1, 2, 3));
        SetStretchBltMode(shifted.Canvas().Handle(), mode);
        StretchBlt(shifted.Canvas().Handle(), -2, -2, 9, 7, src.Canvas().Handle(), 0, 0, 9, 7,
                   SRCCOPY);
        EXPECT_EQ(at(shifted, 0, 0), pattern(2, 2));
        EXPECT_EQ(at(shifted, 6, 4), pattern(8, 6));
        // Target (7, 5) would need source (9, 7), just past the last pixel (8, 6), so the fill
        // stays. RGB takes red first while Px lists blue first, hence 3, 2, 1.
        EXPECT_EQ(at(shifted, 7, 5), (Px{3, 2, 1}));
    }
}

TEST(StretchBltTest, NearestPixelAndEnlarging) {
    TBitmap src, dst;
    makeBitmap(src, 2, 1);
    set(src, 0, 0, {0, 0, 0});
    set(src, 1, 0, {200, 100, 40});
    makeBitmap(dst, 4, 1);
    SetStretchBltMode(dst.Canvas().Handle(), COLORONCOLOR);
    StretchBlt(dst.Canvas().Handle(), 0, 0, 4, 1, src.Canvas().Handle(), 0, 0, 2, 1, SRCCOPY);
    // Each source pixel becomes two target pixels with no blending: targets 0 and 1 take source 0,
    // targets 2 and 3 take source 1.
    EXPECT_EQ(at(dst, 1, 0), (Px{0, 0, 0}));
    EXPECT_EQ(at(dst, 2, 0), (Px{200, 100, 40}));

    // The return value is the mode that was set before, here the one from the first half of the
    // test.
    EXPECT_EQ(SetStretchBltMode(dst.Canvas().Handle(), HALFTONE), COLORONCOLOR);
    StretchBlt(dst.Canvas().Handle(), 0, 0, 4, 1, src.Canvas().Handle(), 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(at(dst, 0, 0), (Px{0, 0, 0}));  // the edges hold their pixel
    EXPECT_EQ(at(dst, 3, 0), (Px{200, 100, 40}));
    // The centre of target pixel 1 lies at 1.5 / 2 = 0.75 in the source, a quarter of the way from
    // centre 0.5 to centre 1.5, so 200, 100, 40 give 50, 25, 10.
    EXPECT_EQ(at(dst, 1, 0), (Px{50, 25, 10}));  // a quarter of the way
    EXPECT_EQ(SetStretchBltMode(nullptr, HALFTONE), 0);
    EXPECT_EQ(StretchBlt(dst.Canvas().Handle(), 0, 0, 4, 1, nullptr, 0, 0, 2, 1, SRCCOPY), 0);
}

TEST(StretchBltTest, OntoItselfReadsTheOldPixels) {
    TBitmap bm;
    makeBitmap(bm, 4, 1);
    for (int x = 0; x < 4; ++x) set(bm, x, 0, pattern(x, 0));
    // Source columns 0 to 2 overlap target columns 1 to 3. A plain left-to-right copy in place
    // would read pixels it had just written and smear pattern(0, 0) along the row.
    StretchBlt(bm.Canvas().Handle(), 1, 0, 3, 1, bm.Canvas().Handle(), 0, 0, 3, 1, SRCCOPY);
    for (int x = 1; x < 4; ++x) EXPECT_EQ(at(bm, x, 0), pattern(x - 1, 0));
}

TEST(StretchBltTest, NegativeWidthMirrors) {
    TBitmap src, dst;
    makeBitmap(src, 3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) set(src, x, y, pattern(x, y));
    for (int mode : {HALFTONE, COLORONCOLOR}) {
        makeBitmap(dst, 3, 2);
        SetStretchBltMode(dst.Canvas().Handle(), mode);
        // With negative sizes the origin is the far corner: starting at (3, 2) and going back 3
        // and 2 covers the whole target. Both axes are flipped, so target (0, 0) shows source (2,
        // 1).
        StretchBlt(dst.Canvas().Handle(), 3, 2, -3, -2, src.Canvas().Handle(), 0, 0, 3, 2, SRCCOPY);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(at(dst, x, y), pattern(2 - x, 1 - y)) << mode;
    }
}

TEST(StretchBltTest, ThumbnailOfAPage) {
    TBitmap page, thumb;
    makeBitmap(page, 1000, 1414, RGB(0, 0, 0));
    makeBitmap(thumb, 150, 150, clWhite);
    SetStretchBltMode(thumb.Canvas().Handle(), HALFTONE);
    // A height of 150 gives a width of 1000 * 150 / 1414, about 106, and (150 - 106) / 2 = 22
    // centres it. The page fills columns 22 to 127, so columns 21 and 128 must stay white, and the
    // black edge pixels must not pick up any of the white around them.
    StretchBlt(thumb.Canvas().Handle(), 22, 0, 106, 150, page.Canvas().Handle(), 0, 0, 1000, 1414,
               SRCCOPY);
    EXPECT_EQ(at(thumb, 21, 75), (Px{255, 255, 255}));
    EXPECT_EQ(at(thumb, 22, 0), (Px{0, 0, 0}));
    EXPECT_EQ(at(thumb, 127, 149), (Px{0, 0, 0}));
    EXPECT_EQ(at(thumb, 128, 75), (Px{255, 255, 255}));
}

// A packed DIB: header, colour table, rows, built the way a scanner driver hands them over.
struct Dib {
    std::vector<uint8_t> bytes;
    const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(bytes.data()); }
    // Points into bytes. Moving a Dib keeps the vector's buffer and so this pointer, but a copy
    // would still point into the original's buffer.
    const uint8_t* bits = nullptr;
};

// Stays within a byte for the indices used, 0 to 19: the last one gives b57 g103 r229.
Px tableColour(int i) {
    return {i * 3, 255 - i * 8, i * 12 + 1};
}

// The colour each depth stores at (x, y) of the image, counted from the top.
Px expected(int bpp, int x, int y) {
    const int colours = bpp == 1 ? 2 : bpp == 4 ? 16 : 20;
    if (bpp <= 8) return tableColour((x + 2 * y) % colours);
    if (bpp == 16) {
        // Widens 5 bits to 8 by repeating the top bits at the bottom, so 31 becomes 255 and 16
        // becomes 132, and full intensity stays full.
        auto wide = [](int v) { return (v << 3) | (v >> 2); };
        return {wide((x * 3 + y) & 31), wide((x + 5 * y) & 31), wide((7 * x) & 31)};
    }
    return pattern(x, y);
}

Dib makeDib(int bpp, int w, int h, bool topDown) {
    const int colours = bpp == 1 ? 2 : bpp == 4 ? 16 : bpp == 8 ? 20 : 0;
    const std::size_t stride = BytesPerRow(w, bpp);
    Dib dib;
    // The zero fill matters: the 1-bit and 4-bit cases below OR their pixels into bytes shared
    // with neighbours.
    dib.bytes.assign(40 + 4 * colours + stride * h, 0);
    BITMAPINFOHEADER hdr{};
    hdr.biSize = 40;
    hdr.biWidth = w;
    // A negative height is how a DIB header says that its first stored row is the top one.
    hdr.biHeight = topDown ? -h : h;
    hdr.biPlanes = 1;
    hdr.biBitCount = uint16_t(bpp);
    // The 8-bit table holds only 20 entries, and the header has to say so, since zero would mean a
    // full 256 and move the place where the pixels start. At 1 and 4 bits zero is right, as the
    // tables are full.
    hdr.biClrUsed = bpp == 8 ? 20 : 0;
    std::memcpy(dib.bytes.data(), &hdr, 40);
    for (int i = 0; i < colours; ++i) {
        const Px c = tableColour(i);
        const RGBQUAD q{uint8_t(c.b), uint8_t(c.g), uint8_t(c.r), 0};
        std::memcpy(dib.bytes.data() + 40 + 4 * i, &q, 4);
    }
    uint8_t* bits = dib.bytes.data() + 40 + 4 * colours;
    dib.bits = bits;
    for (int y = 0; y < h; ++y) {
        // In a bottom-up DIB the image's top row is stored last: with h = 4, y = 0 goes to stored
        // row 3.
        uint8_t* row = bits + stride * (topDown ? y : h - 1 - y);
        for (int x = 0; x < w; ++x) {
            // Must match the index in expected. Depths without a table use a divisor of 1, which
            // avoids a modulo by zero; their index is not used.
            const int index = (x + 2 * y) % (colours ? colours : 1);
            const Px c = expected(bpp, x, y);
            switch (bpp) {
                case 1:
                    // The leftmost pixel sits in the highest bit: x = 10 lands in byte 1, bit 5.
                    row[x / 8] |= uint8_t(index << (7 - x % 8));
                    break;
                case 4:
                    // Even pixels take the high half of the byte, odd ones the low half.
                    row[x / 2] |= uint8_t(x % 2 ? index : index << 4);
                    break;
                case 8:
                    row[x] = uint8_t(index);
                    break;
                case 16: {
                    // Five bits per channel with red on top and blue at the bottom, stored low
                    // byte first.
                    const int v =
                        (((7 * x) & 31) << 10) | (((x + 5 * y) & 31) << 5) | ((x * 3 + y) & 31);
                    row[2 * x] = uint8_t(v), row[2 * x + 1] = uint8_t(v >> 8);
                    break;
                }
                default: {
                    uint8_t* p = row + x * (bpp / 8);
                    p[0] = uint8_t(c.b), p[1] = uint8_t(c.g), p[2] = uint8_t(c.r);
                    // A non-zero filler, so a reader that took the fourth byte for a colour would
                    // give wrong pixels.
                    if (bpp == 32) p[3] = 0xEE;
                }
            }
        }
    }
    return dib;
}

TEST(StretchDIBitsTest, EveryDepthBothRowOrders) {
    // A width of 11 leaves the last byte partly used at 1 and 4 bits, and 33 bytes of 24-bit
    // pixels need padding to a multiple of four, so mistakes in row length show up.
    const int w = 11, h = 4;
    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        for (bool topDown : {false, true}) {
            for (TPixelFormat format : {pf24bit, pf32bit}) {
                const Dib dib = makeDib(bpp, w, h, topDown);
                TBitmap page;
                makeBitmap(page, w, h, clWhite, format);
                ASSERT_EQ(StretchDIBits(page.Canvas().Handle(), 0, 0, w, h, 0, 0, w, h, dib.bits,
                                        dib.info(), DIB_RGB_COLORS, SRCCOPY),
                          h);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        ASSERT_EQ(at(page, x, y), expected(bpp, x, y))
                            << bpp << " bits, top-down " << topDown << " at " << x << "," << y;
            }
        }
    }
}

TEST(StretchDIBitsTest, SourceRectangleCountsFromTheStoredFirstRow) {
    const int w = 6, h = 4;
    for (bool topDown : {false, true}) {
        const Dib dib = makeDib(24, w, h, topDown);
        TBitmap page;
        makeBitmap(page, 3, 2, clWhite);
        StretchDIBits(page.Canvas().Handle(), 0, 0, 3, 2, 2, 0, 3, 2, dib.bits, dib.info(),
                      DIB_RGB_COLORS, SRCCOPY);
        // A bottom-up DIB's origin is its lower-left corner: row 0 of the source is the bottom.
        const int firstRow = topDown ? 0 : h - 2;
        // Stored rows 0 and 1 of the bottom-up DIB are image rows 3 and 2. The result still comes
        // out upright, so target row 0 shows image row 2.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(at(page, x, y), expected(24, x + 2, firstRow + y)) << topDown;
    }
}

TEST(StretchDIBitsTest, ClipsToTheTargetAndRefusesWhatItCannotDraw) {
    const Dib dib = makeDib(8, 5, 3, false);
    TBitmap page;
    makeBitmap(page, 3, 2, RGB(9, 9, 9));
    // Only target pixels (1, 1) and (2, 1) lie inside the 3 x 2 page. They show the image's
    // top-left corner even though the DIB is stored bottom-up.
    StretchDIBits(page.Canvas().Handle(), 1, 1, 5, 3, 0, 0, 5, 3, dib.bits, dib.info(),
                  DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(at(page, 0, 0), (Px{9, 9, 9}));
    EXPECT_EQ(at(page, 1, 1), expected(8, 0, 0));
    EXPECT_EQ(at(page, 2, 1), expected(8, 1, 0));

    // A separate DIB takes the header changes, so dib stays valid for the last two calls, where
    // only the colour usage or the handle is wrong.
    Dib bad = makeDib(8, 5, 3, false);
    auto* hdr = reinterpret_cast<BITMAPINFOHEADER*>(bad.bytes.data());
    hdr->biCompression = 1;
    EXPECT_EQ(StretchDIBits(page.Canvas().Handle(), 0, 0, 5, 3, 0, 0, 5, 3, bad.bits, bad.info(),
                            DIB_RGB_COLORS, SRCCOPY),
              0);
    // Put back so that the next refusal can come only from the bit depth.
    hdr->biCompression = 0;
    hdr->biBitCount = 2;
    EXPECT_EQ(StretchDIBits(page.Canvas().Handle(), 0, 0, 5, 3, 0, 0, 5, 3, bad.bits, bad.info(),
                            DIB_RGB_COLORS, SRCCOPY),
              0);
    EXPECT_EQ(StretchDIBits(page.Canvas().Handle(), 0, 0, 5, 3, 0, 0, 5, 3, dib.bits, dib.info(),
                            1 /* palette indices */, SRCCOPY),
              0);
    EXPECT_EQ(StretchDIBits(nullptr, 0, 0, 5, 3, 0, 0, 5, 3, dib.bits, dib.info(), DIB_RGB_COLORS,
                            SRCCOPY),
              0);
}

TEST(PaletteTest, CreateCopiesAndDeleteFreesOnce) {
    // LOGPALETTE already has room for one entry, so two more make the three announced in
    // palNumEntries.
    std::vector<uint8_t> raw(sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(raw.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 3;
    auto* entries = reinterpret_cast<PALETTEENTRY*>(raw.data() + offsetof(LOGPALETTE, palPalEntry));
    entries[2] = {1, 2, 3, 0};
    HPALETTE palette = CreatePalette(lp);
    ASSERT_NE(palette, nullptr);
    ASSERT_EQ(palette->entries.size(), 3u);
    EXPECT_EQ(palette->entries[2].peBlue, 3);
    EXPECT_EQ(DeleteObject(palette), 1);
    // The same handle is passed again after its object is gone, and has to be refused with 0
    // rather than freed twice.
    EXPECT_EQ(DeleteObject(palette), 0);
}

// Rows of packed B, G, R pixels, read in place.
class PatternRows : public gdi_detail::SourceRows {
public:
    PatternRows(int width, int height) : width_(width), height_(height) {
        bgr_.resize(3 * std::size_t(width) * std::size_t(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const Px p = pattern(x, y);
                uint8_t* q = bgr_.data() + 3 * (std::size_t(y) * std::size_t(width) + x);
                q[0] = uint8_t(p.b), q[1] = uint8_t(p.g), q[2] = uint8_t(p.r);
            }
    }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    int Step() const override { return 3; }
    // Row only reads a buffer that is fixed after construction and ignores the vector passed to
    // it, so calls for different rows cannot disturb each other.
    bool ConcurrentRows() const override { return true; }
    // The pointer leads into bgr_ and is good only while this object lives. Rows follow each other
    // without padding, and y is not checked.
    const uint8_t* Row(int y, std::vector<uint8_t>&) const override {
        return bgr_.data() + 3 * std::size_t(y) * std::size_t(width_);
    }

private:
    int width_, height_;
    std::vector<uint8_t> bgr_;
};

// Rows made on demand are the rows the stretch draws onto a whole bitmap, band by band or not.
TEST(StretchedRowsTest, TheRowsOfTheWholeStretch) {
    struct Case {
        const char* what;
        int width, height;
        bool averaging;
    };
    // Sizes are relative to the 300 x 200 source. They mix shrinking, enlarging and keeping the
    // size on each axis; at a height of 2, each row made has to average 100 source rows.
    const Case cases[] = {
        {"halved", 150, 100, true},          {"shrunk oddly", 97, 13, true},
        {"enlarged", 411, 333, true},        {"shrunk across, enlarged down", 40, 450, true},
        {"same size across", 300, 70, true}, {"shrunk very strongly down", 300, 2, true},
        {"same size", 300, 200, true},       {"nearest, shrunk", 77, 51, false},
    };
    const PatternRows source(300, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TBitmap drawn;
        makeBitmap(drawn, c.width, c.height);
        gdi_detail::Stretch(source, {0, 0, 300, 200}, drawn, {0, 0, c.width, c.height},
                            c.averaging);
        const gdi_detail::StretchedRows stretched(source, c.width, c.height, c.averaging);
        const std::size_t rowBytes = 3 * std::size_t(c.width);
        std::vector<uint8_t> made(rowBytes * std::size_t(c.height));
        // Bands are 16 rows high and the last may be shorter: a height of 333 ends with 13 rows
        // from row 320. Neighbouring bands can need the same source rows, and the seam must not
        // show.
        for (int top = 0; top < c.height; top += 16)
            stretched.Rows(top, std::min(16, c.height - top), made.data() + rowBytes * top,
                           rowBytes);
        // Compared row by row because the buffer is tightly packed while bitmap rows may carry
        // padding. The match must be exact, with no rounding tolerance.
        for (int y = 0; y < c.height; ++y)
            ASSERT_EQ(std::memcmp(made.data() + rowBytes * y, drawn.ScanLine(y), rowBytes), 0)
                << "row " << y;
    }
}

}  // namespace
