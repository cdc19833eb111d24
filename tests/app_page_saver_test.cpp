// Page saving without widgets: the resize arithmetic, the halftone stretch and the JPEG file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include <jpeglib.h>

#include "app/page_saver.h"
#include "app/resize_plan.h"
#include "platform/gdi/bitmap.h"
#include "tests/support/patterned_dib.h"
#include "tests/support/scratch_folder.h"
#include "twain/acquired_pages.h"
#include "twain/plain_dib_rows.h"
#include "twain/twain.h"

namespace fs = std::filesystem;

namespace {

// zig-zag position -> natural (row-major) position of an 8 x 8 block.
constexpr int kNaturalOrder[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                   12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                   35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                   58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// What inspect reads from the segments ahead of the scan. The quantisation tables are put into
// natural order because libjpeg keeps its own that way, so the two maps can be compared directly.
struct JpegFacts {
    // A list rather than one value, so that a test comparing it with {0xC0} also fails on a second
    // frame header.
    std::vector<int> frameMarkers;  // every SOFn seen
    int width = 0, height = 0, components = 0;
    std::map<int, std::vector<int>> tables;  // DQT id -> 64 values in natural order
};

// The empty braces make the end-of-stream iterator. A file that cannot be opened gives an empty
// vector, not an error.
std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Steps from marker to marker by the stored lengths without decoding anything, so it sees what was
// written and not what a decoder makes of it.
JpegFacts inspect(const std::string& path) {
    const std::vector<uint8_t> b = readAll(path);
    JpegFacts facts;
    EXPECT_GE(b.size(), 4u);
    EXPECT_EQ(b[0], 0xFF);
    EXPECT_EQ(b[1], 0xD8);
    // The start-of-image marker is two bytes without a length, so the first segment with one
    // begins at 2.
    std::size_t p = 2;
    while (p + 4 <= b.size() && b[p] == 0xFF) {
        const int marker = b[p + 1];
        // Big-endian, and it counts its own two bytes but not the two of the marker. A segment
        // with one 8-bit table has length 2 + 1 + 64 = 67, and the next marker is at p + 2 + 67.
        const std::size_t length = (b[p + 2] << 8) | b[p + 3];
        const std::size_t body = p + 4;
        // Coded image data comes after the scan header, and no length covers it, so stepping by
        // lengths must end here.
        if (marker == 0xDA) break;  // the scan follows
        // C0 to CF are start-of-frame markers except for three: C4 defines Huffman tables, C8 is
        // reserved and CC sets arithmetic coding conditions.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            facts.frameMarkers.push_back(marker);
            // body[0] is the sample precision. Height is stored before width: a 64 x 48 page has
            // 00 30 and then 00 40.
            facts.height = (b[body + 1] << 8) | b[body + 2];
            facts.width = (b[body + 3] << 8) | b[body + 4];
            facts.components = b[body + 5];
        }
        if (marker == 0xDB) {
            // One segment may hold several tables of 65 bytes each, an id byte and 64 values. With
            // length 67, q + 65 is p + 69, exactly the segment's end, so one table is read and the
            // loop stops.
            for (std::size_t q = body; q + 65 <= p + 2 + length;) {
                const int precisionAndId = b[q++];
                EXPECT_EQ(precisionAndId >> 4, 0) << "8-bit tables only in baseline";
                std::vector<int> natural(64);
                // The file stores the values in zig-zag order: the third one, i = 2, belongs at
                // position 8, the start of the block's second row.
                for (int i = 0; i < 64; ++i) natural[kNaturalOrder[i]] = b[q++];
                facts.tables[precisionAndId & 15] = natural;
            }
        }
        p += 2 + length;
    }
    return facts;
}

// The tables libjpeg makes for a quality with baseline-compatible values forced.
std::map<int, std::vector<int>> libjpegTables(int quality) {
    // The compressor is set up but never started, so it needs no destination. The tables are
    // already complete once the quality is set.
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    // jpeg_set_defaults picks the file's colour space from the input's, so this has to be set
    // before it.
    cinfo.in_color_space = JCS_RGB;
    cinfo.input_components = 3;
    jpeg_set_defaults(&cinfo);
    // TRUE caps the values at 255, which is what fits an 8-bit table. At quality 5 the base values
    // are scaled by 10, so a 16 becomes 160 while a 99 would be 990 and ends as 255.
    jpeg_set_quality(&cinfo, quality, TRUE);
    std::map<int, std::vector<int>> tables;
    for (int id = 0; id < 2; ++id) {
        std::vector<int> values(64);
        for (int i = 0; i < 64; ++i) values[i] = cinfo.quant_tbl_ptrs[id]->quantval[i];
        tables[id] = values;
    }
    jpeg_destroy_compress(&cinfo);
    return tables;
}

// Pixels as red, green, blue, rows from the top and without padding: in a 32 pixel wide image
// at(2, 1) starts at byte (32 + 2) * 3 = 102.
struct Decoded {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[(std::size_t(y) * width + x) * 3]; }
};

