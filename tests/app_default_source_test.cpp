// The main window against SANE's test backend while no source is chosen: the title says the
// scanners are being searched for, then names the first device found; a scan started meanwhile
// waits for the search and scans from that device; a source chosen stays chosen, the virtual
// scanner too when it is stored under its former name.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/main_form.h"
#include "folderdlg/ac_combo_box.h"
#include "platform/ui/speed_button.h"
#include "tests/sane_test_backend.h"
#include "tests/support/jpeg_size.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_application.h"

namespace fs = std::filesystem;

namespace {

auto& application = AddTestApplication("app_default_source_test");

// The page the next scan of the form saves into an empty folder.
std::pair<int, int> scanOnePage(TForm1& form, const fs::path& out) {
    fs::remove_all(out);
    fs::create_directories(out);
    if (!form.cbAutoSave->isChecked()) form.cbAutoSave->click();
    form.cb->SetText(QString::fromStdString(out.string()));
    form.Edit2->setText(QStringLiteral("page"));
    form.PngSpeedButton1->click();
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(out)) files.push_back(entry.path());
    return files.size() == 1 ? JpegFileSize(files[0]) : std::pair{0, 0};
}

bool waitForTitle(const TForm1& form, const QString& title) {
    for (int waited = 0; waited < 10000 && form.windowTitle() != title; waited += 20)
        QTest::qWait(20);
    return form.windowTitle() == title;
}

TEST(DefaultSource, TheFirstScannerFoundIsNamedAndScannedFromUntilAnotherIsChosen) {
    const fs::path scratch = FreshScratchFolder();
    setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    EnableSaneTestBackend();
    // The virtual scanner's pages would be 64 x 48.
    setenv("VELORIN_VIRTUAL_SCANNER", "pages=1;width=64;height=48", 1);
    TForm1Files files;
    files.settings = (scratch / "velorin.ini").string();
    files.help = (scratch / "help.html").string();
    std::ofstream(files.settings) << "[Scanner]\nHideUI=1\n";
    TRecordingDialogs seam;
    TForm1 form(nullptr, files);
    form.show();

    // As at the program's start: the search has only begun (it starts a worker process).
    form.ShowChosenSource();
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Velorin — Поиск сканеров…"));
    // The scan waits for the search with the window painting, but disabled as for the scan
    // itself: a setting changed meanwhile would not be the one the scan began with.
    int ticksSearching = 0, ticksEnabled = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (form.windowTitle() != QString::fromUtf8("Velorin — Поиск сканеров…")) return;
        ++ticksSearching;
        if (form.isEnabled()) ++ticksEnabled;
    });
    tick.start(5);
    const std::pair<int, int> page = scanOnePage(form, scratch / "first");
    tick.stop();
    EXPECT_GT(ticksSearching, 0) << "the scan did not wait for the search";
    EXPECT_EQ(ticksEnabled, 0);
    EXPECT_NE(page, (std::pair{0, 0})) << "the scan saved no page";
    EXPECT_NE(page, (std::pair{64, 48})) << "the virtual scanner's page";
    EXPECT_TRUE(waitForTitle(form, QString::fromUtf8("Velorin — Noname frontend-tester (test:0)")))
        << form.windowTitle().toStdString();
    EXPECT_TRUE(seam.boxes.empty());

    fs::create_directories(scratch / "config" / "velorin");
    std::ofstream(scratch / "config" / "velorin" / "twain.ini")
        << "[DefaultSource]\nManufacturer=Velorin\nProductFamily=Virtual\n"
           "ProductName=Velorin Virtual Scanner\n";
    form.ShowChosenSource();
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Velorin — Virtual scanner (test pages)"));
    EXPECT_EQ(scanOnePage(form, scratch / "chosen"), (std::pair{64, 48}));
    unsetenv("VELORIN_VIRTUAL_SCANNER");
}

}  // namespace
