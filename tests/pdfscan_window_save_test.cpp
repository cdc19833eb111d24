// The PDF scanning window's save against the virtual scanner: the file as real readers see it,
// the quality, an empty list, a cancelled or failed save, a full disk, unreadable cache pages,
// the recognised text.
#include <QCheckBox>
#include <QDate>
#include <QFileInfo>
#include <QScopeGuard>

#include "pdfscan/save_name.h"
#include "platform/ini/ini_file.h"
#include "platform/streams/program_files.h"
#include "platform/ui/known_folders.h"
#include "tests/pdfscan_window_fixture.h"
#include "tests/support/text_pages.h"

using namespace pdfscan_window_test;

TEST_F(PdfScanWindow, SaveWritesTheListedPagesAsTheyStandAndCloses) {
    // Pages of two colours, top and bottom, show in a coarse render which way up they are.
    struct Halves {
        QColor top, bottom;
    };
    const Halves pages[] = {{Qt::red, Qt::blue}, {Qt::green, Qt::yellow}, {Qt::cyan, Qt::magenta}};
    QPointer<TPdfFrm> window = OpenWindow();
    for (const Halves& h : pages) {
        TBitmap page;
        page.SetPixelFormat(pf24bit);
        page.SetSize(200, 283);
        for (int y = 0; y < 283; ++y) {
            const QColor c = y < 141 ? h.top : h.bottom;
            uint8_t* row = page.ScanLine(y);
            for (int x = 0; x < 200; ++x) {
                row[3 * x] = static_cast<uint8_t>(c.blue());
                row[3 * x + 1] = static_cast<uint8_t>(c.green());
                row[3 * x + 2] = static_cast<uint8_t>(c.red());
            }
        }
        window->AddPageBitmap(page);
    }
    Select(*window, 1);
    window->rotatebtnClick();
    Select(*window, 2);
    window->upbtnClick();  // order now: red over blue, cyan over magenta, the turned yellow over
                           // green
    const Halves expected[] = {
        {Qt::red, Qt::blue}, {Qt::cyan, Qt::magenta}, {Qt::yellow, Qt::green}};

    answer = QString::fromStdString(scratch + "doc.pdf");
    window->PngSpeedButton2Click();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].owner, window.data());
    EXPECT_EQ(dialogs[0].filter, QStringLiteral("PDF|*.pdf"));
    EXPECT_TRUE(messages.empty());
    // Until the window goes, its record already says that its pages go: a kill now leaves
    // nothing the next start would offer.
    bool marked = false;
    for (const std::string& name : FilesIn(cache))
        if (name.ends_with(".pages"))
            marked = ReadFileBytes(cache + name).starts_with("velorin pages 1 removing\n");
    EXPECT_TRUE(marked);
    ProcessDeletes();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(FilesIn(cache).empty());

    const std::string pdf = scratch + "doc.pdf";
    int status = -1;
    const std::string check = RunCommand("qpdf --check '" + pdf + "'", &status);
    EXPECT_EQ(status, 0) << check;
    const std::string info = RunCommand("pdfinfo -f 1 -l 3 '" + pdf + "'");
    EXPECT_NE(info.find("Pages: 3"), std::string::npos) << info;
    for (int page = 1; page <= 3; ++page)
        EXPECT_NE(info.find("Page " + std::to_string(page) + " size: 595 x 842 pts (A4)"),
                  std::string::npos);
    EXPECT_NE(info.find("Author: Velorin.exe"), std::string::npos);

    RunCommand("pdftoppm -scale-to-x 20 -scale-to-y 28 '" + pdf + "' '" + scratch + "r'");
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        TBitmap rendered;
        ASSERT_TRUE(ReadPpm(scratch + "r-" + std::to_string(page + 1) + ".ppm", rendered));
        const QImage image = ImageOfBitmap(rendered);
        const auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
                   std::abs(a.blue() - b.blue()) < 40;
        };
        EXPECT_TRUE(near(image.pixelColor(10, 4), expected[page].top))
            << image.pixelColor(10, 4).name().toStdString();
        EXPECT_TRUE(near(image.pixelColor(10, 23), expected[page].bottom))
            << image.pixelColor(10, 23).name().toStdString();
    }
}

