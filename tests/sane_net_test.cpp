// SANE's network backend, with saned serving the test backend on loopback: the options of
// velorin-scan and the settings the windows keep reach the device over the network as they
// reach it on this machine, a feeder batch included, and give the same pages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "folderdlg/ac_combo_box.h"
#include "platform/ini/ini_file.h"
#include "platform/ui/speed_button.h"
#include "tests/sane_net_server.h"
#include "tests/sane_test_backend.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/test_application.h"
#include "twain/twain.h"

namespace fs = std::filesystem;

namespace {

auto& application = AddTestApplication("sane_net_test");

using TBytes = std::vector<char>;

TBytes fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), {});
}

// The files of a folder in name order, with their bytes.
std::vector<std::pair<std::string, TBytes>> folderFiles(const fs::path& folder) {
    std::vector<std::pair<std::string, TBytes>> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.emplace_back(entry.path().filename().string(), fileBytes(entry.path()));
    std::sort(files.begin(), files.end());
    return files;
}

// Width and height from a JPEG's frame header.
std::pair<int, int> jpegSize(const TBytes& b) {
    for (std::size_t p = 2; p + 9 < b.size() && uint8_t(b[p]) == 0xFF;) {
        const std::size_t length = (uint8_t(b[p + 2]) << 8) | uint8_t(b[p + 3]);
        if (uint8_t(b[p + 1]) == 0xC0)
            return {(uint8_t(b[p + 7]) << 8) | uint8_t(b[p + 8]),
                    (uint8_t(b[p + 5]) << 8) | uint8_t(b[p + 6])};
        p += 2 + length;
    }
    return {0, 0};
}

class SaneNet : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnableSaneTestBackend();
        localConfig_ = std::getenv("SANE_CONFIG_DIR");
        server_ = new TSanedServer(localConfig_, SaneTestScratch() / "net");
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (!server_->Running()) GTEST_SKIP() << "no saned to test with: " << server_->Problem();
        scratch_ =
            SaneTestScratch() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(scratch_);
        fs::create_directories(scratch_ / "config" / "velorin");
        setenv("XDG_CONFIG_HOME", (scratch_ / "config").c_str(), 1);
    }
    void TearDown() override { setenv("SANE_CONFIG_DIR", localConfig_.c_str(), 1); }

    // SANE sees the device on this machine, or only over the network.
    static void useNetwork(bool network) {
        setenv("SANE_CONFIG_DIR", (network ? server_->ClientConfig() : localConfig_).c_str(), 1);
    }
    static std::string device(bool network) { return network ? server_->DeviceName() : "test:0"; }

    static int runScan(const QStringList& args, QString* err, QString* out = nullptr) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        process.setProcessEnvironment(env);
        process.start(QString::fromLocal8Bit(std::getenv("VELORIN_BIN_DIR")) + "/velorin-scan",
                      args);
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        *err = QString::fromUtf8(process.readAllStandardError());
        if (out) *out = QString::fromUtf8(process.readAllStandardOutput());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // The device seen on this machine or over the network, and the run's own output folder.
    fs::path runFolder(bool network) const {
        useNetwork(network);
        const fs::path out = scratch_ / (network ? "network" : "local");
        fs::create_directories(out);
        return out;
    }
    // The test device's feeder holds ten sheets; A5 at 150 dpi is 874 x 1240.
    static void expectTenA5Pages(const std::vector<std::pair<std::string, TBytes>>& pages) {
        ASSERT_EQ(pages.size(), 10u);
        for (const auto& [name, bytes] : pages)
            EXPECT_EQ(jpegSize(bytes), std::make_pair(874, 1240)) << name;
    }

    static inline fs::path localConfig_;
    static inline TSanedServer* server_ = nullptr;
    fs::path scratch_;
};

