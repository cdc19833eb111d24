// velorin-scan pdf --ocr over pages of known text drawn here and scanned from image files: what
// real readers extract from the PDF, where they find the words, and the pages the engine cannot
// read or finds empty.
#include <QGuiApplication>
#include <algorithm>
#include <vector>

#include "tests/cli_scan_fixture.h"
#include "tests/support/text_pages.h"

namespace {

// Runs velorin-scan over page images with known content and inspects the PDFs with independent
// programs: pdftotext, mutool, pdfinfo, pdfimages, qpdf and, where present, two Python libraries.
// savePage writes a drawn page to a file, the "images=" scanner delivers such files as pages, and
// the tests then check exit status, messages, page counts and extracted text. Text is compared by
// error rate, since recognition may miss a character. wordBoxes and inkIn together tie each
// extracted word to the dark pixels of the page it was read from.
const QStringList kRussian = {
    "Договор поставки оборудования № 27 от пятого января",
    "Поставщик обязуется передать Покупателю товар, а",
    "Покупатель обязуется принять его и оплатить в срок",
    "не позднее десяти рабочих дней с даты выставления счёта.",
    "Качество товара должно соответствовать стандартам.",
};
const QStringList kEnglish = {
    "This agreement is made between the Supplier and the",
    "Buyer. The Supplier shall deliver the goods listed in",
    "the schedule within thirty days of the order, and the",
    "Buyer shall pay the invoice in full on receipt of them.",
    "Notices shall be given in writing to both parties.",
};
const QStringList kMixed = {
    "Счёт № 1042 для компании Northwind Trading Ltd.",
    "Оплата по счёту производится в рублях через банк",
    "Payment is due within 14 days; reference INV-1042.",
    "Контактное лицо: Иван Петров, phone +7 495 123 45 67",
};

// The blank between lines is also what the word split in the first test relies on.
QString joined(const QStringList& lines) {
    return lines.join(' ');
}

// Returns standard output only. A program that cannot be started or runs over a minute fails the
// test here; its exit status is not looked at, so callers judge by the text.
QString output(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString pdftotext(const QString& pdf, int page) {
    // The same first and last page limits the output to one page, counted from 1; the final dash
    // sends the text to standard output.
    return output("pdftotext",
                  {"-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
}

QString mutoolText(const QString& pdf, int page) {
    return output("mutool", {"draw", "-q", "-F", "txt", "-o", "-", pdf, QString::number(page)});
}

// One word and its box in points of 1/72 inch; yMin is the upper edge, because y runs down from
// the top of the page.
struct TWordBox {
    QString text;
    double xMin, yMin, xMax, yMax;
};

// The words poppler finds on the page, with their boxes in points from the top left.
std::vector<TWordBox> wordBoxes(const QString& pdf, int page, double& width, double& height) {
    const QString html = output(
        "pdftotext", {"-bbox", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
    const QRegularExpression pageSize("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\"");
    const auto size = pageSize.match(html);
    // Without a match both captures are empty and the size becomes 0 by 0, so the callers' bounds
    // checks fail for any word with a width.
    width = size.captured(1).toDouble();
    height = size.captured(2).toDouble();
    std::vector<TWordBox> words;
    // The text is taken as it stands in the markup: entities are not decoded. A minus sign is
    // allowed in the numbers so that a box off the page is still found and can be reported.
    const QRegularExpression word(
        "<word xMin=\"([0-9.-]+)\" yMin=\"([0-9.-]+)\" xMax=\"([0-9.-]+)\" "
        "yMax=\"([0-9.-]+)\">([^<]*)</word>");
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // The text is the fifth capture but the first field, so the order here follows TWordBox
        // and not the pattern.
        words.push_back({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
                         m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return words;
}

// The share of dark pixels of the page inside a box given in points: a word's box over the
// page's white (a speck of noise's not) has next to none.
double inkIn(const QImage& page, const TWordBox& box, int dpi) {
    // At 300 dpi one point is about 4.17 pixels, so a box that starts 72 points from the left
    // starts at pixel 300. This holds only if the PDF page has the size of the scanned sheet.
    const double scale = dpi / 72.0;
    const int left = std::max(0, int(box.xMin * scale)), top = std::max(0, int(box.yMin * scale));
    // The extra pixel takes in a partly covered last column, and the clamps keep the loops inside
    // the image.
    const int right = std::min(page.width(), int(box.xMax * scale + 1));
    const int bottom = std::min(page.height(), int(box.yMax * scale + 1));
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    int dark = 0, all = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x, ++all)
            if (grey.constScanLine(y)[x] < 128) ++dark;
    // A box with no pixels on the page counts as having no ink.
    return all ? double(dark) / all : 0;
}

class OcrPdf : public CliScan {
protected:
    // Saves under the test's scratch folder and returns the path for the scanner's list. PNG loses
    // nothing, so the engine sees the very pixels that inkIn later counts; reusing a name replaces
    // the earlier page.
    QString savePage(const QString& name, const QImage& image) {
        const QString path = scratch + "/" + name + ".png";
        EXPECT_TRUE(image.save(path));
        return path;
    }
};

// All the cases go through one scan into one PDF, so the index of a case is also the index of its
// page.
TEST_F(OcrPdf, ReadersExtractTheDrawnTextOverItsInk) {
    struct Case {
        const char* name;
        QStringList lines;
        double skew;
        int noise;
        bool grey;
        // The share of wrong characters allowed: 0.02 for clean pages, 0.05 for those with noise
        // or skew.
        double maxErrorRate;
    };
    const Case cases[] = {
        {"russian", kRussian, 0, 0, false, 0.02},
        {"english", kEnglish, 0, 0, true, 0.02},
        {"mixed", kMixed, 0, 0, false, 0.02},
        {"mixed-noisy", kMixed, 0, 1, true, 0.05},
        {"russian-skewed", kRussian, 1.5, 0, false, 0.05},
        {"english-noisy-skewed", kEnglish, -1.0, 1, true, 0.05},
    };
    QStringList files;
    // Kept as scanned, skew and noise included, because the words must lie over the ink as it
    // appears on the page.
    std::vector<QImage> scanned;
    for (const Case& c : cases) {
        TTextPageLook look;
        look.skewDegrees = c.skew;
        look.grey = c.grey;
        look.noisePercent = c.noise;
        scanned.push_back(DrawTextPage(c.lines, look, 7));
        files << savePage(c.name, scanned.back());
    }
    const QString pdf = out + "/text.pdf";
    // The scan page size makes a PDF page as large as its sheet, without which the points of a
    // word's box could not be turned back into pixels of the image.
    const RunResult result =
        scan({"pdf", "--out", pdf, "--ocr", "--page-size", "scan"}, "images=" + files.join(','));
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // The readers count pages from 1.
        const int page = int(i) + 1;
        const QString expected = joined(c.lines);
        EXPECT_LE(CharacterErrorRate(pdftotext(pdf, page), expected), c.maxErrorRate)
            << pdftotext(pdf, page).toStdString();
        EXPECT_LE(CharacterErrorRate(mutoolText(pdf, page), expected), c.maxErrorRate)
            << mutoolText(pdf, page).toStdString();
        double width = 0, height = 0;
        const std::vector<TWordBox> words = wordBoxes(pdf, page, width, height);
        const QStringList drawn = expected.split(' ');
        const QSet<QString> drawnWords(drawn.begin(), drawn.end());
        // Without any words the loop below would check nothing and pass.
        EXPECT_FALSE(words.empty());
        for (const TWordBox& word : words) {
            SCOPED_TRACE(word.text.toStdString());
            EXPECT_GE(word.xMin, 0);
            EXPECT_GE(word.yMin, 0);
            EXPECT_LE(word.xMax, width);
            EXPECT_LE(word.yMax, height);
            // What the engine makes of specks on a noisy page counts in its error rate; the
            // words of the text must lie over theirs.
            if (c.noise == 0 || drawnWords.contains(word.text)) {
                // A box of 100 by 40 pixels needs at least 120 dark ones. A word placed over bare
                // paper falls short.
                EXPECT_GE(inkIn(scanned[i], word, 300), 0.03);
            }
        }
    }

    // Python's PDF libraries read the same text, where Debian's are installed.
    const QString python = "/usr/bin/python3";
    // pikepdf checks the page count and pypdf reads pages[2], counted from 0: the third page,
    // which is the "mixed" case. A failed assertion prints no text, and the empty output then
    // fails the comparison. Reordering the cases means changing this index as well.
    const QString script =
        "import sys, pypdf, pikepdf\n"
        "assert len(pikepdf.open(sys.argv[1]).pages) == int(sys.argv[2])\n"
        "sys.stdout.write(pypdf.PdfReader(sys.argv[1]).pages[2].extract_text())\n";
    // Only 0 means that both modules could be imported; with no Python or a missing module this
    // part is passed over.
    if (QProcess::execute(python, {"-c", "import pypdf, pikepdf"}) == 0) {
        const QString text = output(python, {"-c", script, pdf, QString::number(std::size(cases))});
        EXPECT_LE(CharacterErrorRate(text, joined(kMixed)), 0.02) << text.toStdString();
    }
}

TEST_F(OcrPdf, ASmallRecognisedPdfPassesQpdfAndTheEmptyPageHasNoWords) {
    TTextPageLook look;
    look.width = 900;
    look.height = 200;
    const QString text = savePage("text", DrawTextPage({"Проверка связи: test 42"}, look));
    const QString empty = savePage("empty", DrawTextPage({}, look));
    const QString pdf = out + "/small.pdf";
    // The two sheets arrive in the order listed, so the text is page 1 and the empty one page 2.
    const RunResult result =
        scan({"pdf", "--out", pdf, "--ocr", "--quality", "30"}, "images=" + text + "," + empty);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    QProcess qpdf;
    qpdf.start("qpdf", {"--check", pdf});
    ASSERT_TRUE(qpdf.waitForFinished(60000));
    EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardOutput().toStdString();
    EXPECT_LE(CharacterErrorRate(pdftotext(pdf, 1), "Проверка связи: test 42"), 0.02);
    // An empty sheet must not gain words that the engine imagined.
    EXPECT_EQ(NormalisedText(pdftotext(pdf, 2)), "");
    // pdfinfo pads its labels with blanks, hence the plus after the space.
    EXPECT_EQ(output("pdfinfo", {pdf}).count(QRegularExpression("Pages: +2")), 1);
}

// Each case must end with a status of its own and the name of the package to install, before any
// page is taken.
TEST_F(OcrPdf, MissingLanguageDataIsRefusedBeforeScanning) {
    const QString page = savePage("page", DrawTextPage({"text"}, TTextPageLook{}));
    struct Case {
        QStringList args;
        QStringList env;
        const char* package;
    };
    // The first two cases need a machine without German and simplified Chinese data; note that the
    // underscore of chi_sim becomes a hyphen in the package name. The third asks for no language
    // but points the engine at a folder without data, so the default languages are the ones
    // missed.
    const Case cases[] = {
        {{"--ocr-languages", "rus+deu"}, {}, "tesseract-ocr-deu"},
        {{"--ocr-languages", "chi_sim"}, {}, "tesseract-ocr-chi-sim"},
        {{}, {"TESSDATA_PREFIX=" + scratch}, "tesseract-ocr-rus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.package);
        const RunResult result = scan(QStringList{"pdf", "--out", out + "/x.pdf", "--ocr"} + c.args,
                                      "images=" + page, c.env);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.err.contains(c.package)) << result.err.toStdString();
        // This word reports a scanned page; its absence shows that the refusal came first.
        EXPECT_FALSE(result.err.contains("отсканирована"));
        EXPECT_TRUE(outFiles().isEmpty());
    }
}

// A feeder batch with empty backs: --skip-blank leaves them out and names each, --deskew turns
// the askew page straight; with recognition and without.
TEST_F(OcrPdf, BlankPagesAreNamedAndLeftOutAndAskewPagesComeStraight) {
    const TTextPageLook look;
    TTextPageLook skewed = look;
    skewed.skewDegrees = 2;
    TTextPageLook noisy = look;
    noisy.noisePercent = 1;
    // The order gives the sheet numbers in the messages below: 2 and 4 are blank, 4 with noise,
    // while 3 has one short line and must stay.
    const QStringList files = {
        savePage("text", DrawTextPage(kEnglish, look)),
        savePage("white", DrawTextPage({}, look)),
        savePage("short", DrawTextPage({"Стр. 3"}, look)),
        savePage("noisy", DrawTextPage({}, noisy, 9)),
        savePage("skewed", DrawTextPage(kRussian, skewed)),
    };
    // Both passes write the same path, so the second replaces the file of the first.
    for (const bool ocr : {true, false}) {
        SCOPED_TRACE(ocr ? "with --ocr" : "without --ocr");
        const QString pdf = out + "/batch.pdf";
        QStringList args = {"pdf", "--out", pdf, "--skip-blank", "--deskew"};
        if (ocr) args << "--ocr";
        const RunResult result = scan(args, "images=" + files.join(','));
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains("страница 2 пустая: пропущена"))
            << result.err.toStdString();
        EXPECT_TRUE(result.err.contains("страница 4 пустая: пропущена"))
            << result.err.toStdString();
        // One short line is content, so this sheet must not be named as blank.
        EXPECT_FALSE(result.err.contains("страница 3 пустая"));
        // Five sheets less the two blank ones.
        EXPECT_TRUE(result.err.contains("страниц записано: 3, файл")) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains("пустых страниц пропущено: 2")) << result.err.toStdString();
        EXPECT_EQ(output("pdfinfo", {pdf}).count(QRegularExpression("Pages: +3")), 1);
        if (ocr) {
            EXPECT_LE(CharacterErrorRate(pdftotext(pdf, 1), joined(kEnglish)), 0.02);
            // Messages count sheets as scanned, but the PDF counts pages as written: the skewed
            // fifth sheet is page 3 here.
            EXPECT_LE(CharacterErrorRate(pdftotext(pdf, 3), joined(kRussian)), 0.02)
                << pdftotext(pdf, 3).toStdString();
        } else {
            // Without recognition the page is only a picture, so there is nothing to extract.
            EXPECT_EQ(NormalisedText(pdftotext(pdf, 1)), "");
        }
    }
    // Nothing but blank pages: no file, and the status of nothing scanned.
    const RunResult none =
        scan({"pdf", "--out", out + "/none.pdf", "--skip-blank"}, "images=" + files[1]);
    // The status differs from 0 although the scan itself ran, so a script can tell that no file
    // was made.
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains("страница 1 пустая: пропущена")) << none.err.toStdString();
    EXPECT_TRUE(none.err.contains("все страницы пустые: файл PDF не записан"));
    EXPECT_FALSE(QFileInfo::exists(out + "/none.pdf"));
}

// --split-blank: each blank sheet ends a file and is not written; blank sheets in a row, or
// before the first page, make no file of their own.
TEST_F(OcrPdf, BlankSeparatorSheetsSplitTheBatchIntoFiles) {
    const TTextPageLook look;
    const QString white = savePage("white", DrawTextPage({}, look));
    const QString text = savePage("text", DrawTextPage(kEnglish, look));
    const QString line = savePage("short", DrawTextPage({"Стр. 3"}, look));
    // Sheet 1 is blank before any page and makes no file. Sheet 2 becomes part 1, closed by sheet
    // 3; sheet 4 becomes part 2, closed by sheet 5, and sheet 6 adds nothing. Sheets 7 and 8
    // become part 3, which ends with the batch.
    const QStringList sheets = {white, text, white, line, white, white, text, text};
    const RunResult result = scan({"pdf", "--out", out + "/part_{n}.pdf", "--split-blank"},
                                  "images=" + sheets.join(','));
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // Every blank sheet is named, also those that close no file.
    for (const int separator : {1, 3, 5, 6})
        EXPECT_TRUE(
            result.err.contains(QString("страница %1 пустая: разделяет файлы").arg(separator)))
            << separator << result.err.toStdString();
    // Pages expected in parts 1, 2 and 3; the line break in the pattern below keeps a 1 from
    // matching 10 or more.
    const int pagesOfParts[] = {1, 1, 2};
    for (int part = 1; part <= 3; ++part) {
        const QString pdf = out + QString("/part_%1.pdf").arg(part);
        ASSERT_TRUE(QFileInfo::exists(pdf)) << pdf.toStdString();
        EXPECT_EQ(
            output("pdfinfo", {pdf})
                .count(QRegularExpression(QString("Pages: +%1\\n").arg(pagesOfParts[part - 1]))),
            1)
            << part;
        EXPECT_EQ(QProcess::execute("qpdf", {"--check", pdf}), 0);
    }
    // Four separators but three parts: a number is used up only when a file has pages.
    EXPECT_FALSE(QFileInfo::exists(out + "/part_4.pdf"));

    // A batch of separators alone ends as an all-blank one does, without even a first part.
    const RunResult none = scan({"pdf", "--out", out + "/none_{n}.pdf", "--split-blank"},
                                "images=" + white + "," + white);
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains("все страницы пустые: файл PDF не записан"));
    EXPECT_FALSE(QFileInfo::exists(out + "/none_1.pdf"));
}

// The engine takes no page wider than 32767 pixels: such a page is kept, without text, and
// named, and the status says a page is not as asked.
TEST_F(OcrPdf, APageTheEngineCannotReadIsKeptWithoutTextAndNamed) {
    TTextPageLook look;
    look.width = 900;
    look.height = 200;
    const QString text = savePage("text", DrawTextPage({"Hello there"}, look));
    // 33000 is just over the engine's limit, and the height of 40 keeps the image small.
    QImage wide(33000, 40, QImage::Format_Grayscale8);
    wide.fill(255);
    const QString tooWide = savePage("wide", wide);
    const QString pdf = out + "/x.pdf";
    const RunResult result = scan({"pdf", "--out", pdf, "--ocr", "--page-size", "scan"},
                                  "images=" + text + "," + tooWide);
    // Not 0, although the PDF is written: the two checks on the file below hold together with this
    // status.
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_TRUE(result.err.contains("страница 2: текст не распознан")) << result.err.toStdString();
    EXPECT_EQ(output("pdfinfo", {pdf}).count(QRegularExpression("Pages: +2")), 1);
    // The failure of page 2 must not cost page 1 its text.
    EXPECT_EQ(NormalisedText(pdftotext(pdf, 1)), "Hello there");
}

// The pages the recognition tests scan come from the virtual scanner's image files: a folder
// gives its images in name order, each at the resolution set, else its own, else 300 dpi, in
// grey or colour as the file is.
TEST_F(OcrPdf, TheVirtualScannerDeliversImageFilesAsPages) {
    const QString folder = scratch + "/images";
    ASSERT_TRUE(QDir().mkpath(folder));
    QImage colour(400, 300, QImage::Format_RGB888);
    colour.fill(QColor(200, 40, 40));
    // PNG stores dots per metre: 100 dpi is 100 / 0.0254, rounded to 3937.
    colour.setDotsPerMeterX(int(std::lround(100 / 0.0254)));
    colour.setDotsPerMeterY(int(std::lround(100 / 0.0254)));
    ASSERT_TRUE(colour.save(folder + "/b.png"));
    QImage grey(200, 100, QImage::Format_Grayscale8);
    grey.fill(128);
    ASSERT_TRUE(grey.save(folder + "/a.pgm"));  // a format without a resolution
    // Not an image: if the folder's listing took it in, the page count below would not be 2.
    QFile(folder + "/notes.txt").open(QIODevice::WriteOnly);
    struct Case {
        QString scanner;
        QStringList sizes;  // pdfinfo's page sizes, in page order
    };
    // A side in points is pixels / dpi * 72. From the folder, a.pgm comes first at the fallback of
    // 300 dpi: 200 / 300 * 72 = 48. Then b.png at its own 100 dpi: 400 / 100 * 72 = 288. In the
    // second case the listed order holds, b.png first, and dpi=150 overrides the file's own value:
    // 400 / 150 * 72 = 192.
    const Case cases[] = {
        {"images=" + folder, {"48 x 24", "288 x 216"}},
        {"images=" + folder + "/b.png," + folder + "/a.pgm;dpi=150", {"192 x 144", "96 x 48"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scanner.toStdString());
        const QString pdf = out + "/images.pdf";
        // Compact, so the grey page keeps its one component.
        const RunResult result =
            scan({"pdf", "--out", pdf, "--page-size", "scan", "--compact"}, c.scanner);
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        // The page range makes pdfinfo print a size for each page, and normalising removes its
        // padding so that plain strings match.
        const QString info = NormalisedText(output("pdfinfo", {"-f", "1", "-l", "2", pdf}));
        EXPECT_TRUE(info.contains("Pages: 2")) << info.toStdString();
        for (int page = 0; page < 2; ++page)
            EXPECT_TRUE(
                info.contains(QString("Page %1 size: %2 pts").arg(page + 1).arg(c.sizes[page])))
                << info.toStdString();
        const QString images = output("pdfimages", {"-list", pdf});
        // One image of each kind shows that neither page was converted to the other's colours.
        EXPECT_EQ(images.count(" gray "), 1) << images.toStdString();
        EXPECT_EQ(images.count(" rgb "), 1) << images.toStdString();
    }
    // A file that does not exist is refused as a bad scanner value; indexOf gives -1 when the
    // message is absent.
    EXPECT_NE(scan({"pdf", "--out", out + "/none.pdf"}, "images=" + scratch + "/missing.png")
                  .err.indexOf("bad value"),
              -1);
}

}  // namespace

// The pages are drawn with fonts, which need a QGuiApplication that outlives the tests.
int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
