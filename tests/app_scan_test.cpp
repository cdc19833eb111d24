// The scanner commands of the main window against the virtual scanner of our data source
// manager, offscreen: a scan saved page by page, a cancelled scan, and the hidden-window
// setting reaching the scanner layer at start.
#include <gtest/gtest.h>

#include <QTest>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>

#include "app/main_form.h"
#include "folderdlg/ac_combo_box.h"
#include "pdfscan/pdf_frm.h"
#include "platform/system/windows.h"
#include "platform/ui/application.h"
#include "platform/ui/speed_button.h"
#include "tests/support/jpeg_size.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/scan_watchdog.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/small_mount.h"
#include "tests/support/test_application.h"
#include "twain/twain.h"

namespace fs = std::filesystem;

namespace {

// Held as a reference, so SetUpTestSuite reads what it refers to at that moment and not a copy
// taken during static initialization.
auto& application = AddTestApplication("app_scan_test");

class ScanCommand : public ::testing::Test {
protected:
    static void SetUpTestSuite() { application->SetTitle("Velorin"); }
    void SetUp() override {
        scratch_ = FreshScratchFolder();
        fs::create_directories(scratch_ / "out");
        fs::create_directories(scratch_ / "config");
        // The scanner choice and the virtual scanner's own settings stay in the scratch folder.
        setenv("XDG_CONFIG_HOME", (scratch_ / "config").c_str(), 1);
        // No scanner of this machine joins the list: device discovery would only slow the tests.
        fs::create_directories(scratch_ / "sane.d");
        std::ofstream(scratch_ / "sane.d" / "dll.conf").flush();
        setenv("SANE_CONFIG_DIR", (scratch_ / "sane.d").c_str(), 1);
        unsetenv("WINDIR");
        files_.settings = (scratch_ / "velorin.ini").string();
        files_.help = (scratch_ / "help.html").string();
    }
    void TearDown() override { unsetenv("VELORIN_VIRTUAL_SCANNER"); }

    // May be called again while a form is open: the next scan follows the new description.
    static void scanner(const char* settings) { setenv("VELORIN_VIRTUAL_SCANNER", settings, 1); }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // form is built.
    void writeSettings(const std::string& text) { std::ofstream(files_.settings) << text; }
    // The form takes its settings during construction, so writeSettings has to be called before
    // this.
    std::unique_ptr<TForm1> start() {
        auto form = std::make_unique<TForm1>(nullptr, files_);
        form->show();
        return form;
    }
    // A PDF window opened from form that has scanned once (null when none opened).
    static QPointer<TPdfFrm> scanIntoNewPdfWindow(TForm1& form) {
        // The result is a QPointer, which turns null when the window is deleted, so a test may
        // still ask about the window after the main form has closed it.
        form.PngSpeedButton2->click();
        QPointer<TPdfFrm> pdf = form.findChild<TPdfFrm*>();
        if (pdf) pdf->PngSpeedButton1Click();
        return pdf;
    }
    void autoSaveInto(TForm1& form, const fs::path& folder, const char* baseName) {
        // click() runs the handlers of the box, which setChecked would not do for clicked. The
        // guard is needed because a click on a checked box would switch auto-save off.
        if (!form.cbAutoSave->isChecked()) form.cbAutoSave->click();
        form.cb->SetText(QString::fromStdString(folder.string()));
        form.Edit2->setText(QString::fromUtf8(baseName));
    }
    std::vector<std::string> outFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(scratch_ / "out")) {
            names.push_back(entry.path().filename().string());
        }
        // Directory iteration has no defined order, and the tests compare with lists in name
        // order.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Takes the place of message boxes and file dialogs: it keeps what was shown and replies from
    // answers and questionAnswer. As a fixture member it outlives the forms, which are locals of
    // the tests.
    TRecordingDialogs seam_;
    fs::path scratch_;
    TForm1Files files_;
};

}  // namespace

TEST_F(ScanCommand, ManagerIsBuiltWhereTheLayerLooksForIt) {
    ASSERT_TRUE(fs::exists(fs::path(GetWindowsDirectory()) / "TWAIN_32.DLL"))
        << GetWindowsDirectory();
}

