// The main window offscreen: its controls at start with and without a settings file, the rules
// on clicks, storing on close, the help button, and SavePage through the dialog seam.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <thread>

#include "app/main_form.h"
#include "folderdlg/ac_combo_box.h"
#include "pdfscan/page_cache.h"
#include "pdfscan/page_record.h"
#include "platform/gdi/bitmap.h"
#include "platform/system/windows.h"
#include "platform/ui/application.h"
#include "platform/ui/speed_button.h"
#include "platform/ui/spin_edit.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_application.h"
#include "twain/twain.h"

namespace fs = std::filesystem;

// Drives a real main window and checks its control states, the files it leaves on disk and the
// boxes and dialogs that a recorder collects in place of a user. A test first prepares the paths
// and any settings file, then calls start(), because the window loads its settings while it is
// constructed; storing them takes close(). The probe hands out the page bitmap and the save step,
// so that loadPage() can fill a page and SavePage() can store it without a scanner. Since boxes
// pile up in the recorder, tests that count them more than once clear it or count on.
struct TForm1Probe {
    static void SavePage(TForm1& form) { form.SavePage(*form.PageBitmap, 0, 0); }
    static TBitmap& Page(TForm1& form) { return *form.PageBitmap; }
};

namespace {

// Set up during static initialisation and bound as a reference, so SetUpTestSuite uses the value
// the pointer has by then, not a copy taken here.
auto& application = AddTestApplication("app_main_form_test");

class MainForm : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Done once, before the first window of the suite is built, since the start test expects
        // the family Tahoma on a newly made form.
        TApplication::LoadDesignFont();
        application->SetTitle("Velorin");
    }
    void SetUp() override {
        folder_ = FreshScratchFolder();
        // These are paths only; neither file is created here. A test that writes nothing therefore
        // starts without settings and without a help page.
        files_.settings = (folder_ / "velorin.ini").string();
        files_.help = (folder_ / "help.html").string();
    }
    void writeSettings(const std::string& text) { std::ofstream(files_.settings) << text; }
    // The window has no parent, so the returned pointer is its only owner. Changes to files_ must
    // come before this call to have an effect on the form.
    std::unique_ptr<TForm1> start() { return std::make_unique<TForm1>(nullptr, files_); }
    std::string readSettings() const {
        std::ifstream in(files_.settings);
        // The empty braces are the end-of-stream iterator, so the whole file is read; a file that
        // cannot be opened gives an empty string.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // A 40 x 30 page in the window's page bitmap, as the scan command leaves it.
    static void loadPage(TForm1& form, int width = 40, int height = 30) {
        TBitmap& page = TForm1Probe::Page(form);
        // The size comes first because the rows written below must have room for three bytes a
        // pixel: 40 pixels make 120 bytes.
        page.SetSize(width, height);
        for (int y = 0; y < height; ++y) {
            uint8_t* row = page.ScanLine(y);
            // x counts bytes, not pixels. In the default page the largest value is 119 + 29 = 148,
            // so the slope does not wrap within a byte.
            for (int x = 0; x < width * 3; ++x) row[x] = uint8_t(x + y);
        }
    }
    // The forms are locals of the tests and so are destroyed before this recorder, which goes with
    // the fixture.
    TRecordingDialogs seam_;
    fs::path folder_;
    TForm1Files files_;
};

// Filled by position, seven flags and then four numbers. The design state {true, false, true,
// true, false, false, false, 100, 85, 200, 100} reads: by percent, proportional, by width, 100 %,
// quality 85, 200 wide and 100 high.
struct ControlStates {
    bool byPercent, toSize, proportional, width, height, hideUI, autoSave;
    int percent, quality, widthValue, heightValue;
};

void expectStates(const TForm1& f, const ControlStates& s) {
    EXPECT_EQ(f.RadioButton5->isChecked(), s.byPercent);
    EXPECT_EQ(f.RadioButton6->isChecked(), s.toSize);
    EXPECT_EQ(f.CheckBox1->isChecked(), s.proportional);
    EXPECT_EQ(f.CheckBox2->isChecked(), s.width);
    EXPECT_EQ(f.CheckBox3->isChecked(), s.height);
    EXPECT_EQ(f.CheckBox4->isChecked(), s.hideUI);
    EXPECT_EQ(f.cbAutoSave->isChecked(), s.autoSave);
    EXPECT_EQ(f.SpinEdit1->Value(), s.percent);
    EXPECT_EQ(f.SpinEdit2->Value(), s.quality);
    EXPECT_EQ(f.SpinEdit3->Value(), s.widthValue);
    EXPECT_EQ(f.SpinEdit4->Value(), s.heightValue);
    // The auto-save rule: the group's controls follow the box, Label5 shows it.
    for (QWidget* w : {static_cast<QWidget*>(f.Label3), static_cast<QWidget*>(f.Label4),
                       static_cast<QWidget*>(f.Edit2), static_cast<QWidget*>(f.cb),
                       static_cast<QWidget*>(f.SpeedButton1)}) {
        EXPECT_EQ(w->isEnabled(), s.autoSave) << w->objectName().toStdString();
    }
    // The box has to stay enabled in both states, or auto-save could not be switched on again once
    // it was off.
    EXPECT_TRUE(f.cbAutoSave->isEnabled());
    // isVisible() would be false for all children of a window not yet shown; isVisibleTo() tells
    // whether the label would appear with its form.
    EXPECT_EQ(f.Label5->isVisibleTo(&f), s.autoSave);
}

