// Device lines into packed DIBs: sample order, depth reduction, SANE's lineart polarity, the
// colour tables, bottom-up rows with their padding and the resolution fields.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dsm/sane/sane_dib.h"
#include "platform/gdi/gdi_types.h"

namespace {

// Runs device lines through ConvertSaneLine, CheckFrameLayout and TDibAssembler and compares the
// resulting bytes with values worked out by hand. The first two are driven by tables of cases. The
// assembler is fed whole lines or separate channels, and the block it hands back from Finish goes
// into a LockedDib, which holds the lock while header, colour table and rows are read and then
// unlocks and frees it. The handle must therefore not be freed again by a test, and the pointers
// into it end with the scope.
struct LockedDib {
    explicit LockedDib(HGLOBAL h) : handle(h), bytes(static_cast<uint8_t*>(GlobalLock(h))) {}
    ~LockedDib() {
        GlobalUnlock(handle);
        GlobalFree(handle);
    }
    const BITMAPINFOHEADER& header() const {
        return *reinterpret_cast<const BITMAPINFOHEADER*>(bytes);
    }
    const RGBQUAD* table() const { return reinterpret_cast<const RGBQUAD*>(bytes + 40); }
    // Rows are stored bottom-up, so the top row sits biHeight - 1 strides past the colour table.
    // With two rows of 8 bytes and 256 colours, row 0 starts at 40 + 1024 + 8 = 1072 and row 1 at
    // 1064.
    const uint8_t* row(int yFromTop) const {
        const auto& h = header();
        const int stride = (h.biBitCount * h.biWidth + 31) / 32 * 4;
        return bytes + 40 + 4 * h.biClrUsed +
               static_cast<size_t>(h.biHeight - 1 - yFromTop) * stride;
    }
    HGLOBAL handle;
    uint8_t* bytes;
};

TEST(SaneLineConversion, SamplesArriveInTheDibOrder) {
    // The low bytes are high on purpose: 0x12FF must become 0x12, where rounding would give 0x13.
    // The samples are read in the host's byte order, hence uint16_t arrays viewed as bytes.
    const uint16_t grey16[3] = {0x12FF, 0xAB00, 0xFFFF};
    const uint16_t rgb16[3] = {0x1000, 0x2000, 0x3000};
    struct Case {
        const char* name;
        TSaneFrameLayout layout;
        std::vector<uint8_t> line;
        TSanePixelType target;
        std::vector<uint8_t> row;  // the first bytes of the DIB row
    } cases[] = {
        {"colour to BGR",
         {SANE_FRAME_RGB, 8, 2, 6, 1},
         {1, 2, 3, 4, 5, 6},
         TSanePixelType::Rgb,
         {3, 2, 1, 6, 5, 4, 0, 0}},
        {"grey copies",
         {SANE_FRAME_GRAY, 8, 3, 3, 1},
         {0, 128, 255},
         TSanePixelType::Gray,
         {0, 128, 255, 0}},
        {"grey 16 keeps the high byte",
         {SANE_FRAME_GRAY, 16, 3, 6, 1},
         std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(grey16),
                              reinterpret_cast<const uint8_t*>(grey16) + 6),
         TSanePixelType::Gray,
         {0x12, 0xAB, 0xFF, 0}},
        {"colour 16 keeps the high bytes",
         {SANE_FRAME_RGB, 16, 1, 6, 1},
         std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(rgb16),
                              reinterpret_cast<const uint8_t*>(rgb16) + 6),
         TSanePixelType::Rgb,
         {0x30, 0x20, 0x10, 0}},
        // SANE: bit set = black. DIB: bit set = entry 1 = white; pad bits stay clear.
        {"lineart inverts",
         {SANE_FRAME_GRAY, 1, 10, 2, 1},
         {0b10110000, 0b01000000},
         TSanePixelType::BlackWhite,
         {0b01001111, 0b10000000, 0, 0}},
        {"grey thresholds to black and white",
         {SANE_FRAME_GRAY, 8, 3, 3, 1},
         {127, 128, 0},
         TSanePixelType::BlackWhite,
         {0b01000000, 0, 0, 0}},
        {"colour to grey by luminance",
         {SANE_FRAME_RGB, 8, 1, 3, 1},
         {255, 0, 0},
         TSanePixelType::Gray,
         {76, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The 0xEE filling shows up padding that was left unwritten: two colour pixels take 6
        // bytes of an 8-byte row, and the last two must come out as 0.
        std::vector<uint8_t> row(DibRowBytes(c.target, c.layout.pixelsPerLine) + 4, 0xEE);
        // Reducing to one bit splits between 127 and 128, so 127, 128, 0 gives 010. Pure red
        // becomes 76 in grey, from 255 * 0.299 = 76.2.
        ConvertSaneLine(c.layout, c.line.data(), c.target, row.data());
        EXPECT_EQ(std::vector<uint8_t>(row.begin(), row.begin() + c.row.size()), c.row) << c.name;
    }
}

// CheckFrameLayout answers nullptr for a usable layout. A line count of -1 passes, as SANE uses it
// for a length not known in advance, while -2 is refused. Ten lineart pixels fit in 2 bytes, but
// ten 8-bit grey ones need 10, so 9 is refused.
TEST(SaneFrameLayout, RefusesWhatCannotBeRead) {
    struct Case {
        TSaneFrameLayout layout;
        bool readable;
    } cases[] = {
        {{SANE_FRAME_RGB, 8, 10, 30, 5}, true},
        {{SANE_FRAME_GRAY, 1, 10, 2, -1}, true},
        {{SANE_FRAME_GRAY, 8, 10, 9, 5}, false},  // a line shorter than its pixels
        {{SANE_FRAME_GRAY, 4, 10, 5, 5}, false},  // no such depth here
        {{SANE_FRAME_GRAY, 8, 0, 0, 5}, false},
        {{SANE_FRAME_RGB, 8, 10, 30, -2}, false},
        {{9, 8, 10, 30, 5}, false},  // no such frame
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckFrameLayout(c.layout) == nullptr, c.readable)
            << c.layout.format << " " << c.layout.depth << " " << c.layout.bytesPerLine;
}

TEST(SaneDibAssembler, PacksRowsBottomUpWithTablesAndResolution) {
    struct Case {
        TSanePixelType target;
        int bitCount;
        uint32_t colours;
    } cases[] = {{TSanePixelType::Rgb, 24, 0},
                 {TSanePixelType::Gray, 8, 256},
                 {TSanePixelType::BlackWhite, 1, 2}};
    for (const Case& c : cases) {
        TDibAssembler assembler(c.target, 5, 150, 2);
        const TSaneFrameLayout grey{SANE_FRAME_GRAY, 8, 5, 5, 2};
        // In the one-bit case these five white pixels fill the top bits of the byte, 11111000 or
        // 0xF8, with the three pad bits clear.
        const uint8_t white[5] = {255, 255, 255, 255, 255};
        const uint8_t black[5] = {0, 0, 0, 0, 0};
        assembler.AddLine(grey, white);  // the top line
        assembler.AddLine(grey, black);
        LockedDib dib(assembler.Finish());
        ASSERT_NE(dib.bytes, nullptr);
        const BITMAPINFOHEADER& h = dib.header();
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, 5);
        EXPECT_EQ(h.biHeight, 2);
        EXPECT_EQ(h.biBitCount, c.bitCount);
        EXPECT_EQ(h.biClrUsed, c.colours);
        // 150 dpi is 150 / 0.0254 = 5905.5 pixels per metre, rounded up.
        EXPECT_EQ(h.biXPelsPerMeter, 5906);
        EXPECT_EQ(h.biYPelsPerMeter, 5906);
        // Rows are padded to 4 bytes: five pixels take 16 bytes in colour, 8 in grey and 4 in
        // black and white.
        const int stride = (c.bitCount * 5 + 31) / 32 * 4;
        EXPECT_EQ(h.biSizeImage, static_cast<uint32_t>(2 * stride));
        // The block has no slack: grey gives 40 + 1024 + 16 = 1080 bytes, colour 40 + 32 = 72.
        EXPECT_EQ(GlobalSize(dib.handle), 40 + 4 * c.colours + 2 * stride);
        if (c.colours == 256) {
            EXPECT_EQ(dib.table()[0].rgbRed, 0);
            EXPECT_EQ(dib.table()[200].rgbGreen, 200);
            EXPECT_EQ(dib.table()[255].rgbBlue, 255);
        } else if (c.colours == 2) {
            EXPECT_EQ(dib.table()[0].rgbRed, 0);
            EXPECT_EQ(dib.table()[1].rgbRed, 255);
        }
        // The white line was the first to arrive: it is the last row in memory.
        EXPECT_EQ(dib.row(0)[0], c.bitCount == 1 ? 0xF8 : 255);
        EXPECT_EQ(dib.row(1)[0], 0);
    }
}

