// The main window's "Сканировать" pressed while another window's acquisition is still taking
// its pages (the main window stays usable then): the layer refuses the second scan, and the
// main window must leave the running scan's pages alone.
#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/main_form.h"
#include "platform/ui/application.h"
#include "platform/ui/speed_button.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_application.h"
#include "tests/support/twain_fixture.h"

namespace fs = std::filesystem;

namespace {

auto& application = AddTestApplication("app_scan_overlap_test");

}  // namespace

class ScanDuringAnotherScan : public TwainFixture {
protected:
    void SetUp() override {
        TwainFixture::SetUp();
        const fs::path folder = FreshScratchFolder("app_scan_overlap");
        files.settings = (folder / "velorin.ini").string();
        files.help = (folder / "help.html").string();
    }
    TForm1Files files;
};

TEST_F(ScanDuringAnotherScan, MainWindowScanPressedMidBatchLeavesThatBatchsPages) {
    TForm1 form(nullptr, files);  // auto-save off: nothing is checked before scanning
    form.show();
    QWidget pdfWindow;
    TWindowHandle pdfHandle(&pdfWindow);

    dsm->batches = {Pages({TWRC_XFERDONE, TWRC_XFERDONE, TWRC_XFERDONE})};
    int transfers = 0;
    bool pressed = false;
    dsm->hook = [&](const ScriptedCall& call, TW_MEMREF) -> std::optional<TW_UINT16> {
        // A source that lets the windows paint between pages also lets them take clicks.
        if (call.name == "NATIVEXFER" && ++transfers == 2) {
            form.PngSpeedButton1->click();
            pressed = true;
        }
        return std::nullopt;
    };
    const HGLOBAL last = TWAIN_AcquireImages(pdfHandle.Handle(), 0);
    dsm->hook = nullptr;

    ASSERT_TRUE(pressed);
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(TWAIN_ImageCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_GT(GlobalSize(TWAIN_ImageAt(i)), 0u) << "page " << i + 1;
    EXPECT_TRUE(dialogs.empty()) << "the refused scan saved a page";
    // The operator learns why the click did nothing.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QString::fromUtf8("Сканер занят: идёт другое сканирование."));
    EXPECT_EQ(boxes[0].owner, &form);
    EXPECT_FALSE(boxes[0].waits) << "the box would hold up the running scan";
    EXPECT_TRUE(form.isEnabled());
}
