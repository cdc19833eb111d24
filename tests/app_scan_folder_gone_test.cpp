// The folder of an automatic save that goes while the scan runs, against the scripted manager:
// however it went, the operator reads one message and every page not saved is named.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app/main_form.h"
#include "folderdlg/ac_combo_box.h"
#include "platform/ui/speed_button.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_application.h"
#include "tests/support/twain_fixture.h"

namespace fs = std::filesystem;

namespace {

// Runs a three-page automatic save against a scripted scanner manager and takes the target folder
// away during the first transfer. The fixture points the form's settings and help paths into a
// scratch folder, and the test repeats the scan once per way of losing the folder. A hook on the
// manager's calls removes the folder, so the loss falls after the click has started the scan. The
// recorded message boxes and the disk are then checked.
auto& application = AddTestApplication("app_scan_folder_gone_test");

class FolderGoneMidScan : public TwainFixture {
protected:
    void SetUp() override {
        TwainFixture::SetUp();
        scratch = FreshScratchFolder("app_scan_folder_gone");
        files.settings = (scratch / "velorin.ini").string();
        files.help = (scratch / "help.html").string();
    }
    fs::path scratch;
    TForm1Files files;
};

}  // namespace

TEST_F(FolderGoneMidScan, DeletedOrMovedAwayTheOperatorReadsOneMessage) {
    const fs::path out = scratch / "out";
    const fs::path moved = scratch / "moved";
    struct Case {
        const char* what;
        std::function<void()> gone;
    };
    const Case cases[] = {
        {"deleted", [&] { fs::remove_all(out); }},
        {"moved away", [&] { fs::rename(out, moved); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A rename onto a non-empty directory fails, so the target is cleared first; removing a
        // missing path is harmless.
        fs::remove_all(moved);
        // The previous case took this folder away, so each one makes it anew.
        fs::create_directories(out);
        boxes.clear();
        TForm1 form(nullptr, files);
        form.show();
        form.cbAutoSave->click();
        form.cb->SetText(QString::fromStdString(out.string()));
        form.Edit2->setText("doc");
        TWAIN_HideSourceUI(1);
        *dsm = ScriptedManager{};
        dsm->batches = {Pages({TWRC_XFERDONE, TWRC_XFERDONE, TWRC_XFERDONE})};
        // The checks have passed; the folder goes as the first page comes.
        dsm->hook = [&](const ScriptedCall& call, TW_MEMREF) -> std::optional<TW_UINT16> {
            // The exists test makes the loss happen once: at page 2 the folder is already gone,
            // and a second rename would throw.
            if (call.name == "NATIVEXFER" && fs::exists(out)) c.gone();
            return std::nullopt;
        };
        form.PngSpeedButton1->click();
        // The hook refers to this iteration's locals, so it is dropped before they end.
        dsm->hook = nullptr;
        const QString folder = QString::fromStdString(out.string());
        // Two boxes are expected, the folder's and then one listing pages 1 to 3; the assert
        // guards the indexing below.
        ASSERT_EQ(BoxTexts().size(), 2u);
        EXPECT_EQ(BoxTexts()[0], QString::fromUtf8("Папка «") + folder +
                                     QString::fromUtf8("» больше недоступна: её удалили или "
                                                       "переместили во время сканирования."));
        EXPECT_EQ(BoxTexts()[1],
                  QString::fromUtf8("Страница 1 не сохранена: папка удалена или перемещена.\n"
                                    "Страница 2 не сохранена: папка удалена или перемещена.\n"
                                    "Страница 3 не сохранена: папка удалена или перемещена."));
        // Saving the later pages must not bring the folder back.
        EXPECT_FALSE(fs::exists(out));
    }
}