QString qs(const char* utf8) {
    return QString::fromUtf8(utf8);
}

}  // namespace

TEST_F(MainForm, ClosingPostsTheQuitMessageThatEndsAScannerLoop) {
    // First of the tests that close a window, so no earlier close left a quit message behind.
    auto form = start();
    form->show();
    form->close();
    // Should the quit message be missing, a posted message keeps GetMessage from waiting on.
    QTimer::singleShot(2000, [] { PostMessage(nullptr, WM_USER + 7, 0, 0); });
    MSG msg{};
    // GetMessage returns 0 for the quit message alone, so the fallback posted by the timer ends
    // the wait with another result and the test fails instead of hanging.
    EXPECT_EQ(GetMessage(&msg), 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 0u);
}

TEST_F(MainForm, StartsInTheDesignStateWithoutASettingsFile) {
    auto form = start();
    expectStates(*form, {true, false, true, true, false, false, false, 100, 85, 200, 100});
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Velorin"));
    EXPECT_EQ(form->font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(form->font().pixelSize(), 13);
    // A missing settings file is a normal first start and raises no box.
    EXPECT_TRUE(seam_.boxes.empty());
}

TEST_F(MainForm, PlacesEveryControlWithItsCaptionAndRange) {
    auto form = start();
    // The rectangle is in the parent's coordinates, which is why RadioButton6 can stand at (10,
    // -1), on the top edge of GroupBox7. A null caption means that the text is not compared in the
    // loop.
    struct Placed {
        QWidget* widget;
        QRect rect;
        const char* caption;
    };
    TForm1& f = *form;
    const Placed table[] = {
        {f.Label5, {8, 3, 271, 16}, "Внимание! Автоматическое сохранение!"},
        {f.Button1, {8, 23, 160, 29}, "Выбрать сканер"},
        {f.PngSpeedButton1, {8, 58, 160, 62}, "Сканировать"},
        {f.PngSpeedButton2, {8, 125, 161, 59}, "Сканировать в PDF"},
        {f.PngSpeedButton3, {332, 2, 23, 23}, ""},
        {f.CheckBox4, {12, 191, 165, 30}, "Не показывать окно сканера"},
        {f.Label6, {181, 310, 177, 13}, nullptr},
        {f.GroupBox1, {194, 25, 162, 147}, "Размер изображения"},
        {f.RadioButton5, {6, 23, 13, 14}, ""},
        {f.SpinEdit1, {22, 17, 58, 26}, nullptr},
        {f.Label1, {83, 21, 12, 16}, "%"},
        {f.GroupBox7, {7, 49, 148, 93}, nullptr},
        {f.RadioButton6, {10, -1, 84, 17}, "Привести к"},
        {f.CheckBox1, {6, 17, 133, 17}, "Пропорционально"},
        {f.CheckBox2, {6, 40, 69, 17}, "ширине"},
        {f.CheckBox3, {6, 64, 68, 17}, "высоте"},
        {f.SpinEdit3, {88, 35, 53, 26}, nullptr},
        {f.SpinEdit4, {88, 60, 53, 26}, nullptr},
        {f.GroupBox6, {194, 172, 162, 51}, "Качество изображения"},
        {f.SpinEdit2, {8, 20, 57, 26}, nullptr},
        {f.Label2, {69, 23, 12, 16}, "%"},
        {f.gb, {8, 225, 344, 77}, nullptr},
        {f.cbAutoSave, {13, 0, 193, 17}, "Автоматическое сохранение"},
        {f.Label4, {8, 20, 70, 16}, "Имя файла:"},
        {f.Edit2, {84, 17, 255, 24}, nullptr},
        {f.Label3, {8, 48, 32, 16}, "Куда:"},
        {f.cb, {48, 44, 265, 24}, nullptr},
        {f.SpeedButton1, {316, 45, 23, 22}, "..."},
    };
    for (const Placed& p : table) {
        SCOPED_TRACE(p.widget->objectName().toStdString());
        // A caption that would be cut may widen its control; nothing else moves.
        const bool mayGrow = p.widget == f.Label5 || p.widget == f.RadioButton6;
        if (mayGrow) {
            EXPECT_EQ(p.widget->pos(), p.rect.topLeft());
            EXPECT_EQ(p.widget->height(), p.rect.height());
            EXPECT_GE(p.widget->width(), p.rect.width());
            // The position and height stay fixed, but the width must hold the full text in the
            // font in use, which sizeHint() gives.
            EXPECT_GE(p.widget->width(), p.widget->sizeHint().width());
        } else {
            EXPECT_EQ(p.widget->geometry(), p.rect);
        }
        if (!p.caption) continue;
        QString text;
        // Labels, buttons and group boxes keep their text under different getters. The three
        // classes do not derive from one another, so at most one cast succeeds.
        if (auto* l = qobject_cast<QLabel*>(p.widget)) text = l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(p.widget)) text = b->text();
        if (auto* g = qobject_cast<QGroupBox*>(p.widget)) text = g->title();
        EXPECT_EQ(text, qs(p.caption));
    }
    EXPECT_EQ(f.Label5->parentWidget(), &f);
    EXPECT_EQ(f.RadioButton6->parentWidget(), f.GroupBox7);
    EXPECT_EQ(f.GroupBox7->parentWidget(), f.GroupBox1);
    EXPECT_EQ(f.cb->parentWidget(), f.gb);
    // The table leaves these two titles out; a title of blanks counts as empty here.
    EXPECT_TRUE(f.gb->title().trimmed().isEmpty());
    EXPECT_TRUE(f.GroupBox7->title().trimmed().isEmpty());

    const QString hint = qs("К имени файла прибавляется порядковый номер");
    EXPECT_EQ(f.Label5->toolTip(), hint);
    EXPECT_EQ(f.cbAutoSave->toolTip(), hint);
    // Each hint names its key.
    EXPECT_EQ(f.PngSpeedButton3->toolTip(), qs("Справка (F1)"));
    EXPECT_EQ(f.PngSpeedButton1->toolTip(), qs("Сканировать в файлы JPEG (Ctrl+Enter)"));
    EXPECT_EQ(f.PngSpeedButton2->toolTip(), qs("Открыть окно сканирования в PDF (Ctrl+P)"));
    EXPECT_FALSE(f.PngSpeedButton1->icon().isNull());
    EXPECT_FALSE(f.PngSpeedButton3->icon().isNull());

    struct Range {
        TSpinEdit* edit;
        int min, max, step;
    };
    // Equal bounds of 0 and 0 set no limit: SpinEdit3 and SpinEdit4 hold 200 and 100 at the start,
    // and the storing test gives one of them -20.
    for (const Range& r : {Range{f.SpinEdit1, 10, 100, 5}, Range{f.SpinEdit2, 5, 100, 5},
                           Range{f.SpinEdit3, 0, 0, 5}, Range{f.SpinEdit4, 0, 0, 5}}) {
        SCOPED_TRACE(r.edit->objectName().toStdString());
        EXPECT_EQ(r.edit->MinValue(), r.min);
        EXPECT_EQ(r.edit->MaxValue(), r.max);
        EXPECT_EQ(r.edit->singleStep(), r.step);
    }
    EXPECT_EQ(f.cb->maxVisibleItems(), 16);

    // The help button and the credit keep to their corner when the window grows.
    form->show();
    // The corner controls move by the growth: 332 + 40 = 372 and 181 + 40 = 221 across, 310 + 30 =
    // 340 down. The help button keeps y = 2, being tied to the top right, and Button1 stays where
    // it was.
    form->resize(form->width() + 40, form->height() + 30);
    EXPECT_EQ(f.PngSpeedButton3->geometry(), QRect(372, 2, 23, 23));
    EXPECT_EQ(f.Label6->geometry(), QRect(221, 340, 177, 13));
    EXPECT_EQ(f.Button1->geometry(), QRect(8, 23, 160, 29));
}

