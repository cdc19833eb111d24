// The folder chooser: its first opening, the chosen path, the jumps, the view styles, the
// remembered folder and the new-folder button.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "folderdlg/ac_combo_box.h"
#include "folderdlg/drop_down_list_box.h"
#include "folderdlg/new_folder.h"
#include "folderdlg/ofd_form.h"
#include "platform/ini/ini_file.h"
#include "platform/streams/files.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/shell_combo_box.h"
#include "platform/ui/shell_folder.h"
#include "platform/ui/shell_list_view.h"
#include "platform/ui/known_folders.h"
#include "platform/ui/speed_button.h"
#include "tests/support/scratch_folder.h"

namespace {
// Qt's application classes keep a reference to argc and the argv pointer rather than copies, so
// these live at namespace scope and last as long as the process.
int argc = 1;
char name[] = "folderdlg_chooser_test";
char* argv[] = {name, nullptr};
// Never destroyed: the input devices the test events create outlive the statics' teardown.
TApplication* app = [] {
    // Runs during static initialisation, so the application object exists before the first test
    // body builds a widget, which Qt requires.
    auto* application = new TApplication(argc, argv);
    TApplication::LoadDesignFont();
    return application;
}();

const QString kComputer = QString::fromLatin1(kComputerParsingName);

// A scratch home with a desktop folder, the program's settings file removed, and every message
// box recorded.
class Chooser : public ::testing::Test {
protected:
    // The environment is set up before a test opens a form, because the desktop folder is worked
    // out from HOME and the configuration folder. A failed ASSERT here makes the test framework
    // skip the test body, while TearDown still runs.
    void SetUp() override {
        scratch = ToQString(ScratchRoot());
        home = ToQString(FreshScratchFolder("home"));
        desktop = home + "/Desktop";
        // mkpath creates missing parents, so Desktop itself comes into being with its first
        // sub-folder. The desktop ends up with two direct sub-folders, Scans and Отчёты, and 2024
        // lies one level deeper; the row counts in the tests below rest on this.
        for (const char* folder :
             {"Desktop/Scans", "Desktop/Отчёты", "Desktop/Scans/2024", "Documents"}) {
            ASSERT_TRUE(QDir().mkpath(home + "/" + folder));
        }
        qputenv("HOME", home.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home + "/.config").toLocal8Bit());
        // Keeps a value inherited from the session running the tests from reaching them.
        qunsetenv("XDG_DESKTOP_DIR");
        // The settings file is named after the executable and lies beside it, outside the scratch
        // home. A fresh home therefore does not clear it, and it is removed both before and after
        // a test so that a remembered folder cannot leak into the next one.
        settings = QString::fromStdString(ChangeFileExt(ExecutableFilePath(), ".ini"));
        QFile::remove(settings);
        SetDialogSeam(&seam);
    }
    void TearDown() override {
        // The seam is a member of the fixture, so the program must let go of the pointer before
        // the fixture is destroyed.
        SetDialogSeam(nullptr);
        QFile::remove(settings);
    }

