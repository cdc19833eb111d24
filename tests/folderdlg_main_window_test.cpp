// The main window's "..." button: the chosen folder reaches its folder field with exactly one
// trailing delimiter, and the one chooser keeps its folder between openings.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/main_form.h"
#include "folderdlg/ac_combo_box.h"
#include "folderdlg/ofd_form.h"
#include "platform/streams/files.h"
#include "platform/ui/application.h"
#include "platform/ui/shell_list_view.h"
#include "platform/ui/speed_button.h"
#include "tests/support/scratch_folder.h"

namespace {
// Runs the real main form and presses its button, which opens the folder chooser as a modal
// dialog. Choose queues an answer before the click, the answer runs inside the dialog's own event
// loop, and the click returns once the dialog has closed. The tests then compare the form's field
// and the chooser pointers. Home and settings are redirected to scratch places before the form is
// built.
int argc = 1;
char name[] = "folderdlg_main_window_test";
char* argv[] = {name, nullptr};
// Never destroyed: the input devices the test events create outlive the statics' teardown.
TApplication* app = new TApplication(argc, argv);

class MainWindowChooser : public ::testing::Test {
protected:
    void SetUp() override {
        const QString scratch = ToQString(ScratchRoot());
        home = ToQString(FreshScratchFolder("home"));
        desktop = home + "/Desktop";
        ASSERT_TRUE(QDir().mkpath(desktop + "/Scans"));
        // Set before the form exists, so whatever it looks up in the home or configuration folder
        // lands in the scratch tree.
        qputenv("HOME", home.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home + "/.config").toLocal8Bit());
        chooserSettings = QString::fromStdString(ChangeFileExt(ExecutableFilePath(), ".ini"));
        // A settings file left by an earlier test could give the chooser a remembered state, so
        // each test starts without one.
        QFile::remove(chooserSettings);
        TForm1Files files;
        files.settings = (scratch + "/velorin.ini").toStdString();
        files.help = (scratch + "/help.html").toStdString();
        QFile::remove(QString::fromStdString(files.settings));
        form = std::make_unique<TForm1>(nullptr, files);
        form->show();
        // The folder field and its button are live only with auto-save on.
        if (!form->cbAutoSave->isChecked()) form->cbAutoSave->click();
        ASSERT_TRUE(form->SpeedButton1->isEnabled());
    }
    void TearDown() override {
        // The form goes first, so nothing of it is left to write the file after its removal.
        form.reset();
        QFile::remove(chooserSettings);
    }

    // Clicks "..." and, inside the modal chooser, runs answer; returns the chooser.
    TOFDFRM* Choose(const std::function<void(TOFDFRM&)>& answer) {
        TOFDFRM* seen = nullptr;
        // The click below blocks while the dialog is open, so the answer has to be queued
        // beforehand. Capturing locals by reference works because this function is still waiting
        // in the click when the timer fires.
        QTimer::singleShot(0, [&] {
            seen = qobject_cast<TOFDFRM*>(QApplication::activeModalWidget());
            if (!seen) return;
            answer(*seen);
            // Closes a dialog that the answer left open; otherwise the click would not return. An
            // answer that only navigates therefore counts as a cancel.
            if (seen->isVisible()) seen->reject();
        });
        form->SpeedButton1->click();
        return seen;
    }

    QString home, desktop, chooserSettings;
    std::unique_ptr<TForm1> form;
};

TEST_F(MainWindowChooser, ChosenFolderGetsExactlyOneTrailingDelimiter) {
    struct Case {
        const char* what;
        QString folder;
        QString expected;
    };
    const Case cases[] = {
        {"a folder gets one delimiter", desktop + "/Scans", desktop + "/Scans/"},
        {"the root stays as it is", "/", "/"},
        {"the Desktop", desktop, desktop + "/"},
    };
    // The same form serves all rows. For "/" the path already ends in the delimiter, so a second
    // one must not be added.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TOFDFRM* chooser = Choose([&](TOFDFRM& dialog) {
            dialog.LV->GoToPath(c.folder);
            dialog.Button1->click();
        });
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(form->cb->Text(), c.expected);
    }
}

TEST_F(MainWindowChooser, CancelLeavesTheFieldAndTheChooserIsKept) {
    form->cb->SetText("/typed/before/");
    TOFDFRM* first = Choose([&](TOFDFRM& dialog) { dialog.LV->GoToPath(desktop + "/Scans"); });
    EXPECT_EQ(form->cb->Text(), "/typed/before/");
    QString reopenedAt;
    TOFDFRM* second = Choose([&](TOFDFRM& dialog) { reopenedAt = dialog.LV->Path(); });
    // Equal pointers show that the second opening reused the same chooser object.
    EXPECT_EQ(first, second);
    EXPECT_EQ(reopenedAt, desktop + "/Scans");
}

}  // namespace