TEST_F(MainForm, LoadsTheSettingsFileRowByRow) {
    writeSettings(
        "[JPEGCompress]\nQuality=3\nReSize=150\nReSizeByProc=1\nReSizeTo=1\nReSizeToProp=1\n"
        "ReSizeToWidth=1\nReSizeToHeight=1\nReSizeToWidthVal=$4D8\nReSizeToHeightVal=junk\n"
        "[Scanner]\nHideUI=1\nAutoSave=1\n");
    auto form = start();
    // Quality 3 is raised to the minimum of 5 and the size 150 is lowered to 100. With both modes
    // set, fitting to a size wins over percent; with both sides set under proportion, height wins
    // over width. $4D8 is hexadecimal, 4*256 + 13*16 + 8 = 1240, and "junk" falls back to the
    // design value 100.
    expectStates(*form, {false, true, true, false, true, true, true, 100, 5, 1240, 100});
}

TEST_F(MainForm, StoresTheElevenKeysInOrderWhenClosed) {
    auto form = start();
    form->show();
    form->SpinEdit2->SetValue(70);
    form->SpinEdit4->SetValue(-20);
    // One click changes two stored keys, ReSizeByProc to 0 and ReSizeTo to 1.
    form->RadioButton6->click();
    form->cbAutoSave->click();
    form->close();
    // The comparison is exact, so it fixes section order, key order and line ends: nine keys in
    // the first section and four in the second. Untouched controls are written too, and empty text
    // fields give keys with nothing after the equals sign.
    EXPECT_EQ(readSettings(),
              "[JPEGCompress]\nQuality=70\nReSize=100\nReSizeByProc=0\nReSizeTo=1\n"
              "ReSizeToProp=1\nReSizeToWidth=1\nReSizeToHeight=0\nReSizeToWidthVal=200\n"
              "ReSizeToHeightVal=-20\n[Scanner]\nHideUI=0\nAutoSave=1\nAutoSaveName=\n"
              "AutoSaveFolder=\n");
    EXPECT_TRUE(seam_.boxes.empty());
}

