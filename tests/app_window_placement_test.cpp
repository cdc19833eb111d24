// Where the windows open on a small screen: the main window centred by its frame, a PDF window
// centred over it and kept inside the screen's available area, a further PDF window set off
// from the first and numbered in its title.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/main_form.h"
#include "pdfscan/pdf_frm.h"
#include "pdfscan/pdf_settings.h"
#include "platform/ui/application.h"
#include "platform/ui/speed_button.h"
#include "platform/ui/window_placement.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_application.h"

namespace fs = std::filesystem;

namespace {

// A screen of 1024 x 640, about a netbook's: the offscreen platform reads it from a file named
// in its platform argument, which must be set before the application is made.
const fs::path kScratch = [] {
    const fs::path folder = ScratchRoot();
    const fs::path config = folder / "screen.json";
    QFile file(QString::fromStdString(config.string()));
    if (file.open(QIODevice::WriteOnly))
        file.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1024,)"
                   R"( "height": 640, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.string().c_str());
    return folder;
}();

auto& application = AddTestApplication("app_window_placement_test");

class WindowPlacement : public ::testing::Test {
protected:
    void SetUp() override {
        files_.settings = (kScratch / "velorin.ini").string();
        files_.help = (kScratch / "help.html").string();
        cache_ = (kScratch / "cash/").string();
        SetPdfWindowPlaceSetting({});  // no PDF window closed yet
    }
    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    // A main window's size, about in the middle of the screen.
    static bool ShowOwnerInTheMiddle(QWidget& owner) {
        owner.resize(361, 324);
        owner.move(323, 138);
        owner.show();
        return QTest::qWaitForWindowExposed(&owner);
    }
    QPointer<TPdfFrm> OpenPdfWindow(QWidget* owner) {
        auto* window = new TPdfFrm(
            owner, [] { return 85; }, cache_);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }

    TRecordingDialogs dialogs_;
    TForm1Files files_;
    std::string cache_;
};

}  // namespace

TEST_F(WindowPlacement, TheScreenIsTheSmallOne) {
    EXPECT_EQ(Available().size(), QSize(1024, 640));
}

TEST_F(WindowPlacement, MainWindowIsCentredByItsFrame) {
    TForm1 form(nullptr, files_);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QPoint off = form.frameGeometry().center() - Available().center();
    EXPECT_LE(off.manhattanLength(), 1) << off.x() << ", " << off.y();
}

