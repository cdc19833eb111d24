// A document's file written while its pages are still added: the very bytes SaveToFile writes,
// whether the head fits the room left for it or not, and nothing left behind when it fails.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "pdf/pdf_document.h"
#include "platform/gdi/bitmap.h"
#include "platform/jpeg/gdiplus.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

fs::path scratch(const std::string& name) {
    return FreshScratchFolder(name);
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The modification date is the moment of the save: the two files are compared without it.
std::string withoutModDate(std::string file) {
    const std::string key = "/ModDate(D:";
    const std::size_t at = file.find(key);
    if (at != std::string::npos) file.replace(at + key.size(), 14, 14, '#');
    return file;
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A small page that differs by seed; noise makes a large image at the highest quality.
void fillPage(TBitmap& bitmap, int seed, int size = 16, bool noise = false) {
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(size, size);
    uint32_t state = uint32_t(seed) * 2654435761u + 1;
    for (int y = 0; y < size; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < 3 * size; ++x)
            row[x] = noise ? uint8_t((state = state * 1103515245 + 12345) >> 24)
                           : uint8_t(x * 5 + y * 3 + seed * 40);
    }
}

void startDocument(TPdfDocument& doc) {
    doc.Info()->SetAuthor("Velorin.exe");
    doc.Info()->SetCreationDate(EncodeDateTime(2024, 3, 5, 9, 7, 2));
    doc.SetPageFormat(0);
}

void addPage(TPdfDocument& doc, TBitmap& bitmap, int quality) {
    doc.AddPage();
    doc.JpegQuality = quality;
    TPdfPage* page = doc.Canvas()->GetPage();
    const std::string name = doc.AddBitmapImage(bitmap);
    doc.Canvas()->DrawXObject(0, 0, page->PageWidth(), page->PageHeight(), name);
}

// The pages of the seeds written as they come, for `expected` pages, as the PDF window's save does.
bool saveAsPagesCome(TPdfDocument& doc, const std::vector<int>& seeds, int expected,
                     const std::string& path, int quality = 85, bool noise = false,
                     bool fileMade = true) {
    startDocument(doc);
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        TBitmap bitmap;
        fillPage(bitmap, seeds[i], noise ? 100 : 16, noise);
        addPage(doc, bitmap, quality);
        if (i == 0)
            EXPECT_EQ(doc.FileWriter().BeginAsPagesCome(path, expected), fileMade);
        else
            doc.FileWriter().PageCame();
    }
    return doc.FileWriter().EndAsPagesCome();
}

class PdfAsPagesCome : public ::testing::Test {
protected:
    void SetUp() override { GdiplusStartupLayer(); }
    void TearDown() override { GdiplusShutdownLayer(); }
};

}  // namespace

TEST_F(PdfAsPagesCome, WritesTheBytesOfSaveToFileWhetherTheHeadFitsOrNot) {
    std::vector<int> forty;
    for (int i = 1; i <= 40; ++i) forty.push_back(i);
    struct Case {
        const char* name;
        std::vector<int> seeds;  // equal seeds: identical pages, one image
        int expected;
    };
    const Case cases[] = {
        {"as many pages as expected", {1, 2, 3, 4, 5}, 5},
        {"one page", {1}, 1},
        {"object numbers grow past 99", forty, 40},
        {"fewer pages than expected", {1, 2, 3, 4, 5}, 9},
        {"more pages than expected", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 2},
        {"pages sharing an image", {1, 2, 1, 3, 2}, 5},
        {"no page expected", {1, 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = scratch("bytes");
        TPdfDocument plain;
        startDocument(plain);
        for (const int seed : c.seeds) {
            TBitmap bitmap;
            fillPage(bitmap, seed);
            addPage(plain, bitmap, 85);
        }
        ASSERT_TRUE(plain.SaveToFile((dir / "plain.pdf").string())) << plain.LastSaveError();

        TPdfDocument coming;
        ASSERT_TRUE(saveAsPagesCome(coming, c.seeds, c.expected, (dir / "coming.pdf").string()))
            << coming.LastSaveError();
        const std::string written = readFile(dir / "coming.pdf");
        EXPECT_TRUE(withoutModDate(written) == withoutModDate(readFile(dir / "plain.pdf")));
        EXPECT_EQ(namesIn(dir), (std::set<std::string>{"coming.pdf", "plain.pdf"}));

        const std::string check = dir / "coming.pdf";
        FILE* qpdf = popen(("qpdf --check '" + check + "' 2>&1").c_str(), "r");
        ASSERT_NE(qpdf, nullptr);
        std::string report;
        char chunk[512];
        while (std::size_t n = fread(chunk, 1, sizeof chunk, qpdf)) report.append(chunk, n);
        EXPECT_EQ(pclose(qpdf), 0) << report;
    }
}

// A write that fails part way (here the process's file size limit) ends the save with the
// reason; the earlier file of the name stays and no other file is left.
TEST_F(PdfAsPagesCome, AWriteFailingPartWayKeepsTheEarlierFileAndLeavesNothingElse) {
    const fs::path dir = scratch("failure");
    const std::string path = (dir / "doc.pdf").string();
    std::ofstream(path, std::ios::binary) << "earlier document";

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 40000;  // two pages of noise at the highest quality pass it
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    TPdfDocument doc;
    const bool saved = saveAsPagesCome(doc, {1, 2, 3, 4, 5, 6}, 6, path, 100, /*noise=*/true);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(doc.LastSaveErrno(), EFBIG);
    EXPECT_NE(doc.LastSaveError().find("Не удалось записать файл «" + path + "»"),
              std::string::npos)
        << doc.LastSaveError();
    EXPECT_EQ(readFile(path), "earlier document");
    EXPECT_EQ(namesIn(dir), std::set<std::string>{"doc.pdf"});
}

// Where the file cannot be made when the first page is in, the end saves as SaveToFile does
// and reports what SaveToFile reports.
TEST_F(PdfAsPagesCome, AFileThatCannotBeMadeIsReportedAsSaveToFileReportsIt) {
    const fs::path dir = scratch("no-folder");
    const std::string path = (dir / "missing" / "doc.pdf").string();
    TPdfDocument coming;
    EXPECT_FALSE(saveAsPagesCome(coming, {1, 2}, 2, path, 85, false, /*fileMade=*/false));
    TPdfDocument plain;
    startDocument(plain);
    TBitmap bitmap;
    fillPage(bitmap, 1);
    addPage(plain, bitmap, 85);
    EXPECT_FALSE(plain.SaveToFile(path));
    EXPECT_EQ(coming.LastSaveError(), plain.LastSaveError());
    EXPECT_EQ(coming.LastSaveErrno(), plain.LastSaveErrno());
    EXPECT_EQ(namesIn(dir), std::set<std::string>{});
}