TEST_F(ScanCommand, HiddenWindowSettingReachesTheLayerAtStart) {
    struct Case {
        const char* file;
        int before;
        int expected;
    };
    // The layer starts each case in the opposite state, so a form that fails to pass its setting
    // on cannot succeed by luck.
    const Case cases[] = {
        {"[Scanner]\nHideUI=1\n", 0, 1},
        {"[Scanner]\nHideUI=0\n", 1, 0},
        {"", 1, 0},  // no file: the design state, still pushed to the layer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Makes the cases independent of each other; removing a file that does not exist is no
        // error.
        fs::remove(files_.settings);
        if (*c.file) writeSettings(c.file);
        TWAIN_HideSourceUI(c.before);
        auto form = std::make_unique<TForm1>(nullptr, files_);
        EXPECT_EQ(TWAIN_SourceUIHidden(), c.expected);
        // One click flips the setting, and the layer must follow at once, without a restart: 1
        // becomes 0 and 0 becomes 1.
        form->CheckBox4->click();
        EXPECT_EQ(TWAIN_SourceUIHidden(), 1 - c.expected);
    }
}

TEST_F(ScanCommand, AutoSaveScanOfThreePagesWritesThreeNumberedFiles) {
    scanner("pages=3;width=240;height=320;dpi=100;mode=rgb");
    writeSettings("[Scanner]\nHideUI=1\n");
    auto form = start();
    autoSaveInto(*form, scratch_ / "out", "doc");
    form->PngSpeedButton1->click();
    EXPECT_EQ(outFiles(), (std::vector<std::string>{"doc_1.jpg", "doc_2.jpg", "doc_3.jpg"}));
    for (const auto& file : outFiles()) {
        EXPECT_EQ(JpegFileSize(scratch_ / "out" / file), std::make_pair(240, 320)) << file;
        // The JFIF header states the scan's 100 dpi: units 1 (per inch), 100 across and down.
        std::ifstream jpeg(scratch_ / "out" / file, std::ios::binary);
        std::string head(18, '\0');
        jpeg.read(head.data(), 18);
        EXPECT_EQ(head.substr(6, 5), std::string("JFIF\0", 5)) << file;
        EXPECT_EQ(head.substr(13, 5), std::string("\x01\x00\x64\x00\x64", 5)) << file;
    }
    EXPECT_TRUE(seam_.boxes.empty());
    EXPECT_TRUE(form->isEnabled());  // the layer gives the window back
    // Each page went to its worker as it arrived: the layer's list kept none of them.
    EXPECT_EQ(TWAIN_ImageCount(), 0);
}

// With a slow scanner the files are written while the batch runs, each as its page is done.
TEST_F(ScanCommand, AutoSaveFilesAppearWhileTheBatchRuns) {
    scanner("pages=3;width=240;height=320;dpi=100;mode=rgb;delay=400");
    writeSettings("[Scanner]\nHideUI=1\n");
    auto form = start();
    autoSaveInto(*form, scratch_ / "out", "doc");
    // The scanner lets the window paint while it makes a page; what the folder holds then.
    std::vector<std::vector<std::string>> seenWhileScanning;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // A file's whole content is written beside its name first.
        std::vector<std::string> files = outFiles();
        std::erase_if(files, [](const std::string& name) { return !name.ends_with(".jpg"); });
        if (!form->isEnabled() && (seenWhileScanning.empty() || seenWhileScanning.back() != files))
            seenWhileScanning.push_back(files);
    });
    watch.start(10);
    form->PngSpeedButton1->click();
    watch.stop();
    // The last file may come while the scanner is being closed.
    const std::vector<std::vector<std::string>> expected = {
        {}, {"doc_1.jpg"}, {"doc_1.jpg", "doc_2.jpg"}};
    ASSERT_GE(seenWhileScanning.size(), expected.size());
    seenWhileScanning.resize(expected.size());
    EXPECT_EQ(seenWhileScanning, expected);
    EXPECT_EQ(outFiles(), (std::vector<std::string>{"doc_1.jpg", "doc_2.jpg", "doc_3.jpg"}));
    EXPECT_TRUE(seam_.boxes.empty());
}

