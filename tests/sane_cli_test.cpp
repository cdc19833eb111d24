// velorin-scan against SANE's test backend, without a display: a device that reports an error
// ends the run with the device's message and status 1, however the error comes.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/sane_test_backend.h"

namespace fs = std::filesystem;

namespace {

struct RunResult {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// The test backend answers every read with the given status.
void setReadStatus(const std::string& status) {
    const fs::path conf = fs::path(std::getenv("SANE_CONFIG_DIR")) / "test.conf";
    std::stringstream text;
    text << std::ifstream(conf).rdbuf();
    std::string lines = text.str();
    const std::string key = "\nread-status-code ";
    const std::string::size_type at = lines.find(key);
    ASSERT_NE(at, std::string::npos);
    const std::string::size_type end = lines.find('\n', at + 1);
    lines.replace(at + 1, end - at - 1, "read-status-code \"" + status + "\"");
    std::ofstream(conf) << lines;
}

// Runs velorin-scan with the given variables set for it alone.
RunResult runScan(const QStringList& args,
                  const std::vector<std::pair<QString, QString>>& set = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : set) env.insert(name, value);
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.insert("TMPDIR", QString::fromStdString(SaneTestScratch().string()));
    // The driver and its leaks stay in the worker: the tool's own leak check holds here too.
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QString::fromLocal8Bit(std::getenv("VELORIN_BIN_DIR")) + "/velorin-scan", args);
    RunResult result;
    // A box nobody can see would hold the tool for good: a minute is plenty for one page.
    result.finished = process.waitForFinished(60000);
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

TEST(SaneCli, DeviceErrorsEndTheRunWithTheirMessage) {
    SaneTestApplication("sane_cli_test");
    const QString out = QString::fromStdString((SaneTestScratch() / "out").string());
    fs::create_directories(out.toStdString());
    struct Case {
        const char* status;
        QStringList command;
        const char* message;
    } cases[] = {
        {"SANE_STATUS_JAMMED", {"pdf", "--out", out + "/jam.pdf"}, "застряла бумага"},
        {"SANE_STATUS_IO_ERROR", {"files", "--dir", out, "--name", "io"}, "Связь со сканером"},
        {"SANE_STATUS_COVER_OPEN", {"files", "--dir", out, "--name", "cover"}, "Крышка"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        setReadStatus(c.status);
        QStringList args = {"--quiet", "--source", "Noname frontend-tester (test:0)"};
        args += c.command;
        const RunResult r = runScan(args);
        ASSERT_TRUE(r.finished) << "velorin-scan hung";
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_TRUE(fs::is_empty(out.toStdString())) << "nothing is written";
    }
}

// The chosen scanner is not connected: the list does not pretend it is, and says so.
TEST(SaneCli, SourcesSayWhenTheDefaultIsNotThere) {
    SaneTestApplication("sane_cli_test");
    const fs::path config = fs::path(std::getenv("XDG_CONFIG_HOME")) / "velorin";
    fs::create_directories(config);
    std::ofstream(config / "twain.ini") << "[DefaultSource]\nManufacturer=Noname\n"
                                           "ProductFamily=test:5\n"
                                           "ProductName=Noname frontend-tester (test:5)\n";
    const RunResult r = runScan({"sources"});
    fs::remove(config / "twain.ini");
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("  Noname frontend-tester (test:0)")) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("*")) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("test:5")) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("the default scanner was not found")) << r.err.toStdString();
}

// A driver that crashes or hangs on a later sheet: the sheets before it are written, the run ends
// with the driver's message and status 4 (saved, but not all).
TEST(SaneCli, PagesBeforeALostDriverAreWritten) {
    SaneTestApplication("sane_cli_test");
    const fs::path config = fs::path(std::getenv("XDG_CONFIG_HOME")) / "velorin";
    fs::create_directories(config);
    std::ofstream(config / "twain.ini") << "[SANE fake:0]\nSource=Automatic Document Feeder\n"
                                           "Mode=gray\nResolution=75\n";
    const QString out = QString::fromStdString((SaneTestScratch() / "lost").string());
    struct Case {
        const char* faults;
        QStringList command;
        const char* message;
    } cases[] = {
        {"crash=read;page=2", {"files", "--dir", out, "--name", "crash"}, "Драйвер сканера"},
        {"hang=read;page=3", {"pdf", "--out", out + "/hang.pdf"}, "Сканер не отвечает"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        fs::remove_all(out.toStdString());
        fs::create_directories(out.toStdString());
        QStringList args = {"--quiet", "--source", "Velorin Fault injector"};
        args += c.command;
        const RunResult r = runScan(
            args, {{"VELORIN_TEST_SANE_LIBRARY", qEnvironmentVariable("VELORIN_FAKE_SANE_LIBRARY")},
                   {"VELORIN_FAKE_SANE", c.faults},
                   {"VELORIN_SANE_TIMEOUT", "1"}});
        ASSERT_TRUE(r.finished) << "velorin-scan hung";
        EXPECT_EQ(r.exitCode, 4) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        if (c.command.front() == "files") {
            EXPECT_TRUE(fs::exists(out.toStdString() + "/crash_1.jpg"));
            EXPECT_FALSE(fs::exists(out.toStdString() + "/crash_2.jpg"));
        } else {
            QProcess info;
            info.start("pdfinfo", {out + "/hang.pdf"});
            ASSERT_TRUE(info.waitForFinished(30000));
            EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput())
                            .contains(QRegularExpression("Pages:\\s+2\\n")));
        }
    }
    fs::remove(config / "twain.ini");
}

}  // namespace