TEST(SaneDibAssembler, GathersThreePassChannels) {
    TDibAssembler assembler(TSanePixelType::Rgb, 2, 300, 1);
    const TSaneFrameLayout red{SANE_FRAME_RED, 8, 2, 2, 1};
    const uint8_t r[2] = {10, 11}, g[2] = {20, 21}, b[2] = {30, 31};
    // The first argument picks the channel, 0 red, 1 green and 2 blue, which is why one layout can
    // serve all three passes.
    assembler.AddChannelLine(0, 0, red, r);
    assembler.AddChannelLine(1, 0, red, g);
    assembler.AddChannelLine(2, 0, red, b);
    LockedDib dib(assembler.Finish());
    ASSERT_NE(dib.bytes, nullptr);
    // Channels are interleaved as blue, green, red, so the first pixel (10, 20, 30) is stored as
    // 30, 20, 10.
    const uint8_t expected[6] = {30, 20, 10, 31, 21, 11};
    EXPECT_EQ(std::memcmp(dib.row(0), expected, 6), 0);
}

// With the length unknown and no line added, Finish gives a null handle instead of a DIB without
// rows, so callers have to test for it.
TEST(SaneDibAssembler, NoLinesGiveNoDib) {
    TDibAssembler assembler(TSanePixelType::Gray, 4, 150, -1);
    EXPECT_TRUE(assembler.Empty());
    EXPECT_EQ(assembler.Finish(), nullptr);
}

}  // namespace