    // Returns once the window is on screen, so that geometry, focus and mouse events can be relied
    // on. EXPECT is used because a fatal ASSERT cannot leave a function that returns a value.
    std::unique_ptr<TOFDFRM> Open() {
        auto form = std::make_unique<TOFDFRM>(nullptr);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }
    // The list fills in the background; wait until it shows the folder's sub-folders.
    static void WaitForRows(TOFDFRM& form, int rows) {
        // qWaitFor keeps processing events while it polls, which lets the background filling go
        // on. It gives up after five seconds, and the message then tells the folder and the count
        // reached.
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.LV->FolderCount() == rows; }, 5000))
            << form.LV->Path().toStdString() << " shows " << form.LV->FolderCount();
    }
    static void Select(TOFDFRM& form, const QString& folder) {
        // SelectFolder is retried until it reports success, since the row may not have been loaded
        // yet. A failure here leaves this helper but not the calling test.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.LV->SelectFolder(folder); }, 5000));
    }

    // The window as a person sees it, with the suggestion list over it when that is shown;
    // under <build>/screenshots.
    static void SaveScreenshot(TOFDFRM& form, const QString& fileName) {
        const QString shots =
            QString::fromLocal8Bit(qgetenv("VELORIN_BIN_DIR")) + "/../screenshots";
        QDir().mkpath(shots);
        QPixmap picture = form.grab();
        QWidget* list = form.acb->DropDownList();
        if (list->isVisible()) {
            // The list's position is taken as a screen position, so subtracting the screen
            // position of the form's top left corner gives its place in the picture. With the form
            // at (100, 50) and the list at (276, 418), it is drawn at (176, 368).
            const QPoint at = list->pos() - form.mapToGlobal(QPoint(0, 0));
            // The canvas takes the larger extent in each direction, so a list hanging below the
            // form is not cut off. A 500 x 370 form with a 221 x 60 list at (176, 368) needs 500 x
            // 428.
            QPixmap canvas(
                picture.size().expandedTo(QSize(at.x() + list->width(), at.y() + list->height())));
            canvas.fill(Qt::white);
            QPainter painter(&canvas);
            painter.drawPixmap(0, 0, picture);
            painter.drawPixmap(at, list->grab());
            // Painting ends before the canvas is assigned to the picture, so the copy is not taken
            // from a pixmap that still has an active painter.
            painter.end();
            picture = canvas;
        }
        EXPECT_TRUE(picture.save(shots + "/" + fileName));
    }

    std::vector<MessageBoxRequest> boxes;
    // Takes the place of real message boxes: each request is recorded and answered with IDOK at
    // once, so a test does not block waiting for a person.
    DialogSeam seam{[this](const MessageBoxRequest& r) {
                        boxes.push_back(r);
                        return IDOK;
                    },
                    nullptr, nullptr};
    QString scratch, home, desktop, settings;
};

// SetUp has removed the settings file, so there is no remembered folder and the chooser has to
// fall back to its defaults.
TEST_F(Chooser, FirstRunOpensAtTheDesktopInTheTable) {
    auto form = Open();
    EXPECT_EQ(form->windowTitle(), "Открыть каталог");
    EXPECT_EQ(form->cb->Path(), desktop);
    EXPECT_EQ(form->LV->Path(), desktop);
    EXPECT_EQ(form->LV->ViewStyle(), vsReport);
    EXPECT_FALSE(form->N1->isChecked());
    EXPECT_FALSE(form->N2->isChecked());
    EXPECT_TRUE(form->N3->isChecked());
    EXPECT_EQ(form->cb->currentText(), "Рабочий стол");
    EXPECT_EQ(form->focusWidget(), form->acb);  // the field takes the keys when it opens
    WaitForRows(*form, 2);
    EXPECT_TRUE(boxes.empty());

    // The design positions of the controls that do not grow.
    EXPECT_EQ(form->cb->geometry(), QRect(103, 4, 257, 25));
    EXPECT_EQ(form->acb->geometry(), QRect(176, 344, 221, 24));
    EXPECT_EQ(form->Button1->geometry(), QRect(400, 343, 97, 25));
    EXPECT_EQ(form->LV->geometry(), QRect(103, 32, 574, 309));
    // The list takes up the whole growth: 574 + 100 = 674 wide and 309 + 50 = 359 high. The name
    // field keeps its size and follows the bottom edge, from 344 to 394.
    form->resize(form->width() + 100, form->height() + 50);
    EXPECT_EQ(form->LV->geometry(), QRect(103, 32, 674, 359));
    EXPECT_EQ(form->acb->geometry(), QRect(176, 394, 221, 24));

    form->resize(form->minimumSize());
    SaveScreenshot(*form, "folder-chooser.png");
}

