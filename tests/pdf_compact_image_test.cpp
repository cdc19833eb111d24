// Grey and black-and-white pages in their compact image forms, read back by real readers:
// pdfimages names the form, pdftoppm renders the page at its own pixels.
#include "pdf/pdf_compact_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pdf/pdf_ccitt.h"
#include "pdf/pdf_deflate.h"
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

// Indexed rows as a scanner delivers them: bottom-up, padded to 4 bytes, the padding and the
// bits past the last pixel of a 1-bit row filled with junk; and the 24-bit bitmap they paint.
struct IndexedPage {
    std::vector<uint8_t> dib;
    TPageRows rows;
    TBitmap painted;
};

void makeIndexedPage(IndexedPage& page, int width, int height, int bits,
                     const std::vector<TPageRows::TColour>& table,
                     const std::function<int(int, int)>& index) {
    const std::size_t stride = (std::size_t(width) * std::size_t(bits) + 31) / 32 * 4;
    page.dib.assign(stride * std::size_t(height), 0xA5);
    page.painted.SetPixelFormat(pf24bit);
    page.painted.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = page.dib.data() + std::size_t(height - 1 - y) * stride;
        uint8_t* out = page.painted.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const int v = index(x, y);
            if (bits == 8) {
                row[x] = uint8_t(v);
            } else {
                const auto bit = uint8_t(0x80 >> (x % 8));
                row[x / 8] = uint8_t(v ? row[x / 8] | bit : row[x / 8] & ~bit);
            }
            // Entries past the table paint black.
            const TPageRows::TColour c =
                std::size_t(v) < table.size() ? table[std::size_t(v)] : TPageRows::TColour{};
            out[3 * x] = c.blue;
            out[3 * x + 1] = c.green;
            out[3 * x + 2] = c.red;
        }
    }
    page.rows.topRow = page.dib.data() + std::size_t(height - 1) * stride;
    page.rows.stride = -std::ptrdiff_t(stride);
    page.rows.width = width;
    page.rows.height = height;
    page.rows.bitsPerPixel = bits;
    for (std::size_t i = 0; i < table.size(); ++i) page.rows.table[i] = table[i];
}

std::vector<TPageRows::TColour> greyTable(int entries) {
    std::vector<TPageRows::TColour> table;
    for (int i = 0; i < entries; ++i) {
        const auto level = uint8_t(entries == 2 ? i * 255 : i);
        table.push_back({level, level, level});
    }
    return table;
}

// A page read from its own 8- or 1-bit rows is stored byte for byte as the 24-bit bitmap it
// paints, with the same fingerprint, whatever the colour table says; an indexed page with a
// colour in use is left to be painted.
TEST_F(PdfCompactImage, IndexedRowsEncodeAsTheBitmapTheyPaint) {
    std::vector<TPageRows::TColour> inverted = greyTable(2);
    std::swap(inverted[0], inverted[1]);
    std::vector<TPageRows::TColour> darker = greyTable(256);
    for (auto& c : darker) c.red = c.green = c.blue = uint8_t(c.blue / 2);
    std::vector<TPageRows::TColour> tintedUnused = greyTable(256);
    tintedUnused[200] = {255, 0, 0};
    // Rules and a frame on white (index 1): long runs, which Group 4 codes best.
    const auto form = [](int x, int y) {
        const bool frame = x < 3 || x > 199 || y < 3 || y > 153;
        return frame || std::abs(x - y * 4 / 3) < 2 || y % 30 == 0 ? 0 : 1;
    };
    const auto ramp = [](int x, int y) { return (x * 2 + y) % 150; };
    struct Case {
        const char* name;
        int bits;
        std::vector<TPageRows::TColour> table;
        std::function<int(int, int)> index;
        std::optional<TEncodedForm> form;  // none: a colour page, painted
    } cases[] = {
        {"1 bit, black 0", 1, greyTable(2), form, TEncodedForm::BilevelG4},
        {"1 bit, white 0", 1, inverted, form, TEncodedForm::BilevelG4},
        {"1 bit checker", 1, greyTable(2), [](int x, int y) { return (x + y) % 2; },
         TEncodedForm::BilevelFlate},
        {"1 bit, a grey entry", 1, {{0, 0, 0}, {128, 128, 128}}, form, TEncodedForm::GreyJpeg},
        {"1 bit, one entry only", 1, {{255, 255, 255}}, form, TEncodedForm::BilevelG4},
        {"8 bit, its own greys", 8, greyTable(256), ramp, TEncodedForm::GreyJpeg},
        {"8 bit, other greys", 8, darker, ramp, TEncodedForm::GreyJpeg},
        {"8 bit, black and white", 8, greyTable(256),
         [form](int x, int y) { return form(x, y) * 255; }, TEncodedForm::BilevelG4},
        {"8 bit, a short table", 8, greyTable(100), ramp, TEncodedForm::GreyJpeg},
        {"8 bit, a colour unused", 8, tintedUnused, ramp, TEncodedForm::GreyJpeg},
        {"8 bit, a colour used", 8, tintedUnused, [](int x, int) { return x == 40 ? 200 : 7; },
         std::nullopt},
    };
    TJpegPageSettings settings;
    settings.quality = 85;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndexedPage page;
        makeIndexedPage(page, 203, 157, c.bits, c.table, c.index);
        const std::optional<TEncodedJpegPage> fromRows = EncodeCompactRows(page.rows, settings);
        ASSERT_EQ(fromRows.has_value(), c.form.has_value());
        if (!fromRows) continue;
        const TEncodedJpegPage fromBitmap = EncodeCompactPage(page.painted, settings);
        EXPECT_EQ(fromRows->form, *c.form);
        EXPECT_EQ(fromBitmap.form, *c.form);
        EXPECT_TRUE(fromRows->jpeg == fromBitmap.jpeg);
        EXPECT_TRUE(fromRows->fingerprint == fromBitmap.fingerprint);
        EXPECT_FALSE(fromRows->fingerprint.IsZero());
    }
}