// Returns 0 x 0 with no pixels if the file cannot be opened, so callers assert the width before
// they use at().
Decoded decode(const std::string& path) {
    Decoded d;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return d;
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    // Has to come after the header is read, which sets the default, and before decompression
    // starts, which fixes the output format.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    d.width = cinfo.output_width;
    d.height = cinfo.output_height;
    d.rgb.resize(std::size_t(d.width) * d.height * 3);
    // jpeg_read_scanlines moves output_scanline on, so the library's own counter both picks the
    // row and ends the loop.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = &d.rgb[std::size_t(cinfo.output_scanline) * d.width * 3];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    return d;
}

// A page of width x height whose pixels come from paint(x, y) as {r, g, b}.
template <class Paint>
std::unique_ptr<TBitmap> page(int width, int height, Paint paint) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap->ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const std::array<uint8_t, 3> rgb = paint(x, y);
            // The bitmap holds blue, green, red, the reverse of what paint returns. The row
            // pointer is fetched anew for each y, so nothing here depends on how rows are padded
            // or ordered in memory.
            row[x * 3 + 0] = rgb[2];
            row[x * 3 + 1] = rgb[1];
            row[x * 3 + 2] = rgb[0];
        }
    }
    return bitmap;
}

// Red on the left, blue on the right, a green band along the bottom.
std::array<uint8_t, 3> quarters(int x, int y, int width, int height) {
    // Tested first, so the green runs below both halves. On a 64 x 48 page it begins at row 36,
    // and red gives way to blue at column 32.
    if (y >= height * 3 / 4) return {0, 200, 0};
    return x < width / 2 ? std::array<uint8_t, 3>{220, 0, 0} : std::array<uint8_t, 3>{0, 0, 220};
}

PageSaveOptions byPercent(int percent, int quality = 85) {
    PageSaveOptions o;
    o.byPercent = true;
    o.percent = percent;
    o.quality = quality;
    return o;
}

// fitWidth says which of the two sizes leads when proportional is set; the other is then ignored.
// The quality stays at the default of PageSaveOptions.
PageSaveOptions toSize(bool proportional, bool fitWidth, int width, int height) {
    PageSaveOptions o;
    o.byPercent = false;
    o.proportional = proportional;
    o.fitWidth = fitWidth;
    o.width = width;
    o.height = height;
    return o;
}

// Each test works in a fresh folder named after itself, so files left by one test cannot satisfy
// or upset another.
class PageSaver : public ::testing::Test {
protected:
    void SetUp() override { folder_ = FreshScratchFolder("page_saver/" + RunningTestName()); }
    std::string file(const std::string& name) const { return (folder_ / name).string(); }
    fs::path folder_;
};

}  // namespace