TEST_F(ScanCommand, PagesAreResizedAndGreyAndBlackAndWhitePagesSaveToo) {
    struct Case {
        const char* scanner;
        std::pair<int, int> size;
    };
    const Case cases[] = {
        {"pages=1;width=200;height=100;mode=gray", {100, 50}},
        {"pages=1;width=200;height=100;mode=bw", {100, 50}},
    };
    writeSettings("[JPEGCompress]\nReSize=50\n[Scanner]\nHideUI=1\n");
    auto form = start();
    autoSaveInto(*form, scratch_ / "out", "p");
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scanner);
        scanner(c.scanner);
        form->PngSpeedButton1->click();
        EXPECT_EQ(JpegFileSize(scratch_ / "out" / ("p_" + std::to_string(++k) + ".jpg")), c.size);
    }
    EXPECT_TRUE(seam_.boxes.empty());
}

TEST_F(ScanCommand, ClosingTheScannerWindowSavesNothingAndSaysNothing) {
    scanner("pages=3;width=100;height=100");
    auto form = start();
    autoSaveInto(*form, scratch_ / "out", "doc");
    // A precondition: with the scanner's window hidden there would be nothing to close.
    ASSERT_FALSE(form->CheckBox4->isChecked());
    bool closedIt = false;
    TScanWatchdog watchdog;
    // The scanner's window shows inside the scan; close it there as the operator would.
    std::function<void()> closeScannerWindow = [&] {
        // Looks for a visible window other than the main one that has a button with this caption.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible() || window == form.get()) continue;
            for (QPushButton* button : window->findChildren<QPushButton*>()) {
                if (button->text() == QString::fromUtf8("Закрыть")) {
                    // A disabled button would take no click from the operator either.
                    EXPECT_TRUE(button->isEnabled());
                    button->click();
                    closedIt = true;
                    // Leaves without setting the timer again, so the search ends with the first
                    // click.
                    return;
                }
            }
        }
        // The window may not be up yet, so the search repeats every 20 ms. It gives up once the
        // watchdog has fired, or it would go on after a failed scan.
        if (!watchdog.Fired()) QTimer::singleShot(20, closeScannerWindow);
    };
    // Has to be queued before the click: that call does not return until the scan ends, and the
    // timer fires inside it.
    QTimer::singleShot(20, closeScannerWindow);
    form->PngSpeedButton1->click();
    watchdog.Stop();
    EXPECT_TRUE(closedIt);
    EXPECT_FALSE(watchdog.Fired()) << "the scan did not end when its window was closed";
    EXPECT_TRUE(outFiles().empty());
    EXPECT_TRUE(seam_.boxes.empty());
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(ScanCommand, FailedAutoSaveCheckStopsBeforeScanning) {
    scanner("pages=1;width=50;height=50");
    writeSettings("[Scanner]\nHideUI=1\n");
    auto form = start();
    autoSaveInto(*form, scratch_ / "missing", "doc");
    form->PngSpeedButton1->click();
    ASSERT_EQ(seam_.boxes.size(), 1u);
    // The folder typed is named: it was given, it is just not there.
    EXPECT_EQ(
        seam_.boxes[0].text,
        QString::fromStdString("Каталог «" + (scratch_ / "missing").string() + "» не существует."));
    EXPECT_TRUE(seam_.boxes[0].caption.isEmpty());
    EXPECT_FALSE(fs::exists(scratch_ / "missing"));
    EXPECT_TRUE(outFiles().empty());
}

TEST_F(ScanCommand, WithoutAutoSaveEveryPageIsNamedAndACancelSkipsOnlyThatPage) {
    scanner("pages=3;width=64;height=48");
    writeSettings("[Scanner]\nHideUI=1\n");
    auto form = start();
    const auto out = [&](const char* file) {
        return QString::fromStdString((scratch_ / "out" / file).string());
    };
    // One answer per page in page order; nullopt is a cancelled dialog. Three dialogs with two
    // files show that cancelling page 2 does not end the batch.
    seam_.answers = {out("one.jpg"), std::nullopt, out("three.jpg")};
    form->PngSpeedButton1->click();
    EXPECT_EQ(seam_.dialogs.size(), 3u);
    EXPECT_EQ(outFiles(), (std::vector<std::string>{"one.jpg", "three.jpg"}));
    EXPECT_TRUE(seam_.boxes.empty());
}

