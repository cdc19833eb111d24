/*
 * Checks TBitmap as a store of padded pixel rows: how sizes are limited, what a resize keeps, when
 * copies share memory, and how formats and BMP data convert. Pixels are written through ScanLine()
 * and usually compared as raw bytes, so the tests depend on blue-green-red order and rows padded
 * to four bytes. For the BMP cases a bitmap is saved to a stream or file and read back; the
 * refusal cases first damage the bytes of a valid file. Streams have to be rewound between writing
 * and loading.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/streams/streams.h"
#include "tests/support/scratch_folder.h"

namespace {

// A bitmap whose every pixel byte differs, so a row or column in the wrong place shows.
void fillPattern(TBitmap& b) {
    for (int y = 0; y < b.Height(); ++y) {
        uint8_t* row = b.ScanLine(y);
        // Counts the bytes that hold pixels, rounded up: 7 pixels at 4 bits are 28 bits, so 4
        // bytes. Padding behind them is not touched; at 24 bits that is 3 of the row's 24 bytes.
        const std::size_t used = (std::size_t(b.Width()) * BitsPerPixel(b.PixelFormat()) + 7) / 8;
        for (std::size_t i = 0; i < used; ++i) row[i] = uint8_t(y * 31 + i * 7 + 1);
    }
}

// Takes whole rows, padding included, from top to bottom. The const reference matters: reading
// rows through a non-const bitmap counts as writing and would end the sharing of memory.
std::vector<uint8_t> bytesOf(const TBitmap& b) {
    std::vector<uint8_t> out;
    for (int y = 0; y < b.Height(); ++y) {
        out.insert(out.end(), b.ScanLine(y), b.ScanLine(y) + b.BytesPerScanLine());
    }
    return out;
}

std::string tempDir() {
    return WithTrailingSlash(ScratchRoot());
}

TEST(BitmapTest, SizesAreGuarded) {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    EXPECT_THROW(b.SetSize(-1, 5), EInvalidGraphic);
    EXPECT_THROW(b.SetHeight(-2), EInvalidGraphic);
    // The byte count of such a bitmap does not fit an int, so the size must be refused before it
    // is multiplied out carelessly or allocated.
    EXPECT_THROW(b.SetSize(INT_MAX, INT_MAX), EInvalidGraphic);
    // The refused calls must leave the bitmap at its former size.
    EXPECT_EQ(b.Width(), 0);

    b.SetSize(0, 7);  // an empty bitmap is legal
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Height(), 7);
    EXPECT_EQ(b.BytesPerScanLine(), 0u);
    // The height is 7, so the last row is 6 even though the rows hold no bytes.
    EXPECT_THROW(b.ScanLine(7), EInvalidGraphic);
    EXPECT_THROW(b.ScanLine(-1), EInvalidGraphic);
}

TEST(BitmapTest, RowLayoutIsPaddedDib) {
    // A row is rounded up to whole 32-bit units: 10 * 24 = 240 bits are 30 bytes, stored as 32; a
    // single bit takes 4 bytes; 3 * 15 = 45 bits take 8.
    EXPECT_EQ(BytesPerRow(10, 24), 32u);
    EXPECT_EQ(BytesPerRow(1, 1), 4u);
    EXPECT_EQ(BytesPerRow(3, 15), 8u);
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(5, 3);
    EXPECT_EQ(b.BytesPerScanLine(), 16u);
    // In memory the next row down lies at the higher address, the reverse of the order in a saved
    // file.
    EXPECT_EQ(b.ScanLine(1) - b.ScanLine(0), 16);
}

TEST(BitmapTest, ResizeKeepsOverlapAndFillsWithBrush) {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.Canvas().SetBrushColor(RGB(10, 20, 30));
    b.SetSize(2, 2);
    // Pixel 1 begins at byte 3 and is stored blue, green, red, so RGB(10, 20, 30) puts 30 at byte
    // 3 and 10 at byte 5.
    EXPECT_EQ(b.ScanLine(1)[3], 30);  // blue byte of a new pixel
    EXPECT_EQ(b.ScanLine(1)[5], 10);
    b.ScanLine(0)[0] = 99;
    b.Canvas().SetBrushColor(clWhite);
    b.SetSize(3, 3);
    EXPECT_EQ(b.ScanLine(0)[0], 99);
    EXPECT_EQ(b.ScanLine(0)[3], 30);  // the kept area keeps its old brush
    // Growing from 2 x 2 to 3 x 3 adds bytes 6 to 8 in the old rows and the whole of row 2; just
    // these take the new brush.
    for (int i = 6; i < 9; ++i) EXPECT_EQ(b.ScanLine(0)[i], 255);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(b.ScanLine(2)[i], 255);
    b.SetWidth(1);
    EXPECT_EQ(b.ScanLine(0)[0], 99);

    TBitmap gray;
    gray.SetPixelFormat(pf8bit);
    gray.Canvas().SetBrushColor(clWhite);
    gray.SetSize(3, 1);
    // An 8-bit pixel is an index, so its colour has to be looked up. The three parts can reach 3 *
    // 255 only if every one is 255, which is white.
    const PALETTEENTRY white = gray.Palette()[gray.ScanLine(0)[2]];
    EXPECT_EQ(white.peRed + white.peGreen + white.peBlue, 3 * 255);
}

// Nine pixels end in the middle of a byte in both formats. Growing to 13 must fill the rest of
// that byte with the new brush without touching the old pixel in it.
TEST(BitmapTest, ResizeOfPackedIndicesKeepsEachPixel) {
    for (TPixelFormat format : {pf1bit, pf4bit}) {
        TBitmap b;
        b.SetPixelFormat(format);
        b.Canvas().SetBrushColor(clBlack);
        b.SetSize(9, 2);
        const int bits = BitsPerPixel(format);
        auto index = [&](int x, int y) {
            const uint8_t byte = b.ScanLine(y)[x * bits / 8];
            // The leftmost pixel occupies the highest bits. At 4 bits, x = 3 lies in byte 1 with a
            // shift of 8 - 4 - 4 = 0, so 0x3C gives 0xC.
            return (byte >> (8 - bits - (x * bits) % 8)) & ((1 << bits) - 1);
        };
        b.ScanLine(0)[0] = 0xA5;
        b.ScanLine(0)[1] = 0x3C;
        std::vector<int> before;
        for (int x = 0; x < 9; ++x) before.push_back(index(x, 0));
        b.Canvas().SetBrushColor(clWhite);
        b.SetSize(13, 3);
        for (int x = 0; x < 9; ++x) EXPECT_EQ(index(x, 0), before[x]) << format << " " << x;
        const PALETTEENTRY added = b.Palette()[index(11, 0)];
        EXPECT_EQ(added.peRed + added.peGreen + added.peBlue, 3 * 255) << format;
        EXPECT_EQ(index(3, 2), index(11, 0));
    }
}

TEST(BitmapTest, AssignSharesUntilWritten) {
    TBitmap a;
    a.SetPixelFormat(pf24bit);
    a.SetSize(4, 2);
    fillPattern(a);
    TBitmap b;
    b.Assign(a);
    // Rows are compared through const references, because the non-const ScanLine() gives write
    // access and would itself separate the copies.
    const TBitmap& constA = a;
    const TBitmap& constB = b;
    EXPECT_EQ(constA.ScanLine(0), constB.ScanLine(0));  // no copy made
    b.ScanLine(1)[0] = 0;
    EXPECT_NE(constA.ScanLine(0), constB.ScanLine(0));
    // The pattern for row 1, byte 0 is 1 * 31 + 0 * 7 + 1 = 32: the write through b has not
    // reached a.
    EXPECT_EQ(a.ScanLine(1)[0], uint8_t(31 + 1));

    TBitmap device;  // a fresh bitmap has the device format, stored as 24 bits
    device.SetSize(2, 1);
    TBitmap named;
    named.Assign(device);
    named.SetPixelFormat(pf24bit);
    EXPECT_EQ(named.PixelFormat(), pf24bit);
    // Naming the format changes the label but not the pixels, so the memory must still be shared.
    EXPECT_EQ(std::as_const(named).ScanLine(0), std::as_const(device).ScanLine(0));

    TBitmap c;
    c.Assign(a);
    a.SetSize(1, 1);  // the source changing leaves the copy alone
    EXPECT_EQ(c.Width(), 4);
    EXPECT_EQ(c.ScanLine(1)[0], uint8_t(31 + 1));
}

TEST(BitmapTest, PaletteConversionKeepsPaletteColours) {
    TBitmap b;
    b.SetPixelFormat(pf8bit);
    ASSERT_EQ(b.Palette().size(), 256u);
    b.SetSize(256, 1);
    for (int i = 0; i < 256; ++i) b.ScanLine(0)[i] = uint8_t(i);
    b.SetPixelFormat(pf24bit);
    EXPECT_TRUE(b.Palette().empty());
    b.SetPixelFormat(pf8bit);
    // Every index goes out as a colour and must come back as the same index, so the palette in use
    // on the way back has to match the first one.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(b.ScanLine(0)[i], i);
    PALETTEENTRY entries[4];
    // Entries 254 and 255 are the last, so a request for four yields two. Asking for none with a
    // null pointer returns the palette size.
    EXPECT_EQ(b.GetPaletteEntries(254, 4, entries), 2);
    EXPECT_EQ(b.GetPaletteEntries(0, 0, nullptr), 256);
}

TEST(BitmapTest, BmpRoundTripPerFormat) {
    for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
        // A format with fewer than 8 bits leaves part of its last byte unused at 7 pixels, and
        // most of the others need padding, so both are covered by the byte comparison.
        TBitmap b;
        b.SetPixelFormat(format);
        b.SetSize(7, 3);
        fillPattern(b);
        TMemoryStream m;
        b.SaveToStream(m);
        m.SetPosition(0);
        TBitmap back;
        back.LoadFromStream(m);
        EXPECT_EQ(back.PixelFormat(), format) << format;
        EXPECT_EQ(back.Width(), 7);
        EXPECT_EQ(back.Height(), 3);
        EXPECT_EQ(bytesOf(back), bytesOf(b)) << format;
        EXPECT_EQ(back.Palette().size(), b.Palette().size());
        // Loading must stop exactly at the end of the image data, neither short of it nor beyond.
        EXPECT_EQ(m.Position(), m.Size());
    }
}

TEST(BitmapTest, SavedFileHasTheUsualHeaders) {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(10, 2);
    fillPattern(b);
    const std::string path = tempDir() + "page.bmp";
    b.SaveToFile(path);
    TMemoryStream file;
    {
        TFileStream in(path, fmOpenRead);
        file.SetSize(in.Size());
        in.ReadBuffer(file.Bytes().data(), in.Size());
    }
    // 14 bytes of file header, 40 of info header and two rows of 32 (10 * 3 = 30, padded) make
    // 118.
    ASSERT_EQ(file.Size(), 118);
    BITMAPFILEHEADER fh;
    BITMAPINFOHEADER ih;
    std::memcpy(&fh, file.Memory(), 14);
    std::memcpy(&ih, file.Memory() + 14, 40);
    EXPECT_EQ(uint32_t{fh.bfType}, 0x4D42);
    EXPECT_EQ(uint32_t{fh.bfSize}, 118u);
    EXPECT_EQ(uint32_t{fh.bfOffBits}, 54u);
    EXPECT_EQ(ih.biHeight, 2);
    EXPECT_EQ(ih.biBitCount, 24);
    EXPECT_EQ(ih.biSizeImage, 64u);
    // Bottom-up: the file's first row is the bitmap's last.
    EXPECT_EQ(std::memcmp(file.Memory() + 54, b.ScanLine(1), 32), 0);

    TBitmap back;
    back.LoadFromFile(path);
    EXPECT_EQ(bytesOf(back), bytesOf(b));
    EXPECT_THROW(back.LoadFromFile(tempDir() + "missing.bmp"), EFOpenError);
    EXPECT_THROW(b.SaveToFile(tempDir() + "no/such/dir.bmp"), EFCreateError);
}

// A valid 2 x 2 8-bit BMP, then each way of breaking it.
std::vector<uint8_t> goodBmp(int bits = 8) {
    TBitmap b;
    b.SetPixelFormat(bits == 8 ? pf8bit : pf24bit);
    b.SetSize(2, 2);
    TMemoryStream m;
    b.SaveToStream(m);
    return m.Bytes();
}

template <typename T>
void poke(std::vector<uint8_t>& bytes, std::size_t offset, T value) {
    // Copied bytewise because header fields lie at offsets such as 10 and 18, which are not
    // aligned for a 32-bit value. The caller must keep offset and size within the vector.
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

TEST(BitmapTest, CorruptBmpsAreRefused) {
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // The offsets are those of the BMP headers: 10 pixel offset, 14 header size, 18 width, 22
    // height, 28 bit count, 30 compression, 46 colours used. INT32_MIN has a case of its own
    // because it cannot be negated. The cases with zero rows or columns need no pixel bytes at
    // all, so a check of the data size alone would let them through.
    const Case cases[] = {
        {"signature", [](auto& f) { f[0] = 'X'; }},
        {"short file", [](auto& f) { f.resize(30); }},
        {"truncated rows", [](auto& f) { f.pop_back(); }},
        {"pixel offset past end", [](auto& f) { poke<uint32_t>(f, 10, 0x7FFFFFF0); }},
        {"pixel offset inside header", [](auto& f) { poke<uint32_t>(f, 10, 20); }},
        {"huge width", [](auto& f) { poke<int32_t>(f, 18, 0x7FFFFFFF); }},
        {"huge height", [](auto& f) { poke<int32_t>(f, 22, -0x7FFFFFFF); }},
        {"lowest height", [](auto& f) { poke<int32_t>(f, 22, INT32_MIN); }},
        {"negative width", [](auto& f) { poke<int32_t>(f, 18, -2); }},
        {"no columns, 1.5e9 rows",
         [](auto& f) { poke<int32_t>(f, 18, 0), poke<int32_t>(f, 22, 1500000000); }},
        {"no rows, 2e9 columns",
         [](auto& f) { poke<int32_t>(f, 18, 2000000000), poke<int32_t>(f, 22, 0); }},
        {"run-length compression", [](auto& f) { poke<uint32_t>(f, 30, 1); }},
        {"bit count", [](auto& f) { poke<uint16_t>(f, 28, 7); }},
        {"colour count", [](auto& f) { poke<uint32_t>(f, 46, 257); }},
        {"colour table past end", [](auto& f) { poke<uint32_t>(f, 46, 256), f.resize(300); }},
        {"header size", [](auto& f) { poke<uint32_t>(f, 14, 12); }},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = goodBmp();
        c.damage(bytes);
        TMemoryStream m;
        m.WriteBuffer(bytes.data(), int64_t(bytes.size()));
        m.SetPosition(0);
        TBitmap b;
        b.SetPixelFormat(pf24bit);
        // Three pixels wide, unlike the 2 x 2 file, so the width shows whether a failed load has
        // changed the bitmap.
        b.SetSize(3, 1);
        EXPECT_THROW(b.LoadFromStream(m), EInvalidGraphic) << c.what;
        EXPECT_EQ(b.Width(), 3) << c.what;  // a failed load leaves the bitmap as it was
    }
}

TEST(BitmapTest, TopDownBmpLoadsUpright) {
    std::vector<uint8_t> bytes = goodBmp(24);
    // Rows as stored: first the bottom row (blue 1), then the top (blue 2).
    bytes[54] = 1;
    // Two pixels take 6 bytes, padded to 8, so the second stored row starts at 54 + 8 = 62.
    bytes[54 + 8] = 2;
    TBitmap b;
    {
        TMemoryStream m;
        m.WriteBuffer(bytes.data(), int64_t(bytes.size()));
        m.SetPosition(0);
        b.LoadFromStream(m);
    }
    EXPECT_EQ(b.PixelFormat(), pf24bit);
    EXPECT_EQ(b.ScanLine(0)[0], 2);
    // A negative height marks the rows as stored from the top. The same bytes now give blue 1 in
    // row 0, where the positive height gave 2.
    poke<int32_t>(bytes, 22, -2);
    TMemoryStream m;
    m.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    m.SetPosition(0);
    b.LoadFromStream(m);
    EXPECT_EQ(b.ScanLine(0)[0], 1);
}

}  // namespace
