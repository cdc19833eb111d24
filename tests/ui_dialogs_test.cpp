// The dialog seam, the filter syntax, the real boxes and their placing, the application's
// title, texts and error display, and the glyphs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <new>
#include <stdexcept>

#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/file_filter.h"
#include "platform/ui/picture_preview.h"
#include "platform/ui/speed_button.h"
#include "platform/ui/window_placement.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_application.h"

namespace {
// Checks the dialog layer from two sides. While a TRecordingDialogs is in scope, requests are
// noted and answered without a window; without one, the tests build the real Qt boxes and dialogs
// and read their properties, mostly without running them. The application object is set up at
// namespace scope, before any test body, and is shared by them all. A title set in one test
// therefore stays for the next, so tests that expect a particular title set it themselves.
auto& application = AddTestApplication("ui_dialogs_test");

// Throws out of event delivery on demand, choosing by event type, and passes the other events to
// QObject.
class Thrower : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("Cannot create file \"x\".");
        // An int does not derive from std::exception, so only a catch-all handler can stop it and
        // there is no message to show.
        if (e->type() == QEvent::User + 1) throw 42;
        return QObject::event(e);
    }
};
}  // namespace

// Entries come in pairs of label and pattern. A label that already ends in its pattern is kept,
// otherwise the pattern is added with spaces for semicolons: "Bitmaps|*.bmp;*.dib" becomes
// "Bitmaps (*.bmp *.dib)". An empty filter gives an empty list, not one blank entry.
TEST(QtFiltersFromFormFilter, TurnsPairsIntoQtEntries) {
    struct Case {
        const char* form;
        QStringList qt;
    };
    const Case cases[] = {
        {"JPEG Image File (*.jpg)|*.jpg", {"JPEG Image File (*.jpg)"}},
        {"Bitmaps|*.bmp;*.dib|All|*.*", {"Bitmaps (*.bmp *.dib)", "All (*.*)"}},
        {"PDF (*.pdf)|*.pdf", {"PDF (*.pdf)"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QtFiltersFromFormFilter(QString::fromUtf8(c.form)), c.qt) << c.form;
    }
}

// An error that escapes a handler is shown in words; running out of memory has no words of its
// own ("std::bad_alloc").
TEST(ShowException, SaysWhatWentWrongInWords) {
    // Being in scope is enough to take over the boxes; nothing has to be registered here.
    TRecordingDialogs seam;
    ShowException(std::runtime_error("Не удалось записать файл «a.pdf»."));
    ShowException(std::bad_alloc());
    ASSERT_EQ(seam.boxes.size(), 2u);
    EXPECT_EQ(seam.boxes[0].text, QString::fromUtf8("Не удалось записать файл «a.pdf»."));
    EXPECT_EQ(seam.boxes[1].text, QString::fromUtf8("Недостаточно памяти."));
    EXPECT_EQ(seam.boxes[1].icon, TMsgIcon::Error);
}

TEST(DialogSeam, SeesEveryRequestAndAnswersIt) {
    TRecordingDialogs seam;
    QWidget owner;
    EXPECT_EQ(ShowMessageBox(&owner, "Введите каталог!", ""), IDOK);
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].owner, &owner);
    EXPECT_EQ(seam.boxes[0].text, QString::fromUtf8("Введите каталог!"));
    // The recorder sees the caption exactly as the caller gave it. Replacing an empty one with a
    // window title happens only when a real box is built.
    EXPECT_TRUE(seam.boxes[0].caption.isEmpty());
    EXPECT_EQ(seam.boxes[0].icon, TMsgIcon::None);

    FileDialogRequest request;
    request.kind = TFileDialogKind::SavePicture;
    // With no answer queued the recorder behaves like a user who cancels, and the result is empty.
    EXPECT_FALSE(RunFileDialog(request));
    seam.answers = {QStringLiteral("/tmp/a.jpg")};
    EXPECT_EQ(RunFileDialog(request), QStringLiteral("/tmp/a.jpg"));
    // The cancelled request counts too, so both calls are noted.
    EXPECT_EQ(seam.dialogs.size(), 2u);

    EXPECT_TRUE(ShellOpenDocument(&owner, "/x/help.html"));
    ASSERT_EQ(seam.opened.size(), 1u);
    EXPECT_EQ(seam.opened[0].path, QStringLiteral("/x/help.html"));
}