// Saves the same scanned pages at quality 5 and at 100 and compares file sizes. Both scans run
// before their quality is set, so a value taken at scan time or when the window opened would show.
TEST_F(PdfScanWindow, SaveWithQualityReadAtTheMomentOfSaving) {
    QPointer<TPdfFrm> window = OpenWindow();
    window->PngSpeedButton1Click();
    quality = 5;  // changed in the main window after the scan
    answer = QString::fromStdString(scratch + "low.pdf");
    window->PngSpeedButton2Click();
    ProcessDeletes();
    // The first window is gone after its save, so the second half needs a new one.
    window = OpenWindow();
    window->PngSpeedButton1Click();
    quality = 100;
    answer = QString::fromStdString(scratch + "high.pdf");
    window->PngSpeedButton2Click();
    ProcessDeletes();
    // A factor of three leaves no doubt that the setting reached the encoder; a plain comparison
    // could pass on a chance difference.
    EXPECT_LT(std::filesystem::file_size(scratch + "low.pdf") * 3,
              std::filesystem::file_size(scratch + "high.pdf"));
}

TEST_F(PdfScanWindow, EmptyListSaysSoAndCancelledDialogDoesNothing) {
    QPointer<TPdfFrm> window = OpenWindow();
    window->PngSpeedButton2Click();
    EXPECT_TRUE(dialogs.empty());  // no dialog for an empty list, but a word why
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("Нет страниц для сохранения: сначала отсканируйте их."));
    EXPECT_EQ(messages[0].owner, window.data());
    // Cleared so that the check further down speaks for the cancelled save alone.
    messages.clear();
    window->PngSpeedButton1Click();
    // An empty answer makes the seam act as if the operator had cancelled.
    answer.reset();
    window->PngSpeedButton2Click();
    ASSERT_EQ(dialogs.size(), 1u);
    ProcessDeletes();
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(window->PageCount(), 3);
    EXPECT_EQ(PageFilesIn(cache).size(), 3u);
    EXPECT_TRUE(messages.empty());
    // Neither a PDF nor a temporary file may be left beside the cache folder.
    EXPECT_EQ(FilesIn(scratch), std::set<std::string>{"cash"});
    // Closing with three pages raises a question, which closeAnswer answers with yes by default.
    window->close();
}

// A failed save must leave the window able to try again: same pages, same order, files still in
// the cache. The second half proves it by saving to a good path.
TEST_F(PdfScanWindow, FailedSaveKeepsWindowPagesAndFilesAndSaysWhy) {
    QPointer<TPdfFrm> window = OpenWindow();
    window->PngSpeedButton1Click();
    const std::vector<std::string> paths = window->PagePaths();
    // Root writes anywhere; a file below a regular file is impossible for anyone.
    pdfscan_test::WriteFileBytes(scratch + "file", "x");
    answer = QString::fromStdString(scratch + "file/doc.pdf");
    window->PngSpeedButton2Click();
    ProcessDeletes();
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->PagePaths(), paths);
    for (const std::string& path : paths) EXPECT_TRUE(std::filesystem::exists(path));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].owner, window.data());
    EXPECT_EQ(messages[0].text,
              QStringLiteral("Не удалось сохранить файл PDF: папка для файла не найдена."));
    // A wait cursor left on the stack would stay over the whole application after the error.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);  // the wait cursor is gone again

    // The next try to a good place succeeds.
    answer = QString::fromStdString(scratch + "doc.pdf");
    window->PngSpeedButton2Click();
    ProcessDeletes();
    // The window closes only on this second click, which shows that closing depends on the save
    // having succeeded.
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(std::filesystem::exists(scratch + "doc.pdf"));
}

