// Grey and black-and-white pages in their compact image forms, read back by real readers:
// pdfimages names the form, pdftoppm renders the page at its own pixels.
#include "pdf/pdf_compact_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pdf/pdf_document.h"
#include "platform/gdi/bitmap.h"
#include "platform/jpeg/gdiplus.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// A 24-bit page whose pixel (x, y) is the grey value of shade(x, y), or a colour when tint.
void paint(TBitmap& bitmap, int width, int height, const std::function<int(int, int)>& shade,
           bool tint = false) {
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const auto v = uint8_t(shade(x, y));
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
            if (tint && x == width / 2 && y == height / 2) row[3 * x + 2] = uint8_t(v ^ 0x40);
        }
    }
}

std::string run(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

// "color bpc enc" of the first image pdfimages lists.
std::string imageForm(const std::string& pdf) {
    const std::string list = run("pdfimages -list '" + pdf + "'");
    const size_t third = list.find('\n', list.find('\n') + 1);
    if (third == std::string::npos) return {};
    std::vector<std::string> cols;
    std::string word;
    for (size_t i = third + 1; i < list.size() && list[i] != '\n'; ++i) {
        if (list[i] == ' ') {
            if (!word.empty()) cols.push_back(word);
            word.clear();
        } else {
            word += list[i];
        }
    }
    if (cols.size() < 9) return list;
    return cols[5] + " " + cols[7] + " " + cols[8];
}

// The page at one pixel per point, in grey: the bytes of pdftoppm's PGM after its header.
std::string renderGrey(const std::string& pdf) {
    const std::string pgm = run("pdftoppm -gray -r 72 -f 1 -l 1 '" + pdf + "'");
    size_t at = 0;
    for (int lines = 0; lines < 3 && at != std::string::npos; ++lines) at = pgm.find('\n', at) + 1;
    return at == std::string::npos ? std::string() : pgm.substr(at);
}

class PdfCompactImage : public ::testing::Test {
protected:
    void SetUp() override {
        GdiplusStartupLayer();
        folder = FreshScratchFolder();
    }
    void TearDown() override { GdiplusShutdownLayer(); }

    // A one-page PDF of the bitmap at one point a pixel, compact or as it always was; its file
    // name.
    std::string writePage(TBitmap& bitmap, const std::string& name, int quality,
                          bool compact = true) {
        TPdfDocument doc;
        doc.AddPage();
        doc.JpegQuality = quality;
        TPdfPage* page = doc.Canvas()->GetPage();
        page->SetPageWidth(bitmap.Width());
        page->SetPageHeight(bitmap.Height());
        const std::string image =
            compact ? doc.AddCompactBitmapImage(bitmap) : doc.AddBitmapImage(bitmap);
        doc.Canvas()->DrawXObject(0, 0, float(bitmap.Width()), float(bitmap.Height()), image);
        const std::string path = (folder / name).string();
        EXPECT_TRUE(doc.SaveToFile(path)) << doc.LastSaveError();
        EXPECT_NE(run("qpdf --check '" + path + "'").find("No syntax or stream encoding errors"),
                  std::string::npos);
        return path;
    }

    fs::path folder;
};

TEST(PageColours, ClassifiesByTheWholePage) {
    TBitmap bitmap;
    paint(bitmap, 9, 5, [](int x, int) { return x % 2 ? 255 : 0; });
    EXPECT_EQ(ClassifyPageColours(bitmap), TPageColours::BlackWhite);
    paint(bitmap, 9, 5, [](int x, int) { return x % 2 ? 255 : 1; });
    EXPECT_EQ(ClassifyPageColours(bitmap), TPageColours::Grey);
    // One tinted pixel in the middle makes the page a colour page.
    paint(
        bitmap, 9, 5, [](int x, int) { return x % 2 ? 255 : 0; }, true);
    EXPECT_EQ(ClassifyPageColours(bitmap), TPageColours::Colour);
    bitmap.SetPixelFormat(pf8bit);
    EXPECT_EQ(ClassifyPageColours(bitmap), TPageColours::Colour);
}

// The mean difference of two renderings in grey levels.
double meanDifference(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a.empty()) return 255;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i])));
    return sum / double(a.size());
}

// Each form renders as the page stored without loss does: black and white exactly, grey
// within JPEG's loss.
TEST_F(PdfCompactImage, FormsRenderAsThePage) {
    struct Case {
        const char* name;
        std::function<int(int, int)> shade;
        std::string form;
        double tolerance;  // mean grey levels
    } cases[] = {
        // A form: rules and a frame on white, long runs that Group 4 codes in a few bits.
        {"form",
         [](int x, int y) {
             const bool frame = x < 3 || x > 199 || y < 3 || y > 153;
             const bool stroke = std::abs(x - y * 4 / 3) < 2 || std::abs(x + y - 150) < 2;
             return frame || stroke || (y % 30 == 0 && x > 20 && x < 180) ? 0 : 255;
         },
         "gray 1 ccitt", 0},
        // A one-pixel checkerboard repeats byte for byte: Flate wins.
        {"checker", [](int x, int y) { return (x + y) % 2 ? 255 : 0; }, "gray 1 image", 0},
        {"ramp", [](int x, int y) { return (x * 2 + y) % 256; }, "gray 8 jpeg", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap bitmap;
        paint(bitmap, 203, 157, c.shade);  // odd sizes: rows end inside a byte
        const std::string pdf = writePage(bitmap, std::string(c.name) + ".pdf", 85);
        EXPECT_EQ(imageForm(pdf), c.form);
        const std::string reference =
            renderGrey(writePage(bitmap, std::string(c.name) + "-rgb.pdf", 0, false));
        ASSERT_EQ(reference.size(), size_t(203 * 157));
        EXPECT_LE(meanDifference(renderGrey(pdf), reference), c.tolerance);
    }
}

// Colour pages keep their colour JPEG; without a JPEG quality every page is kept without loss
// as before.
TEST_F(PdfCompactImage, ColourAndLosslessPagesKeepTheirForm) {
    TBitmap colour;
    paint(
        colour, 64, 48, [](int, int) { return 128; }, true);
    EXPECT_EQ(imageForm(writePage(colour, "colour.pdf", 85)), "rgb 8 jpeg");
    TBitmap grey;
    paint(grey, 64, 48, [](int x, int y) { return (x * 3 + y) % 256; });
    EXPECT_EQ(imageForm(writePage(grey, "lossless.pdf", 0)), "rgb 8 image");
}

}  // namespace