// The order of precedence is the highlighted folder, then typed text that names an existing folder
// below the current one, then the current folder itself.
TEST_F(Chooser, SelectedPathPrefersTheHighlightedFolder) {
    auto form = Open();
    WaitForRows(*form, 2);
    struct Case {
        const char* what;
        const char* highlighted;  // nullptr: none
        QString typed;
        QString expected;
    };
    const Case cases[] = {
        {"a highlighted folder wins over a typed name", "Отчёты", "Scans", desktop + "/Отчёты"},
        {"a typed sub-folder", nullptr, "Scans", desktop + "/Scans"},
        {"a typed sub-sub-folder", nullptr, "Scans/2024", desktop + "/Scans/2024"},
        {"a typed name that is no sub-folder is ignored", nullptr, "Missing", desktop},
        {"nothing typed, nothing highlighted: the current folder", nullptr, "", desktop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one form, so the highlight is cleared first; otherwise Отчёты from the
        // first case would win in the later ones. The text is set after selecting, so the field
        // holds the typed name when the path is asked for.
        form->LV->ClearSelection();
        if (c.highlighted) Select(*form, c.highlighted);
        form->acb->SetText(c.typed);
        EXPECT_EQ(form->GetSelectedPath(), c.expected);
    }
}

TEST_F(Chooser, ChooseClosesOnlyForAnExistingFolder) {
    auto form = Open();
    form->PngSpeedButton2->click();  // "Компьютер"
    EXPECT_EQ(form->LV->Path(), kComputer);
    EXPECT_EQ(form->cb->Path(), kComputer);
    EXPECT_EQ(form->GetSelectedPath(), kComputer);
    // The drives folder is a place in the namespace but not a directory, so the button shows a
    // message and leaves the form open.
    form->Button1->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Выберете нужный каталог!");
    EXPECT_EQ(boxes[0].caption, "Каталог не выбран!");
    EXPECT_EQ(boxes[0].icon, TMsgIcon::Information);
    EXPECT_EQ(boxes[0].owner, form.get());
    EXPECT_TRUE(form->isVisible());

    // The drives folder lists "/" first; choosing it gives exactly "/".
    Select(*form, "/");
    EXPECT_EQ(form->GetSelectedPath(), "/");

    // ShowModal blocks in its own event loop, so the click has to be queued beforehand; the zero
    // timer fires once that loop runs. The button ends the dialog with 1, and rejecting it ends it
    // with 2.
    QTimer::singleShot(0, form.get(), [&] { form->Button1->click(); });
    EXPECT_EQ(form->ShowModal(), 1);
    QTimer::singleShot(0, form.get(), [&] { form->reject(); });
    EXPECT_EQ(form->ShowModal(), 2);
}

// The desktop is the top of the namespace: going up leads from "/" to the drives folder and from
// there to the desktop, where it stops. A folder below the desktop climbs through its real
// parents, so 2024 goes to Scans and then to the desktop.
TEST_F(Chooser, JumpsAndUpOneLevelWalkTheNamespace) {
    auto form = Open();
    form->acb->SetText("typed");
    form->PngSpeedButton3->click();  // up from the Desktop stays there
    EXPECT_EQ(form->LV->Path(), desktop);
    EXPECT_EQ(form->acb->Text(), "typed");  // no move, so the name stays

    // The folder box and the list follow each other. Here the list is moved and the box must
    // follow; further down SetPath moves the box and the list must follow.
    form->LV->GoToPath(desktop + "/Scans/2024");
    EXPECT_EQ(form->cb->Path(), desktop + "/Scans/2024");
    EXPECT_EQ(form->acb->Text(), "");  // moving the list empties the name
    const QStringList upwards = {desktop + "/Scans", desktop};
    for (const QString& expected : upwards) {
        form->PngSpeedButton3->click();
        EXPECT_EQ(form->LV->Path(), expected);
        EXPECT_EQ(form->cb->Path(), expected);
    }

    form->cb->SetPath("/");
    EXPECT_EQ(form->LV->Path(), "/");
    form->PngSpeedButton3->click();
    EXPECT_EQ(form->LV->Path(), kComputer);
    form->PngSpeedButton3->click();
    EXPECT_EQ(form->LV->Path(), desktop);

    form->PngSpeedButton2->click();
    form->PngSpeedButton1->click();
    EXPECT_EQ(form->LV->Path(), desktop);
    // A path that does not exist is refused with an exception, and the list must still show the
    // folder it had before.
    EXPECT_THROW(form->LV->GoToPath(home + "/missing"), EInvalidPath);
    EXPECT_EQ(form->LV->Path(), desktop);
}

TEST_F(Chooser, ClickPutsTheDisplayNameIntoTheFieldAndOpeningEmptiesIt) {
    auto form = Open();
    WaitForRows(*form, 2);
    // A click selects the folder in every view style, not only in the table.
    for (TViewStyle style : {vsIcon, vsSmallIcon, vsList, vsReport}) {
        SCOPED_TRACE(style);
        form->LV->SetViewStyle(style);
        Select(*form, "Отчёты");  // the row exists once the list has it
        // The view is fetched again after the style change, because the rectangle to click must
        // come from the view now on screen.
        QAbstractItemView* shown = form->LV->CurrentView();
        const QRect at = shown->visualRect(shown->currentIndex());
        // Select served to find the row's rectangle. Selection and field are emptied again so that
        // the checks below can pass only through the click itself.
        form->LV->ClearSelection();
        form->acb->SetText(QString());
        QTest::mouseClick(shown->viewport(), Qt::LeftButton, Qt::NoModifier, at.center());
        EXPECT_EQ(form->LV->SelectedFolderPath(), desktop + "/Отчёты");
        EXPECT_EQ(form->acb->Text(), "Отчёты");
    }
    QAbstractItemView* view = form->LV->CurrentView();
    // The loop ended with vsReport, so this is the table's rectangle for Отчёты. It is taken
    // before the selection is cleared and used for the double click further down.
    const QRect row = view->visualRect(view->currentIndex());

    // A click with nothing selected leaves the field alone.
    form->LV->ClearSelection();
    form->acb->SetText("kept");
    form->LVClick();
    EXPECT_EQ(form->acb->Text(), "kept");

    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    EXPECT_EQ(form->LV->Path(), desktop + "/Отчёты");
    EXPECT_EQ(form->cb->Path(), desktop + "/Отчёты");
    EXPECT_EQ(form->acb->Text(), "");
}

TEST_F(Chooser, ViewStyleMenuTicksTheStyleShown) {
    auto form = Open();
    QTest::mouseClick(form->PngSpeedButton5, Qt::RightButton);
    EXPECT_TRUE(form->pmViewStyle->isVisible());
    // The menu is closed again so that the open popup does not take the input meant for the rest
    // of the test.
    form->pmViewStyle->hide();

    struct Case {
        QAction* item;
        TViewStyle style;
    };
    const Case cases[] = {{form->N1, vsIcon}, {form->N2, vsList}, {form->N3, vsReport}};
    for (const Case& c : cases) {
        // The handler picks the style from the action it is given, and exactly that action may be
        // ticked afterwards.
        form->ItemViewStyleClick(c.item);
        EXPECT_EQ(form->LV->ViewStyle(), c.style);
        for (QAction* item : {form->N1, form->N2, form->N3}) {
            EXPECT_EQ(item->isChecked(), item == c.item) << item->text().toStdString();
        }
    }
    // The small icon style has no menu item of its own, so syncing the menu must leave all three
    // unticked rather than keep the last tick.
    form->LV->SetViewStyle(vsSmallIcon);
    form->SyncViewStyleMenu();
    for (QAction* item : {form->N1, form->N2, form->N3}) EXPECT_FALSE(item->isChecked());

    // A selection made in one style is the selection of the others.
    form->ItemViewStyleClick(form->N2);
    Select(*form, "Scans");
    form->ItemViewStyleClick(form->N3);
    EXPECT_EQ(form->LV->SelectedFolderPath(), desktop + "/Scans");
}

TEST_F(Chooser, LastPathSurvivesARestart) {
    {
        // The inner scope destroys the form before the file is read, since the remembered folder
        // need not be on disk until the form is gone.
        auto form = Open();
        form->LV->GoToPath(home + "/Documents");
    }
    TIniFile ini(settings.toStdString());
    EXPECT_EQ(ini.ReadString("OpenFolderDialog", "LastPath", ""),
              (home + "/Documents").toStdString());
    {
        auto form = Open();
        EXPECT_EQ(form->cb->Path(), home + "/Documents");
        EXPECT_EQ(form->LV->Path(), home + "/Documents");
        EXPECT_TRUE(boxes.empty());
        form->PngSpeedButton2->click();
    }
    // The drives folder is remembered by its parsing name and restored as such.
    auto form = Open();
    EXPECT_EQ(form->LV->Path(), kComputer);
}

TEST_F(Chooser, LastPathThatIsGoneOpensAtTheDesktopWithTheError) {
    // The temporary is destroyed at the end of this statement, before the form opens and reads the
    // settings.
    TIniFile(settings.toStdString())
        .WriteString("OpenFolderDialog", "LastPath", (home + "/deleted since").toStdString());
    auto form = Open();
    EXPECT_EQ(form->cb->Path(), desktop);
    EXPECT_EQ(form->LV->Path(), desktop);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, TMsgIcon::Error);
    EXPECT_TRUE(boxes[0].text.contains(home + "/deleted since"));

    // An empty value is quietly ignored.
    boxes.clear();
    // The old form goes before the value is written, because a form stores its current folder when
    // it goes and would otherwise replace the empty value.
    form.reset();
    TIniFile(settings.toStdString()).WriteString("OpenFolderDialog", "LastPath", "");
    form = Open();
    EXPECT_EQ(form->cb->Path(), desktop);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Chooser, NewFolderButtonNumbersTakenNamesAndStartsRenaming) {
    auto form = Open();
    form->LV->GoToPath(home + "/Documents");
    // The first click gets the plain name; the second finds it taken and moves on to "(2)".
    form->PngSpeedButton4->click();
    form->PngSpeedButton4->click();
    EXPECT_TRUE(DirectoryExists((home + "/Documents/Новая папка").toStdString()));
    EXPECT_TRUE(DirectoryExists((home + "/Documents/Новая папка (2)").toStdString()));
    // The second one is open for renaming.
    QStringList editing;
    // The in-place editor is a line edit somewhere below the view. Hidden ones are passed over,
    // because an editor that was closed may still await deletion.
    for (QLineEdit* editor : form->LV->CurrentView()->findChildren<QLineEdit*>()) {
        if (editor->isVisible()) editing << editor->text();
    }
    EXPECT_EQ(editing, QStringList{"Новая папка (2)"});

    QFile taken(home + "/Documents/Новая папка (3)");  // a file takes the name too
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    // The plain name and "(2)" are folders and "(3)" is a file, so the first free number is 4.
    EXPECT_EQ(CreateNewFolder(home + "/Documents"), home + "/Documents/Новая папка (4)");
    EXPECT_THROW(CreateNewFolder(home + "/missing"), ENewFolderError);

    // The drives folder takes no folders.
    form->PngSpeedButton2->click();
    // The button does nothing here: no folder can be made among the drives, and that is not
    // reported as an error.
    form->PngSpeedButton4->click();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Chooser, RenameInPlaceRenamesTheFolderOrSaysWhyNot) {
    auto form = Open();
    WaitForRows(*form, 2);
    // Renaming goes through the model's setData with the edit role, the route an item view's
    // editor takes when it commits, so no typing has to be simulated.
    QAbstractItemModel* model = form->LV->CurrentView()->model();
    const QModelIndex root = form->LV->CurrentView()->rootIndex();
    // The row is looked up by its shown name for each case instead of keeping an index, as rows
    // may move. An invalid index means that no row has this name.
    auto indexOf = [&](const QString& folder) {
        for (int row = 0; row < model->rowCount(root); ++row) {
            if (model->index(row, 0, root).data().toString() == folder) {
                return model->index(row, 0, root);
            }
        }
        return QModelIndex();
    };
    struct Case {
        const char* what;
        QString newName;
        bool renamed;
        bool message;
    };
    // The refused names come first, as each case looks for Scans and the last one renames it away.
    // A name of blanks counts as empty and is dropped without a message, whereas a taken name or
    // one with the delimiter is explained in a box.
    const Case cases[] = {
        {"a name that is taken", "Отчёты", false, true},
        {"a name with the delimiter", "a/b", false, true},
        {"an empty name", "  ", false, false},
        {"a free name", "Сканы", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        const QModelIndex scans = indexOf("Scans");
        ASSERT_TRUE(scans.isValid());
        EXPECT_EQ(model->setData(scans, c.newName, Qt::EditRole), c.renamed);
        EXPECT_EQ(DirectoryExists((desktop + "/Scans").toStdString()), !c.renamed);
        EXPECT_EQ(boxes.size(), c.message ? 1u : 0u);
        if (c.renamed) {
            // The sub-folder 2024 must have come along, which shows that the folder was moved and
            // not made anew.
            EXPECT_TRUE(DirectoryExists((desktop + "/" + c.newName + "/2024").toStdString()));
        }
    }
}

TEST_F(Chooser, NameFieldCompletesInsideTheCurrentFolder) {
    auto form = Open();
    form->acb->setFocus();
    // A small "s" has to find Scans, so the match ignores case. The first Return opens the list;
    // Down and the second Return then take the suggestion into the field.
    QTest::keyClicks(form->acb, "s");
    QTest::keyClick(form->acb, Qt::Key_Return);
    ASSERT_TRUE(form->acb->ListShown());
    EXPECT_EQ(form->acb->ACItems(), QStringList{"Scans"});
    SaveScreenshot(*form, "folder-chooser-suggestions.png");
    QTest::keyClick(form->acb, Qt::Key_Down);
    QTest::keyClick(form->acb, Qt::Key_Return);
    EXPECT_EQ(form->acb->Text(), "Scans");
    EXPECT_TRUE(form->isVisible());  // Enter never chooses
    EXPECT_EQ(form->GetSelectedPath(), desktop + "/Scans");
}

// Works on the text alone with "/h" as the home, so neither the fixture nor a real file is needed.
// $HOME is replaced by the home, and a backslash before a quote is removed: $HOME/a\"b becomes
// /h/a"b.
TEST(SpecialFolders, DesktopFollowsTheUserDirsFile) {
    struct Case {
        const char* what;
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {"relative to home", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "/h/Schreibtisch"},
        {"absolute", "# c\nXDG_DOWNLOAD_DIR=\"$HOME/dl\"\nXDG_DESKTOP_DIR=\"/srv/desk\"\n",
         "/srv/desk"},
        {"the home itself", "XDG_DESKTOP_DIR=\"$HOME\"", "/h"},
        {"escaped quote", "XDG_DESKTOP_DIR=\"$HOME/a\\\"b\"", "/h/a\"b"},
        {"commented out", "#XDG_DESKTOP_DIR=\"$HOME/x\"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ParseUserDirsDesktop(c.text, "/h"), c.expected);
    }
}

TEST_F(Chooser, DesktopFolderFromTheEnvironment) {
    // There is no user-dirs file yet, so the Desktop folder in the home is used.
    EXPECT_EQ(DesktopFolderPath(), desktop);
    QDir().mkpath(home + "/.config");
    QDir().mkpath(home + "/Стол");
    QFile file(home + "/.config/user-dirs.dirs");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("XDG_DESKTOP_DIR=\"$HOME/Стол\"\n");
    file.close();
    EXPECT_EQ(DesktopFolderPath(), home + "/Стол");
    QDir(home + "/Стол").removeRecursively();
    // The file still names Стол, which is gone. The result is the home itself and not
    // home/Desktop, although that folder still exists.
    EXPECT_EQ(DesktopFolderPath(), home);  // a desktop that was never made: the home folder

    const std::vector<TVolume> volumes = MountedVolumes();
    ASSERT_FALSE(volumes.empty());
    EXPECT_EQ(volumes.front().rootPath, "/");
}

}  // namespace

TEST_F(Chooser, EveryOpeningIsCentredOverTheOwnerAndAboveAStayOnTopWindow) {
    QWidget owner;
    // Within the offscreen screen of 800 x 600, so that centring needs no move inside it.
    owner.setGeometry(40, 30, 700, 500);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    TOFDFRM form(&owner);
    for (const QPoint& ownerAt : {QPoint(40, 30), QPoint(60, 50)}) {
        // The same form is shown twice with the owner moved in between, so a position worked out
        // just once would fail the second time. At (60, 50) the owner reaches to 760 x 550 and
        // still fits the screen.
        owner.move(ownerAt);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_EQ(form.frameGeometry().center(), owner.frameGeometry().center());
        EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        form.hide();
    }
    QWidget pdfWindow(&owner, Qt::Window | Qt::WindowStaysOnTopHint);
    pdfWindow.show();
    // While the form is shown it takes over the stay-on-top flag from the owner's other window,
    // which would otherwise cover it; hiding the form gives the flag back.
    form.show();
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The flag is read from the native window handle, which is where the change must have arrived.
    EXPECT_FALSE(pdfWindow.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(form.frameGeometry().center(), owner.frameGeometry().center());
    form.hide();
    EXPECT_TRUE(pdfWindow.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(Chooser, NewAndRenamedFoldersTakeTheirPlaceInTheSortedList) {
    const QString documents = home + "/Documents";
    for (const char* folder : {"Архив", "Счета"})
        ASSERT_TRUE(QDir().mkpath(documents + "/" + folder));
    auto form = Open();
    form->LV->GoToPath(documents);
    WaitForRows(*form, 2);
    // Reads the names from the top row down, as the view's model orders them, so a comparison
    // checks both content and order.
    auto listed = [&] {
        const QAbstractItemView* view = form->LV->CurrentView();
        QStringList names;
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            names << view->model()->index(row, 0, view->rootIndex()).data().toString();
        return names;
    };
    auto waitForOrder = [&](const QStringList& names) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return listed() == names; }, 5000))
            << listed().join(", ").toStdString();
    };
    // Н sorts between А and С, so the new folder belongs in the middle and not at the end, where a
    // plain append would put it.
    form->PngSpeedButton4->click();
    waitForOrder({"Архив", "Новая папка", "Счета"});

    QAbstractItemView* view = form->LV->CurrentView();
    // Row 0 is known to be Архив, because the wait above has just confirmed the order. Renamed to
    // Ящик it must travel from the first place to the last.
    const QModelIndex archive = view->model()->index(0, 0, view->rootIndex());
    ASSERT_TRUE(view->model()->setData(archive, "Ящик", Qt::EditRole));
    waitForOrder({"Новая папка", "Счета", "Ящик"});
}

