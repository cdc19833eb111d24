// Acquisitions through the TWAIN layer from the built manager and its virtual scanner, as the
// program's windows run them, the library loaded and unloaded for each. This program runs with
// the library unpinned, so every unload is real.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "platform/system/windows.h"
#include "platform/ui/dialogs.h"
#include "tests/support/scratch_folder.h"
#include "twain/twain.h"

namespace {

QWidget* FindTopLevel(const char* title) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowTitle() == QString::fromUtf8(title) && widget->isVisible()) return widget;
    return nullptr;
}

// Presses a button of the window with that title as soon as the window shows.
void PressWhenShown(const char* title, const char* button) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* window = FindTopLevel(title);
        if (!window) return;
        for (QPushButton* candidate : window->findChildren<QPushButton*>())
            if (candidate->text() == QString::fromUtf8(button)) {
                timer->stop();
                timer->deleteLater();
                candidate->click();
                return;
            }
    });
    timer->start();
}

class DsmAcquireTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // SANE keeps process-wide data it never frees; held here, the manager's unloads do not
        // turn it into a reported leak.
        dlopen("libsane.so.1", RTLD_NOW | RTLD_GLOBAL);
        static int argc = 1;
        static char name[] = "dsm_acquire_test";
        static char* argv[] = {name, nullptr};
        application_ = new QApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        delete application_;
        application_ = nullptr;
    }

    void SetUp() override {
        const std::filesystem::path scratch = FreshScratchFolder();
        // No scanner of this machine: SANE reads one configuration folder per process.
        const std::filesystem::path sane = scratch.parent_path() / "sane.d";
        std::filesystem::create_directories(sane);
        std::ofstream(sane / "dll.conf").flush();
        setenv("SANE_CONFIG_DIR", sane.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
        unsetenv("WINDIR");
        seam_.messageBox = [this](const MessageBoxRequest& request) {
            boxes_.push_back(request.text);
            return IDOK;
        };
        SetDialogSeam(&seam_);
        window_ = std::make_unique<QWidget>();
        window_->setWindowTitle("program");
        window_->show();
        handle_ = std::make_unique<TWindowHandle>(window_.get());
    }

    void TearDown() override {
        for (int i = 0; i < TWAIN_ImageCount(); ++i) TWAIN_FreeDib(TWAIN_ImageAt(i));
        handle_.reset();
        window_.reset();
        SetDialogSeam(nullptr);
        unsetenv("VELORIN_VIRTUAL_SCANNER");
        EXPECT_TRUE(boxes_.empty()) << boxes_.front().toStdString();
        EXPECT_EQ(TWAIN_CurrentState(), 1);
        // Qt's loop runs on after the library is gone, as the program's would.
        QCoreApplication::sendPostedEvents(nullptr, 0);
        QCoreApplication::processEvents();
    }

    HWND Window() const { return handle_->Handle(); }

    static QApplication* application_;
    DialogSeam seam_;
    std::vector<QString> boxes_;
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<TWindowHandle> handle_;
};

QApplication* DsmAcquireTest::application_ = nullptr;

TEST_F(DsmAcquireTest, ScanWithTheWindowShownAndPressed) {
    setenv("VELORIN_VIRTUAL_SCANNER", "pages=3;width=120;height=80", 1);
    TWAIN_HideSourceUI(0);
    PressWhenShown("Виртуальный сканер", "Сканировать");
    HGLOBAL last = TWAIN_AcquireImages(Window(), 0);
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(TWAIN_ImageCount(), 3);
    EXPECT_EQ(TWAIN_ImageAt(2), last);
    EXPECT_EQ(TWAIN_DibPixelWidth(last), 120);
    EXPECT_EQ(TWAIN_DibBitsPerPixel(last), 24);
    EXPECT_EQ(FindTopLevel("Виртуальный сканер"), nullptr);
    EXPECT_TRUE(window_->isEnabled());
}

TEST_F(DsmAcquireTest, ClosingTheWindowWithoutScanningGivesNothing) {
    TWAIN_HideSourceUI(0);
    PressWhenShown("Виртуальный сканер", "Закрыть");
    EXPECT_EQ(TWAIN_AcquireImages(Window(), 0), nullptr);
    EXPECT_EQ(TWAIN_ImageCount(), 0);
}

TEST_F(DsmAcquireTest, HiddenScanWhoseLastPageIsCancelledEnds) {
    setenv("VELORIN_VIRTUAL_SCANNER", "pages=3;width=40;height=40;cancel=3", 1);
    TWAIN_HideSourceUI(1);
    // The source asks to be closed once its batch is over, so the loop does not wait for ever.
    EXPECT_EQ(TWAIN_AcquireImages(Window(), 0), nullptr);
}

TEST_F(DsmAcquireTest, RestrictedPixelTypesReachTheScanner) {
    setenv("VELORIN_VIRTUAL_SCANNER", "pages=1;width=40;height=40", 1);
    TWAIN_HideSourceUI(1);
    const uint32_t kGreyOnly = 1u << 1;
    HGLOBAL last = TWAIN_AcquireImages(Window(), kGreyOnly);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(TWAIN_DibBitsPerPixel(last), 8);
}

// A scan, a second scan and a source selection in one run, each loading and unloading the
// manager.
TEST_F(DsmAcquireTest, ScanScanAndSelectInOneRun) {
    setenv("VELORIN_VIRTUAL_SCANNER", "pages=2;width=60;height=60", 1);
    TWAIN_HideSourceUI(1);
    ASSERT_NE(TWAIN_AcquireImages(Window(), 0), nullptr);
    for (int i = 0; i < TWAIN_ImageCount(); ++i) TWAIN_FreeDib(TWAIN_ImageAt(i));
    TWAIN_HideSourceUI(0);
    PressWhenShown("Виртуальный сканер", "Сканировать");
    ASSERT_NE(TWAIN_AcquireImages(Window(), 0), nullptr);
    EXPECT_EQ(TWAIN_ImageCount(), 2);
    PressWhenShown("Выбор источника", "Выбрать");
    EXPECT_EQ(TWAIN_SelectImageSource(Window()), 1);
    QCoreApplication::sendPostedEvents(nullptr, 0);
    QCoreApplication::processEvents();
    TWAIN_HideSourceUI(1);
    EXPECT_NE(TWAIN_AcquireImages(Window(), 0), nullptr);
}

}  // namespace
