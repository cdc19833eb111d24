#pragma once
// velorin-scan run as a user would, against the virtual scanner, without a display: the
// fixture of the command-line tests.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cmath>
#include <cstdlib>
#include <utility>
#include "tests/support/pdf_images.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/small_mount.h"

inline QString binDir() {
    return QString::fromLocal8Bit(std::getenv("VELORIN_BIN_DIR"));
}

struct RunResult {
    int exitCode = -1;
    QString out;
    QString err;
};

// The environment a tool runs in: its own settings, temporary and SANE folders in scratch.
inline QProcessEnvironment toolEnvironment(const QString& scanner, const QString& scratch,
                                           const QStringList& extraEnv = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& setting : extraEnv)
        env.insert(setting.section('=', 0, 0), setting.section('=', 1));
    // The tool must need no screen: no X server, no platform chosen for it.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.insert("XDG_CONFIG_HOME", scratch + "/config");
    env.insert("XDG_CACHE_HOME", scratch + "/cache");
    env.insert("TMPDIR", scratch + "/tmp");
    env.remove("WINDIR");
    // No SANE backend of the machine: their search is slow and leaks what it loads.
    QDir().mkpath(scratch + "/sane");
    QFile(scratch + "/sane/dll.conf").open(QIODevice::WriteOnly);
    env.insert("SANE_CONFIG_DIR", scratch + "/sane");
    if (!scanner.isEmpty()) env.insert("VELORIN_VIRTUAL_SCANNER", scanner);
    QDir().mkpath(scratch + "/tmp");
    return env;
}

inline RunResult runTool(const QString& program, const QStringList& args, const QString& scanner,
                         const QString& scratch, const QStringList& extraEnv = {}) {
    QProcess process;
    process.setProcessEnvironment(toolEnvironment(scanner, scratch, extraEnv));
    process.start(program, args);
    EXPECT_TRUE(process.waitForFinished(240000)) << "velorin-scan did not finish";
    RunResult result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// Width and height from the first start-of-frame marker of a JPEG file.
inline std::pair<int, int> jpegSize(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {0, 0};
    const QByteArray data = file.readAll();
    for (int i = 2; i + 9 < data.size(); ++i) {
        const auto marker = static_cast<unsigned char>(data[i + 1]);
        if (static_cast<unsigned char>(data[i]) == 0xFF && marker >= 0xC0 && marker <= 0xC2) {
            const auto byte = [&](int k) { return static_cast<unsigned char>(data[i + k]); };
            return {byte(7) << 8 | byte(8), byte(5) << 8 | byte(6)};
        }
    }
    return {0, 0};
}

class CliScan : public ::testing::Test {
protected:
    void SetUp() override {
        scratch = ToQString(FreshScratchFolder());
        ASSERT_TRUE(QDir().mkpath(scratch + "/out"));
        out = scratch + "/out";
    }
    RunResult scan(const QStringList& args, const QString& scanner,
                   const QStringList& extraEnv = {}) {
        return runTool(binDir() + "/velorin-scan", args, scanner, scratch, extraEnv);
    }
    // Under timeout(1): a tool that never ends gives status 124 instead of holding the test.
    RunResult scanWithin60s(const QStringList& args, const QString& scanner) {
        return runTool("timeout", QStringList{"-k", "5", "60", binDir() + "/velorin-scan"} + args,
                       scanner, scratch);
    }
    QStringList outFiles() const {
        return QDir(out).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
    // The virtual scanner's settings with its log of the sheets it feeds.
    QString withFedLog(const QString& settings) const { return settings + ";fedlog=" + fedLog(); }
    QString fedLog() const { return scratch + "/fed.log"; }
    int sheetsFed() const {
        QFile log(fedLog());
        if (!log.open(QIODevice::ReadOnly)) return 0;
        return int(log.readAll().count('\n'));
    }
    void forgetSheets() const { QFile::remove(fedLog()); }
    QString scratch;
    QString out;
};

inline const QString SmallPages = "pages=3;width=200;height=283;dpi=25;mode=rgb";
