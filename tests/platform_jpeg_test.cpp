/*
 * Checks JPEG output made from bitmaps by two encoders, TJPEGImage and TGdipJpegPicture. The
 * output is judged from outside: readMarkers takes the frame type, size and quantisation tables
 * from the file's segments, and these are compared with what libjpeg itself picks for the same
 * quality. One test decodes a picture again to check the channel order. The rest cover saving,
 * where a failure must raise an error naming its cause and leave an earlier file intact, and the
 * GDI+ layer, which must be started before a picture can be taken.
 */
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/jpeg/gdiplus.h"
#include "platform/jpeg/jpeg_image.h"
#include "platform/streams/streams.h"
#include "tests/support/scratch_folder.h"

namespace {

// Order in which a DQT segment lists the coefficients of the 8 x 8 block.
constexpr int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

struct JpegFacts {
    bool soi = false, sof0 = false, progressive = false;
    int width = 0, height = 0, components = 0;
    std::map<int, std::vector<int>> tables;  // table id -> values in natural order
};

// Walks the segments after the start marker. Each has FF, a marker byte and a big-endian length
// that counts its own two bytes but not the marker, so the next segment lies 2 + length further
// on.
JpegFacts readMarkers(const std::string& jpeg) {
    JpegFacts facts;
    const auto* p = reinterpret_cast<const uint8_t*>(jpeg.data());
    const std::size_t n = jpeg.size();
    facts.soi = n >= 2 && p[0] == 0xFF && p[1] == 0xD8;
    std::size_t i = 2;
    while (i + 4 <= n && p[i] == 0xFF) {
        const int marker = p[i + 1];
        const std::size_t length = std::size_t(p[i + 2] << 8 | p[i + 3]);
        const uint8_t* body = p + i + 4;
        // C0 is a baseline frame and C2 a progressive one. body[0] is the sample precision, so
        // height, width and the component count follow from body[1] on.
        if (marker == 0xC0 || marker == 0xC2) {
            (marker == 0xC0 ? facts.sof0 : facts.progressive) = true;
            facts.height = body[1] << 8 | body[2];
            facts.width = body[3] << 8 | body[4];
            facts.components = body[5];
        } else if (marker == 0xDB) {
            // One DQT segment may hold several tables of 65 bytes: an id byte and 64 one-byte
            // values. A segment with two tables has length 132, so k takes the values 0 and 65.
            for (std::size_t k = 0; k + 65 <= length - 2; k += 65) {
                std::vector<int> natural(64);
                // The file lists values in zigzag order, while libjpeg's quantval is in natural
                // order; both must agree before they can be compared.
                for (int z = 0; z < 64; ++z) natural[kZigzag[z]] = body[k + 1 + z];
                facts.tables[body[k] & 15] = natural;
            }
        } else if (marker == 0xDA) {
            // Compressed image data follows the scan header, and it is not divided into segments
            // with lengths.
            break;
        }
        i += 2 + length;
    }
    return facts;
}

// The tables libjpeg itself picks for a quality, baseline forced.
std::map<int, std::vector<int>> libjpegTables(int quality) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    // jpeg_set_defaults chooses its settings from the input colour space, so that must be set
    // first.
    cinfo.in_color_space = JCS_RGB;
    cinfo.input_components = 3;
    jpeg_set_defaults(&cinfo);
    // TRUE limits the table entries to 255, as baseline files need. Without it low qualities such
    // as 5 would give larger values than the one-byte entries readMarkers understands.
    jpeg_set_quality(&cinfo, quality, TRUE);
    std::map<int, std::vector<int>> tables;
    // Table 0 is for luminance and table 1 for chrominance. Comparing whole maps later also proves
    // that the file holds these two ids and no others.
    for (int t = 0; t < 2; ++t) {
        tables[t] = std::vector<int>(cinfo.quant_tbl_ptrs[t]->quantval,
                                     cinfo.quant_tbl_ptrs[t]->quantval + 64);
    }
    jpeg_destroy_compress(&cinfo);
    return tables;
}

void paint(TBitmap& b, int width, int height) {
    // The fill below writes three bytes a pixel, which is right only for this format.
    b.SetPixelFormat(pf24bit);
    b.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = b.ScanLine(y) + 3 * x;
            p[0] = uint8_t(x * 5), p[1] = uint8_t(y * 3), p[2] = uint8_t(x + y);
        }
    }
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string tempDir() {
    return WithTrailingSlash(ScratchRoot());
}

