// The text layer as poppler and qpdf read it: characters past one font's 255 codes, characters
// outside the Basic Multilingual Plane and bytes that are no UTF-8, each word where it was put.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "pdf/pdf_document.h"
#include "pdf/pdf_text_layer.h"
#include "platform/gdi/bitmap.h"
#include "platform/jpeg/gdiplus.h"

namespace {

std::string run(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    const int result = pclose(pipe);
    if (status) *status = result;
    return out;
}

std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

// A one-page PDF: a small white image stretched over a page of the given points, and the words
// of an image of the given pixels over it; its path.
std::string pdfWithWords(const std::string& fileName, int pageWidth, int pageHeight,
                         const std::vector<TPdfWord>& words, int imageWidth, int imageHeight) {
    TBitmap white;
    white.SetPixelFormat(pf24bit);
    white.SetSize(20, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 60; ++x) white.ScanLine(y)[x] = 255;
    TPdfDocument document;
    document.JpegQuality = 50;
    document.AddPage();
    TPdfPage* page = document.Canvas()->GetPage();
    page->SetPageWidth(pageWidth);
    page->SetPageHeight(pageHeight);
    const std::string name = document.AddBitmapImage(white);
    document.Canvas()->DrawXObject(0, 0, float(pageWidth), float(pageHeight), name);
    DrawInvisibleWords(document, words, imageWidth, imageHeight);
    const char* root = std::getenv("VELORIN_TEST_TMP");
    const std::filesystem::path folder =
        root ? std::filesystem::path(root) : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(folder);
    const std::string pdf = (folder / fileName).string();
    EXPECT_TRUE(document.SaveToFile(pdf)) << document.LastSaveError();
    return pdf;
}

TEST(PdfTextLayer, EveryCharacterComesBackWhereItWasPut) {
    GdiplusStartupLayer();
    // 300 distinct characters: more than one font's codes.
    std::string many;
    for (char32_t c = 0x4E00; c < 0x4E00 + 300; ++c) many += utf8(c);
    const std::vector<TPdfWord> words = {
        {many, 100, 100, 1900, 160, 100, 160, true, 90},
        {"Ёлка", 100, 300, 400, 360, 300, 360, false, 90},
        {utf8(0x1F600) + "x\xff", 430, 300, 800, 360, 300, 360, true, 90},
    };
    const std::string pdf = pdfWithWords("text.pdf", 1000, 500, words, 2000, 1000);

    int status = -1;
    const std::string check = run("qpdf --check '" + pdf + "'", &status);
    EXPECT_EQ(status, 0) << check;
    const std::string text = run("pdftotext '" + pdf + "' -");
    EXPECT_NE(text.find(many), std::string::npos) << text;
    EXPECT_NE(text.find("Ёлка " + utf8(0x1F600) + "x" + utf8(0xFFFD)), std::string::npos) << text;

    // The page is 1000 x 500 points over 2000 x 1000 pixels: half a pixel a point. A reader
    // makes the box's height from the size by its own measure; it holds the word's line.
    const std::string boxes = run("pdftotext -bbox '" + pdf + "' -");
    std::smatch box;
    ASSERT_TRUE(std::regex_search(boxes, box,
                                  std::regex("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" "
                                             "xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">Ёлка<")))
        << boxes;
    EXPECT_NEAR(std::stod(box[1]), 50, 0.01);
    EXPECT_NEAR(std::stod(box[3]), 200, 0.01);
    EXPECT_LE(std::stod(box[2]), 150);
    EXPECT_GE(std::stod(box[4]), 180);
    GdiplusShutdownLayer();
}

// A small scan stretched over a tall page squeezes its letters: a reader that drops a letter
// repeated at nearly the same place (as it does for text drawn twice to look bold) must still
// find both l's of "Hello".
TEST(PdfTextLayer, SqueezedLettersAreAllKept) {
    GdiplusStartupLayer();
    // 900 x 200 pixels on A4: 0.66 points a pixel across, 4.2 down.
    const std::string pdf = pdfWithWords("squeezed.pdf", 595, 842,
                                         {{"Hello", 100, 80, 230, 130, 80, 130, false, 90},
                                          {"there", 250, 80, 400, 130, 80, 130, true, 90}},
                                         900, 200);
    const std::string text = run("pdftotext '" + pdf + "' -");
    EXPECT_NE(text.find("Hello there"), std::string::npos) << text;
    GdiplusShutdownLayer();
}

}  // namespace