// Tab goes from the name field to the folder box, into the list's shown view, to "Выбрать" and
// round again, in each view style.
TEST_F(Chooser, TabOrderIsNameFolderListButton) {
    auto form = Open();
    // Qt reports a focus widget just for the active window, so without this the Tab keys would
    // have no target.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    for (QAction* style : {form->N3, form->N2, form->N1}) {
        SCOPED_TRACE(style->text().toStdString());
        form->ItemViewStyleClick(style);
        form->acb->setFocus();
        ASSERT_TRUE(QApplication::focusWidget() == form->acb ||
                    form->acb->isAncestorOf(QApplication::focusWidget()));
        // Built anew for each style, because the list's shown view may be a different widget after
        // the change.
        const std::vector<QWidget*> expected = {form->cb, form->LV->CurrentView(), form->Button1};
        for (QWidget* next : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            // Focus may rest on an inner part, such as the edit line of a combo box, so a focus
            // proxy or a descendant of the expected widget counts as well.
            EXPECT_TRUE(focused == next || focused->focusProxy() == next ||
                        next->isAncestorOf(focused))
                << focused->metaObject()->className();
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(form->acb->isAncestorOf(QApplication::focusWidget()) ||
                    QApplication::focusWidget() == form->acb);
    }
}

// The date column speaks the program's language, whatever the system's locale.
TEST_F(Chooser, DatesFollowTheRussianLocale) {
    const QLocale before;
    // With an English default, a Russian date cannot come from the default locale by chance.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    auto form = Open();
    WaitForRows(*form, 2);
    const QAbstractItemModel* model = form->LV->CurrentView()->model();
    const QModelIndex root = form->LV->CurrentView()->rootIndex();
    const QModelIndex date = model->index(0, 3, root);
    const QString shown = date.data(Qt::DisplayRole).toString();
    // The folder is named by the first row itself, so the check does not depend on which folder
    // sorts first.
    const QDateTime modified = QFileInfo(desktop + "/" + model->index(0, 0, root).data().toString())
                                   .lastModified();
    EXPECT_EQ(shown, QLocale(QLocale::Russian, QLocale::Russia)
                         .toString(modified, QLocale::ShortFormat));
    // The English short format separates the date with slashes, so the dots confirm the Russian
    // form independently of the comparison above.
    EXPECT_TRUE(shown.contains('.')) << shown.toStdString();  // 22.12.2026 10:58
    // The default locale is shared by the whole process, so it is put back for the tests that
    // follow.
    QLocale::setDefault(before);
}