// Fills a small mounted file system by saving into it. The cache lies outside that mount, so the
// scan has room and only the PDF runs out of it.
TEST_F(PdfScanWindow, SaveOnAFullDiskKeepsTheEarlierFileAndThePages) {
    const std::string disk = scratch + "disk/";
    const TSmallMount mount(disk, 16);
    // Mounting may be refused where the tests run; the test is then skipped and not counted as
    // failed.
    if (!mount.Mounted()) GTEST_SKIP() << "no small file system can be mounted: " << mount.WhyNot();
    // The target already holds a document. Writing straight over it would destroy it before the
    // lack of space was noticed.
    pdfscan_test::WriteFileBytes(disk + "doc.pdf", "earlier document");
    QPointer<TPdfFrm> window = OpenWindow();
    window->PngSpeedButton1Click();
    answer = QString::fromStdString(disk + "doc.pdf");
    window->PngSpeedButton2Click();
    ProcessDeletes();
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(window->PageCount(), 3);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text.toStdString(), "Не удалось сохранить файл PDF: нет места на диске.");
    EXPECT_EQ(ReadFileBytes(disk + "doc.pdf"), "earlier document");
    // The listing also shows that no half-written file stays behind on the full disk.
    EXPECT_EQ(FilesIn(disk), std::set<std::string>{"doc.pdf"});
    window->close();
}

// Pages whose cache files cannot be read are named before anything is written; "Нет" keeps
// the window and every page, "Да" saves the others.
TEST_F(PdfScanWindow, UnreadablePagesAreNamedBeforeTheSave) {
    SetScanner("pages=4;width=120;height=170;dpi=72;mode=rgb");
    QPointer<TPdfFrm> window = OpenWindow();
    window->PngSpeedButton1Click();
    const std::vector<std::string> paths = window->PagePaths();
    ASSERT_EQ(paths.size(), 4u);
    // Two kinds of unreadable page: the third has a file that is no valid bitmap, the fourth has
    // no file at all. Both have to end up in the same question.
    pdfscan_test::WriteFileBytes(paths[2], "BM broken");
    std::filesystem::remove(paths[3]);
    const std::string pdf = scratch + "doc.pdf";
    answer = QString::fromStdString(pdf);

    // One reply for the one question expected; a further question would fall back to closeAnswer.
    replies = {false};
    window->PngSpeedButton2Click();
    ProcessDeletes();
    ASSERT_FALSE(window.isNull());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].owner, window.data());
    EXPECT_EQ(messages[0].buttons, TMsgButtons::YesNo);
    EXPECT_EQ(messages[0].text.toStdString(),
              "Страницы 3, 4 не удалось прочитать из кэша. Сохранить PDF без них?");
    // Even the two unreadable pages stay listed after "Нет", so the operator loses nothing by
    // refusing.
    EXPECT_EQ(window->PagePaths(), paths);
    EXPECT_FALSE(std::filesystem::exists(pdf));

    replies = {true};
    window->PngSpeedButton2Click();
    ProcessDeletes();
    EXPECT_TRUE(window.isNull());
    // The list was not cleared, so two means one question per attempt and no further question on
    // closing, although two pages were left out.
    EXPECT_EQ(messages.size(), 2u);
    // Four scanned pages less the two unreadable ones.
    EXPECT_NE(RunCommand("pdfinfo '" + pdf + "'").find("Pages: 2"), std::string::npos);
}

