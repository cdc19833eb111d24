// The layer against the manager the build puts in its Windows directory, with the virtual
// scanner: scans, a closed scanner window and a selection in one run, the library unloaded
// after each.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "platform/gdi/bitmap.h"
#include "platform/system/windows.h"
#include "platform/ui/dialogs.h"
#include "tests/support/scratch_folder.h"
#include "twain/twain.h"

TEST(TwainVirtualScanner, ScansAndASelectionInOneRun) {
    const std::filesystem::path tmp = ScratchRoot();
    std::filesystem::create_directories(tmp / "config");
    setenv("XDG_CONFIG_HOME", (tmp / "config").c_str(), 1);
    // No scanner of this machine joins the list: only the virtual scanner is asked for.
    std::filesystem::create_directories(tmp / "sane.d");
    std::ofstream(tmp / "sane.d" / "dll.conf").flush();
    setenv("SANE_CONFIG_DIR", (tmp / "sane.d").c_str(), 1);
    setenv("VELORIN_VIRTUAL_SCANNER", "pages=3;width=200;height=300;dpi=50;mode=gray", 1);
    unsetenv("WINDIR");
    int argc = 1;
    char name[] = "twain_virtual_scanner_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    std::vector<QString> boxes;
    DialogSeam seam;
    seam.messageBox = [&](const MessageBoxRequest& request) {
        boxes.push_back(request.text);
        return IDOK;
    };
    SetDialogSeam(&seam);

    TWAIN_HideSourceUI(1);
    HWND window = RegisterWindow(nullptr);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        HGLOBAL last = TWAIN_AcquireImages(window, 0);
        ASSERT_NE(last, nullptr);
        ASSERT_EQ(TWAIN_ImageCount(), 3);
        EXPECT_EQ(TWAIN_ImageAt(2), last);
        for (int i = 0; i < 3; ++i) {
            HGLOBAL dib = TWAIN_ImageAt(i);
            EXPECT_EQ(TWAIN_DibPixelWidth(dib), 200);
            EXPECT_EQ(TWAIN_DibPixelHeight(dib), 300);
            EXPECT_EQ(TWAIN_DibBitsPerPixel(dib), 8);
            EXPECT_EQ(TWAIN_DibColorTableSize(dib), 256);
            TBitmap page;
            page.SetPixelFormat(pf24bit);
            page.SetSize(200, 300);
            TWAIN_PaintDib(page.Canvas().Handle(), 0, 0, 200, 300, dib, 0, 0);
            TWAIN_FreeDib(dib);
        }
        EXPECT_EQ(TWAIN_CurrentState(), 1);
        app.processEvents();
    }

    // With its window shown, the scanner waits for the operator; closing it ends the scan.
    TWAIN_HideSourceUI(0);
    bool closed = false;
    std::function<void()> closeScannerWindow = [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QPushButton* button : top->findChildren<QPushButton*>())
                if (top->isVisible() && button->text() == QString::fromUtf8("Закрыть")) {
                    button->click();
                    closed = true;
                    return;
                }
        QTimer::singleShot(20, closeScannerWindow);
    };
    QTimer::singleShot(20, closeScannerWindow);
    EXPECT_EQ(TWAIN_AcquireImages(window, 0), nullptr);
    EXPECT_TRUE(closed);
    EXPECT_EQ(TWAIN_ImageCount(), 0);

    // The manager's own selection dialog, after the scans; cancelled, then one more scan.
    bool dialogSeen = false;
    std::function<void()> cancelSelection = [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialogSeen = true;
            dialog->reject();
            return;
        }
        QTimer::singleShot(20, cancelSelection);
    };
    QTimer::singleShot(20, cancelSelection);
    EXPECT_EQ(TWAIN_SelectImageSource(window), 0);
    EXPECT_TRUE(dialogSeen);
    EXPECT_EQ(TWAIN_CurrentState(), 1);
    TWAIN_HideSourceUI(1);
    HGLOBAL again = TWAIN_AcquireImages(window, 0);
    EXPECT_NE(again, nullptr);
    for (int i = 0; i < TWAIN_ImageCount(); ++i) TWAIN_FreeDib(TWAIN_ImageAt(i));
    UnregisterWindow(window);
    SetDialogSeam(nullptr);
    EXPECT_TRUE(boxes.empty());
}
