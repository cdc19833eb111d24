/*
 * Checks the size arithmetic of device-independent bitmaps: how many bytes a row takes, and what
 * is read out of a raw BITMAPINFOHEADER. The header tests fill a struct, copy it into a byte block
 * and pass that block with its length to the reader. Expected strides there come from DibStride,
 * which has a table of fixed numbers of its own, so an error in the stride shows in that first
 * test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/dib_header.h"

namespace {

TEST(DibStride, RowsArePaddedToFourBytesAtEveryDepth) {
    struct Case {
        int64_t width;
        int bits;
        uint64_t stride;
    };
    // Rows round up to whole 32-bit words: 33 pixels of 1 bit need 33 bits, hence 8 bytes, and 5
    // pixels of 24 bits need 15 bytes, padded to 16. A zero width, a negative width or a zero
    // depth gives 0.
    const Case cases[] = {
        {1, 1, 4},   {31, 1, 4},  {32, 1, 4},
        {33, 1, 8},  {7, 4, 4},   {9, 4, 8},
        {1, 8, 4},   {3, 8, 4},   {5, 8, 8},
        {1, 16, 4},  {3, 16, 8},  {1, 24, 4},
        {3, 24, 12}, {5, 24, 16}, {7, 24, 24},
        {1, 32, 4},  {3, 32, 12}, {0, 24, 0},
        {-5, 24, 0}, {5, 0, 0},   {INT32_MAX, 32, uint64_t(INT32_MAX) * 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DibStride(c.width, c.bits), c.stride) << c.width << " x " << c.bits;
}

std::vector<uint8_t> blockWith(const BITMAPINFOHEADER& header, std::size_t extra = 0) {
    std::vector<uint8_t> block(sizeof header + extra);
    std::memcpy(block.data(), &header, sizeof header);
    return block;
}

TEST(ReadDibHeader, TellsRowsOrderAndColourTable) {
    struct Case {
        int32_t height;
        uint16_t bits;
        uint32_t clrUsed;
        int64_t rows;
        bool bottomUp;
        uint64_t colours;
    };
    // A negative height marks rows stored top-down, and rows holds its magnitude; that of
    // INT32_MIN is 2^31, which does not fit an int32_t. With biClrUsed at 0, 1 and 8 bits give 2
    // and 256 colours and 24 bits gives none; a nonzero biClrUsed is taken as it stands.
    const Case cases[] = {
        {3, 8, 0, 3, true, 256},
        {-3, 8, 0, 3, false, 256},
        {2, 1, 0, 2, true, 2},
        {2, 4, 5, 2, true, 5},
        {2, 24, 0, 2, true, 0},
        {2, 24, 7, 2, true, 7},
        {INT32_MIN, 24, 0, int64_t(1) << 31, false, 0},
    };
    for (const Case& c : cases) {
        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biWidth = 5;
        header.biHeight = c.height;
        header.biBitCount = c.bits;
        header.biClrUsed = c.clrUsed;
        const std::vector<uint8_t> block = blockWith(header);
        const std::optional<TDibHeader> read = ReadDibHeader(block.data(), block.size());
        // ASSERT, because the lines below dereference the optional.
        ASSERT_TRUE(read) << c.height;
        EXPECT_EQ(read->rows, c.rows) << c.height;
        EXPECT_EQ(read->bottomUp, c.bottomUp) << c.height;
        EXPECT_EQ(read->declaredColours, c.colours) << c.bits << " " << c.clrUsed;
        EXPECT_EQ(read->stride, DibStride(5, c.bits));
        EXPECT_EQ(read->imageBytes, read->stride * uint64_t(c.rows));
    }
}

TEST(ReadDibHeader, NeedsTheWholeHeader) {
    const std::vector<uint8_t> block = blockWith(BITMAPINFOHEADER{});
    EXPECT_FALSE(ReadDibHeader(block.data(), block.size() - 1));
    EXPECT_FALSE(ReadDibHeader(nullptr, block.size()));
    EXPECT_TRUE(ReadDibHeader(block.data(), block.size()));
}

// A header's sizes multiply past 64 bits; a wrapped product would look like a small image that
// fits its block.
TEST(ReadDibHeader, AnImageTooLargeToCountStaysTooLarge) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = INT32_MAX;
    header.biHeight = INT32_MAX;
    // About 2^31 pixels of nearly 2^16 bits make 2^44 bytes a row, and 2^31 such rows make 2^75
    // bytes, so the count has to stop at UINT64_MAX.
    header.biBitCount = 65535;
    const std::vector<uint8_t> block = blockWith(header);
    EXPECT_EQ(ReadDibHeader(block.data(), block.size())->imageBytes, UINT64_MAX);
}

}  // namespace
