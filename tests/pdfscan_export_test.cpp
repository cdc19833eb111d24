// Writing cache files into one PDF, checked with real readers (qpdf, poppler).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "pdfscan/page_bitmaps.h"
#include "pdfscan/pdf_export.h"
#include "pdfscan_test_support.h"
#include "platform/gdi/bitmap.h"
#include "platform/jpeg/gdiplus.h"
#include "platform/streams/streams.h"

namespace {

using pdfscan_test::FillPattern;
using pdfscan_test::FillSolid;

// Exports pages stored as BMP files with WritePagesAsPdf and inspects the PDF through command-line
// readers instead of the exporter's own code. The fixture starts the GDI+ layer once for its
// tests, and Store writes pages under rising numbers into the scratch folder where the PDFs also
// go. RunCommand returns a reader's exit status and text, while Ppm loads rendered pages so that
// colours can be sampled by position. The last two tests need no fixture, since they check how
// error codes and exceptions become the operator's message.
struct CommandResult {
    // Stays -1 if the pipe cannot be opened; otherwise it is the wait status from pclose, where 0
    // means a normal exit with code 0.
    int status = -1;
    std::string output;
};

// The command goes through the shell, so callers quote their paths. Error output is merged into
// the result, which lets a failed check print what the reader complained about.
CommandResult RunCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) result.output.append(buffer, n);
    // pclose waits for the command to end, so it comes after the output has been read to its end.
    result.status = pclose(pipe);
    // Readers align their columns with runs of blanks; one blank is easier to look for.
    std::string squeezed;
    // "Pages:          4" becomes "Pages: 4", the form the searches below expect. Line breaks are
    // kept, and the empty check comes first because back() needs at least one character.
    for (char c : result.output)
        if (c != ' ' || squeezed.empty() || squeezed.back() != ' ') squeezed += c;
    result.output = squeezed;
    return result;
}

// The RGB of one pixel of a binary PPM.
struct Rgb {
    int r, g, b;
};

// Holds a binary PPM as rows of RGB bytes, top row first and without padding, unlike the BGR rows
// of a TBitmap. The maximum value is read just to step past it in the header.
class Ppm {
public:
    explicit Ppm(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::string magic;
        int maxValue = 0;
        in >> magic >> width >> height >> maxValue;
        // One whitespace byte separates the header from the pixels; left unread, it would shift
        // every colour channel by one.
        in.get();
        pixels.resize(static_cast<size_t>(width) * height * 3);
        in.read(reinterpret_cast<char*>(pixels.data()),
                static_cast<std::streamsize>(pixels.size()));
    }
    // x and y as fractions of the page, from the top-left.
    Rgb At(double fx, double fy) const {
        // Scaling by width - 1 keeps a fraction of 1.0 on the last pixel: with a width of 100, 0.5
        // gives 49 and 1.0 gives 99.
        const int x = static_cast<int>(fx * (width - 1));
        const int y = static_cast<int>(fy * (height - 1));
        const unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};

// JPEG compression and rendering shift colours a little, hence the tolerance. The four colours
// used below differ pairwise by at least 190 in some channel, so 40 cannot confuse them.
bool Near(Rgb actual, Rgb expected) {
    return std::abs(actual.r - expected.r) < 40 && std::abs(actual.g - expected.g) < 40 &&
           std::abs(actual.b - expected.b) < 40;
}

// A page whose top half is one colour and bottom half another (BGR order as stored).
void FillHalves(TBitmap& page, int width, int height, Rgb top, Rgb bottom) {
    // Gives the bitmap its size and format; the black is overwritten row by row below.
    FillSolid(page, width, height, 0, 0, 0);
    for (int y = 0; y < height; ++y) {
        // The division rounds down: a height of 170 gives rows 0 to 84 the top colour, and an odd
        // height gives its middle row to the bottom half.
        const Rgb c = y < height / 2 ? top : bottom;
        uint8_t* row = page.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<uint8_t>(c.b);
            row[3 * x + 1] = static_cast<uint8_t>(c.g);
            row[3 * x + 2] = static_cast<uint8_t>(c.r);
        }
    }
}

