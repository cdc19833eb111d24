// The PDF window's pages as they come from the scanner: blank pages left out and named, askew
// pages straightened, the text recognised during the scan as the save would read it, read again
// after a turn and forgotten after a delete; the choices remembered in the settings file.
#include <QCheckBox>
#include <QMenu>
#include <QScopeGuard>
#include <QToolButton>

#include "ocr/page_deskew.h"
#include "ocr/page_recognizer.h"
#include "pdfscan/page_texts.h"
#include "platform/ini/ini_file.h"
#include "platform/streams/program_files.h"
#include "tests/pdfscan_window_fixture.h"
#include "tests/support/text_pages.h"

using namespace pdfscan_window_test;

namespace {

const QStringList kInvoice = {"Счёт 42 оплачен полностью", "Invoice 42 is paid in full"};

// A4 at 150 dpi, as the window puts it on A4.
TTextPageLook a4Look() {
    TTextPageLook look;
    look.width = 1240;
    look.height = 1754;
    look.dpi = 150;
    look.points = 16;
    return look;
}

std::string wordsText(const TOcrResult& result) {
    std::string text;
    for (const TPdfWord& word : result.words) text += word.text + (word.endsLine ? "\n" : " ");
    return text;
}

class PdfWindowPageStage : public PdfScanWindow {
protected:
    void SetUp() override {
        PdfScanWindow::SetUp();
        settings = ProgramSettingsFile();
        std::filesystem::remove(settings);
    }
    void TearDown() override {
        std::filesystem::remove(settings);
        PdfScanWindow::TearDown();
    }
    std::string savePage(const std::string& name, const QImage& image) {
        const std::string path = scratch + name + ".png";
        EXPECT_TRUE(image.save(QString::fromStdString(path)));
        return path;
    }
    std::string settings;
};

}  // namespace

TEST_F(PdfWindowPageStage, BlankPagesAreLeftOutAndNamedAndAskewPagesComeStraight) {
    const TTextPageLook look = a4Look();
    TTextPageLook skewed = look;
    skewed.skewDegrees = 1.5;
    TTextPageLook noisy = look;
    noisy.noisePercent = 1;
    const std::string pages[] = {
        savePage("skewed", DrawTextPage(kInvoice + kInvoice + kInvoice, skewed)),
        savePage("white", DrawTextPage({}, look)),
        savePage("short", DrawTextPage({"Стр. 3"}, look)),
        savePage("noisy", DrawTextPage({}, noisy, 4)),
    };
    SetScanner("images=" + pages[0] + "," + pages[1] + "," + pages[2] + "," + pages[3]);

    QPointer<TPdfFrm> window = OpenWindow();
    EXPECT_FALSE(window->actDeskew->isChecked());
    EXPECT_FALSE(window->actSkipBlank->isChecked());
    // As scanned: every page listed, the first one askew.
    window->PngSpeedButton1Click();
    ASSERT_EQ(window->PageCount(), 4);
    EXPECT_TRUE(messages.empty());
    {
        TBitmap first;
        first.LoadFromFile(window->PagePaths()[0]);
        EXPECT_GT(std::fabs(MeasuredSkew(first)), 1.0);
    }

    window->actDeskew->setChecked(true);
    window->actSkipBlank->setChecked(true);
    EXPECT_TRUE(TIniFile(settings).ReadBool("PdfScan", "Deskew", false));
    EXPECT_TRUE(TIniFile(settings).ReadBool("PdfScan", "SkipBlank", false));
    window->PngSpeedButton1Click();
    ASSERT_EQ(window->PageCount(), 6);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("Пропущены пустые страницы этого сканирования (2): 2, 4."));
    EXPECT_EQ(messages[0].owner, window.data());
    EXPECT_EQ(messages[0].icon, TMsgIcon::Information);  // done as asked: no error
    TBitmap straight;
    straight.LoadFromFile(window->PagePaths()[4]);
    EXPECT_LT(std::fabs(MeasuredSkew(straight)), 0.2);
    messages.clear();

    // One blank page is named as one.
    SetScanner("images=" + pages[1]);
    window->PngSpeedButton1Click();
    EXPECT_EQ(window->PageCount(), 6);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Пропущена пустая страница этого сканирования: 1."));

    replies = {true};
    window->close();
    ProcessDeletes();
    window = OpenWindow();
    EXPECT_TRUE(window->actDeskew->isChecked());
    EXPECT_TRUE(window->actSkipBlank->isChecked());
    // The choices sit in the free space between the page buttons and "Сохранить", inside the bar.
    EXPECT_GE(window->pageoptionsbtn->x(), window->importbtn->geometry().right());
    EXPECT_LT(window->pageoptionsbtn->geometry().right(), window->PngSpeedButton2->x());
    EXPECT_LT(window->pageoptionsbtn->geometry().bottom(), window->lv->y());
    EXPECT_LT(window->cbRecognizeText->geometry().bottom(), window->pageoptionsbtn->y());
    window->close();
}