// Three ways an error can escape: a standard exception from an event, a thrown int from an event,
// and an exception inside RunHandler. Each must end in one box, and control must come back here.
TEST(TApplication, ShowsAnEscapingErrorAndGoesOn) {
    TRecordingDialogs seam;
    application->SetTitle("Velorin");
    Thrower thrower;
    QEvent user(QEvent::User);
    // sendEvent delivers at once on this stack, so an exception that was not caught on the way
    // would end the test at this line.
    QCoreApplication::sendEvent(&thrower, &user);
    QEvent other(QEvent::Type(QEvent::User + 1));
    QCoreApplication::sendEvent(&thrower, &other);
    RunHandler([] { throw std::runtime_error("from a handler"); });
    ASSERT_EQ(seam.boxes.size(), 3u);
    EXPECT_EQ(seam.boxes[0].text, QStringLiteral("Cannot create file \"x\"."));
    EXPECT_EQ(seam.boxes[0].caption, QStringLiteral("Velorin"));
    EXPECT_EQ(seam.boxes[0].icon, TMsgIcon::Error);
    // The int carries no words, so only the presence of some text can be asked for.
    EXPECT_FALSE(seam.boxes[1].text.isEmpty());
    EXPECT_EQ(seam.boxes[2].text, QStringLiteral("from a handler"));
}

TEST(Glyphs, AreDrawnAtTheirSizeAndNotEmpty) {
    for (const QImage& glyph : {FlatbedScannerGlyph(32), QuestionMarkGlyph(16)}) {
        ASSERT_FALSE(glyph.isNull());
        int opaque = 0;
        for (int y = 0; y < glyph.height(); ++y) {
            // Each comparison adds 0 or 1, so this counts the pixels that are more than half
            // opaque.
            for (int x = 0; x < glyph.width(); ++x) opaque += qAlpha(glyph.pixel(x, y)) > 128;
        }
        // For the 32 pixel glyph the count must lie above 204 and below 1024, for the 16 pixel one
        // above 51 and below 256.
        EXPECT_GT(opaque, glyph.width() * glyph.height() / 5);
        EXPECT_LT(opaque, glyph.width() * glyph.height());  // a picture, not a filled square
    }
    EXPECT_EQ(FlatbedScannerGlyph(32).size(), QSize(32, 32));
    EXPECT_EQ(QuestionMarkGlyph(16).size(), QSize(16, 16));
}

TEST(CreateFileDialog, PictureSaveDialogFollowsTheRequestAndPreviewsTheSelectedPicture) {
    FileDialogRequest request;
    request.kind = TFileDialogKind::SavePicture;
    request.filter = QStringLiteral("JPEG Image File (*.jpg)|*.jpg");
    request.defaultExt = QStringLiteral("jpg");
    request.overwritePrompt = true;
    // Builds the dialog without running it, so its settings can be read with no event loop.
    const auto dialog = CreateFileDialog(request);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("jpg"));
    EXPECT_EQ(dialog->nameFilters(), QStringList{"JPEG Image File (*.jpg)"});
    // Qt's option is the negative of the request's field: asking for the prompt means the option
    // must be off.
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));

    auto* picture = dynamic_cast<TSavePictureDialog*>(dialog.get());
    ASSERT_NE(picture, nullptr);
    const QString folder = ToQString(ScratchRoot());
    const QString image = folder + "/page.jpg";
    // Wider than the 180 pixels allowed for the preview, so the picture has to be scaled down to
    // pass.
    QImage page(400, 200, QImage::Format_RGB32);
    page.fill(Qt::darkCyan);
    ASSERT_TRUE(page.save(image, "JPG"));
    // Raises the signal the dialog sends when the selection moves, which updates the preview
    // without anyone clicking in the file list.
    emit picture->currentChanged(image);
    ASSERT_FALSE(picture->Preview()->pixmap().isNull());
    EXPECT_LE(picture->Preview()->pixmap().width(), 180);
    // A file that cannot be read must empty the preview; otherwise the previous picture would
    // appear to belong to it.
    emit picture->currentChanged(folder + "/missing.jpg");
    EXPECT_TRUE(picture->Preview()->pixmap().isNull());

    request.overwritePrompt = false;
    request.kind = TFileDialogKind::Save;
    // Given with a dot here and without one above: the dialog holds the suffix without the dot in
    // both cases.
    request.defaultExt = QStringLiteral(".pdf");
    const auto plain = CreateFileDialog(request);
    // The preview belongs to the SavePicture kind alone.
    EXPECT_EQ(dynamic_cast<TSavePictureDialog*>(plain.get()), nullptr);
    EXPECT_EQ(plain->defaultSuffix(), QStringLiteral("pdf"));
    EXPECT_TRUE(plain->testOption(QFileDialog::DontConfirmOverwrite));

    // A folder's type in Russian, and the columns whole: sizes, types and dates are not cut.
    EXPECT_EQ(plain->iconProvider()->type(QFileInfo(folder)), QString::fromUtf8("Папка"));
    EXPECT_GE(plain->width(), 860);
    // This is the object name of the detail view inside Qt's own dialog, so the lookup works only
    // while that dialog is used rather than the desktop's native one.
    const auto* details = plain->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(details, nullptr);
    // The name column takes the width that is left, while the others, checked from 1 on, fit their
    // contents.
    EXPECT_EQ(details->header()->sectionResizeMode(0), QHeaderView::Stretch);
    for (int column = 1; column < details->header()->count(); ++column)
        EXPECT_EQ(details->header()->sectionResizeMode(column), QHeaderView::ResizeToContents);
}