class PdfScanExport : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(GdiplusStartupLayer()); }
    static void TearDownTestSuite() { GdiplusShutdownLayer(); }

    void SetUp() override { folder = pdfscan_test::ScratchFolder(); }

    // Stores a page as the window would and returns its cache path.
    std::string Store(TBitmap& page) {
        // Counting up before use makes the first file 1.bmp. Storing one page twice gives two
        // files with equal content, which the shared image test relies on.
        const std::string path = folder + std::to_string(++stored) + ".bmp";
        page.SaveToFile(path);
        return path;
    }

    // Ends with a separator, as file names are appended to it directly.
    std::string folder;
    int stored = 0;
    // Quality is passed as a function, not a number, because the exporter asks for it anew for
    // each page.
    std::function<int()> quality85 = [] { return 85; };
};

}  // namespace

TEST_F(PdfScanExport, EveryListedPageBecomesOneA4PageThatReadersAccept) {
    std::vector<std::string> paths;
    for (int seed = 0; seed < 3; ++seed) {
        TBitmap page;
        // Seeds 0, 40 and 80 vary the pattern from page to page.
        FillPattern(page, 200, 283, seed * 40);
        paths.push_back(Store(page));
    }
    // A landscape scan is stretched over the portrait page, not turned or letter-boxed.
    TBitmap landscape;
    FillPattern(landscape, 283, 200, 9);
    paths.push_back(Store(landscape));

    const std::string target = folder + "out.pdf";
    const PdfExportResult result = WritePagesAsPdf(paths, target, quality85);
    ASSERT_TRUE(result.saved) << result.error;
    EXPECT_EQ(result.pagesWritten, 4);
    EXPECT_TRUE(result.error.empty());

    // qpdf returns a nonzero code for warnings as well as errors, so 0 means it found nothing to
    // report.
    const CommandResult check = RunCommand("qpdf --check '" + target + "'");
    EXPECT_EQ(check.status, 0) << check.output;
    // Given a page range, pdfinfo prints a size line for each page, which the loop below looks up
    // by number.
    const CommandResult info = RunCommand("pdfinfo -f 1 -l 4 '" + target + "'");
    EXPECT_NE(info.output.find("Pages: 4"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Author: Velorin.exe"), std::string::npos) << info.output;
    // Page 4 is the landscape scan, and it too must report the portrait size.
    for (int page = 1; page <= 4; ++page)
        EXPECT_NE(info.output.find("Page " + std::to_string(page) + " size: 595 x 842 pts (A4)"),
                  std::string::npos)
            << info.output;
    const CommandResult images = RunCommand("pdfimages -list '" + target + "'");
    EXPECT_NE(images.output.find("jpeg"), std::string::npos) << images.output;
}

TEST_F(PdfScanExport, TurnedPageAppearsTurnedAndOrderIsKept) {
    const Rgb red{220, 30, 30}, blue{30, 30, 220}, green{30, 200, 30}, yellow{230, 220, 40};
    TBitmap first, second;
    FillHalves(first, 120, 170, red, blue);
    FillHalves(second, 120, 170, green, yellow);
    Rotate180(second);  // as the window turns a page: yellow is now on top
    // The turned page is stored and listed first, so yellow over green must come out as page 1.
    const std::vector<std::string> paths = {Store(second), Store(first)};

    const std::string target = folder + "out.pdf";
    ASSERT_TRUE(WritePagesAsPdf(paths, target, quality85).saved);
    // At 12 dots per inch a 595 point width is about 99 pixels, plenty for sampling large areas of
    // colour.
    const CommandResult render = RunCommand("pdftoppm -r 12 '" + target + "' '" + folder + "page'");
    ASSERT_EQ(render.status, 0) << render.output;
    const std::filesystem::path rendered = folder;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(rendered))
        if (entry.path().extension() == ".ppm") files.push_back(entry.path().string());
    // Directory iteration has no defined order; sorting by name puts page 1 before page 2.
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 2u);

    const Ppm page1(files[0]), page2(files[1]);
    // Heights 0.2 and 0.8 lie well inside each half, away from the blurred border in the middle.
    EXPECT_TRUE(Near(page1.At(0.5, 0.2), yellow));
    EXPECT_TRUE(Near(page1.At(0.5, 0.8), green));
    EXPECT_TRUE(Near(page2.At(0.5, 0.2), red));
    EXPECT_TRUE(Near(page2.At(0.5, 0.8), blue));
    // The image fills the page to its corners.
    EXPECT_TRUE(Near(page2.At(0.02, 0.02), red));
    // A margin or letter-box would show the white of the paper here instead.
    EXPECT_TRUE(Near(page2.At(0.98, 0.98), blue));
}