// The auto-save name and folder survive a restart; an older file without them leaves both
// fields empty and loads everything else as before.
TEST_F(MainForm, TheAutoSaveNameAndFolderSurviveARestart) {
    {
        // This form is destroyed at the end of the block, so the next one can know the values only
        // from the file.
        auto form = start();
        form->show();
        form->cbAutoSave->click();
        form->Edit2->setText(qs("Договор"));
        // The trailing slash and the Cyrillic letters must come back unchanged.
        form->cb->SetText(qs("/home/anna/Сканы/"));
        form->close();
    }
    auto again = start();
    EXPECT_TRUE(again->cbAutoSave->isChecked());
    EXPECT_EQ(again->Edit2->text(), qs("Договор"));
    EXPECT_EQ(again->cb->Text(), qs("/home/anna/Сканы/"));

    // Opening the stream truncates the file, so the two keys stored above are gone from it.
    writeSettings("[Scanner]\nHideUI=0\nAutoSave=1\n");
    auto older = start();
    EXPECT_TRUE(older->cbAutoSave->isChecked());
    EXPECT_EQ(older->Edit2->text(), QString());
    EXPECT_EQ(older->cb->Text(), QString());
}

TEST_F(MainForm, SettingsThatCannotBeStoredAreReportedAndTheWindowCloses) {
    // The folder "missing" is not created, so storing must fail. Loading from the same path counts
    // as having no file, which is why one box in all is expected.
    files_.settings = (folder_ / "missing" / "velorin.ini").string();
    auto form = start();
    form->show();
    // Failing to store must not hold the window open: close() still accepts.
    EXPECT_TRUE(form->close());
    ASSERT_EQ(seam_.boxes.size(), 1u);
    EXPECT_EQ(seam_.boxes[0].icon, TMsgIcon::Error);
    EXPECT_EQ(seam_.boxes[0].text, qs("Не удалось сохранить настройки в файл «") +
                                       QString::fromStdString(files_.settings) +
                                       qs("»: папка для файла не найдена."));
    EXPECT_FALSE(form->isVisible());
}