TEST(JpegTest, BaselineColourWithLibraryTables) {
    TBitmap b;
    // Neither side is a multiple of 8, so the header must give the true size and not that of the
    // padded blocks.
    paint(b, 37, 19);
    for (int quality : {5, 50, 75, 90, 100}) {
        TJPEGImage jpeg;
        jpeg.Assign(b);
        jpeg.SetCompressionQuality(quality);
        jpeg.Compress();
        TMemoryStream m;
        jpeg.SaveToStream(m);
        const JpegFacts facts =
            readMarkers(std::string(reinterpret_cast<const char*>(m.Memory()), m.Size()));
        EXPECT_TRUE(facts.soi);
        EXPECT_TRUE(facts.sof0) << quality;
        EXPECT_FALSE(facts.progressive);
        EXPECT_EQ(facts.components, 3);
        EXPECT_EQ(facts.width, 37);
        EXPECT_EQ(facts.height, 19);
        EXPECT_EQ(facts.tables, libjpegTables(quality)) << quality;
    }
}

TEST(JpegTest, DecodesToTheBitmapsColours) {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    // The brush is set before the size, because the pixels that SetSize creates take its colour;
    // nothing else paints this bitmap.
    b.Canvas().SetBrushColor(RGB(200, 40, 10));
    b.SetSize(16, 16);
    TJPEGImage jpeg;
    jpeg.Assign(b);
    jpeg.SetCompressionQuality(95);
    TMemoryStream m;
    jpeg.SaveToStream(m);

    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, m.Memory(), static_cast<unsigned long>(m.Size()));
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    std::vector<uint8_t> row(16 * 3);
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&d, rows, 1);
    // One row of 16 is read. jpeg_finish_decompress would raise an error over the rows still
    // unread, so the decompression is aborted instead.
    jpeg_abort_decompress(&d);
    jpeg_destroy_decompress(&d);
    // JPEG is lossy even for a plain colour, hence the tolerance of 4. The three values are far
    // enough apart that swapped channels cannot pass.
    EXPECT_NEAR(row[0], 200, 4);  // red first: the channels were not swapped
    EXPECT_NEAR(row[1], 40, 4);
    EXPECT_NEAR(row[2], 10, 4);
}

TEST(JpegTest, AssignTakesASnapshotWithoutCopying) {
    TBitmap b;
    paint(b, 8, 8);
    TJPEGImage jpeg;
    jpeg.Assign(b);
    TMemoryStream before;
    jpeg.SaveToStream(before);
    b.ScanLine(0)[0] = 255;  // a later change of the page is not in the picture
    TMemoryStream after;
    // The picture is compressed and saved once more after the bitmap has changed. If it still
    // shared the changed pixels, the new value could reach the second output.
    jpeg.Compress();
    jpeg.SaveToStream(after);
    EXPECT_EQ(before.Bytes(), after.Bytes());
    EXPECT_EQ(jpeg.Width(), 8);
}

TEST(JpegTest, SaveToFileReplacesAndReportsFailures) {
    const std::string path = tempDir() + "page.jpg";
    {
        std::ofstream old(path);
        // Longer than the new picture, so that leftover bytes of the old file would show in the
        // size.
        old << std::string(100000, 'x');
    }
    TBitmap b;
    paint(b, 20, 10);
    TJPEGImage jpeg;
    jpeg.Assign(b);
    jpeg.SaveToFile(path);
    const std::string written = slurp(path);
    EXPECT_TRUE(readMarkers(written).sof0);
    EXPECT_LT(written.size(), 100000u);

    const std::string bad = tempDir() + "missing/page.jpg";
    try {
        jpeg.SaveToFile(bad);
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("папка для файла не найдена"), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(bad));

    TJPEGImage empty;
    TBitmap none;
    empty.Assign(none);
    // A picture without pixels must fail before the existing file is touched.
    EXPECT_THROW(empty.SaveToFile(path), EInvalidGraphic);
    EXPECT_EQ(slurp(path), written);  // the old file survives a failed save
}

TEST(JpegTest, FullDiskRaisesWriteError) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP();
    TBitmap b;
    paint(b, 20, 10);
    TJPEGImage jpeg;
    jpeg.Assign(b);
    // This device opens normally and fails each write with ENOSPC, so the error must come from the
    // save and not from the open.
    TFileStream full("/dev/full", fmOpenWrite);
    EXPECT_THROW(jpeg.SaveToStream(full), EWriteError);
}