TEST_F(PdfScanExport, IdenticalPagesShareOneImage) {
    TBitmap page, other;
    FillPattern(page, 100, 141, 3);
    FillPattern(other, 100, 141, 4);
    // The first two paths differ although their files hold the same bytes, so sharing has to come
    // from content, not from the file name.
    const std::vector<std::string> paths = {Store(page), Store(page), Store(other)};
    const std::string target = folder + "out.pdf";
    ASSERT_TRUE(WritePagesAsPdf(paths, target, quality85).saved);

    // pdfimages names the object of each page's image: pages 1 and 2 show the same one.
    const CommandResult images = RunCommand("pdfimages -list '" + target + "'");
    ASSERT_EQ(images.status, 0) << images.output;
    std::vector<std::string> objects;
    std::istringstream lines(images.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
        // Skips the heading and the dashed rule, whose first field does not begin with a digit.
        // The size test comes first, so a blank line never reaches f[0].
        if (f.size() > 11 && std::isdigit(static_cast<unsigned char>(f[0][0])))
            objects.push_back(f[10]);  // the "object" column
    }
    // The listing has a row for each use of an image, so a shared one still appears once per page.
    ASSERT_EQ(objects.size(), 3u) << images.output;
    EXPECT_EQ(objects[0], objects[1]);
    EXPECT_NE(objects[0], objects[2]);
}

