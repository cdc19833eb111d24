// A PDF window's scan button pressed while another window's acquisition is still taking its
// pages (the other windows stay usable then): the layer refuses the second scan, and the
// refused window must leave the running scan's pages alone.
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "pdfscan/pdf_frm.h"
#include "platform/ui/application.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_application.h"
#include "tests/support/twain_fixture.h"

namespace fs = std::filesystem;

namespace {

auto& application = AddTestApplication("pdfscan_scan_overlap_test");

}  // namespace

class PdfScanDuringAnotherScan : public TwainFixture {
protected:
    void SetUp() override {
        TwainFixture::SetUp();
        const fs::path folder = FreshScratchFolder("pdfscan_scan_overlap");
        cache = (folder / "cash/").string();
        owner.resize(900, 700);
        owner.show();
    }
    void TearDown() override {
        for (TPdfFrm* window : {first.data(), second.data()}) delete window;
        TwainFixture::TearDown();
    }
    QPointer<TPdfFrm> OpenWindow() {
        auto* window = new TPdfFrm(
            &owner, [] { return 75; }, cache);
        window->show();
        return window;
    }
    std::string cache;
    QWidget owner;
    QPointer<TPdfFrm> first;
    QPointer<TPdfFrm> second;
};

TEST_F(PdfScanDuringAnotherScan, RefusedScanLeavesTheRunningScansPages) {
    first = OpenWindow();
    second = OpenWindow();
    dsm->batches = {Pages({TWRC_XFERDONE, TWRC_XFERDONE, TWRC_XFERDONE})};
    int transfers = 0;
    bool pressed = false;
    dsm->hook = [&](const ScriptedCall& call, TW_MEMREF) -> std::optional<TW_UINT16> {
        // A source that lets the windows paint between pages also lets them take clicks.
        if (call.name == "NATIVEXFER" && ++transfers == 2) {
            second->PngSpeedButton1Click();
            pressed = true;
        }
        return std::nullopt;
    };
    first->PngSpeedButton1Click();
    dsm->hook = nullptr;

    ASSERT_TRUE(pressed);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->PageCount(), 3);
    EXPECT_EQ(second->PageCount(), 0);
    for (const std::string& path : first->PagePaths()) EXPECT_GT(fs::file_size(path), 54u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QString::fromUtf8("Сканер занят: идёт другое сканирование."));
    EXPECT_EQ(boxes[0].owner, second.data());
    EXPECT_FALSE(boxes[0].waits) << "the box would hold up the running scan";
    EXPECT_TRUE(first->isEnabled());
    EXPECT_TRUE(second->isEnabled());
}

// The refusal is said in a box that does not wait: the batch it was refused beside goes on to
// its last page while the box is still open, and a box that would have waited is closed by a
// guard and counted as a stall.
TEST_F(PdfScanDuringAnotherScan, RefusalBoxDoesNotHoldUpTheRunningBatch) {
    first = OpenWindow();
    second = OpenWindow();
    seam.messageBox = nullptr;  // the real box
    bool stalled = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            stalled = true;
            modal->close();
        }
    });
    dsm->batches = {Pages({TWRC_XFERDONE, TWRC_XFERDONE, TWRC_XFERDONE})};
    int transfers = 0;
    dsm->hook = [&](const ScriptedCall& call, TW_MEMREF) -> std::optional<TW_UINT16> {
        if (call.name == "NATIVEXFER" && ++transfers == 2) {
            guard.start(1500);
            second->PngSpeedButton1Click();
        }
        return std::nullopt;
    };
    first->PngSpeedButton1Click();
    dsm->hook = nullptr;
    guard.stop();

    EXPECT_FALSE(stalled);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->PageCount(), 3);
    std::vector<QMessageBox*> open;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            open.push_back(box);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->text(), QString::fromUtf8("Сканер занят: идёт другое сканирование."));
    EXPECT_EQ(open[0]->parentWidget(), second.data());
    // A second click while it is open raises it instead of adding one.
    dsm->batches = {Pages({TWRC_XFERDONE})};
    dsm->hook = [&](const ScriptedCall& call, TW_MEMREF) -> std::optional<TW_UINT16> {
        if (call.name == "NATIVEXFER") second->PngSpeedButton1Click();
        return std::nullopt;
    };
    first->PngSpeedButton1Click();
    dsm->hook = nullptr;
    int visible = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) ++visible;
    EXPECT_EQ(visible, 1);
    open[0]->close();
}