// The dialog opens in the user's pictures until a PDF is saved, then in that PDF's folder (kept
// in the settings file for the next run, while the folder is there), and offers a name from the
// day that no file in the folder has.
TEST_F(PdfScanWindow, SaveDialogOpensInTheLastPdfsFolderWithTheDaysName) {
    const std::string settings = ProgramSettingsFile();
    std::filesystem::remove(settings);  // as before any save
    const auto forget = qScopeGuard([&] { std::filesystem::remove(settings); });
    const QDate today = QDate::currentDate();
    const QString dated = QStringLiteral("Скан %1.pdf").arg(today.toString(Qt::ISODate));
    QPointer<TPdfFrm> window = OpenWindow();
    window->PngSpeedButton1Click();
    const std::string folder = scratch + "documents/";
    std::filesystem::create_directories(folder);
    answer = QString::fromStdString(folder + "first.pdf");
    window->PngSpeedButton2Click();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].folder, PicturesFolderPath());
    EXPECT_EQ(QFileInfo(dialogs[0].fileName).fileName(), dated);
    ProcessDeletes();
    ASSERT_TRUE(window.isNull());

    // The day's name taken there: the first free number.
    pdfscan_test::WriteFileBytes(folder + dated.toStdString(), "x");
    pdfscan_test::WriteFileBytes(
        folder + QStringLiteral("Скан %1 (2).pdf").arg(today.toString(Qt::ISODate)).toStdString(),
        "x");
    window = OpenWindow();
    window->PngSpeedButton1Click();
    answer.reset();
    window->PngSpeedButton2Click();
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[1].folder, QString::fromStdString(folder));
    EXPECT_EQ(dialogs[1].fileName,
              QStringLiteral("Скан %1 (3).pdf").arg(today.toString(Qt::ISODate)));
    window->close();
    // Read from the settings file, which the next run reads too.
    EXPECT_NE(ReadFileBytes(settings).find("LastFolder=" + folder), std::string::npos)
        << ReadFileBytes(settings);

    // A remembered folder that is gone: the pictures again.
    std::filesystem::remove_all(folder);
    window = OpenWindow();
    window->PngSpeedButton1Click();
    window->PngSpeedButton2Click();
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_EQ(dialogs[2].folder, PicturesFolderPath());
    window->close();

    EXPECT_EQ(SuggestedPdfName(scratch + "nowhere", 2027, 1, 4), "Скан 2027-01-04.pdf");
}

TEST_F(PdfScanWindow, RecognizeTextIsRememberedAndTheSaveWritesTheText) {
    const std::string settings = ProgramSettingsFile();
    std::filesystem::remove(settings);
    const auto forget = qScopeGuard([&] { std::filesystem::remove(settings); });
    TTextPageLook look;
    look.width = 1240;
    look.height = 1754;  // A4 at 150 dpi, as the window puts it on A4
    look.dpi = 150;
    look.points = 16;
    const std::string png = scratch + "text.png";
    ASSERT_TRUE(DrawTextPage({"Счёт 42 оплачен", "Invoice 42 is paid"}, look)
                    .save(QString::fromStdString(png)));
    SetScanner("images=" + png);

    QPointer<TPdfFrm> window = OpenWindow();
    EXPECT_FALSE(window->cbRecognizeText->isChecked());
    window->cbRecognizeText->setChecked(true);
    EXPECT_TRUE(TIniFile(settings).ReadBool("PdfScan", "RecognizeText", false));
    window->PngSpeedButton1Click();
    ASSERT_EQ(window->PageCount(), 1);
    answer = QString::fromStdString(scratch + "text.pdf");
    window->PngSpeedButton2Click();
    ProcessDeletes();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(messages.empty());
    const std::string text = RunCommand("pdftotext '" + scratch + "text.pdf' -");
    EXPECT_NE(text.find("Счёт 42 оплачен"), std::string::npos) << text;
    EXPECT_NE(text.find("Invoice 42 is paid"), std::string::npos) << text;

    window = OpenWindow();
    EXPECT_TRUE(window->cbRecognizeText->isChecked());
    window->cbRecognizeText->setChecked(false);
    EXPECT_FALSE(TIniFile(settings).ReadBool("PdfScan", "RecognizeText", true));
}