TEST(TApplication, TitleLeavesCaptionsAloneAndTheToolkitSpeaksRussian) {
    application->SetTitle("Velorin");
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Velorin"));
    // No display name of its own, which the toolkit would append to every window caption.
    QCoreApplication::setApplicationName("probe");
    // Qt falls back to the application name when no display name is set, so reading back "probe"
    // proves that SetTitle set none.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("probe"));
    application->SetTitle("Velorin");

    // translate() returns the English source text when no translator knows it, so Russian text
    // here shows that the translations are installed.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"),
              QString::fromUtf8("Сохранить как"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("Отмена"));
}

TEST(CreateMessageBox, CaptionAsGivenOneOkAndModalToItsOwner) {
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("Сканирование в PDF"));
    owner.show();
    const auto blank = CreateMessageBox(&owner, "Введите каталог!", "", TMsgIcon::None);
    // A box without a caption of its own carries its window's title.
    EXPECT_EQ(blank->windowTitle(), QString::fromUtf8("Сканирование в PDF"));
    EXPECT_EQ(blank->text(), QString::fromUtf8("Введите каталог!"));
    ASSERT_EQ(blank->buttons().size(), 1);
    EXPECT_EQ(blank->buttons().front()->text(), QStringLiteral("OK"));
    // With an owner the box blocks only that window and its parents. Without one, as checked
    // further down, it has to block the whole application.
    EXPECT_EQ(blank->windowModality(), Qt::WindowModal);
    EXPECT_EQ(blank->parentWidget(), &owner);

    const auto ownerless = CreateMessageBox(nullptr, "text", "TWAIN Error", TMsgIcon::Warning);
    EXPECT_EQ(ownerless->windowTitle(), QStringLiteral("TWAIN Error"));
    EXPECT_EQ(ownerless->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(ownerless->icon(), QMessageBox::Warning);

    // Without an owner (or an owner without a title) the program's name stands there.
    const auto untitled = CreateMessageBox(nullptr, "text", "", TMsgIcon::None);
    EXPECT_EQ(untitled->windowTitle(), QCoreApplication::applicationName());
    // Keeps the comparison above from passing on two empty strings.
    EXPECT_FALSE(untitled->windowTitle().trimmed().isEmpty());
}

// A box raised while its owner is not on the screen yet (a settings file refused at start) opens
// in the middle of the screen, not in a corner where the owner is still to be placed.
TEST(CreateMessageBox, OverAHiddenOwnerCentredOnTheScreen) {
    QWidget owner;
    owner.resize(361, 324);
    const auto box = CreateMessageBox(&owner, "Файл настроек пропущен.", "", TMsgIcon::None);
    box->show();
    QApplication::processEvents();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Measures the frame rather than the contents, because the title bar is part of what appears
    // centred.
    const QPoint off = box->frameGeometry().center() - screen.center();
    // One pixel is allowed because the centre of an even-sized rectangle is rounded to whole
    // pixels.
    EXPECT_LE(off.manhattanLength(), 1) << off.x() << ", " << off.y();
    box->close();
}

