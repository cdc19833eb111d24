// velorin-scan against SANE's test backend, without a display: a device that reports an error
// ends the run with the device's message and status 1, however the error comes.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

RunResult runScan(const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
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

}  // namespace