TEST_F(PdfWindowPageStage, TextIsRecognisedAsPagesComeAndReadAgainWhenTurned) {
    if (PrepareOcr(kDefaultOcrLanguages)) GTEST_SKIP() << "no recognition data";
    const TTextPageLook look = a4Look();
    const QImage upright = DrawTextPage(kInvoice, look);
    const std::string pages[] = {
        savePage("upright", upright),
        // Fed in the wrong way round: what is read of it before the turn is no text.
        savePage("upside-down", upright.mirrored(true, true)),
        savePage("other", DrawTextPage({"Акт сверки 7", "Statement 7"}, look)),
    };
    SetScanner("images=" + pages[0] + "," + pages[1] + "," + pages[2]);

    QPointer<TPdfFrm> window = OpenWindow();
    window->cbRecognizeText->setChecked(true);
    ASSERT_NE(window->Texts(), nullptr);
    window->PngSpeedButton1Click();
    ASSERT_EQ(window->PageCount(), 3);
    EXPECT_EQ(window->Texts()->Count(), 3);
    const std::vector<std::string> paths = window->PagePaths();
    // What was read as the page came is what the save would read of its cache file.
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const std::optional<TOcrResult> known = window->Texts()->Words(path);
        ASSERT_TRUE(known);
        TBitmap cached;
        cached.LoadFromFile(path);
        const TOcrResult now = RecognizeBitmap(cached, 0, kDefaultOcrLanguages);
        EXPECT_EQ(wordsText(*known), wordsText(now));
        ASSERT_EQ(known->words.size(), now.words.size());
        for (std::size_t i = 0; i < now.words.size(); ++i) {
            EXPECT_EQ(known->words[i].left, now.words[i].left);
            EXPECT_EQ(known->words[i].bottom, now.words[i].bottom);
        }
    }
    EXPECT_EQ(wordsText(*window->Texts()->Words(paths[1])).find("Invoice"), std::string::npos);

    Select(*window, 1);
    window->rotatebtnClick();
    Select(*window, 2);
    window->delbtnClick();
    EXPECT_EQ(window->Texts()->Count(), 2);
    EXPECT_FALSE(window->Texts()->Words(paths[2]));
    EXPECT_NE(wordsText(*window->Texts()->Words(paths[1])).find("Invoice"), std::string::npos);

    answer = QString::fromStdString(scratch + "text.pdf");
    window->PngSpeedButton2Click();
    ProcessDeletes();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(messages.empty());
    const std::string info = RunCommand("pdfinfo '" + scratch + "text.pdf'");
    EXPECT_NE(info.find("Pages: 2"), std::string::npos) << info;
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        const std::string text = RunCommand("pdftotext -f " + std::to_string(page) + " -l " +
                                            std::to_string(page) + " '" + scratch + "text.pdf' -");
        EXPECT_LE(CharacterErrorRate(QString::fromStdString(text), kInvoice.join(' ')), 0.02)
            << text;
    }
    EXPECT_EQ(RunCommand("pdftotext '" + scratch + "text.pdf' -").find("Statement"),
              std::string::npos);
}

TEST_F(PdfWindowPageStage, TurningRecognitionOffForgetsTheWordsAndOnReadsNewPagesOnly) {
    if (PrepareOcr(kDefaultOcrLanguages)) GTEST_SKIP() << "no recognition data";
    SetScanner("images=" + savePage("page", DrawTextPage(kInvoice, a4Look())));
    QPointer<TPdfFrm> window = OpenWindow();
    window->cbRecognizeText->setChecked(true);
    window->PngSpeedButton1Click();
    EXPECT_EQ(window->Texts()->Count(), 1);
    window->cbRecognizeText->setChecked(false);
    EXPECT_EQ(window->Texts(), nullptr);
    window->cbRecognizeText->setChecked(true);
    EXPECT_EQ(window->Texts()->Count(), 0);  // the page before is read by the save
    window->PngSpeedButton1Click();
    EXPECT_EQ(window->Texts()->Count(), 1);
    answer = QString::fromStdString(scratch + "two.pdf");
    window->PngSpeedButton2Click();
    ProcessDeletes();
    EXPECT_TRUE(window.isNull());
    const std::string text = RunCommand("pdftotext '" + scratch + "two.pdf' -");
    EXPECT_EQ(QString::fromStdString(text).count("Invoice 42"), 2) << text;
}
