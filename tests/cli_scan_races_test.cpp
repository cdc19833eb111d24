// velorin-scan against other runs and kills: runs at once into one folder under one name lose no
// page, and a run killed in the middle of its PDF leaves no temporary file, or one the next save
// removes where the file system gives no unnamed files.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <memory>
#include <string>
#include <vector>

#include "tests/cli_scan_fixture.h"

namespace {

// The files a run reports as written, from its progress lines.
QStringList reportedFiles(const QString& err) {
    static const QRegularExpression line("^velorin-scan: страница \\d+ \\(\\d+ x \\d+\\) -> (.*)$",
                                         QRegularExpression::MultilineOption);
    QStringList files;
    for (auto it = line.globalMatch(err); it.hasNext();) files << it.next().captured(1);
    return files;
}

// Whether the process has a file of folder open: its save has begun. The file the tool makes
// and drops to see that the folder takes files, before it scans, is no save.
bool writesInto(qint64 pid, const QString& folder) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    const QByteArray prefix = (folder + "/").toLocal8Bit();
    const QByteArray probe = (folder + "/.velorin-scan.~").toLocal8Bit();
    DIR* listing = ::opendir(fds.c_str());
    if (!listing) return false;
    bool found = false;
    while (const dirent* entry = ::readdir(listing)) {
        char target[4096];
        const ssize_t length =
            ::readlink((fds + "/" + entry->d_name).c_str(), target, sizeof target - 1);
        const QByteArray path(target, int(length > 0 ? length : 0));
        if (path.startsWith(prefix) && !path.startsWith(probe)) found = true;
    }
    ::closedir(listing);
    return found;
}

class CliScanRaces : public CliScan {
protected:
    std::unique_ptr<QProcess> start(const QStringList& args, const QString& scanner,
                                    const QStringList& extraEnv = {}) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(toolEnvironment(scanner, scratch, extraEnv));
        process->start(binDir() + "/velorin-scan", args);
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }
};

// Each run's pages are one pixel wider than the run before's, so every file tells whose page it
// is; within a run the pages differ by the number drawn on them.
TEST_F(CliScanRaces, RunsAtOnceIntoOneFolderUnderOneNameLoseNoPage) {
    constexpr int kPages = 100;
    struct Case {
        int runs;
        QStringList env;
    };
    const Case cases[] = {{2, {}}, {4, {}}, {2, {"VELORIN_NAMED_TEMP_FILES=1"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 runs %2").arg(c.runs).arg(c.env.join(' ')).toStdString());
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        std::vector<std::unique_ptr<QProcess>> runs;
        for (int run = 0; run < c.runs; ++run) {
            const QString scanner =
                QString("pages=%1;width=%2;height=120;dpi=25;mode=rgb").arg(kPages).arg(100 + run);
            runs.push_back(start({"files", "--dir", out, "--name", "doc"}, scanner, c.env));
        }
        QSet<QString> reported;
        for (int run = 0; run < c.runs; ++run) {
            QProcess& process = *runs[std::size_t(run)];
            ASSERT_TRUE(process.waitForFinished(240000));
            const QString err = QString::fromUtf8(process.readAllStandardError());
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(process.exitCode(), 0) << err.toStdString();
            const QStringList files = reportedFiles(err);
            EXPECT_EQ(files.size(), kPages) << err.toStdString();
            QSet<QByteArray> contents;
            for (const QString& file : files) {
                EXPECT_FALSE(reported.contains(file)) << file.toStdString() << " reported twice";
                reported.insert(file);
                EXPECT_EQ(jpegSize(file).first, 100 + run) << file.toStdString();
                QFile page(file);
                EXPECT_TRUE(page.open(QIODevice::ReadOnly)) << file.toStdString();
                contents.insert(page.readAll());
            }
            EXPECT_EQ(contents.size(), kPages) << "a page of run " << run << " is not on disk";
        }
        QSet<QString> numbered;
        for (int k = 1; k <= c.runs * kPages; ++k)
            numbered.insert(out + QString("/doc_%1.jpg").arg(k));
        const QStringList listed = outFiles();
        QSet<QString> onDisk;
        for (const QString& name : listed) onDisk.insert(out + "/" + name);
        EXPECT_EQ(onDisk, numbered);
        EXPECT_EQ(reported, numbered);
    }
}

// Killed while its PDF is being written (its pages go into the file as they come), a run leaves
// nothing in the folder; with named temporary files it leaves one, which the next save into the
// folder removes.
TEST_F(CliScanRaces, AKillDuringAPdfSaveLeavesNoTemporaryFile) {
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary files" : "unnamed temporary files");
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        if (!named) {
            const int probe = ::open(out.toLocal8Bit().constData(), O_TMPFILE | O_RDWR, 0600);
            if (probe < 0) continue;  // this file system makes no unnamed files
            ::close(probe);
        }
        const QStringList env = named ? QStringList{"VELORIN_NAMED_TEMP_FILES=1"} : QStringList{};
        auto run = start({"pdf", "--out", out + "/doc.pdf"}, "pages=200;dpi=100;mode=rgb", env);
        QElapsedTimer waited;
        waited.start();
        bool writing = false;
        while (!(writing = writesInto(run->processId(), out)) && !run->waitForFinished(1) &&
               waited.elapsed() < 60000) {
        }
        ASSERT_TRUE(writing) << "the run never began its file";
        run->kill();
        ASSERT_TRUE(run->waitForFinished(10000));
        const QStringList left = outFiles();
        if (named) {
            ASSERT_EQ(left.size(), 1) << left.join(' ').toStdString();
            EXPECT_TRUE(left[0].startsWith("doc.pdf.~")) << left[0].toStdString();
        } else {
            EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
        }
        const RunResult next = scan({"pdf", "--out", out + "/next.pdf"}, SmallPages, env);
        EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
        EXPECT_EQ(outFiles(), QStringList{"next.pdf"});
    }
}

}  // namespace