// Wherever the operator has put the main window, the PDF window opens whole on the screen:
// centred over the main window where that fits, else moved just inside the edge it crossed.
TEST_F(WindowPlacement, PdfWindowOpensOverItsOwnerAndInsideTheScreen) {
    struct Case {
        const char* where;
        QPoint ownerAt;
        bool centred;  // centred over the owner, or moved inside the screen
    };
    const Case cases[] = {
        {"screen centre", {323, 138}, true},
        {"top left", {0, 0}, false},
        {"bottom right", {1024 - 377, 640 - 363}, false},
        {"partly off the right edge", {900, 100}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        QWidget owner;
        owner.resize(361, 324);
        owner.move(c.ownerAt);
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        QPointer<TPdfFrm> window = OpenPdfWindow(&owner);
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(Available().contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        if (c.centred) {
            EXPECT_EQ(frame.center(), owner.frameGeometry().center());
        }
        window->close();
    }
}

TEST_F(WindowPlacement, FurtherPdfWindowsAreSetOffAndNumbered) {
    QWidget owner;
    ASSERT_TRUE(ShowOwnerInTheMiddle(owner));
    QPointer<TPdfFrm> first = OpenPdfWindow(&owner);
    QPointer<TPdfFrm> second = OpenPdfWindow(&owner);
    QPointer<TPdfFrm> third = OpenPdfWindow(&owner);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Сканирование в PDF"));
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Сканирование в PDF (2)"));
    EXPECT_EQ(third->windowTitle(), QStringLiteral("Сканирование в PDF (3)"));
    // Down and to the right, as far as the screen leaves room.
    const QPoint step = second->pos() - first->pos();
    EXPECT_EQ(step, QPoint(28, 28)) << step.x() << "," << step.y();
    EXPECT_NE(third->pos(), first->pos());
    EXPECT_NE(third->pos(), second->pos());
    for (const TPdfFrm* window : {first.data(), second.data(), third.data()})
        EXPECT_TRUE(Available().contains(window->frameGeometry()));

    // A number comes free when its window closes, and the next window takes it.
    second->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QPointer<TPdfFrm> again = OpenPdfWindow(&owner);
    EXPECT_EQ(again->windowTitle(), QStringLiteral("Сканирование в PDF (2)"));
    for (TPdfFrm* window : {first.data(), third.data(), again.data()}) window->close();
}

// A PDF window opens where the operator left the last one closed, at its size; back on the
// screen when that place is off it now (another screen, a smaller one), and made to fit.
TEST_F(WindowPlacement, PdfWindowOpensWhereTheLastOneWasLeftAndAtItsSize) {
    QWidget owner;
    ASSERT_TRUE(ShowOwnerInTheMiddle(owner));
    QPointer<TPdfFrm> first = OpenPdfWindow(&owner);
    first->resize(700, 480);
    first->move(40, 30);
    QTest::qWait(10);
    const QRect left = first->frameGeometry();
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(first.isNull());

    QPointer<TPdfFrm> again = OpenPdfWindow(&owner);
    EXPECT_EQ(again->frameGeometry(), left);
    EXPECT_EQ(again->size(), QSize(700, 480));
    // The controls follow the size they were given.
    EXPECT_EQ(again->PngSpeedButton2->geometry().right(), 700 - 1 - 14);
    again->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    struct Case {
        const char* where;
        TPdfWindowPlace place;
        bool fillsScreen;  // else at the size it had
    };
    const Case cases[] = {
        {"on a screen that is gone", {3000, 2000, 700, 480}, false},
        {"partly above and left of the screen", {-200, -100, 700, 480}, false},
        // Narrower, the top row's controls would be covered: the design's width at least.
        {"narrower than the design", {100, 50, 400, 480}, false},
        {"larger than the screen", {10, 10, 1600, 1200}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        SetPdfWindowPlaceSetting(c.place);
        QPointer<TPdfFrm> window = OpenPdfWindow(&owner);
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(Available().contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        if (c.fillsScreen)
            EXPECT_EQ(frame.size(), Available().size());
        else
            EXPECT_EQ(window->size(), QSize(std::max(c.place.width, 662), c.place.height));
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Set off down and to the right; at the screen's edge the next one starts again at the far
// edge instead of going off the screen or back over the others.
TEST(CascadedPosition, StepsDownRightAndWrapsAtTheScreensEdge) {
    const QRect area(0, 0, 1000, 700);
    const QRect outer(0, 0, 600, 500);
    struct Case {
        const char* what;
        QPoint start;
        std::vector<QPoint> taken;
        QPoint expected;
    };
    const Case cases[] = {
        {"nothing open", {100, 100}, {}, {100, 100}},
        {"one open there", {100, 100}, {{100, 100}}, {128, 128}},
        {"two open there", {100, 100}, {{100, 100}, {128, 128}}, {156, 156}},
        {"at the bottom edge", {100, 200}, {{100, 200}}, {128, 27}},
        {"at the bottom right corner", {400, 200}, {{400, 200}}, {27, 27}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CascadedPosition(outer.translated(c.start), c.taken, area, 28), c.expected);
    }
    // A window as tall as the area has no room to step down: it steps across alone.
    const QRect tall(0, 0, 600, 700);
    EXPECT_EQ(CascadedPosition(tall.translated(100, 0), {{100, 0}}, area, 28), QPoint(128, 0));
    // However many open, each stays on the area.
    std::vector<QPoint> taken;
    for (int i = 0; i < 40; ++i) {
        const QPoint corner = CascadedPosition(outer.translated(300, 150), taken, area, 28);
        EXPECT_TRUE(area.contains(QRect(corner, outer.size()))) << i;
        taken.push_back(corner);
    }
}

TEST(MovedInside, KeepsTheTopLeftCornerOfAWindowLargerThanTheArea) {
    const QRect area(0, 0, 800, 600);
    struct Case {
        QRect outer;
        QPoint expected;
    };
    const Case cases[] = {
        {{100, 100, 300, 200}, {100, 100}},  // inside: unchanged
        {{700, 500, 300, 200}, {500, 400}},  // past the bottom right
        {{-50, -20, 300, 200}, {0, 0}},      // past the top left
        {{200, 100, 900, 700}, {0, 0}},      // larger than the area
        {{200, 100, 300, 700}, {200, 0}},    // taller than the area
    };
    for (const Case& c : cases) EXPECT_EQ(MovedInside(c.outer, area), c.expected);
}

// A window made but not yet framed by the window manager is placed by its client area: asked for
// at its frame corner alone, it would open a title bar too high, above the top of the screen.
TEST(PositionForFrameCorner, AddsTheFrameStillToComeOnly) {
    const QMargins frame(1, 20, 1, 5);  // left, title bar, right, bottom
    struct Case {
        QPoint corner;
        QMargins stillToCome;
        QPoint expected;
    };
    const Case cases[] = {
        {{68, 0}, frame, {69, 20}},      // not framed yet: the title bar stays on the screen
        {{68, 0}, QMargins(), {68, 0}},  // framed: the toolkit places it by its frame itself
        {{300, 140}, frame, {301, 160}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PositionForFrameCorner(c.corner, c.stillToCome), c.expected);
}