// The save dialog opens in the folder of the last saved page, else in the user's pictures,
// never where the program was started; it shows the page it is asked to save.
TEST_F(ScanCommand, TheSaveDialogOpensWhereTheLastPageWentAndShowsThePage) {
    scanner("pages=1;width=64;height=48");
    writeSettings("[Scanner]\nHideUI=1\n");
    const fs::path pictures = scratch_ / "home" / "Картинки";
    fs::create_directories(pictures);
    fs::create_directories(scratch_ / "config");
    std::ofstream(scratch_ / "config" / "user-dirs.dirs")
        << "XDG_PICTURES_DIR=\"" << pictures.string() << "\"\n";
    setenv("XDG_CONFIG_HOME", (scratch_ / "config").c_str(), 1);
    auto form = start();
    const QString other = QString::fromStdString((scratch_ / "other").string());
    fs::create_directories(scratch_ / "other");
    struct Step {
        const char* what;
        bool autoSave;
        std::optional<QString> answer;
        QString expectedFolder;  // of the dialog, when one is shown
    };
    // The steps build on each other, so their order matters. The first saves into "other", the
    // second is cancelled there and changes nothing, the third moves the folder by auto-save, and
    // the fourth sees the result.
    const Step steps[] = {
        {"first save: the pictures folder", false, other + "/one.jpg",
         QString::fromStdString(pictures.string())},
        {"then where that page went", false, std::nullopt, other + "/"},
        {"an auto-saved page moves it too", true, std::nullopt, QString()},
        {"to the auto-save folder", false, std::nullopt,
         QString::fromStdString((scratch_ / "out").string()) + "/"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.autoSave) {
            autoSaveInto(*form, scratch_ / "out", "doc");
        } else if (form->cbAutoSave->isChecked()) {
            form->cbAutoSave->click();
        }
        // Dialogs pile up over the scans; without this the count below would include those of
        // earlier steps.
        seam_.dialogs.clear();
        seam_.answers = {step.answer};
        form->PngSpeedButton1->click();
        // An auto-save step has no dialog to inspect; its effect shows in the folder of the next
        // step.
        if (step.autoSave) {
            EXPECT_TRUE(seam_.dialogs.empty());
            continue;
        }
        ASSERT_EQ(seam_.dialogs.size(), 1u);
        EXPECT_EQ(seam_.dialogs[0].folder, step.expectedFolder);
        // The preview keeps the proportions: 360 / 64 = 5.625, and 48 * 5.625 = 270.
        EXPECT_EQ(seam_.dialogs[0].preview.size(), QSize(360, 270));  // the 64 x 48 page
    }
    unsetenv("XDG_CONFIG_HOME");
}

// After a scan with auto-save the credit label tells what was saved, cut to its width with the
// whole text as its hint, until the operator does something else.
// However long the folder, the count is never what is cut away.
TEST_F(ScanCommand, TheCreditLabelKeepsTheCountOfSavedPagesWhenCut) {
    scanner("pages=2;width=64;height=48");
    writeSettings("[Scanner]\nHideUI=1\n");
    auto form = start();
    const fs::path out = scratch_ / "out" / std::string(120, 'f');
    fs::create_directories(out);
    autoSaveInto(*form, out, "doc");
    form->PngSpeedButton1->click();
    EXPECT_TRUE(form->Label6->text().startsWith(QString::fromUtf8("Сохранено страниц: 2 — ")))
        << form->Label6->text().toStdString();
    EXPECT_LE(form->Label6->fontMetrics().horizontalAdvance(form->Label6->text()),
              form->Label6->width());
}

