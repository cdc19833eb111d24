// velorin-scan ended by a signal in the middle of a slow scanner's batch: the batch stops, what
// arrived is written, the status is 4 with a line that says why, and no temporary file stays.
#include <signal.h>

#include <QThread>
#include <chrono>
#include <cstring>

#include "tests/cli_scan_fixture.h"

namespace {

// 40 pages of 50 ms each: the signal comes well before the end.
const QString kSlowBatch = "pages=40;width=300;height=424;dpi=36;mode=rgb;delay=50";
// The pages a files scan took so far are written once its batch is over: the signal comes this
// long after the start, when a few pages have arrived.
constexpr auto kFilesMoment = std::chrono::milliseconds(700);

struct TStopped {
    int exitCode = -1;  // -1: ended by the signal itself
    QString err;
};

// Starts velorin-scan with args and sends signal once the third page has arrived (a PDF scan
// names each page as it arrives) or at kFilesMoment (a files scan).
TStopped ScanAndSignal(const QString& scratch, const QStringList& args, int signal) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.remove("WINDIR");
    env.insert("XDG_CONFIG_HOME", scratch + "/config");
    env.insert("TMPDIR", scratch + "/tmp");
    QDir().mkpath(scratch + "/tmp");
    QDir().mkpath(scratch + "/sane");
    QFile(scratch + "/sane/dll.conf").open(QIODevice::WriteOnly);
    env.insert("SANE_CONFIG_DIR", scratch + "/sane");
    env.insert("VELORIN_VIRTUAL_SCANNER", kSlowBatch);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(binDir() + "/velorin-scan", args);
    EXPECT_TRUE(process.waitForStarted(10000));
    QString err;
    if (args.front() == "pdf") {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!err.contains("страница 3 ") && process.state() == QProcess::Running &&
               std::chrono::steady_clock::now() < until) {
            process.waitForReadyRead(100);
            err += QString::fromUtf8(process.readAllStandardError());
        }
        EXPECT_TRUE(err.contains("страница 3 ")) << err.toStdString();
    } else {
        QThread::msleep(kFilesMoment.count());
    }
    EXPECT_EQ(process.state(), QProcess::Running) << "ended before the signal";
    // Never 0: that would signal the whole process group, the test runner included.
    if (const pid_t pid = pid_t(process.processId()); pid > 0) ::kill(pid, signal);
    EXPECT_TRUE(process.waitForFinished(30000));
    err += QString::fromUtf8(process.readAllStandardError());
    TStopped stopped;
    stopped.err = err;
    stopped.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return stopped;
}

int ArrivedPages(const QString& err) {
    return int(err.count(QRegularExpression("страница \\d+ (отсканирована|\\()")));
}

class CliEndSignal : public CliScan {};

}  // namespace

TEST_F(CliEndSignal, ASignalStopsTheBatchAndWhatArrivedIsWritten) {
    struct Case {
        const char* command;
        int signal;
        const char* name;
    };
    for (const Case& c : {Case{"pdf", SIGTERM, "SIGTERM"}, Case{"pdf", SIGINT, "SIGINT"},
                          Case{"files", SIGTERM, "SIGTERM"}, Case{"files", SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(std::string(c.command) + " " + c.name);
        QDir(out).removeRecursively();
        QDir(scratch + "/tmp").removeRecursively();
        QDir().mkpath(out);
        const QStringList args = QString(c.command) == "pdf"
                                     ? QStringList{"pdf", "--out", out + "/doc.pdf"}
                                     : QStringList{"files", "--dir", out, "--name", "p"};
        const TStopped stopped = ScanAndSignal(scratch, args, c.signal);
        EXPECT_EQ(stopped.exitCode, 4) << stopped.err.toStdString();
        EXPECT_TRUE(stopped.err.contains(QString("остановлено сигналом ") + c.name))
            << stopped.err.toStdString();
        const int arrived = ArrivedPages(stopped.err);
        EXPECT_GE(arrived, 1);
        EXPECT_LT(arrived, 40) << "the batch did not stop";
        if (QString(c.command) == "pdf") {
            EXPECT_EQ(outFiles(), QStringList{"doc.pdf"});
            QProcess qpdf;
            qpdf.start("qpdf", {"--show-npages", out + "/doc.pdf"});
            ASSERT_TRUE(qpdf.waitForFinished(30000));
            EXPECT_EQ(QString::fromUtf8(qpdf.readAllStandardOutput()).trimmed().toInt(), arrived);
        } else {
            EXPECT_EQ(int(outFiles().size()), arrived);
            for (const QString& name : outFiles())
                EXPECT_GT(jpegSize(out + "/" + name).first, 0) << name.toStdString();
        }
        // The toolkit's own runtime folder aside.
        EXPECT_TRUE(QDir(scratch + "/tmp").entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

// Killed outright, a PDF scan leaves the earlier file of its name as it was.
TEST_F(CliEndSignal, AKilledPdfScanLeavesTheEarlierFileWhole) {
    const QString target = out + "/doc.pdf";
    {
        QFile earlier(target);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("the earlier document");
    }
    const TStopped stopped = ScanAndSignal(scratch, {"pdf", "--out", target}, SIGKILL);
    EXPECT_EQ(stopped.exitCode, -1);
    QFile earlier(target);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("the earlier document"));
}