TEST_F(MainForm, ASettingsFileThatIsNoFileIsPassedOverWithAMessage) {
    for (const char* kind : {"fifo", "folder"}) {
        SCOPED_TRACE(kind);
        seam_.boxes.clear();
        // The FIFO from the first round has to go before a folder can take its name. The boxes are
        // cleared as well, because each round expects exactly one.
        fs::remove_all(files_.settings);
        if (kind == std::string("fifo")) {
            ASSERT_EQ(::mkfifo(files_.settings.c_str(), 0600), 0);
        } else {
            fs::create_directory(files_.settings);
        }
        // Should the start wait on the FIFO after all, a writer that comes and goes releases it,
        // and the test fails instead of hanging.
        std::jthread release([path = files_.settings](std::stop_token stop) {
            // The writer stays idle for about 10 seconds, twice the limit the start is held to, so
            // it cannot hide a start that waits. The stop request is looked at ten times a second,
            // so a normal round ends quickly when the thread is joined.
            for (int i = 0; i < 100 && !stop.stop_requested(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            while (!stop.stop_requested()) {
                // With O_NONBLOCK, opening a FIFO for writing fails at once while nobody reads it.
                // If the start does hang in reading, the open succeeds and the close that follows
                // gives the reader its end of file.
                if (const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0)
                    ::close(fd);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        const auto started = std::chrono::steady_clock::now();
        auto form = start();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        expectStates(*form, {true, false, true, true, false, false, false, 100, 85, 200, 100});
        EXPECT_TRUE(seam_.boxes.empty()) << "the message waits for the window";
        form->show();
        // The message needs the event loop, which qWaitFor runs until the box is recorded or 5
        // seconds have passed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !seam_.boxes.empty(); }, 5000));
        ASSERT_EQ(seam_.boxes.size(), 1u);
        EXPECT_EQ(seam_.boxes[0].text,
                  qs("Файл настроек «") + QString::fromStdString(files_.settings) +
                      qs("» не является обычным файлом и пропущен: действуют настройки по "
                         "умолчанию."));
        EXPECT_EQ(seam_.boxes[0].owner, form.get());
    }
}

// A settings file of 669 MB is no settings file: the window starts with the design states and
// says why, and on closing it says the settings could not be stored rather than replace the
// operator's file with them.
TEST_F(MainForm, ASettingsFilePastOneMegabyteIsPassedOverAndKept) {
    { std::ofstream(files_.settings, std::ios::binary) << "[JPEGCompress]\nQuality=40\n;"; }
    // 669 shifted by 20 bits is 701,497,344 bytes, so the message can give the size as a whole
    // 669.
    const std::uintmax_t size = std::uintmax_t(669) << 20;
    // Growing the file fills it with zero bytes after the semicolon. Its head still holds
    // Quality=40, so the quality of 85 expected below shows that not even the readable part was
    // taken over.
    fs::resize_file(files_.settings, size);
    auto form = start();
    expectStates(*form, {true, false, true, true, false, false, false, 100, 85, 200, 100});
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seam_.boxes.empty(); }, 5000));
    ASSERT_EQ(seam_.boxes.size(), 1u);
    const QString file = qs("«") + QString::fromStdString(files_.settings) + qs("»");
    EXPECT_EQ(seam_.boxes[0].text, qs("Файл настроек ") + file +
                                       qs(" слишком велик (669\u00A0МБ, допустимо до 1\u00A0МБ) и "
                                          "пропущен: действуют настройки "
                                          "по умолчанию, а сам файл не изменяется."));
    // Cleared so that the box counted next can come only from closing.
    seam_.boxes.clear();
    EXPECT_TRUE(form->close());
    ASSERT_EQ(seam_.boxes.size(), 1u);
    EXPECT_EQ(seam_.boxes[0].text,
              qs("Не удалось сохранить настройки в файл ") + file + qs(": файл слишком велик."));
    // An unchanged size shows that the refused store did not truncate the file on the way.
    EXPECT_EQ(fs::file_size(files_.settings), size);
}

TEST_F(MainForm, ClicksRunTheResizeRules) {
    auto form = start();
    TForm1& f = *form;
    // Qt excludes radio buttons from one another only under a common parent, and RadioButton6
    // belongs to GroupBox7. For a partner outside that group the form's own click rule has to
    // clear the other button.
    f.RadioButton6->click();
    EXPECT_TRUE(f.RadioButton6->isChecked());
    EXPECT_FALSE(f.RadioButton5->isChecked());
    f.RadioButton6->click();  // a second click does not untick it
    EXPECT_TRUE(f.RadioButton6->isChecked());
    f.RadioButton5->click();
    EXPECT_TRUE(f.RadioButton5->isChecked());
    EXPECT_FALSE(f.RadioButton6->isChecked());

    // The start state is proportional with width ticked, so this click has to move the tick, not
    // add one.
    f.CheckBox3->click();  // proportional: height wins over width
    EXPECT_FALSE(f.CheckBox2->isChecked());
    EXPECT_TRUE(f.CheckBox3->isChecked());
    f.CheckBox3->click();  // unticking it ticks width
    EXPECT_TRUE(f.CheckBox2->isChecked());
    EXPECT_FALSE(f.CheckBox3->isChecked());
    f.CheckBox1->click();  // without proportion both sizes are used
    EXPECT_TRUE(f.CheckBox2->isChecked());
    EXPECT_TRUE(f.CheckBox3->isChecked());
    f.CheckBox2->click();  // and cannot be unticked
    EXPECT_TRUE(f.CheckBox2->isChecked());
    // Both sides are ticked at this point. Going back to proportion keeps width and drops height,
    // unlike loading a file with both set, where height stays.
    f.CheckBox1->click();
    EXPECT_TRUE(f.CheckBox2->isChecked());
    EXPECT_FALSE(f.CheckBox3->isChecked());
}

TEST_F(MainForm, AutoSaveBoxAndLabelHover) {
    auto form = start();
    TForm1& f = *form;
    f.cbAutoSave->click();
    EXPECT_TRUE(f.Edit2->isEnabled());
    EXPECT_TRUE(f.Label5->isVisibleTo(&f));
    // The events are sent by hand, as no pointer moves over the window. sendEvent delivers at
    // once, so the font can be read on the next line, and it leaves the event on the stack to the
    // caller.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(f.Label5, &enter);
    EXPECT_TRUE(f.Label5->font().underline());
    EXPECT_TRUE(f.Label5->font().bold());
    EXPECT_TRUE(f.Label5->font().italic());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(f.Label5, &leave);
    EXPECT_FALSE(f.Label5->font().underline());
    // Leaving takes away the underline alone; the bold face belongs to the label's normal look.
    EXPECT_TRUE(f.Label5->font().bold());
    f.cbAutoSave->click();
    EXPECT_FALSE(f.Edit2->isEnabled());
    EXPECT_FALSE(f.Label5->isVisibleTo(&f));

    // A control added to the group later falls under the rule as well.
    auto* extra = new QLineEdit(f.gb);
    f.cbAutoSave->click();
    EXPECT_TRUE(extra->isEnabled());
    // A new QLineEdit is enabled by default, so this unticking is the real proof: a list of
    // controls fixed at construction would leave the added field enabled.
    f.cbAutoSave->click();
    EXPECT_FALSE(extra->isEnabled());
}

TEST_F(MainForm, HelpOpensThePageOrSaysItIsMissing) {
    auto form = start();
    form->PngSpeedButton3->click();
    ASSERT_EQ(seam_.boxes.size(), 1u);
    EXPECT_EQ(seam_.boxes[0].text, qs("Файл справки не найден."));
    EXPECT_TRUE(seam_.boxes[0].caption.isEmpty());
    EXPECT_EQ(seam_.boxes[0].owner, form.get());
    EXPECT_TRUE(seam_.opened.empty());

    // The page is written while the window is open, so its presence has to be looked up at the
    // click and not remembered from the start.
    std::ofstream(files_.help) << "<html></html>";
    form->PngSpeedButton3->click();
    // The count still includes the box from the first click, so 1 means that opening the page
    // added none.
    EXPECT_EQ(seam_.boxes.size(), 1u);
    ASSERT_EQ(seam_.opened.size(), 1u);
    EXPECT_EQ(seam_.opened[0].path.toStdString(), files_.help);
    EXPECT_EQ(seam_.opened[0].owner, form.get());

    // Nothing on the desk opens the page: said so, with the page's place.
    seam_.shellOpens = false;
    form->PngSpeedButton3->click();
    ASSERT_EQ(seam_.boxes.size(), 2u);
    EXPECT_EQ(seam_.boxes[1].text.toStdString(),
              "Справку не удалось открыть: не найдена программа для просмотра страниц HTML. "
              "Файл справки: «" +
                  files_.help + "».");
}

TEST_F(MainForm, SavePageWithAutoSaveCompletesTheFolderAndNumbersTheFiles) {
    auto form = start();
    TForm1& f = *form;
    f.cbAutoSave->click();
    f.Edit2->setText("doc");
    // The path is given without its last slash; saving has to add it in the field as well, as
    // checked below.
    f.cb->SetText(QString::fromStdString(folder_.string()));
    std::ofstream(folder_ / "doc_2.jpg") << "kept";
    loadPage(f);
    // The same bitmap is saved three times. 2 is taken, so the pages get 1, 3 and 4.
    for (int page = 0; page < 3; ++page) TForm1Probe::SavePage(f);
    EXPECT_EQ(f.cb->Text().toStdString(), folder_.string() + "/");
    for (const char* file : {"doc_1.jpg", "doc_3.jpg", "doc_4.jpg"}) {
        EXPECT_TRUE(fs::exists(folder_ / file)) << file;
    }
    // The 4 bytes are the word "kept": the file that was there first has not been overwritten.
    EXPECT_EQ(fs::file_size(folder_ / "doc_2.jpg"), 4u);
    EXPECT_TRUE(seam_.boxes.empty());
}

// The program ending on a signal closes the save dialogs unanswered and asks no more: each page
// still to be saved is kept in the page cache, and the next start offers it.
TEST_F(MainForm, PagesAnEndingProgramCannotAskNamesForAreOfferedAtTheNextStart) {
    const std::string cache = (folder_ / "cash").string() + "/";
    // Set before start(), which hands the paths to the window.
    files_.cache = cache;
    {
        auto form = start();
        TForm1& f = *form;
        loadPage(f, 40, 30);
        TForm1Probe::SavePage(f);  // the dialog, answered "cancel" as an ending program's is
        EXPECT_EQ(seam_.dialogs.size(), 1u);
        EXPECT_FALSE(fs::exists(cache)) << "a page the operator cancelled is not kept";
        // The request is not tied to the form, so it has to be cleared again below; left standing,
        // it would keep later tests from getting their save dialogs.
        TWAIN_RequestStop();
        TForm1Probe::SavePage(f);  // no dialog any more
        loadPage(f, 30, 20);
        TForm1Probe::SavePage(f);
        TWAIN_ClearStopRequest();
        EXPECT_EQ(seam_.dialogs.size(), 1u);
    }
    // Searched only after the form is gone, so that its pages count as left behind by a finished
    // run.
    TCacheFindings found = TidyCacheFolder(cache);
    ASSERT_EQ(found.sessions.size(), 1u);
    ASSERT_EQ(found.sessions[0].pages.size(), 2u);
    for (const std::string& page : found.sessions[0].pages) EXPECT_TRUE(CacheFileIsWhole(page));
    TBitmap second;
    // The second file must be the 30 x 20 page, which shows that the pages are kept in scanning
    // order and that a later page does not replace an earlier one. The cancelled save is not among
    // the two.
    second.LoadFromFile(found.sessions[0].pages[1]);
    EXPECT_EQ(second.Width(), 30);
    EXPECT_EQ(second.Height(), 20);
    RemoveAbandonedRecord(found.sessions[0], true);
}

TEST_F(MainForm, SavePageShowsTheFailedCheckAndSkipsThePage) {
    auto form = start();
    TForm1& f = *form;
    f.cbAutoSave->click();
    f.cb->SetText(QString::fromStdString(folder_.string()));
    loadPage(f);
    // A pasted terminal reset is refused like a forbidden character.
    for (const char* name : {"a|b",
                             "a\x1B"
                             "cb"}) {
        // The second name is written as two literals because c and b are hex digits and would
        // otherwise be read into the \x1B escape.
        seam_.boxes.clear();
        f.Edit2->setText(qs(name));
        TForm1Probe::SavePage(f);
        ASSERT_EQ(seam_.boxes.size(), 1u) << name;
        EXPECT_EQ(seam_.boxes[0].caption, qs("Внимание"));
        EXPECT_EQ(seam_.boxes[0].text,
                  qs("В имени файла не должно быть символов: \\/:<>,|\"*&^%$#@[]{}'"));
        EXPECT_EQ(seam_.boxes[0].owner, form.get());
        // The refused page leaves nothing behind, not even an empty file under another name.
        EXPECT_TRUE(fs::is_empty(folder_));
    }
}

TEST_F(MainForm, TargetBelowOnePixelIsReportedAndTheNextPageIsSaved) {
    auto form = start();
    TForm1& f = *form;
    f.cbAutoSave->click();
    f.cb->SetText(QString::fromStdString(folder_.string() + "/"));
    f.Edit2->setText("doc");
    f.RadioButton6->click();
    f.CheckBox1->click();  // not proportional: both boxes are taken as they are
    f.SpinEdit3->SetValue(0);
    loadPage(f);
    // The target is 0 wide and, as proportion is off, the height keeps its start value of 100.
    TForm1Probe::SavePage(f);
    ASSERT_EQ(seam_.boxes.size(), 1u);
    EXPECT_TRUE(seam_.boxes[0].text.contains("0 x 100")) << seam_.boxes[0].text.toStdString();
    EXPECT_EQ(seam_.boxes[0].caption, qs("Внимание"));
    EXPECT_EQ(seam_.boxes[0].owner, form.get());
    EXPECT_FALSE(fs::exists(folder_ / "doc_1.jpg"));
    // The form stays usable after the refusal. Since nothing was written, number 1 is still free
    // and goes to this page, now with a target of 20 x 100.
    f.SpinEdit3->SetValue(20);
    TForm1Probe::SavePage(f);
    EXPECT_TRUE(fs::exists(folder_ / "doc_1.jpg"));
}

TEST_F(MainForm, SavePageWithoutAutoSaveAsksForEveryNameAndReportsAnUnwritableOne) {
    auto form = start();
    TForm1& f = *form;
    loadPage(f);
    const QString first = QString::fromStdString((folder_ / "one.jpg").string());
    const QString bad = QString::fromStdString((folder_ / "missing" / "two.jpg").string());
    // Each dialog takes one answer in turn: a good name, a cancel, and a name in a folder that
    // does not exist.
    seam_.answers = {first, std::nullopt, bad};
    // Run through RunHandler because the third page is expected to end in the standard error box.
    // The tests that call SavePage directly expect no such error.
    for (int page = 0; page < 3; ++page) RunHandler([&] { TForm1Probe::SavePage(f); });

    // Three dialogs for three pages: neither a saved page nor a cancelled one stops the asking.
    ASSERT_EQ(seam_.dialogs.size(), 3u);
    const FileDialogRequest& r = seam_.dialogs[0];
    EXPECT_EQ(r.kind, TFileDialogKind::SavePicture);
    EXPECT_EQ(r.filter, QStringLiteral("JPEG Image File (*.jpg)|*.jpg"));
    EXPECT_EQ(r.defaultExt, QStringLiteral("jpg"));
    EXPECT_TRUE(r.overwritePrompt);
    EXPECT_TRUE(r.hideReadOnly);
    EXPECT_TRUE(r.resizable);
    EXPECT_EQ(r.owner, form.get());
    // The second dialog proposes the path chosen in the first, folder included.
    EXPECT_EQ(seam_.dialogs[1].fileName, first);  // the last chosen name is offered again
    EXPECT_TRUE(fs::exists(first.toStdString()));

    // The unwritable name reaches the standard error display; the earlier file stays.
    ASSERT_EQ(seam_.boxes.size(), 1u);
    // This is the only box recorded, so cancelling the second dialog was silent.
    EXPECT_EQ(seam_.boxes[0].icon, TMsgIcon::Error);
    EXPECT_EQ(seam_.boxes[0].caption, QStringLiteral("Velorin"));
    EXPECT_EQ(seam_.boxes[0].text,
              qs("Не удалось создать файл «") + bad + qs("»: папка для файла не найдена."));
    EXPECT_TRUE(fs::exists(first.toStdString()));
}

TEST_F(MainForm, EnterInTheFolderFieldListsTheMatchingFolders) {
    fs::create_directories(folder_ / "alpha");
    fs::create_directories(folder_ / "alpine");
    fs::create_directories(folder_ / "beta");
    auto form = start();
    form->show();
    // The folder field is disabled while auto-save is off, and a disabled widget ignores key
    // events.
    form->cbAutoSave->click();
    form->cb->SetText(QString::fromStdString((folder_ / "al").string()));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(form->cb, &enter);
    QStringList items = form->cb->ACItems();
    // Sorted because the order in which a folder is listed is not fixed.
    items.sort();
    // Two hits mean that alpha and alpine matched the prefix "al" and beta did not. ASSERT also
    // guards the indexing below.
    ASSERT_EQ(items.size(), 2) << items.join(", ").toStdString();
    EXPECT_TRUE(items[0].endsWith("alpha") || items[0].endsWith("alpha/"))
        << items[0].toStdString();
    EXPECT_TRUE(items[1].contains("alpine")) << items[1].toStdString();
}

TEST_F(MainForm, SavesAScreenshotOfTheMainWindow) {
    writeSettings("[Scanner]\nAutoSave=1\n");
    auto form = start();
    form->Edit2->setText(qs("Договор"));
    form->cb->SetText(qs("/home/operator/Сканы/"));
    form->show();
    const char* dir = std::getenv("VELORIN_SCREENSHOT_DIR");
    // The variable is required: without it the test fails and is not skipped.
    ASSERT_NE(dir, nullptr);
    QDir().mkpath(QString::fromLocal8Bit(dir));
    const QPixmap shot = form->grab();
    // A pixmap's size is in device pixels, so the numbers hold for a scale factor of 1.
    EXPECT_EQ(shot.size(), QSize(361, 324));
    EXPECT_TRUE(shot.save(QString::fromLocal8Bit(dir) + "/main-window.png"));
}

// The window's keys, wherever the focus stands (the folder field included).
TEST_F(MainForm, KeysWorkTheButtons) {
    writeSettings("[Scanner]\nAutoSave=1\n");
    auto form = start();
    form->show();
    form->activateWindow();
    // Window shortcuts work only in the active window, so the keys have to wait for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    auto pdfWindows = [] {
        int count = 0;
        // The window is found by its class name among the visible top-level windows, as the main
        // form offers the test no pointer to it.
        for (QWidget* window : QApplication::topLevelWidgets())
            count += window->inherits("TPdfFrm") && window->isVisible() ? 1 : 0;
        return count;
    };
    struct Case {
        const char* keys;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString box;  // the box the press leads to, "" for none
        int pdfWindows;
    };
    // Ctrl+P comes last because the window it opens stays open and would be counted in the rows
    // that expect 0. The keypad's Enter has its own row, since Qt gives it another key code and a
    // modifier of its own.
    const Case cases[] = {
        // Scanning with auto-save checks the fields first: without a folder it says so.
        {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, qs("Введите каталог!"), 0},
        {"Ctrl+Enter on the keypad", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier,
         qs("Введите каталог!"), 0},
        {"F1", Qt::Key_F1, Qt::NoModifier, qs("Файл справки не найден."), 0},
        {"Ctrl+P", Qt::Key_P, Qt::ControlModifier, QString(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        seam_.boxes.clear();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // The focus is put in the folder field each time, as a text field is the likeliest place
        // for a key to be used up before the window sees it.
        form->cb->setFocus();
        QTest::keyClick(form->cb, c.key, c.modifiers);
        if (c.box.isEmpty()) {
            EXPECT_TRUE(seam_.boxes.empty());
        } else {
            ASSERT_EQ(seam_.boxes.size(), 1u);
            EXPECT_EQ(seam_.boxes[0].text, c.box);
        }
        EXPECT_EQ(pdfWindows(), c.pdfWindows);
    }
    // The button shows an icon without text, so this name is what a screen reader can say for it.
    EXPECT_EQ(form->PngSpeedButton3->accessibleName(), qs("Справка"));
}

// Tab reaches the scan buttons and the help button, as it does the other controls.
TEST_F(MainForm, TabReachesTheScanAndHelpButtons) {
    auto form = start();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->Button1->setFocus();
    std::set<QWidget*> reached;
    // Tab wraps round at the last control, so 40 presses go past the 28 widgets of the layout
    // table, whatever the order; the set drops repeats.
    for (int i = 0; i < 40; ++i) {
        // The press goes to whatever holds the focus now, so that the walk continues from there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.insert(QApplication::focusWidget());
    }
    for (QWidget* button : std::initializer_list<QWidget*>{
             form->PngSpeedButton1, form->PngSpeedButton2, form->PngSpeedButton3})
        EXPECT_TRUE(reached.count(button)) << button->toolTip().toStdString();
}