TEST_F(ScanCommand, AfterAnAutoSaveScanTheCreditLabelTellsWhatWasSaved) {
    scanner("pages=3;width=64;height=48");
    writeSettings("[Scanner]\nHideUI=1\n");
    auto form = start();
    const QString credit = form->Label6->text();
    autoSaveInto(*form, scratch_ / "out", "doc");
    form->PngSpeedButton1->click();
    const std::string folder = (scratch_ / "out").string() + "/";
    const QString note =
        QString::fromStdString("Сохранено страниц: 3 — " + folder + "doc_1.jpg … doc_3.jpg");
    EXPECT_EQ(form->Label6->toolTip(), note);
    EXPECT_NE(form->Label6->text(), credit);
    EXPECT_LE(form->Label6->fontMetrics().horizontalAdvance(form->Label6->text()),
              form->Label6->width());
    EXPECT_TRUE(form->Label6->text().endsWith(QString::fromUtf8("doc_3.jpg")))
        << form->Label6->text().toStdString();
    EXPECT_TRUE(form->Label6->text().startsWith(QString::fromUtf8("Сохранено страниц: 3 — ")))
        << form->Label6->text().toStdString();
    EXPECT_TRUE(seam_.boxes.empty()) << "no box to click away";

    // The next action puts the credit back.
    QTest::mouseClick(form->Edit2, Qt::LeftButton);
    EXPECT_EQ(form->Label6->text(), credit);
    EXPECT_TRUE(form->Label6->toolTip().isEmpty());

    // A scan that saves nothing says nothing.
    form->Edit2->clear();
    form->PngSpeedButton1->click();
    EXPECT_EQ(form->Label6->text(), credit);
}

// The title names the scanner a scan opens: the virtual scanner until another is chosen, then
// the chosen one, known by its stored name without a search for devices.
TEST_F(ScanCommand, TheTitleNamesTheChosenScanner) {
    auto form = start();
    form->ShowChosenSource();
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Velorin — Virtual scanner (test pages)"));
    EXPECT_EQ(form->Button1->toolTip(), QString::fromUtf8("Выбран: Virtual scanner (test pages)"));
    fs::create_directories(scratch_ / "config" / "velorin");
    std::ofstream(scratch_ / "config" / "velorin" / "twain.ini")
        << "[DefaultSource]\nManufacturer=Noname\nProductFamily=test:0\n"
           "ProductName=Noname frontend-tester\n";
    form->ShowChosenSource();
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Velorin — Noname frontend-tester"));
    // No manager to ask: the plain title, and no box at the start.
    setenv("WINDIR", (scratch_ / "out").c_str(), 1);
    form->ShowChosenSource();
    unsetenv("WINDIR");
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Velorin"));
    EXPECT_TRUE(form->Button1->toolTip().isEmpty());
    EXPECT_TRUE(seam_.boxes.empty());
}

TEST_F(ScanCommand, UnwritablePageIsReportedAndTheOtherPagesAreStillSaved) {
    scanner("pages=3;width=64;height=48");
    writeSettings("[Scanner]\nHideUI=1\n");
    auto form = start();
    // The folder "nowhere" is never created, so the second page fails on writing while its
    // neighbours have a valid target.
    seam_.answers = {QString::fromStdString((scratch_ / "out" / "one.jpg").string()),
                     QString::fromStdString((scratch_ / "nowhere" / "two.jpg").string()),
                     QString::fromStdString((scratch_ / "out" / "three.jpg").string())};
    form->PngSpeedButton1->click();
    EXPECT_EQ(seam_.dialogs.size(), 3u);
    EXPECT_EQ(outFiles(), (std::vector<std::string>{"one.jpg", "three.jpg"}));
    // Two boxes in a fixed order: first the error with the path, then the main window's note that
    // gives the page number.
    ASSERT_EQ(seam_.boxes.size(), 2u);
    EXPECT_EQ(seam_.boxes[0].caption, "TWAIN Error");
    EXPECT_TRUE(seam_.boxes[0].text.contains("two.jpg")) << seam_.boxes[0].text.toStdString();
    EXPECT_EQ(seam_.boxes[1].owner, form.get());
    EXPECT_EQ(seam_.boxes[1].text, QString::fromUtf8("Страница 2 не сохранена из-за ошибки."));
    EXPECT_TRUE(form->isEnabled());
    ASSERT_EQ(TWAIN_ImageCount(), 3);
    // The list still counts three pages, but no handle has memory behind it any more, that of the
    // failed page included.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(GlobalSize(TWAIN_ImageAt(i)), 0u) << i;
}