TEST_F(SaneNet, CommandLineOptionsAndAFeederBatchGiveTheLocalPages) {
    std::vector<std::pair<std::string, TBytes>> pages[2];
    for (bool network : {false, true}) {
        SCOPED_TRACE(network ? "network" : "local");
        const fs::path out = runFolder(network);
        QString err;
        const int status =
            runScan({"--quiet", "--source", QString::fromStdString(device(network)), "--feeder",
                     "--mode", "gray", "--resolution", "150", "--paper", "A5", "files", "--dir",
                     QString::fromStdString(out.string()), "--name", "p"},
                    &err);
        ASSERT_EQ(status, 0) << err.toStdString();
        pages[network] = folderFiles(out);
        ASSERT_NO_FATAL_FAILURE(expectTenA5Pages(pages[network]));
    }
    EXPECT_TRUE(pages[0] == pages[1]) << "the network pages differ from the local ones";

    useNetwork(true);
    QString err;
    const QString pdf = QString::fromStdString((scratch_ / "net.pdf").string());
    // A5, not the whole area: a colour A4 page at 75 dpi ends 44 bytes before the split in
    // saned's ring that ends its connection, and a loaded machine's short reads can move it
    // there (docs/sane.md, "Network scanners"); A5's pages end some 6000 bytes before it.
    ASSERT_EQ(runScan({"--quiet", "--source", QString::fromStdString(device(true)), "--feeder",
                       "--resolution", "75", "--paper", "A5", "pdf", "--out", pdf},
                      &err),
              0)
        << err.toStdString();
    QProcess info;
    info.start("pdfinfo", {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString pdfInfo = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(pdfInfo.contains("Pages:           10"))
        << pdfInfo.toStdString() << err.toStdString();
}

// A resolution of the device's range and a part of its area reach it through the network as
// on this machine: the same page, 86 x 54 mm at 333 dpi.
TEST_F(SaneNet, AResolutionOfTheRangeAndAPartOfTheAreaGiveTheLocalPage) {
    std::vector<std::pair<std::string, TBytes>> pages[2];
    for (bool network : {false, true}) {
        SCOPED_TRACE(network ? "network" : "local");
        const fs::path out = runFolder(network) / "area";
        fs::create_directories(out);
        QString err;
        ASSERT_EQ(
            runScan({"--quiet", "--source", QString::fromStdString(device(network)), "--flatbed",
                     "--mode", "gray", "--resolution", "333", "--area", "10,20,86,54", "files",
                     "--dir", QString::fromStdString(out.string()), "--name", "card"},
                    &err),
            0)
            << err.toStdString();
        pages[network] = folderFiles(out);
        ASSERT_EQ(pages[network].size(), 1u);
        const auto [width, height] = jpegSize(pages[network].front().second);
        EXPECT_NEAR(width, 1127, 1);
        EXPECT_NEAR(height, 708, 1);
    }
    EXPECT_TRUE(pages[0] == pages[1]) << "the network page differs from the local one";
}

// The network backend lists the test device's two twins: each is listed by its whole name,
// and each is chosen by it or by its SANE device name.
TEST_F(SaneNet, NetworkDevicesAreListedAndChosenByTheirWholeNames) {
    useNetwork(true);
    QString err, out;
    ASSERT_EQ(runScan({"sources"}, &err, &out), 0) << err.toStdString();
    const QString whole =
        QString::fromStdString("Noname frontend-tester (" + server_->DeviceName() + ")");
    // Nothing chosen: the first device found is the default.
    EXPECT_TRUE(out.contains("* " + whole + "\n")) << out.toStdString();
    for (const QString& name : {whole, QString::fromStdString(server_->DeviceName())}) {
        SCOPED_TRACE(name.toStdString());
        const QString pdf = QString::fromStdString((scratch_ / "one.pdf").string());
        EXPECT_EQ(runScan({"--quiet", "--source", name, "--flatbed", "--resolution", "75", "pdf",
                           "--out", pdf},
                          &err),
                  0)
            << err.toStdString();
        EXPECT_TRUE(fs::exists(pdf.toStdString()));
        fs::remove(pdf.toStdString());
    }
}

// The selection dialog shows the network devices by their whole names once its search has
// found them.
TEST_F(SaneNet, TheSelectionDialogShowsWholeNames) {
    useNetwork(true);
    const QString whole =
        QString::fromStdString("Noname frontend-tester (" + server_->DeviceName() + ")");
    QStringList shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(window);
            if (!dialog || dialog->windowTitle() != QString::fromUtf8("Выбор источника")) continue;
            auto* list = dialog->findChild<QListWidget*>();
            if (!list || list->findItems(whole, Qt::MatchExactly).isEmpty()) continue;
            for (int row = 0; row < list->count(); ++row) shown << list->item(row)->text();
            poll.stop();
            for (auto* button : dialog->findChildren<QPushButton*>())
                if (button->text() == QString::fromUtf8("Отмена")) button->click();
        }
    });
    poll.start(20);
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(window)) dialog->reject();
    });
    giveUp.start(30000);
    TWAIN_SelectImageSource(nullptr);
    poll.stop();
    const QString twin =
        QString::fromStdString("Noname frontend-tester (" + server_->DeviceName(1) + ")");
    EXPECT_EQ(shown, (QStringList{"Virtual scanner (test pages)", whole, twin}))
        << shown.join('\n').toStdString();
}

// The main window scans with the scanner's window hidden: the settings stored for the device
// are what it scans with, over the network as on this machine.
TEST_F(SaneNet, TheWindowsStoredSettingsReachTheNetworkDevice) {
    TRecordingDialogs seam;
    std::vector<std::pair<std::string, TBytes>> pages[2];
    for (bool network : {false, true}) {
        SCOPED_TRACE(network ? "network" : "local");
        const fs::path out = runFolder(network);
        {
            TIniFile twain((scratch_ / "config" / "velorin" / "twain.ini").string());
            twain.WriteString("DefaultSource", "Manufacturer", "Noname");
            twain.WriteString("DefaultSource", "ProductFamily", device(network));
            twain.WriteString("DefaultSource", "ProductName", "Noname frontend-tester");
            const std::string section = "SANE " + device(network);
            twain.WriteString(section, "Source", "Automatic Document Feeder");
            // Colour: the test device starts in grey, and a change of mode asks for a reload.
            twain.WriteString(section, "Mode", "color");
            twain.WriteInteger(section, "Resolution", 150);
            twain.WriteString(section, "Size", "A5");
        }
        TForm1Files files;
        files.settings = (scratch_ / "velorin.ini").string();
        files.help = (scratch_ / "help.html").string();
        std::ofstream(files.settings) << "[Scanner]\nHideUI=1\n";
        auto form = std::make_unique<TForm1>(nullptr, files);
        form->show();
        if (!form->cbAutoSave->isChecked()) form->cbAutoSave->click();
        form->cb->SetText(QString::fromStdString(out.string()));
        form->Edit2->setText("p");
        form->PngSpeedButton1->click();
        form.reset();
        EXPECT_TRUE(seam.boxes.empty()) << seam.boxes.front().text.toStdString();
        pages[network] = folderFiles(out);
        ASSERT_NO_FATAL_FAILURE(expectTenA5Pages(pages[network]));
    }
    EXPECT_TRUE(pages[0] == pages[1]) << "the network pages differ from the local ones";
}

}  // namespace