// A folder on a file system of 64 KiB, where a page runs out of room; needs the right to mount.
class FullDiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = tempDir() + "tiny";
        std::filesystem::create_directories(dir_);
        if (::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=64k") != 0) {
            GTEST_SKIP() << "cannot mount a small file system here";
        }
        mounted_ = true;
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp, when nothing was mounted, so the flag keeps
        // umount away from a folder that is no mount point.
        if (mounted_) ::umount(dir_.c_str());
    }
    std::string dir_;
    bool mounted_ = false;
};

TEST_F(FullDiskTest, SaveToFileRaisesNamingTheFileAndKeepsTheOldOne) {
    const std::string path = dir_ + "/page.jpg";
    std::ofstream(path) << "previous page";
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(600, 600);
    uint32_t seed = 1;
    for (int y = 0; y < 600; ++y) {
        uint8_t* row = b.ScanLine(y);
        // The top byte of a linear congruential generator gives noise, which JPEG can hardly
        // shrink. With 600 pixels of three bytes a row has 1800 bytes, and the page about a
        // megabyte against 64 KiB of disk.
        for (int x = 0; x < 1800; ++x) row[x] = uint8_t((seed = seed * 1664525 + 1013904223) >> 24);
    }
    TJPEGImage jpeg;
    jpeg.Assign(b);
    jpeg.SetCompressionQuality(100);
    try {
        jpeg.SaveToFile(path);
        FAIL() << "a noise page at quality 100 does not fit in 64 KiB";
    } catch (const EWriteError& e) {
        EXPECT_NE(std::string(e.what()).find("«" + path + "»"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("нет места на диске"), std::string::npos);
    }
    EXPECT_EQ(slurp(path), "previous page");
    // The partly written new page must be gone as well; left behind, it would keep the small disk
    // full.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                            std::filesystem::directory_iterator()),
              1);
}

// Counts the writes it is given.
class CountingStream : public TMemoryStream {
public:
    // Counts calls, not bytes, so a test can tell one write of a whole file from many small ones.
    int64_t Write(const void* buffer, int64_t count) override {
        ++writes;
        return TMemoryStream::Write(buffer, count);
    }
    int writes = 0;
};

TEST(GdipJpegPictureTest, OneWriteOfACompleteFile) {
    ASSERT_TRUE(GdiplusStartupLayer());
    TBitmap b;
    paint(b, 30, 12);
    TGdipJpegPicture picture;
    EXPECT_EQ(picture.Quality(), 80);
    picture.Assign(b);
    ASSERT_FALSE(picture.Empty());
    EXPECT_EQ(picture.Width(), 30);
    CountingStream out;
    ASSERT_TRUE(picture.SaveToStream(out));
    EXPECT_EQ(out.writes, 1);
    const JpegFacts facts =
        readMarkers(std::string(reinterpret_cast<const char*>(out.Memory()), out.Size()));
    EXPECT_TRUE(facts.sof0);
    EXPECT_EQ(facts.tables, libjpegTables(80));
    // A complete file ends with the end-of-image marker FF D9.
    const uint8_t* end = out.Memory() + out.Size() - 2;
    EXPECT_EQ(end[0], 0xFF);
    EXPECT_EQ(end[1], 0xD9);

    TBitmap indexed;
    indexed.SetPixelFormat(pf8bit);
    indexed.SetSize(4, 4);
    // The same picture object takes a second bitmap, this time with 8 bits a pixel, which must not
    // leave it empty.
    picture.Assign(indexed);
    EXPECT_FALSE(picture.Empty());
}

TEST(GdipJpegPictureTest, EmptyWithoutLibraryOrPixels) {
    GdiplusStartupLayer();
    TGdipJpegPicture picture;
    TBitmap empty;
    picture.Assign(empty);
    EXPECT_TRUE(picture.Empty());
    CountingStream out;
    EXPECT_FALSE(picture.SaveToStream(out));
    EXPECT_EQ(out.writes, 0);

    TBitmap b;
    paint(b, 4, 4);
    // With the layer shut down, even a bitmap that has pixels must give an empty picture of width
    // 0.
    GdiplusShutdownLayer();
    picture.Assign(b);
    EXPECT_TRUE(picture.Empty());
    EXPECT_EQ(picture.Width(), 0);
    // The layer is shared by the whole process, so it is started again for tests that run after
    // this one.
    GdiplusStartupLayer();
}

}  // namespace