// A page whose cache file is missing or unreadable is never left out unasked: the caller's
// question names the pages before anything is written, and without a question the save fails.
TEST_F(PdfScanExport, UnreadableCacheFilesAreLeftOutOnlyWhenTheCallerAgrees) {
    TBitmap page;
    FillPattern(page, 60, 80, 1);
    const std::string good = Store(page);
    const std::string garbage = folder + "garbage.bmp";
    pdfscan_test::WriteFileBytes(garbage, "BM not really a bitmap");
    // A bitmap file of no pixels holds no page either.
    TBitmap none;
    none.SetPixelFormat(pf24bit);
    const std::string empty = folder + "empty.bmp";
    none.SaveToFile(empty);
    // The bad pages stand at positions 1, 3 and 5, each failing differently: no file, a file that
    // is not a bitmap, and a bitmap without pixels.
    const std::vector<std::string> paths = {folder + "missing.bmp", good, garbage, good, empty};
    struct Case {
        const char* name;
        bool ask;
        // Doubles as the expected outcome of the save, so it is false in the case without a
        // question.
        bool answer;
    };
    const Case cases[] = {
        {"no question", false, false}, {"declined", true, false}, {"agreed", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = folder + "out.pdf";
        // An earlier file under the chosen name shows whether a refused save touches it.
        pdfscan_test::WriteFileBytes(target, "earlier");
        std::vector<std::vector<int>> asked;
        int qualityReads = 0;
        // Left empty when the case asks nothing, which the exporter must treat as having no
        // consent.
        SaveWithoutPages question;
        if (c.ask) {
            question = [&](const std::vector<int>& pages) {
                asked.push_back(pages);
                return c.answer;
            };
        }
        const PdfExportResult result = WritePagesAsPdf(
            paths, target,
            [&] {
                ++qualityReads;
                return 50;
            },
            question);
        // Page numbers count from 1, as the operator sees them, and are reported in all three
        // cases, also after a successful save.
        EXPECT_EQ(result.unreadablePages, (std::vector<int>{1, 3, 5}));
        EXPECT_EQ(result.saved, c.answer);
        // Sets the operator's own refusal apart from a failure: with no question to ask, the save
        // ends with an error text instead.
        EXPECT_EQ(result.declined, c.ask && !c.answer);
        if (c.ask) {
            // One call carries all the page numbers; asking page by page would leave three entries
            // here.
            EXPECT_EQ(asked, (std::vector<std::vector<int>>{{1, 3, 5}}));
        } else {
            EXPECT_EQ(result.error, "страницы 1, 3, 5 не удалось прочитать из кэша");
        }
        if (!c.answer) {
            EXPECT_EQ(pdfscan_test::ReadFileBytes(target), "earlier");
            continue;
        }
        EXPECT_EQ(result.pagesWritten, 2);
        // Read again for every listed page, in order, before a worker reads its file.
        EXPECT_EQ(qualityReads, 5);
        EXPECT_NE(RunCommand("pdfinfo '" + target + "'").output.find("Pages: 2"),
                  std::string::npos);
    }
}

TEST_F(PdfScanExport, LowQualityMakesAMuchSmallerFile) {
    TBitmap page;
    FillPattern(page, 300, 424, 7);
    const std::vector<std::string> paths = {Store(page)};
    // A constant function stands for a fixed setting, here near the bottom of the scale and then
    // at 100.
    ASSERT_TRUE(WritePagesAsPdf(paths, folder + "q5.pdf", [] { return 5; }).saved);
    ASSERT_TRUE(WritePagesAsPdf(paths, folder + "q100.pdf", [] { return 100; }).saved);
    const auto small = std::filesystem::file_size(folder + "q5.pdf");
    const auto large = std::filesystem::file_size(folder + "q100.pdf");
    // Requires the quality 5 file to be less than a quarter of the size of the other.
    EXPECT_LT(small * 4, large) << small << " vs " << large;
    // DCTDecode is the PDF filter name for JPEG data, so even at quality 100 the page is stored as
    // JPEG.
    for (const char* name : {"q5.pdf", "q100.pdf"})
        EXPECT_NE(pdfscan_test::ReadFileBytes(folder + name).find("/DCTDecode"), std::string::npos);
}

TEST_F(PdfScanExport, FailuresAreReportedWithTheirReason) {
    TBitmap page;
    FillPattern(page, 40, 50);
    const std::vector<std::string> paths = {Store(page)};
    pdfscan_test::WriteFileBytes(folder + "file", "x");
    struct Case {
        std::vector<std::string> pages;
        std::string target;
        std::string error;
    };
    const Case cases[] = {
        // Root writes anywhere; a file below a regular file is impossible for anyone.
        {paths, folder + "file/out.pdf", "папка для файла не найдена"},
        {{folder + "gone.bmp"}, folder + "none.pdf", "ни одна страница не найдена в кэше"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const PdfExportResult result = WritePagesAsPdf(c.pages, c.target, quality85);
        EXPECT_FALSE(result.saved);
        // When none of the listed pages can be read, the error says so in general words and does
        // not number the pages as a partly readable list does.
        EXPECT_EQ(result.error, c.error);
        // The message adds the opening words and the full stop, so a reason must not end with a
        // stop of its own.
        EXPECT_EQ(PdfSaveFailureMessage(result), "Не удалось сохранить файл PDF: " + c.error + ".");
    }
    // With no page to write nothing is created under the chosen name.
    EXPECT_FALSE(std::filesystem::exists(folder + "none.pdf"));
}

TEST(PdfScanSaveFailure, ReasonsReadAsTheOperatorExpects) {
    struct Case {
        int error;
        std::string detail;
        std::string reason;
    };
    // A code of 0 means no system error, so the detail appears in brackets instead. EXDEV has no
    // wording of its own and falls back to its number, taken from the constant because values
    // differ between systems.
    const Case cases[] = {
        {ENOSPC, "", "нет места на диске"},
        {EACCES, "", "нет доступа к файлу"},
        {EROFS, "", "диск доступен только для чтения"},
        {ENOTDIR, "", "папка для файла не найдена"},
        {EISDIR, "", "под этим именем уже есть папка"},
        {0, "GetPage", "ошибка при записи документа (GetPage)"},
        {EXDEV, "", "системная ошибка " + std::to_string(EXDEV)},
    };
    for (const Case& c : cases) EXPECT_EQ(PdfSaveFailureReason(c.error, c.detail), c.reason);
}

// A save that ended in an exception (a fault of the writer, of memory or of the disk) still
// reads as the save's own message with what failed, never as a library's bare text.
TEST(PdfScanSaveFailure, AnExceptionReadsAsAFailedSave) {
    struct Case {
        // An exception_ptr can hold any thrown type, including the plain int below.
        std::exception_ptr error;
        std::string message;
    };
    // A write error carrying a code is described by that code and its own text is dropped. A
    // thrown 42 has no text to quote, so the general reason stands without brackets.
    const Case cases[] = {
        {std::make_exception_ptr(std::length_error("basic_string::_M_replace")),
         "Не удалось сохранить файл PDF: ошибка при записи документа (basic_string::_M_replace)."},
        {std::make_exception_ptr(std::bad_alloc()),
         "Не удалось сохранить файл PDF: недостаточно памяти."},
        {std::make_exception_ptr(EWriteError("Не удалось записать файл «x.pdf».", ENOSPC)),
         "Не удалось сохранить файл PDF: нет места на диске."},
        {std::make_exception_ptr(42),
         "Не удалось сохранить файл PDF: ошибка при записи документа."},
    };
    for (const Case& c : cases) {
        const PdfExportResult result = FailedPdfSave(c.error);
        EXPECT_FALSE(result.saved);
        EXPECT_EQ(PdfSaveFailureMessage(result), c.message);
    }
}