// The first case guards the rounding: 84 * 75 / 100 is 63 in whole numbers, yet 62 is expected.
// Rewriting the calculation with integers would change page sizes by a pixel and fail here.
TEST(PlanResize, FollowsTheExtendedPrecisionArithmetic) {
    struct Case {
        const char* what;
        int pageWidth, pageHeight;
        PageSaveOptions options;
        bool stretch;
        int width, height;
    };
    // The 7 and the 9 are decoys for the side that does not lead: 2480 to 1240 halves the page, so
    // its height is 3508 / 2 = 1754. By percent, 100 and above copy; a target size stretches even
    // when it equals the page's.
    const Case cases[] = {
        {"84 px at 75 % truncates to 62", 84, 84, byPercent(75), true, 62, 62},
        {"84 px at 50 %", 84, 10, byPercent(50), true, 42, 5},
        {"A4 at 50 %", 2480, 3508, byPercent(50), true, 1240, 1754},
        {"100 % copies", 2480, 3508, byPercent(100), false, 2480, 3508},
        {"more than 100 % copies", 300, 200, byPercent(150), false, 300, 200},
        {"proportional to a width", 2480, 3508, toSize(true, true, 1240, 7), true, 1240, 1754},
        {"proportional to a height", 3508, 2480, toSize(true, false, 9, 1240), true, 1754, 1240},
        {"not proportional takes both", 2480, 3508, toSize(false, true, 200, 100), true, 200, 100},
        {"not proportional ignores the fit box", 31, 17, toSize(false, false, 200, 100), true, 200,
         100},
        {"same size still stretches", 200, 100, toSize(false, true, 200, 100), true, 200, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ResizePlan plan = PlanResize(c.pageWidth, c.pageHeight, c.options);
        EXPECT_EQ(plan.stretch, c.stretch);
        EXPECT_EQ(plan.width, c.width);
        EXPECT_EQ(plan.height, c.height);
    }
}

TEST_F(PageSaver, WritesBaselineColourJpegWithLibjpegTablesForTheQuality) {
    auto bitmap = page(64, 48, [](int x, int y) { return quarters(x, y, 64, 48); });
    struct Case {
        PageSaveOptions options;
        int width, height;
    };
    // The last case leaves the quality at its default. The expected tables are made from the same
    // option, so the test holds whatever that default is.
    const Case cases[] = {
        {byPercent(100, 85), 64, 48},
        {byPercent(50, 5), 32, 24},
        {byPercent(100, 100), 64, 48},
        {toSize(false, true, 20, 30), 20, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("quality " + std::to_string(c.options.quality));
        const std::string path = file("q" + std::to_string(c.options.quality) + ".jpg");
        savePageAsJpeg(*bitmap, c.options, path);
        const JpegFacts facts = inspect(path);
        EXPECT_EQ(facts.frameMarkers, std::vector<int>{0xC0});
        EXPECT_EQ(facts.components, 3);
        EXPECT_EQ(facts.width, c.width);
        EXPECT_EQ(facts.height, c.height);
        // Compares the whole maps, so a missing table or one under a further id fails as well as a
        // wrong value.
        EXPECT_EQ(facts.tables, libjpegTables(c.options.quality));
    }
}

TEST_F(PageSaver, KeepsColoursAndOrientationWhenCopyingAndStretching) {
    auto bitmap = page(64, 48, [](int x, int y) { return quarters(x, y, 64, 48); });
    for (const int percent : {100, 50}) {
        SCOPED_TRACE(percent);
        const std::string path = file("colours" + std::to_string(percent) + ".jpg");
        savePageAsJpeg(*bitmap, byPercent(percent, 95), path);
        const Decoded d = decode(path);
        ASSERT_EQ(d.width, 64 * percent / 100);
        // JPEG loss shifts colours a little, hence the margin of 40. The points lie away from the
        // borders: at 32 x 24 they are (4, 3), (28, 3) and (16, 22), with green from row 18 on.
        // Swapped channels or upside-down rows would still fail.
        const auto near = [](const uint8_t* px, int r, int g, int b) {
            return std::abs(px[0] - r) < 40 && std::abs(px[1] - g) < 40 && std::abs(px[2] - b) < 40;
        };
        const int w = d.width, h = d.height;
        EXPECT_TRUE(near(d.at(w / 8, h / 8), 220, 0, 0)) << "top left is red";
        EXPECT_TRUE(near(d.at(w * 7 / 8, h / 8), 0, 0, 220)) << "top right is blue";
        EXPECT_TRUE(near(d.at(w / 2, h - 2), 0, 200, 0)) << "bottom is green";
    }
}

TEST_F(PageSaver, ShrinkingAveragesTheCoveredPixels) {
    // One-pixel black and white checks: area averaging gives grey, picking pixels would not.
    auto bitmap = page(64, 64, [](int x, int y) {
        const uint8_t v = (x + y) % 2 ? 255 : 0;
        return std::array<uint8_t, 3>{v, v, v};
    });
    const std::string path = file("grey.jpg");
    savePageAsJpeg(*bitmap, byPercent(50, 100), path);
    const Decoded d = decode(path);
    ASSERT_EQ(d.width, 32);
    // At half size each pixel covers two black and two white ones, a mean of 127.5. The two
    // outermost pixels on every side are left out.
    for (int y = 2; y < d.height - 2; ++y) {
        for (int x = 2; x < d.width - 2; ++x) {
            ASSERT_NEAR(d.at(x, y)[1], 128, 24) << x << "," << y;
        }
    }
}

TEST_F(PageSaver, TargetBelowOnePixelWritesNothingAndNamesTheSize) {
    auto bitmap = page(100, 1, [](int, int) { return std::array<uint8_t, 3>{9, 9, 9}; });
    struct Case {
        PageSaveOptions options;
        const char* size;
    };
    // The page is 100 x 1, so 10 % gives 10 columns and a tenth of a row, cut to 0. With the
    // height leading at 0, the width becomes 0 too and the 50 is ignored.
    const Case cases[] = {
        {toSize(false, true, 0, 100), "0 x 100"}, {toSize(false, true, 200, -5), "200 x -5"},
        {toSize(true, true, 1, 50), "1 x 0"},  // 1 x (1 / 100) truncates to 0
        {toSize(true, false, 50, 0), "0 x 0"},    {byPercent(10), "10 x 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string path = file("never.jpg");
        try {
            savePageAsJpeg(*bitmap, c.options, path);
            // Reached only if the save returns. An exception of another type passes the handler
            // below and fails the test as well.
            ADD_FAILURE() << "no error";
        } catch (const EInvalidPageSize& error) {
            EXPECT_NE(std::string(error.what()).find(c.size), std::string::npos) << error.what();
        }
        EXPECT_FALSE(fs::exists(path));
    }
}

TEST_F(PageSaver, UnwritableTargetRaisesAndLeavesEarlierFiles) {
    auto bitmap = page(16, 16, [](int x, int y) { return quarters(x, y, 16, 16); });
    const std::string first = file("doc_1.jpg");
    savePageAsJpeg(*bitmap, byPercent(100), first);
    // Kept to show that neither failed save below, one into a folder that does not exist and one
    // onto a folder itself, touches the earlier file.
    const auto firstSize = fs::file_size(first);
    EXPECT_THROW(savePageAsJpeg(*bitmap, byPercent(100), file("missing/doc_2.jpg")),
                 std::exception);
    EXPECT_THROW(savePageAsJpeg(*bitmap, byPercent(100), folder_.string()), std::exception);
    ASSERT_TRUE(fs::exists(first));
    EXPECT_EQ(fs::file_size(first), firstSize);
}

TEST_F(PageSaver, ReplacesAnExistingFile) {
    const std::string path = file("old.jpg");
    // Far longer than the new JPEG, so bytes left over from the old file would show in the size.
    // The width alone would not reveal them, as inspect stops at the scan.
    std::ofstream(path) << std::string(100000, 'x');
    auto bitmap = page(8, 8, [](int, int) { return std::array<uint8_t, 3>{1, 2, 3}; });
    savePageAsJpeg(*bitmap, byPercent(100), path);
    const std::vector<uint8_t> bytes = readAll(path);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_LT(bytes.size(), 100000u);
    EXPECT_EQ(inspect(path).width, 8);
}

// The automatic name is chosen before the page is encoded; a file made at it in between (by
// another run into the folder) is never replaced: the page takes the next free name, past the
// names held for pages not yet written, with the very bytes of a save to a name of its own.
TEST_F(PageSaver, UnderAnAutomaticNameAFileMadeMeanwhileIsNeverReplaced) {
    auto bitmap = page(8, 8, [](int x, int y) { return quarters(x, y, 8, 8); });
    fs::create_directories(folder_ / "reference");
    savePageAsJpeg(*bitmap, byPercent(100), file("reference/page.jpg"));
    const std::vector<uint8_t> expected = readAll(file("reference/page.jpg"));
    struct Case {
        // Names made between choosing and saving. The prefix "link:" asks for a symbolic link
        // instead of a file.
        std::vector<std::string> madeMeanwhile;
        // A name the predicate reports as held, though no file exists there; empty for none.
        std::string reserved;
        std::string written;
    };
    const Case cases[] = {
        {{}, "", "doc_1.jpg"},
        {{"doc_1.jpg"}, "", "doc_2.jpg"},
        {{"doc_1.jpg", "doc_2.jpg"}, "", "doc_3.jpg"},
        {{"doc_1.jpg"}, "doc_2.jpg", "doc_3.jpg"},
        {{"link:doc_1.jpg"}, "", "doc_2.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        // Clears what the case before left behind. For a symbolic link, remove deletes the link
        // itself.
        for (const char* name : {"doc_1.jpg", "doc_2.jpg", "doc_3.jpg"}) fs::remove(file(name));
        // Not const: the save changes name.path when it has to move on, and the checks below read
        // the final name from it.
        TAutomaticName name = NextAutomaticName(folder_.string(), "doc");
        ASSERT_EQ(name.path, file("doc_1.jpg"));
        for (const std::string& made : c.madeMeanwhile) {
            if (made.rfind("link:", 0) == 0) {
                // The link points to nothing, so a check that follows links would call the name
                // free. It still counts as taken.
                fs::create_symlink(file("nowhere"), file(made.substr(5)));
            } else {
                std::ofstream(file(made)) << "theirs";
            }
        }
        // With doc_1.jpg made and doc_2.jpg held, the page must pass over both, the second only
        // because of this predicate, and end as doc_3.jpg.
        savePageAsJpeg(*bitmap, byPercent(100), name, 0, [&](const std::string& path) {
            return !c.reserved.empty() && path == file(c.reserved);
        });
        EXPECT_EQ(name.path, file(c.written));
        EXPECT_EQ(readAll(name.path), expected);
        for (const std::string& made : c.madeMeanwhile) {
            if (made.rfind("link:", 0) == 0) {
                EXPECT_TRUE(fs::is_symlink(file(made.substr(5))));
            } else {
                EXPECT_EQ(readAll(file(made)),
                          std::vector<uint8_t>({'t', 'h', 'e', 'i', 'r', 's'}));
            }
        }
    }
}

// A page read from its DIB's rows, a few at a time, on one thread or in strips on several, has
// the very bytes of the page drawn into a 24-bit bitmap and saved: every depth a source delivers
// plainly, short colour tables (the indices past them black), rows padded to 4 bytes and bytes
// part used, and every kind of resize.
TEST(PageRows, EncodedFromTheDibTheyHaveTheBytesOfThePageDrawn) {
    struct Case {
        const char* what;
        int bits, tableEntries;
        PageSaveOptions options;
    };
    // The pages are 301 wide, so no depth fills its rows evenly: 24 bits take 903 bytes padded to
    // 904, 8 bits 301 padded to 304, and 1 bit 38 padded to 40 with 5 bits used in the last byte.
    const Case cases[] = {
        {"colour", 24, 0, byPercent(100, 70)},
        {"grey", 8, 0, byPercent(100)},
        {"grey with a short table", 8, 40, byPercent(120)},
        {"black and white", 1, 0, byPercent(100, 30)},
        {"black and white with one entry", 1, 1, byPercent(100)},
        {"colour halved", 24, 0, byPercent(50)},
        {"grey at 37 %", 8, 0, byPercent(37)},
        {"black and white at 40 %, short table", 1, 1, byPercent(40)},
        {"grey to a width", 8, 0, toSize(true, true, 123, 0)},
        {"black and white enlarged out of proportion", 1, 0, toSize(false, true, 400, 700)},
        {"grey shrunk across, enlarged down", 8, 0, toSize(false, true, 100, 800)},
        {"colour to its own size, not in proportion", 24, 0, toSize(false, true, 301, 600)},
        {"grey shrunk very strongly down", 8, 0, toSize(false, true, 301, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PageSaveOptions options = c.options;
        options.scanDpiX = options.scanDpiY = 100;
        const HGLOBAL dib = MakePatternedDib(301, 600, c.bits, c.tableEntries);
        TBitmap drawn;
        // Drawing leaves the DIB with the test, which reads it again below through its rows.
        TAcquiredPage(1, dib).PaintInto(drawn);
        const TEncodedPageFile expected = encodePageAsJpeg(drawn, options, 1);
        {
            // The inner block ends the reader before the DIB it was made from is freed.
            const TPlainDibRows rows(dib, TPlainDibRows::TDepths::ColourOrIndexed);
            ASSERT_TRUE(rows.Plain());
            // The strips made on 4 threads must join into the same bytes as a single run, so the
            // thread count can never show in a file.
            for (const int threads : {1, 4}) {
                SCOPED_TRACE(threads);
                const TEncodedPageFile file = encodeDibRowsAsJpeg(rows, options, threads);
                EXPECT_EQ(file.plan.width, expected.plan.width);
                EXPECT_EQ(file.plan.height, expected.plan.height);
                // Compared inside EXPECT_TRUE, so a mismatch does not print two whole files.
                EXPECT_TRUE(file.jpeg == expected.jpeg);
            }
        }
        TWAIN_FreeDib(dib);
    }
}
