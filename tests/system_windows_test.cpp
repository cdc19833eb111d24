// Window handles and the message queue inside a running Qt application.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <thread>

#include "platform/system/windows.h"

namespace {

class SystemWindows : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "system_windows_test";
        static char* argv[] = {name, nullptr};
        app = new QApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        delete app;
        app = nullptr;
    }
    static QApplication* app;
};
QApplication* SystemWindows::app = nullptr;

}  // namespace

TEST_F(SystemWindows, RegistryFollowsTheWidgetsLife) {
    auto widget = std::make_unique<QWidget>();
    HWND handle = nullptr;
    {
        TWindowHandle registered(widget.get());
        handle = registered.Handle();
        EXPECT_TRUE(IsWindow(handle));
        EXPECT_EQ(WidgetFromHandle(handle), widget.get());
        EXPECT_EQ(HandleOfWidget(widget.get()), handle);

        EXPECT_EQ(EnableWindow(handle, 0), 0) << "it was enabled";
        EXPECT_FALSE(widget->isEnabled());
        EXPECT_FALSE(IsWindowEnabled(handle));
        EXPECT_NE(EnableWindow(handle, 1), 0) << "it was disabled";
        EXPECT_TRUE(widget->isEnabled());
    }
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(WidgetFromHandle(handle), nullptr);

    // The windows it owns stay usable while it is disabled, unless disabled on their own.
    {
        TWindowHandle owner(widget.get());
        auto* inner = new QWidget(widget.get());
        auto* dialog = new QWidget(inner, Qt::Dialog);
        auto* disabledDialog = new QWidget(widget.get(), Qt::Dialog);
        disabledDialog->setEnabled(false);
        auto* plainChild = new QWidget(widget.get());
        EnableWindow(owner.Handle(), 0);
        EXPECT_FALSE(plainChild->isEnabled());
        EXPECT_TRUE(dialog->isEnabled());
        EXPECT_FALSE(disabledDialog->isEnabled());
        EnableWindow(owner.Handle(), 1);
        EXPECT_TRUE(plainChild->isEnabled());
        EXPECT_TRUE(dialog->isEnabled());
        EXPECT_FALSE(disabledDialog->isEnabled());
    }
    EXPECT_EQ(HandleOfWidget(widget.get()), nullptr);

    // While disabled, the window manager's close is refused (it reaches the widget through its
    // window, as a spontaneous close event), and the program can still close the window itself.
    {
        TWindowHandle owner(widget.get());
        widget->show();
        ASSERT_TRUE(widget->windowHandle());
        auto managerClose = [&] {
            QCloseEvent request;
            QCoreApplication::sendEvent(widget->windowHandle(), &request);
        };
        EnableWindow(owner.Handle(), 0);
        managerClose();
        EXPECT_TRUE(widget->isVisible()) << "closed by the window manager while disabled";
        EXPECT_TRUE(widget->close());
        EXPECT_FALSE(widget->isVisible());
        widget->show();
        EnableWindow(owner.Handle(), 1);
        managerClose();
        EXPECT_FALSE(widget->isVisible()) << "an enabled window closes as asked";
    }

    // A widget destroyed while still registered leaves a handle that is no window.
    HWND orphan = RegisterWindow(widget.get());
    widget.reset();
    EXPECT_FALSE(IsWindow(orphan));
    EXPECT_EQ(WidgetFromHandle(orphan), nullptr);
    EXPECT_EQ(EnableWindow(orphan, 0), 0);
    EXPECT_FALSE(PostMessage(orphan, WM_USER, 0, 0));
    UnregisterWindow(orphan);
}

TEST_F(SystemWindows, GetMessageRunsQtEventsUntilSomethingIsPosted) {
    QWidget widget;
    int delivered = 0;
    TWindowHandle registered(&widget, [&](const MSG& m) {
        delivered = int(m.wParam);
        return intptr_t(1);
    });
    bool timerRan = false;
    // The timer is a Qt event: it only fires if GetMessage lets Qt run while it waits.
    QTimer::singleShot(20, [&] {
        timerRan = true;
        PostMessage(registered.Handle(), WM_USER + 3, 42, 0);
    });
    MSG msg{};
    ASSERT_EQ(GetMessage(&msg), 1);
    EXPECT_TRUE(timerRan);
    EXPECT_EQ(msg.message, WM_USER + 3);
    EXPECT_EQ(DispatchMessage(&msg), 1);
    EXPECT_EQ(delivered, 42);
}

TEST_F(SystemWindows, PostFromAnotherThreadAndQuitWakeTheLoop) {
    std::thread poster([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        PostMessage(nullptr, WM_USER + 4, 0, 0);
    });
    MSG msg{};
    ASSERT_EQ(GetMessage(&msg), 1);
    EXPECT_EQ(msg.message, WM_USER + 4);
    poster.join();

    QTimer::singleShot(10, [] { PostQuitMessage(0); });
    EXPECT_EQ(GetMessage(&msg), 0);
    EXPECT_EQ(msg.message, WM_QUIT);
}
