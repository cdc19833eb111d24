// The modal loop inside a running Qt application: the windows stay alive, other windows get
// their messages, nested operations are refused, a quit message ends the acquisition.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include "tests/support/twain_fixture.h"

namespace {

// Qt allows one application object per process, so all tests share this one and it is not deleted.
// QApplication keeps references to argc and argv, which is why these are static as well.
QApplication* application() {
    static int argc = 1;
    static char name[] = "twain_loop_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// Counts the paints Qt delivers to it.
class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

}  // namespace

class TwainLoop : public TwainFixture {
protected:
    void SetUp() override {
        // The application object must exist before the first QWidget is created.
        application();
        TwainFixture::SetUp();
        caller = std::make_unique<QWidget>();
        callerHandle = std::make_unique<TWindowHandle>(caller.get());
    }
    void TearDown() override {
        // The handle refers to the widget, so it goes first, and both go before the base fixture
        // is torn down.
        callerHandle.reset();
        caller.reset();
        TwainFixture::TearDown();
    }
    std::unique_ptr<QWidget> caller;
    std::unique_ptr<TWindowHandle> callerHandle;
};

TEST_F(TwainLoop, WindowsKeepWorkingAndNestedOperationsAreRefused) {
    dsm->silent = true;
    dsm->batches = {Pages({TWRC_XFERDONE})};
    std::vector<uint32_t> otherGot;
    QWidget otherWidget;
    TWindowHandle other(&otherWidget, [&](const MSG& m) {
        otherGot.push_back(m.message);
        return intptr_t(0);
    });
    PaintCounter painted;
    painted.resize(20, 20);
    painted.show();
    // Lets the first paint happen now, so that it is not counted as one made during the loop.
    QApplication::processEvents();
    int paintsBefore = -1;
    bool callerWasDisabled = false;
    // Starts as a non-null dummy, so that the null checked later can only come from the refused
    // call. The other two results also start at values different from the expected ones.
    HGLOBAL nestedAcquire = reinterpret_cast<HGLOBAL>(1);
    int nestedSelect = -1;
    int nestedList = 0;
    // A Qt timer: it fires only because the loop lets Qt deliver its events.
    QTimer::singleShot(10, [&] {
        callerWasDisabled = !caller->isEnabled();
        nestedAcquire = TWAIN_AcquireImages(other.Handle(), 0);
        nestedSelect = TWAIN_SelectImageSource(other.Handle());
        nestedList = TWAIN_EnumerateSources(nullptr, nullptr);
        PostMessage(other.Handle(), WM_USER + 7, 0, 0);
        paintsBefore = painted.paints;
        painted.update();
        // The later timer leaves time for the repaint before the page is announced, which is what
        // lets the acquisition finish.
        QTimer::singleShot(50,
                           [&] { PostMessage(dsm->sourceWindow, ScriptedTransferReady, 0, 0); });
    });
    // Blocks until the loop ends, so both timers run inside this call.
    HGLOBAL dib = TWAIN_AcquireImages(callerHandle->Handle(), 0);
    EXPECT_NE(dib, nullptr);
    EXPECT_TRUE(callerWasDisabled);
    EXPECT_GT(painted.paints, paintsBefore) << "another window was painted during the loop";
    EXPECT_TRUE(caller->isEnabled());
    EXPECT_EQ(nestedAcquire, nullptr);
    EXPECT_EQ(nestedSelect, 0);
    EXPECT_EQ(nestedList, -1);
    EXPECT_EQ(otherGot, std::vector<uint32_t>{WM_USER + 7}) << "not consumed, so dispatched";
    // One OPENDSM in the list shows that the nested calls never reached the manager.
    EXPECT_EQ(dsm->Names(),
              (std::vector<std::string>{"OPENDSM", "OPENDS", "ENABLEDS", "NATIVEXFER", "ENDXFER",
                                        "DISABLEDS", "CLOSEDS", "CLOSEDSM"}));
    EXPECT_EQ(TWAIN_ImageCount(), 1);
    EXPECT_TRUE(boxes.empty());
    TWAIN_FreeDib(dib);
}

TEST_F(TwainLoop, QuitMessageEndsTheAcquisitionAndIsNotPostedAgain) {
    dsm->silent = true;
    QTimer::singleShot(10, [] { PostQuitMessage(0); });
    EXPECT_EQ(TWAIN_AcquireImages(callerHandle->Handle(), 0), nullptr);
    // The source was enabled when the quit came, so it must be disabled and closed in order, with
    // no transfer.
    EXPECT_EQ(dsm->Names(), (std::vector<std::string>{"OPENDSM", "OPENDS", "ENABLEDS", "DISABLEDS",
                                                      "CLOSEDS", "CLOSEDSM"}));
    EXPECT_TRUE(caller->isEnabled());

    QTimer::singleShot(10, [] { PostMessage(nullptr, WM_USER + 9, 0, 0); });
    MSG msg{};
    // GetMessage returns 0 for a quit message. Getting 1 and the posted message shows that no quit
    // was left in the queue.
    EXPECT_EQ(GetMessage(&msg), 1);
    EXPECT_EQ(msg.message, WM_USER + 9);
}

TEST_F(TwainLoop, ProxyWindowForACallerWithoutWindow) {
    QString title;
    bool hidden = false;
    dsm->batches = {Pages({TWRC_XFERDONE})};
    dsm->hook = [&](const ScriptedCall& call, TW_MEMREF data) -> std::optional<TW_UINT16> {
        // The data of OPENDSM points to the parent window handle, which here must be the window
        // made for the caller.
        if (call.name == "OPENDSM")
            if (QWidget* proxy = WidgetFromHandle(*static_cast<HWND*>(data))) {
                title = proxy->windowTitle();
                hidden = !proxy->isVisible();
            }
        return std::nullopt;
    };
    HGLOBAL dib = TWAIN_AcquireImages(nullptr, 0);
    EXPECT_NE(dib, nullptr);
    EXPECT_EQ(title, "Acquire Proxy");
    EXPECT_TRUE(hidden);
    TWAIN_FreeDib(dib);
}

TEST_F(TwainLoop, AcquireIntoClipboard) {
    ScriptedPage page;
    page.width = 3;
    page.height = 2;
    dsm->batches = {{page}};
    EXPECT_EQ(TWAIN_AcquireIntoClipboard(callerHandle->Handle(), 0), 1);
    const QImage image = QGuiApplication::clipboard()->image();
    ASSERT_EQ(image.size(), QSize(3, 2));
    // The lower-right pixel of the page, so the whole image has to be in place.
    EXPECT_EQ(image.pixelColor(2, 1), QColor(1, 1, 1)) << "the page's bytes are its number";
    EXPECT_EQ(GlobalSize(dsm->delivered[0]), 0u) << "the clipboard keeps a copy";

    // With no pages scripted, nothing is acquired and the result is 0.
    dsm->batches = {};
    EXPECT_EQ(TWAIN_AcquireIntoClipboard(callerHandle->Handle(), 0), 0);
}