// A folder that takes no file (/proc, not even from root) or a full disk: every page is named
// after the scan in one box, which closes with the first file that failed and why (no box of the
// TWAIN layer's for a disk's error), and the note says nothing was saved.
TEST_F(ScanCommand, AutoSavedPagesThatCannotBeWrittenAreNamedAfterTheScanInOneBox) {
    struct Case {
        const char* name;
        bool fullDisk;
        const char* reason;
    };
    const Case cases[] = {
        {"a folder that takes no file", false, "Не удалось создать файл «/proc/doc_1.jpg»"},
        {"a full disk", true, "нет места на диске."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seam_.boxes.clear();
        fs::path folder = "/proc";
        std::unique_ptr<TSmallMount> disk;
        if (c.fullDisk) {
            folder = scratch_ / "full";
            disk = std::make_unique<TSmallMount>(folder.string(), 4);
            if (!disk->Mounted()) {
                std::cout << "full disk not tried: " << disk->WhyNot() << "\n";
                continue;
            }
            // The disk's one block taken: the first page finds it full.
            std::ofstream(folder / "filler", std::ios::binary) << std::string(4096, 'x');
        }
        scanner(c.fullDisk ? "pages=3;width=400;height=300" : "pages=3;width=64;height=48");
        writeSettings("[Scanner]\nHideUI=1\n");
        auto form = start();
        const QString credit = form->Label6->text();
        autoSaveInto(*form, folder, "doc");
        form->PngSpeedButton1->click();
        ASSERT_EQ(seam_.boxes.size(), 1u);
        EXPECT_EQ(seam_.boxes[0].owner, form.get());
        EXPECT_EQ(seam_.boxes[0].caption, QString());
        const QString text = seam_.boxes[0].text;
        EXPECT_TRUE(
            text.startsWith(QString::fromUtf8("Страница 1 не сохранена из-за ошибки.\n"
                                              "Страница 2 не сохранена из-за ошибки.\n"
                                              "Страница 3 не сохранена из-за ошибки.\n")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.reason))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromStdString((folder / "doc_1.jpg").string())))
            << text.toStdString();
        EXPECT_EQ(text.count(QLatin1Char('\n')), 3) << text.toStdString();
        EXPECT_EQ(form->Label6->text(), credit);
        EXPECT_TRUE(form->isEnabled());
    }
}

TEST_F(ScanCommand, HiddenScanWhoseLastPageIsLostSavesTheOthersAndNamesIt) {
    struct Case {
        const char* scanner;
        const char* message;
    };
    // The page is lost in two ways, damaged on arrival or failed in transfer, each with its own
    // message. Two lost pages share a single box, one line each.
    const Case cases[] = {
        {"pages=3;width=64;height=48;damaged=3",
         "Страница 3 получена от сканера повреждённой и не сохранена."},
        {"pages=3;width=64;height=48;fail=3",
         "Страница 3 не получена: сканер сообщил об ошибке передачи."},
        {"pages=3;width=64;height=48;damaged=1,3",
         "Страница 1 получена от сканера повреждённой и не сохранена.\n"
         "Страница 3 получена от сканера повреждённой и не сохранена."},
    };
    writeSettings("[Scanner]\nHideUI=1\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scanner);
        scanner(c.scanner);
        // A fresh folder for each case, so files of the previous one are neither counted nor able
        // to shift the numbering.
        fs::remove_all(scratch_ / "out");
        fs::create_directories(scratch_ / "out");
        seam_.boxes.clear();
        auto form = start();
        autoSaveInto(*form, scratch_ / "out", "doc");
        // A hidden source never asks to be closed: a scan still running after 10 s has hung.
        TScanWatchdog watchdog;
        form->PngSpeedButton1->click();
        watchdog.Stop();
        EXPECT_FALSE(watchdog.Fired()) << "the batch did not end";
        EXPECT_TRUE(form->isEnabled());
        const int saved = int(outFiles().size());
        // Two of three pages survive, or one in the case that damages pages 1 and 3.
        EXPECT_EQ(saved, std::string(c.scanner).find("1,3") != std::string::npos ? 1 : 2);
        ASSERT_EQ(seam_.boxes.size(), 1u);
        EXPECT_EQ(seam_.boxes[0].owner, form.get());
        EXPECT_EQ(seam_.boxes[0].text, QString::fromUtf8(c.message));
        for (int i = 0; i < TWAIN_ImageCount(); ++i) EXPECT_EQ(GlobalSize(TWAIN_ImageAt(i)), 0u);
    }
}

