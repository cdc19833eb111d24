// velorin-scan as an office batch tool: the answers to wrong and edge arguments, with nothing
// fed on a refusal; name patterns and --split with their collisions; flatbed batches asked for
// on a terminal; a PDF written to standard output.
#include <pty.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDate>
#include <QThread>
#include <chrono>
#include <memory>

#include "tests/cli_scan_fixture.h"

namespace {

QString pdfInfoOf(const QString& pdf) {
    QProcess info;
    info.start("pdfinfo", {pdf});
    EXPECT_TRUE(info.waitForFinished(60000));
    return QString::fromUtf8(info.readAllStandardOutput());
}

int pagesOf(const QString& pdf) {
    static const QRegularExpression pages("Pages:\\s+(\\d+)");
    const QRegularExpressionMatch match = pages.match(pdfInfoOf(pdf));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

bool qpdfChecks(const QString& pdf) {
    QProcess qpdf;
    qpdf.start("qpdf", {"--check", pdf});
    return qpdf.waitForFinished(120000) && qpdf.exitCode() == 0;
}

class CliBatch : public CliScan {
protected:
    QString scanner(const QString& settings) const { return withFedLog(settings); }
};

// Each answer the tool once got wrong, now right: a refusal names its value, exits 2 and feeds
// no sheet; what is allowed is scanned.
TEST_F(CliBatch, WrongAnswersAreRightAndARefusalFeedsNothing) {
    QDir().mkpath(out + "/Scans");
    struct Case {
        QStringList args;
        int status;
        QString said;     // part of standard error
        QString written;  // the file written, in out; "" for none
    };
    const Case cases[] = {
        {{"files", "--dir", out, "--name", "d", "--width", "0"}, 2, "--width 0: размер", ""},
        {{"files", "--dir", out, "--name", "d", "--width", "-5"}, 2, "--width -5: размер", ""},
        {{"files", "--dir", out, "--name", "d", "--height", "-3"}, 2, "--height -3: размер", ""},
        {{"files", "--dir", out, "--name", "d", "--width", "99999"}, 2, "от 1 до 65500", ""},
        {{"pdf", "--out", "."}, 2, "«.» — каталог, а не имя файла", ""},
        {{"pdf", "--out", ".."}, 2, "«..» — каталог", ""},
        {{"pdf", "--out", out + "/Scans"}, 2, "«" + out + "/Scans» — каталог", ""},
        {{"--resolution", "5000", "pdf", "--out", out + "/r.pdf"},
         2,
         "--resolution 5000: сканер",
         ""},
        {{"--resolution", "333", "pdf", "--out", out + "/r333.pdf"}, 0, "", "r333.pdf"},
        {{"files", "--dir", out, "--name", "{page}"}, 2, "неизвестное поле {page}", ""},
        {{"--resolution=50", "pdf", "--out", out + "/eq"}, 0, "", "eq.pdf"},
        {{"--mode", "grey", "--paper", "a4", "pdf", "--out", out + "/grey"}, 0, "", "grey.pdf"},
        {{"--mode=GRAY", "pdf", "--out", out + "/scan_04.01.2027"}, 0, "", "scan_04.01.2027.pdf"},
        {{"pdf", "--out", out + "/upper.PDF"}, 0, "", "upper.PDF"},
        {{"files", "--dir", out, "--name", "w", "--width", "50"}, 0, "", "w_1.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        forgetSheets();
        const QStringList before = outFiles();
        const RunResult r = scan(c.args, scanner("pages=1;width=100;height=140;dpi=50"));
        EXPECT_EQ(r.exitCode, c.status) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.said)) << r.err.toStdString();
        if (c.status != 0) {
            EXPECT_EQ(sheetsFed(), 0) << "a sheet was fed before the refusal";
            EXPECT_EQ(outFiles(), before);
        } else {
            EXPECT_EQ(sheetsFed(), 1);
            EXPECT_TRUE(outFiles().contains(c.written)) << outFiles().join(' ').toStdString();
        }
    }
}

// A folder that cannot be written to is refused before the first sheet, for files as for pdf;
// so is a write-protected target file.
TEST_F(CliBatch, UnwritableTargetsAreRefusedBeforeTheFirstSheet) {
    const QString locked = out + "/locked";
    QDir().mkpath(locked);
    // For root, permissions do not hold: the folder is a read-only file system instead.
    std::unique_ptr<TSmallMount> mount;
    if (geteuid() == 0) {
        mount = std::make_unique<TSmallMount>(locked.toStdString(), 64);
        if (!mount->Mounted()) GTEST_SKIP() << mount->WhyNot();
        ASSERT_EQ(::mount("tmpfs", locked.toLocal8Bit().constData(), "tmpfs",
                          MS_REMOUNT | MS_RDONLY, nullptr),
                  0);
    } else {
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    struct Case {
        QStringList args;
        QString said;
    };
    QList<Case> cases = {
        {{"files", "--dir", locked, "--name", "d"}, "в каталог «" + locked + "» нельзя записать"},
        {{"pdf", "--out", locked + "/a.pdf"}, "в каталог «" + locked + "» нельзя записать"},
        {{"pdf", "--split", "1", "--out", locked + "/a_{n}.pdf"}, "нельзя записать"},
        {{"files", "--dir", "/proc", "--name", "d"}, "в каталог «/proc» нельзя записать"},
    };
    if (geteuid() != 0) {
        QFile protectedFile(out + "/kept.pdf");
        ASSERT_TRUE(protectedFile.open(QIODevice::WriteOnly));
        protectedFile.write("the operator's own");
        protectedFile.close();
        QFile::setPermissions(out + "/kept.pdf", QFileDevice::ReadOwner);
        cases.append({{"pdf", "--out", out + "/kept.pdf"},
                      "файл «" + out + "/kept.pdf» нельзя перезаписать"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        forgetSheets();
        const RunResult r = scan(c.args, scanner(SmallPages));
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.said)) << r.err.toStdString();
        EXPECT_EQ(sheetsFed(), 0);
    }
    QFile::setPermissions(locked,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Patterns number the files from the first free number; an existing file is never replaced.
TEST_F(CliBatch, PatternsAndSplitTakeTheFirstFreeNumbers) {
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    QFile existing(out + "/part_2.pdf");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("not ours");
    existing.close();

    // Seven pages in parts of three: 3, 3, 1, around the part_2.pdf that is there.
    RunResult r = scan({"pdf", "--split", "3", "--out", out + "/part_{n}"},
                       scanner("pages=7;width=60;height=80;dpi=20"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(pagesOf(out + "/part_1.pdf"), 3);
    EXPECT_EQ(pagesOf(out + "/part_3.pdf"), 3);
    EXPECT_EQ(pagesOf(out + "/part_4.pdf"), 1);
    EXPECT_TRUE(qpdfChecks(out + "/part_4.pdf"));
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("not ours"));
    existing.close();

    // Without a number field, --split numbers after an underscore.
    r = scan({"pdf", "--split", "2", "--out", out + "/box.pdf"},
             scanner("pages=3;width=60;height=80;dpi=20"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(pagesOf(out + "/box_1.pdf"), 2);
    EXPECT_EQ(pagesOf(out + "/box_2.pdf"), 1);

    r = scan({"files", "--dir", out, "--name", "inv_{date}_{n:03}"},
             scanner("pages=2;width=60;height=80;dpi=20"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(outFiles().contains("inv_" + today + "_001.jpg"))
        << outFiles().join(' ').toStdString();
    EXPECT_TRUE(outFiles().contains("inv_" + today + "_002.jpg"));
    r = scan({"pdf", "--out", out + "/day_{date}"}, scanner("pages=1;width=60;height=80;dpi=20"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(outFiles().contains("day_" + today + "_1.pdf"))
        << outFiles().join(' ').toStdString();
}

// Runs at once into one folder with one pattern: every page is in a file of its own run, no
// file is overwritten and no number is skipped.
TEST_F(CliBatch, RunsAtOnceIntoOneFolderShareTheNumbers) {
    constexpr int kRuns = 3, kPages = 4;
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int run = 0; run < kRuns; ++run) {
        auto process = std::make_unique<QProcess>();
        // Each run's pages have a width of their own, so each file tells whose it is.
        process->setProcessEnvironment(toolEnvironment(
            QString("pages=%1;width=%2;height=90;dpi=20;delay=30").arg(kPages).arg(60 + run),
            scratch));
        process->start(binDir() + "/velorin-scan",
                       {"--quiet", "pdf", "--split", "1", "--out", out + "/doc_{n:02}.pdf"});
        runs.push_back(std::move(process));
    }
    for (auto& process : runs) {
        ASSERT_TRUE(process->waitForFinished(240000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
    }
    QStringList expected;
    for (int k = 1; k <= kRuns * kPages; ++k)
        expected << QString("doc_%1.pdf").arg(k, 2, 10, QChar('0'));
    EXPECT_EQ(outFiles(), expected);
    QMap<int, int> pagesOfRun;
    for (const QString& name : outFiles()) {
        const QList<QStringList> rows = PdfImageRows(out + "/" + name);
        ASSERT_EQ(rows.size(), 1) << name.toStdString();
        ++pagesOfRun[rows[0][3].toInt()];
    }
    for (int run = 0; run < kRuns; ++run) EXPECT_EQ(pagesOfRun.value(60 + run), kPages);
    EXPECT_TRUE(QDir(out).entryList({".velorin-scan*"}, QDir::Hidden | QDir::Files).isEmpty());
}

// The PDF goes to standard output, whole and alone; the progress stays on standard error.
TEST_F(CliBatch, PdfToStandardOutput) {
    const RunResult r = scan({"pdf", "--out", "-"}, scanner(SmallPages));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("страница 3 отсканирована"));
    EXPECT_TRUE(r.err.contains("в стандартный вывод")) << r.err.toStdString();
    QProcess tool;
    tool.setProcessEnvironment(toolEnvironment(scanner(SmallPages), scratch));
    tool.setStandardOutputFile(out + "/piped.pdf");
    tool.start(binDir() + "/velorin-scan", {"--quiet", "pdf", "--out", "-"});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0);
    QFile piped(out + "/piped.pdf");
    ASSERT_TRUE(piped.open(QIODevice::ReadOnly));
    EXPECT_TRUE(piped.readAll().startsWith("%PDF-1."));
    EXPECT_EQ(pagesOf(out + "/piped.pdf"), 3);
    EXPECT_TRUE(qpdfChecks(out + "/piped.pdf"));
    EXPECT_EQ(outFiles(), QStringList{"piped.pdf"});
    EXPECT_TRUE(QDir(scratch + "/tmp").entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// What a terminal session with the tool showed, and how it ended.
struct TTerminalRun {
    QByteArray screen;
    int status = -1;
};

// Runs velorin-scan on a pseudo-terminal and answers each prompt with the next answer.
TTerminalRun runOnTerminal(const QStringList& args, const QProcessEnvironment& environment,
                           const QList<QByteArray>& answers) {
    QByteArrayList arguments;
    arguments << (binDir() + "/velorin-scan").toLocal8Bit();
    for (const QString& arg : args) arguments << arg.toLocal8Bit();
    QByteArrayList settings;
    for (const QString& setting : environment.toStringList()) settings << setting.toLocal8Bit();
    std::vector<char*> argv, envp;
    for (QByteArray& a : arguments) argv.push_back(a.data());
    for (QByteArray& e : settings) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    TTerminalRun run;
    if (child < 0) return run;
    const QByteArray prompt = QString::fromUtf8("q и Enter — закончить").toUtf8();
    int answered = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        char buffer[4096];
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got <= 0) break;  // the tool has ended: the terminal is gone
        run.screen.append(buffer, got);
        if (run.screen.count(prompt) > answered && answered < answers.size()) {
            const QByteArray& answer = answers[answered++];
            EXPECT_EQ(write(terminal, answer.constData(), std::size_t(answer.size())),
                      answer.size());
        }
        if (std::chrono::steady_clock::now() > until) {
            kill(child, SIGKILL);
            break;
        }
    }
    close(terminal);
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// On the glass one page is scanned a time: --batch-prompt asks before each further page until
// "q", --batch-count scans its number of pages; the pages are numbered on across the scans.
TEST_F(CliBatch, FlatbedBatchesAskOnTheTerminal) {
    const QProcessEnvironment environment =
        toolEnvironment(scanner("pages=5;width=60;height=80;dpi=20"), scratch);
    const TTerminalRun asked =
        runOnTerminal({"--flatbed", "--batch-prompt", "pdf", "--out", out + "/book.pdf"},
                      environment, {"\n", "\n", "q\n"});
    EXPECT_EQ(asked.status, 0) << asked.screen.toStdString();
    EXPECT_EQ(pagesOf(out + "/book.pdf"), 3);
    EXPECT_EQ(sheetsFed(), 3);
    const QString screen = QString::fromUtf8(asked.screen);
    EXPECT_TRUE(screen.contains("страница 3 отсканирована")) << screen.toStdString();
    EXPECT_EQ(screen.count("q и Enter — закончить"), 3) << screen.toStdString();

    forgetSheets();
    // The terminal's end finishes the batch as "q" does.
    const TTerminalRun counted =
        runOnTerminal({"--flatbed", "--batch-count", "4", "files", "--dir", out, "--name", "page"},
                      environment, {});
    EXPECT_EQ(counted.status, 0) << counted.screen.toStdString();
    EXPECT_EQ(sheetsFed(), 4);
    for (int k = 1; k <= 4; ++k)
        EXPECT_TRUE(outFiles().contains(QString("page_%1.jpg").arg(k)))
            << outFiles().join(' ').toStdString();
    EXPECT_FALSE(QString::fromUtf8(counted.screen).contains("закончить"));
}

}  // namespace