// A question answers true for "Да" only; "Нет" and closing the box with Escape answer false.
TEST(AskYesNo, TrueForYesAlone) {
    struct Case {
        const char* name;
        const char* press;  // a button's text, "" for Escape, "\n" for Enter
        bool expected;
        // Cases that leave this out use Yes, so only the last two rows have to name a default.
        TDefaultAnswer defaultAnswer = TDefaultAnswer::Yes;
    };
    const Case cases[] = {{"Да", "Да", true},
                          {"Нет", "Нет", false},
                          {"Escape", "", false},
                          {"Enter, Да the default", "\n", true},
                          {"Enter, Нет the default", "\n", false, TDefaultAnswer::No},
                          {"Да where Нет is the default", "Да", true, TDefaultAnswer::No}};
    QWidget owner;
    owner.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString shownText;
        QStringList buttons;
        // AskYesNo blocks until the box is closed, so the answer has to be scheduled beforehand.
        // The timer fires inside the box's own event loop, and the captured locals outlive it
        // because the call returns only afterwards.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shownText = box->text();
            for (QAbstractButton* button : box->buttons()) buttons << button->text();
            // The first character decides: the terminator of "" stands for Escape, a newline for
            // Enter, and anything else is taken as a button's text.
            if (*c.press == 0 || *c.press == '\n') {
                QKeyEvent key(QEvent::KeyPress, *c.press ? Qt::Key_Return : Qt::Key_Escape,
                              Qt::NoModifier);
                // Goes to the box, not to a button, so the box itself must find its default or its
                // escape answer.
                QApplication::sendEvent(box, &key);
                return;
            }
            for (QAbstractButton* button : box->buttons())
                if (button->text() == QString::fromUtf8(c.press)) button->click();
        });
        EXPECT_EQ(AskYesNo(&owner, "Удалить?", "", c.defaultAnswer), c.expected);
        EXPECT_EQ(shownText, QString::fromUtf8("Удалить?"));
        // Read while the box was up: both buttons are there, with Да first, whichever of them is
        // the default.
        EXPECT_EQ(buttons, (QStringList{QString::fromUtf8("Да"), QString::fromUtf8("Нет")}));
    }
}

// The flag is wanted only while some other window stays on top: without it a dialog would open
// hidden behind that window, and with it at other times the dialog would cover unrelated windows.
TEST(StayOnTopWindows, DialogsAndTheirOwnBoxesComeAboveWhileOneIsOpen) {
    QWidget owner;
    owner.show();
    auto stayOnTop = [](const QWidget& w) {
        return w.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    };
    FileDialogRequest request;
    request.owner = &owner;
    // The owner is an ordinary window and no other is open yet, so neither dialog may carry the
    // flag.
    EXPECT_FALSE(stayOnTop(*CreateMessageBox(&owner, "x", "", TMsgIcon::None)));
    EXPECT_FALSE(stayOnTop(*CreateFileDialog(request)));

    QWidget pdfWindow(&owner, Qt::Window | Qt::WindowStaysOnTopHint);
    pdfWindow.show();
    EXPECT_TRUE(stayOnTop(*CreateMessageBox(&owner, "x", "", TMsgIcon::None)));
    const auto dialog = CreateFileDialog(request);
    EXPECT_TRUE(stayOnTop(*dialog));
    // A question the file dialog asks by itself, like its overwrite question.
    QMessageBox question(QMessageBox::Warning, "t", "x", QMessageBox::Ok, dialog.get());
    question.show();
    // The native window behind a widget exists only once it has been shown, and the next line
    // needs it.
    ASSERT_NE(question.windowHandle(), nullptr);
    EXPECT_TRUE(question.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    question.hide();

    // Lowered at the window system while a modal window is up, back on top after it.
    auto onTopOnScreen = [&] {
        // Reads the flag at the native window. stayOnTop reads the widget's own flags, and the two
        // differ while the window is lowered.
        return pdfWindow.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
    };
    {
        // Lowers for as long as the object lives and undoes it in the destructor. A nested one
        // must leave the restoring to the outermost.
        const TStayOnTopWindowsLowered lowered(dialog.get());
        EXPECT_FALSE(onTopOnScreen());
        // Only the native window is changed; the widget still remembers that it belongs on top.
        EXPECT_TRUE(stayOnTop(pdfWindow));
        { const TStayOnTopWindowsLowered nested(&question); }
        EXPECT_FALSE(onTopOnScreen()) << "a nested box put it back too early";
    }
    EXPECT_TRUE(onTopOnScreen());

    pdfWindow.hide();
    QWidget chooser(&owner, Qt::Dialog);
    chooser.setWindowFlag(Qt::WindowStaysOnTopHint, true);  // from an earlier opening
    // The call must also take the flag away, because a dialog object that is used again keeps what
    // an earlier opening gave it, and the window that needed it is hidden now.
    KeepAboveStayOnTopWindows(&chooser);
    EXPECT_FALSE(stayOnTop(chooser));
}

TEST(CentreOverOwner, CentresTheFrameOverTheOwnersFrame) {
    QWidget owner;
    owner.setGeometry(100, 80, 800, 600);
    // Shown first, so that the owner's frame is known when the position is worked out.
    owner.show();
    QWidget window(&owner, Qt::Window);
    window.resize(300, 200);
    // Called before the window is shown, so it opens in place. Leaving frames aside, the owner
    // spans x 100 to 899 with its centre at 499, so a window 300 wide belongs at x 350 to 649.
    CentreOverOwner(&window);
    window.show();
    EXPECT_EQ(window.frameGeometry().center(), owner.frameGeometry().center());
}