// Pages that differ in their last pixel only never share a fingerprint, in either form.
TEST_F(PdfCompactImage, OnePixelApartIsAnotherFingerprint) {
    struct Case {
        const char* name;
        std::function<int(int, int)> shade;
        int last;  // the other page's last pixel
    } cases[] = {
        {"black and white", [](int x, int y) { return (x + y) % 3 ? 255 : 0; }, 0},
        {"grey", [](int x, int y) { return (x * 2 + y) % 150; }, 1},
    };
    TJpegPageSettings settings;
    settings.quality = 85;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap a, b;
        paint(a, 203, 157, c.shade);
        paint(b, 203, 157,
              [&](int x, int y) { return x == 202 && y == 156 ? c.last : c.shade(x, y); });
        ASSERT_NE(c.shade(202, 156), c.last);
        EXPECT_FALSE(EncodeCompactPage(a, settings).fingerprint ==
                     EncodeCompactPage(b, settings).fingerprint);
    }
}

// Either coding under a limit: nothing exactly when the whole coding is longer, else the very
// bytes of the coding without one.
TEST(CompactCodings, ALimitStopsOnlyACodingLongerThanIt) {
    constexpr int width = 203, height = 157;
    const std::size_t rowBytes = (width + 7) / 8;
    std::vector<uint8_t> rows(rowBytes * height);
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i % 97 < 40 ? 0 : i * 31);
    const std::vector<uint8_t> g4 = EncodeCcittG4(rows.data(), width, height);
    const std::vector<uint8_t> deflated = DeflatePdfStreamData(rows.data(), rows.size());
    for (const std::size_t slack : {-std::size_t(1), std::size_t(0), std::size_t(1)}) {
        SCOPED_TRACE(int(slack));
        const auto g4Within = EncodeCcittG4Within(rows.data(), width, height, g4.size() + slack);
        const auto deflatedWithin =
            DeflatePdfStreamDataWithin(rows.data(), rows.size(), deflated.size() + slack);
        EXPECT_EQ(g4Within.has_value(), slack != -std::size_t(1));
        EXPECT_EQ(deflatedWithin.has_value(), slack != -std::size_t(1));
        EXPECT_TRUE(!g4Within || *g4Within == g4);
        EXPECT_TRUE(!deflatedWithin || *deflatedWithin == deflated);
    }
    EXPECT_FALSE(EncodeCcittG4Within(rows.data(), width, height, 0));
    EXPECT_FALSE(DeflatePdfStreamDataWithin(rows.data(), rows.size(), 0));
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