TEST_F(ScanCommand, ChoosingTheScannerShowsTheManagersDialogOverTheMainWindow) {
    auto form = start();
    QWidget* dialogParent = nullptr;
    // The selection dialog runs a loop of its own, which the quit message does not reach.
    TScanWatchdog watchdog([] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    std::function<void()> cancelSelection = [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible() || window == form.get()) continue;
            for (QPushButton* button : window->findChildren<QPushButton*>()) {
                if (button->text() == QString::fromUtf8("Отмена")) {
                    dialogParent = window->parentWidget();
                    button->click();
                    return;
                }
            }
        }
        if (!watchdog.Fired()) QTimer::singleShot(20, cancelSelection);
    };
    QTimer::singleShot(20, cancelSelection);
    form->Button1->click();
    watchdog.Stop();
    EXPECT_FALSE(watchdog.Fired()) << "no selection dialog with a cancel button";
    EXPECT_EQ(dialogParent, form.get());
    EXPECT_TRUE(seam_.boxes.empty());
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(ScanCommand, EachPdfClickOpensOneMoreWindowOwnedByTheMainWindow) {
    auto form = start();
    form->PngSpeedButton2->click();
    form->PngSpeedButton2->click();
    // QPointer entries become null when their windows are deleted, which the last loop relies on.
    std::vector<QPointer<QWidget>> opened;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->parentWidget() == form.get() &&
            window->inherits("TPdfFrm")) {
            opened.emplace_back(window);
        }
    }
    EXPECT_EQ(opened.size(), 2u);
    // Destroying the form deletes its child windows at once, so no event loop has to run before
    // the check.
    form.reset();
    for (const auto& window : opened) EXPECT_TRUE(window.isNull());
}

TEST_F(ScanCommand, ClosingTheMainWindowEndsTheProgramAndItsPdfWindowsDeleteTheirPages) {
    scanner("pages=2;width=64;height=48");
    writeSettings("[Scanner]\nHideUI=1\n");
    auto form = start();
    const QPointer<TPdfFrm> pdf = scanIntoNewPdfWindow(*form);
    ASSERT_TRUE(pdf);
    const std::vector<std::string> pages = pdf->PagePaths();
    ASSERT_EQ(pages.size(), 2u);
    seam_.questionAnswer = IDYES;  // the PDF window's "Закрыть окно?"

    // The program's own loop, as main runs it; a loop still running after 10 s has outlived
    // its main window.
    TScanWatchdog watchdog([] { QCoreApplication::exit(1); });
    QTimer::singleShot(0, form.get(), [&] { form->close(); });
    const int status = QApplication::exec();
    watchdog.Stop();
    EXPECT_FALSE(watchdog.Fired()) << "the program went on without its main window";
    EXPECT_EQ(status, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pdf.isNull());
    for (const std::string& page : pages) EXPECT_FALSE(fs::exists(page)) << page;
}

// A PDF window that the operator keeps when the main window closes ("Нет" to "Закрыть окно?")
// keeps the main window and the program too, pages and all.
TEST_F(ScanCommand, APdfWindowKeptOpenKeepsTheMainWindowOpen) {
    scanner("pages=2;width=64;height=48");
    writeSettings("[Scanner]\nHideUI=1\n");
    auto form = start();
    const QPointer<TPdfFrm> pdf = scanIntoNewPdfWindow(*form);
    ASSERT_TRUE(pdf);
    const std::vector<std::string> pages = pdf->PagePaths();
    ASSERT_EQ(pages.size(), 2u);

    seam_.questionAnswer = IDNO;
    // close() returns false when the window refuses to close, here because the PDF window's
    // question was answered with no.
    EXPECT_FALSE(form->close());
    // Had either window been marked for deletion despite the refusal, it would go here and the
    // checks below would notice.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(pdf);
    EXPECT_TRUE(pdf->isVisible());
    EXPECT_TRUE(form->isVisible());
    for (const std::string& page : pages) EXPECT_TRUE(fs::exists(page)) << page;
    // Set back to yes, so a question asked while the form is being destroyed does not meet a
    // refusal.
    seam_.questionAnswer = IDYES;
}
