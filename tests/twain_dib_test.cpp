// DIBs: measuring, drawing into a 24-bit bitmap, palettes, and BMP files written and read.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/dialogs.h"
#include "tests/support/scratch_folder.h"
#include "twain/twain.h"

namespace fs = std::filesystem;

namespace {

// A colour in the order the tests write it. DIB and bitmap bytes run blue, green, red, so the
// helpers swap the order when they store or read one.
struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Lets a failed comparison print the colour. The casts to int are needed because a uint8_t would
// be streamed as a character.
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}

// A packed DIB made in the test: rows stored bottom-up unless topDown, each value written by
// the pixel function (an index for the indexed depths, else a colour packed as the depth has it).
HGLOBAL makeDib(int width, int height, int bits, const std::vector<Rgb>& table,
                const std::function<uint32_t(int x, int y)>& pixel, bool topDown = false,
                uint32_t clrUsed = 0) {
    // Rows are padded to whole 4-byte units: five pixels at 24 bits are 120 bits, (120 + 31) / 32
    // = 4 units, so 16 bytes for 15 bytes of colour.
    const size_t stride = size_t((width * bits + 31) / 32) * 4;
    const size_t size = 40 + 4 * table.size() + stride * size_t(height);
    // The zero fill is relied on twice: indexed pixels below 8 bits are ORed into their bytes, and
    // row padding is never written.
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* bytes = static_cast<uint8_t*>(GlobalLock(dib));
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = width;
    // A negative height is how a DIB says that its first stored row is the top one.
    header.biHeight = topDown ? -height : height;
    header.biPlanes = 1;
    header.biBitCount = uint16_t(bits);
    // Zero stands for the full table of the depth, 2, 16 or 256 entries. A shorter table has to
    // give its count here, or readers will look for the rows in the wrong place.
    header.biClrUsed = clrUsed;
    std::memcpy(bytes, &header, 40);
    for (size_t i = 0; i < table.size(); ++i) {
        const uint8_t quad[4] = {table[i].b, table[i].g, table[i].r, 0};
        std::memcpy(bytes + 40 + 4 * i, quad, 4);
    }
    uint8_t* rows = bytes + 40 + 4 * table.size();
    for (int y = 0; y < height; ++y) {
        // The pixel function counts y from the top in both layouts. In a bottom-up DIB of height
        // 3, row 0 is therefore stored last, at position 2.
        uint8_t* row = rows + stride * size_t(topDown ? y : height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const uint32_t v = pixel(x, y);
            if (bits < 8) {
                const int bit = x * bits;
                // The leftmost pixel takes the highest bits of its byte. At 4 bits, x = 0 gives
                // shift 4 and x = 1 gives shift 0; at 1 bit, x = 0 gives shift 7.
                const int shift = 8 - bits - bit % 8;
                // The value must fit in the depth, because extra bits would run into the
                // neighbouring pixel.
                row[bit / 8] = uint8_t(row[bit / 8] | (v << shift));
            } else {
                // Takes the low bytes of the value in little-endian order, so a colour has to be
                // packed with blue lowest.
                std::memcpy(row + size_t(x) * size_t(bits / 8), &v, size_t(bits / 8));
            }
        }
    }
    GlobalUnlock(dib);
    return dib;
}

Rgb pixelAt(const TBitmap& bitmap, int x, int y) {
    // The bitmap must be in 24-bit format, 3 bytes a pixel, for this step to land on the right
    // one.
    const uint8_t* p = bitmap.ScanLine(y) + 3 * x;
    return {p[2], p[1], p[0]};
}

std::vector<Rgb> ramp(int count) {
    std::vector<Rgb> table;
    // The components wrap at 256, but green moves by 7 and so does not repeat within 256 entries.
    // A wrong index therefore shows up as a wrong colour.
    for (int i = 0; i < count; ++i)
        table.push_back({uint8_t(i * 16 + 1), uint8_t(255 - i * 7), uint8_t(i * 3)});
    return table;
}

std::vector<uint8_t> readFile(const fs::path& path) {
    // A file that cannot be opened gives an empty vector, which the size check in the caller then
    // reports.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

uint32_t u32At(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t v;
    // The fields of a BMP file start at offsets such as 2 and 10, which are not aligned for a
    // 32-bit read, hence the copy. The caller must have checked that four bytes are there.
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

fs::path scratch() {
    return ScratchRoot();
}

}  // namespace

TEST(TwainDib, PaintsEveryDepthPixelByPixel) {
    // An odd width leaves a partly used byte at 1 and 4 bits and a padding byte at 24 bits, and
    // unequal sides expose swapped axes.
    const int w = 5, h = 3;
    auto colour = [](int x, int y) {
        return Rgb{uint8_t(x * 50), uint8_t(y * 100), uint8_t(x * 10 + y)};
    };
    struct Case {
        const char* name;
        int bits;
        std::vector<Rgb> table;
        std::function<uint32_t(int, int)> pixel;
        std::function<Rgb(int, int)> expected;
        bool topDown;
    };
    const std::vector<Rgb> two = {{10, 20, 30}, {200, 210, 220}};
    const std::vector<Rgb> sixteen = ramp(16), full = ramp(256);
    const Case cases[] = {
        {"1 bit", 1, two, [](int x, int y) { return uint32_t((x + y) % 2); },
         [&](int x, int y) { return two[(x + y) % 2]; }, false},
        {"4 bits", 4, sixteen, [](int x, int y) { return uint32_t(x * 3 + y) % 16; },
         [&](int x, int y) { return sixteen[(x * 3 + y) % 16]; }, false},
        {"8 bits", 8, full, [](int x, int y) { return uint32_t(x * 40 + y * 7); },
         [&](int x, int y) { return full[x * 40 + y * 7]; }, false},
        {"8 bits top-down", 8, full, [](int x, int y) { return uint32_t(x * 40 + y * 7); },
         [&](int x, int y) { return full[x * 40 + y * 7]; }, true},
        {"16 bits",
         16,
         {},
         [](int x, int y) { return uint32_t((x * 6) << 10 | (y * 10) << 5 | (x + y)); },
         [](int x, int y) {
             // Widens 5 bits to 8 by repeating the high bits at the bottom, so that the full value
             // 31 becomes 255 and not 248. For example 24 becomes 192 | 6 = 198.
             auto expand = [](int v) { return uint8_t(v << 3 | v >> 2); };
             return Rgb{expand(x * 6), expand(y * 10), expand(x + y)};
         },
         false},
        {"24 bits",
         24,
         {},
         [&](int x, int y) {
             const Rgb c = colour(x, y);
             return uint32_t(c.b | c.g << 8 | c.r << 16);
         },
         colour,
         false},
        {"32 bits",
         32,
         {},
         [&](int x, int y) {
             const Rgb c = colour(x, y);
             // The fourth byte is filled with 0xFF to show that it has no effect on the painted
             // colour.
             return uint32_t(c.b | c.g << 8 | c.r << 16 | 0xFFu << 24);
         },
         colour,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HGLOBAL dib = makeDib(w, h, c.bits, c.table, c.pixel, c.topDown);
        ASSERT_TRUE(TWAIN_DibIsDrawable(dib));
        TBitmap page;
        page.SetPixelFormat(pf24bit);
        page.SetSize(TWAIN_DibPixelWidth(dib), TWAIN_DibPixelHeight(dib));
        ASSERT_EQ(page.Width(), w);
        ASSERT_EQ(page.Height(), h);
        TWAIN_PaintDib(page.Canvas().Handle(), 0, 0, w, h, dib, 0, 0);
        // Both sides count y from the top, so the top-down case has to give the same picture as
        // the bottom-up one with the same pixels.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(pixelAt(page, x, y), c.expected(x, y)) << x << "," << y;
        TWAIN_FreeDib(dib);
    }
}

TEST(TwainDib, PaintsOnlyThePartAskedForAndNothingOutsideTheDib) {
    // Column and row are coded into separate channels, blue as x * 40 and green as y * 60, so a
    // painted pixel tells which source pixel it came from.
    auto colour = [](int x, int y) { return uint32_t(x * 40 | (y * 60) << 8 | 0x11 << 16); };
    HGLOBAL dib = makeDib(4, 3, 24, {}, colour);
    TBitmap page;
    page.SetPixelFormat(pf24bit);
    page.Canvas().SetBrushColor(clWhite);
    page.SetSize(4, 3);
    page.Canvas().FillAll();
    // The source origin of a bottom-up DIB is its lower-left corner.
    TWAIN_PaintDib(page.Canvas().Handle(), 0, 0, 2, 2, dib, 1, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            // Two rows up from the bottom of a height of 3 are rows 1 and 2 from the top, and the
            // columns start at 1. Target pixel (0,0) thus shows source (1,1), green 60 and blue
            // 40. The rest must still be white.
            const Rgb expected = x < 2 && y < 2
                                     ? Rgb{0x11, uint8_t((y + 1) * 60), uint8_t((x + 1) * 40)}
                                     : Rgb{255, 255, 255};
            EXPECT_EQ(pixelAt(page, x, y), expected) << x << "," << y;
        }
    // Rectangles reaching past the DIB are cut to it.
    TWAIN_PaintDib(page.Canvas().Handle(), 0, 0, 100, 100, dib, -5, -5);
    // A source origin beyond the DIB and then a null device context. The pixels are not looked at
    // again after these calls, so the test is that they return.
    TWAIN_PaintDib(page.Canvas().Handle(), 0, 0, 4, 3, dib, 1000, 1000);
    TWAIN_PaintDib(nullptr, 0, 0, 4, 3, dib, 0, 0);
    TWAIN_FreeDib(dib);
}

TEST(TwainDib, DibsThatCannotBeDrawnLeaveTheBitmapAlone) {
    // Each DIB is sound except for the one field edited, while its block stays at 40 + 2 * 12 = 64
    // bytes. A refusal can then be put down to that field.
    auto edited = [](std::function<void(BITMAPINFOHEADER&)> edit) {
        HGLOBAL dib = makeDib(3, 2, 24, {}, [](int, int) { return 0u; });
        edit(*static_cast<BITMAPINFOHEADER*>(GlobalLock(dib)));
        GlobalUnlock(dib);
        return dib;
    };
    HGLOBAL freed = makeDib(3, 2, 24, {}, [](int, int) { return 0u; });
    TWAIN_FreeDib(freed);
    // A height of 50 would need 600 bytes of rows, and 8 bits would need a table of 1024 bytes,
    // both far more than the block has. The other edits keep the size plausible but give a depth,
    // compression or header length that is not drawn.
    const HGLOBAL cases[] = {
        edited([](auto& h) { h.biHeight = 50; }),
        edited([](auto& h) { h.biBitCount = 2; }),
        edited([](auto& h) { h.biBitCount = 8; }),  // no room for its colour table
        edited([](auto& h) { h.biCompression = 1; }),
        edited([](auto& h) { h.biSize = 108; }),
        freed,
    };
    for (HGLOBAL dib : cases) {
        EXPECT_FALSE(TWAIN_DibIsDrawable(dib));
        TBitmap page;
        page.SetPixelFormat(pf24bit);
        page.Canvas().SetBrushColor(clWhite);
        page.SetSize(3, 2);
        page.Canvas().FillAll();
        // Painting is tried even though the check above said no, because it has to refuse such a
        // DIB by itself. White pixels show that nothing was drawn.
        TWAIN_PaintDib(page.Canvas().Handle(), 0, 0, 3, 2, dib, 0, 0);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(pixelAt(page, x, y), (Rgb{255, 255, 255}));
        TWAIN_FreeDib(dib);
    }
    // A dead handle measures as zero in each direction, so a caller that sizes a bitmap from it
    // gets an empty one.
    EXPECT_EQ(TWAIN_DibPixelWidth(freed), 0);
    EXPECT_EQ(TWAIN_DibPixelHeight(freed), 0);
    EXPECT_EQ(TWAIN_DibColorTableSize(freed), 0);
}

TEST(TwainDib, IndexBeyondAShortColourTableDrawsBlack) {
    const std::vector<Rgb> two = {{10, 20, 30}, {200, 210, 220}};
    // The block is 40 + 8 + 4 = 52 bytes. Index 200 would look for its colour at byte 40 + 800,
    // well outside, so it has to be caught against the table size of 2.
    HGLOBAL dib = makeDib(
        3, 1, 8, two, [](int x, int) { return uint32_t(x == 2 ? 200 : x); }, false, 2);
    EXPECT_EQ(TWAIN_DibColorTableSize(dib), 2);
    TBitmap page;
    page.SetPixelFormat(pf24bit);
    page.SetSize(3, 1);
    TWAIN_PaintDib(page.Canvas().Handle(), 0, 0, 3, 1, dib, 0, 0);
    EXPECT_EQ(pixelAt(page, 0, 0), two[0]);
    EXPECT_EQ(pixelAt(page, 1, 0), two[1]);
    EXPECT_EQ(pixelAt(page, 2, 0), (Rgb{0, 0, 0}));
    TWAIN_FreeDib(dib);
}

TEST(TwainDib, PaletteFromTheColourTableOrTheHalftonePalette) {
    const std::vector<Rgb> sixteen = ramp(16);
    HGLOBAL indexed = makeDib(2, 2, 4, sixteen, [](int, int) { return 0u; });
    HPALETTE palette = TWAIN_BuildDibPalette(indexed);
    ASSERT_NE(palette, nullptr);
    ASSERT_EQ(palette->entries.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        // The table stores blue first, so comparing red and blue separately would reveal a palette
        // built with the two swapped.
        EXPECT_EQ(palette->entries[i].peRed, sixteen[i].r);
        EXPECT_EQ(palette->entries[i].peBlue, sixteen[i].b);
        EXPECT_EQ(palette->entries[i].peFlags, 0);
    }
    // The palette is separate from the DIB and belongs to the caller, who deletes it.
    DeleteObject(palette);

    // At 24 bits there is no colour table to take entries from, so a fixed palette of 256 is
    // built.
    HGLOBAL colour = makeDib(2, 2, 24, {}, [](int, int) { return 0u; });
    palette = TWAIN_BuildDibPalette(colour);
    ASSERT_NE(palette, nullptr);
    ASSERT_EQ(palette->entries.size(), 256u);
    const auto& e = palette->entries;
    // The checks sit on the borders of the palette: entry 9 ends the first ten system colours and
    // entry 246 begins the last ten. The entries between carry PC_NOCOLLAPSE, as entry 10 shows,
    // while entry 255 has no flag.
    EXPECT_EQ((Rgb{e[9].peRed, e[9].peGreen, e[9].peBlue}), (Rgb{0xA6, 0xCA, 0xF0}));
    EXPECT_EQ((Rgb{e[10].peRed, e[10].peGreen, e[10].peBlue}), (Rgb{4, 4, 4}));
    EXPECT_EQ(e[10].peFlags, PC_NOCOLLAPSE);
    EXPECT_EQ((Rgb{e[12].peRed, e[12].peGreen, e[12].peBlue}), (Rgb{0x0C, 0x0C, 0x0C}));
    EXPECT_EQ((Rgb{e[246].peRed, e[246].peGreen, e[246].peBlue}), (Rgb{0xFF, 0xFB, 0xF0}));
    EXPECT_EQ((Rgb{e[255].peRed, e[255].peGreen, e[255].peBlue}), (Rgb{255, 255, 255}));
    EXPECT_EQ(e[255].peFlags, 0);
    DeleteObject(palette);
    TWAIN_FreeDib(indexed);
    TWAIN_FreeDib(colour);
    EXPECT_EQ(TWAIN_BuildDibPalette(colour), nullptr);
}

TEST(TwainBmp, HeaderFiguresAndTheFileReadBack) {
    struct Case {
        const char* name;
        int width, height, bits, colours;
        int pixelOffset;  // of the rows from the header start
        uint32_t offBits, sizeImage, fileSize;
    };
    // For 24 bits and 10 x 2, a row is 32 bytes, so the rows take 64, start at 14 + 40 = 54 and
    // end at 118. At 8 bits the table adds 1024: the rows start at 1078, and 2 * 12 bytes more
    // give 1102.
    const Case cases[] = {
        {"24 bits, 10 x 2", 10, 2, 24, 0, 40, 54, 64, 118},
        {"8-bit grey", 10, 2, 8, 256, 40 + 1024, 1078, 24, 1102},
        {"1 bit, width 1", 1, 1, 1, 2, 48, 62, 4, 66},
        {"32 bits", 2, 2, 32, 0, 40, 54, 16, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Values of 0 and 1 fit every depth in the table, including the 1-bit case.
        HGLOBAL dib = makeDib(c.width, c.height, c.bits, ramp(c.colours),
                              [](int x, int) { return uint32_t(x & 1); });
        EXPECT_EQ(TWAIN_DibColorTableSize(dib), c.colours);
        auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
        EXPECT_EQ(TWAIN_DibPixelData(header) - reinterpret_cast<const uint8_t*>(header),
                  c.pixelOffset);
        GlobalUnlock(dib);
        const fs::path path = scratch() / "figures.bmp";
        ASSERT_EQ(TWAIN_SaveDibAsBmp(dib, path.c_str()), TWAIN_BMP_OK);
        const std::vector<uint8_t> file = readFile(path);
        ASSERT_EQ(file.size(), c.fileSize);
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[1], 'M');
        EXPECT_EQ(u32At(file, 2), c.fileSize);
        EXPECT_EQ(u32At(file, 10), c.offBits);
        // makeDib leaves the image size at 0, so the figure in the file must have been worked out
        // from the width, depth and height. The field is 20 bytes into the header that follows the
        // 14-byte file header.
        EXPECT_EQ(u32At(file, 14 + 20), c.sizeImage);

        HGLOBAL back = TWAIN_OpenBmpAsDib(path.c_str());
        ASSERT_NE(back, nullptr);
        // The block read back is the file without its 14-byte file header.
        ASSERT_EQ(GlobalSize(back), c.fileSize - 14);
        // The comparison covers the header as well as the table and rows, so the saved block and
        // the one read back must agree on the image size too.
        EXPECT_EQ(std::memcmp(GlobalLock(back), GlobalLock(dib), c.fileSize - 14), 0);
        GlobalUnlock(back);
        GlobalUnlock(dib);
        TWAIN_FreeDib(back);
        TWAIN_FreeDib(dib);
    }
}

TEST(TwainBmp, WriteFailures) {
    const fs::path dir = scratch();
    HGLOBAL freed = makeDib(2, 2, 24, {}, [](int, int) { return 0u; });
    TWAIN_FreeDib(freed);
    EXPECT_EQ(TWAIN_SaveDibAsBmp(freed, (dir / "unlockable.bmp").c_str()), TWAIN_BMP_NOT_LOCKABLE);
    // The file is created before the DIB is locked, so this failure leaves an empty file behind.
    EXPECT_TRUE(fs::exists(dir / "unlockable.bmp"));
    EXPECT_EQ(fs::file_size(dir / "unlockable.bmp"), 0u);

    HGLOBAL dib = makeDib(2, 2, 24, {}, [](int, int) { return 0u; });
    EXPECT_EQ(TWAIN_SaveDibAsBmp(dib, (dir / "no-such-folder" / "x.bmp").c_str()),
              TWAIN_BMP_NOT_CREATED);
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    // With compressed rows the length cannot be worked out from the dimensions, and the header
    // gives it as 0, so the save cannot be complete.
    header->biCompression = 1;
    header->biSizeImage = 0;
    GlobalUnlock(dib);
    EXPECT_EQ(TWAIN_SaveDibAsBmp(dib, (dir / "compressed.bmp").c_str()),
              TWAIN_BMP_WRITE_INCOMPLETE);
    // Rows the block does not hold are not written from beyond it.
    header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    header->biCompression = BI_RGB;
    // At 8 bytes a row this asks for 8000 bytes from a block that has 16 bytes of rows.
    // Compression is set back first, so the height is the sole cause of the failure.
    header->biHeight = 1000;
    GlobalUnlock(dib);
    EXPECT_EQ(TWAIN_SaveDibAsBmp(dib, (dir / "short.bmp").c_str()), TWAIN_BMP_WRITE_INCOMPLETE);
    TWAIN_FreeDib(dib);
}

TEST(TwainBmp, FilesThatAreNoBitmap) {
    const fs::path dir = scratch();
    auto write = [&](const char* name, std::vector<uint8_t> bytes) {
        // The stream is a temporary and closes at the end of the statement, so the bytes are on
        // disk before the path is returned and opened.
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return (dir / name).string();
    };
    // The signature is right and the file is 54 bytes long, so the stated size is what decides
    // these cases.
    auto header = [](uint32_t size) {
        std::vector<uint8_t> bytes(14 + 40, 0);
        bytes[0] = 'B';
        bytes[1] = 'M';
        std::memcpy(bytes.data() + 2, &size, 4);
        return bytes;
    };
    // The stated size is wrong in both directions: 10 is less than the two headers take, and
    // 0xFFFFFFF0 is far more than the 54 bytes in the file.
    const std::string cases[] = {
        write("short.bmp", {'B', 'M', 1, 2}),    write("not-bm.bmp", std::vector<uint8_t>(60, 'X')),
        write("size-too-small.bmp", header(10)), write("size-beyond-file.bmp", header(0xFFFFFFF0u)),
        (dir / "missing.bmp").string(),
    };
    for (const std::string& path : cases)
        EXPECT_EQ(TWAIN_OpenBmpAsDib(path.c_str()), nullptr) << path;
}

TEST(TwainBmp, DialogsWhenNoNameIsGiven) {
    const fs::path dir = scratch();
    std::vector<FileDialogRequest> requests;
    // One answer for each dialog in turn: a name without an extension, a name ending in a dot, a
    // cancel, and the first name again for opening.
    std::deque<std::optional<QString>> answers = {
        QString::fromStdString((dir / "typed").string()),
        QString::fromStdString((dir / "dotted.").string()),
        std::nullopt,
        QString::fromStdString((dir / "typed").string()),
    };
    DialogSeam seam;
    seam.fileDialog = [&](const FileDialogRequest& request) -> std::optional<QString> {
        requests.push_back(request);
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    };
    // The seam is a local object installed by address, so it has to be removed before the test
    // returns.
    SetDialogSeam(&seam);
    HGLOBAL dib = makeDib(2, 2, 24, {}, [](int, int) { return 0u; });
    EXPECT_EQ(TWAIN_SaveDibAsBmp(dib, nullptr), TWAIN_BMP_OK);
    // A typed name without an extension gets .bmp, while a name that ends in a dot is used as it
    // stands.
    EXPECT_TRUE(fs::exists(dir / "typed.bmp"));
    EXPECT_EQ(TWAIN_SaveDibAsBmp(dib, ""), TWAIN_BMP_OK);
    EXPECT_TRUE(fs::exists(dir / "dotted."));
    EXPECT_EQ(TWAIN_SaveDibAsBmp(dib, nullptr), TWAIN_BMP_CANCELLED);
    // The answer is again the bare name, but the saved file is typed.bmp, so opening has to add
    // the extension as well.
    HGLOBAL back = TWAIN_OpenBmpAsDib(nullptr);
    EXPECT_NE(back, nullptr);
    SetDialogSeam(nullptr);

    // Four requests for four calls: the cancelled save did not ask again. The count must hold
    // before the entries are indexed.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].kind, TFileDialogKind::Save);
    EXPECT_EQ(requests[0].filter, "Windows Bitmap (*.bmp)|*.bmp");
    EXPECT_TRUE(requests[0].overwritePrompt);
    EXPECT_EQ(requests[0].owner, nullptr);
    EXPECT_EQ(requests[3].kind, TFileDialogKind::Open);
    EXPECT_EQ(requests[3].filter, "Windows Bitmaps (*.bmp)|*.bmp");
    TWAIN_FreeDib(back);
    TWAIN_FreeDib(dib);
}
