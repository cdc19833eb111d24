// velorin-scan against SANE's test backend, without a display: a device that reports an error
// ends the run with the device's message and status 1, however the error comes.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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
#include "tests/support/pdf_images.h"

namespace fs = std::filesystem;

namespace {

struct RunResult {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// Sets one option of the test backend's configuration.
void setTestOption(const std::string& option, const std::string& value) {
    const fs::path conf = fs::path(std::getenv("SANE_CONFIG_DIR")) / "test.conf";
    std::stringstream text;
    text << std::ifstream(conf).rdbuf();
    std::string lines = text.str();
    const std::string key = "\n" + option + " ";
    const std::string::size_type at = lines.find(key);
    ASSERT_NE(at, std::string::npos);
    const std::string::size_type end = lines.find('\n', at + 1);
    lines.replace(at + 1, end - at - 1, option + " " + value);
    std::ofstream(conf) << lines;
}

// The test backend answers every read with the given status.
void setReadStatus(const std::string& status) {
    setTestOption("read-status-code", "\"" + status + "\"");
}

// velorin-scan's environment: no display, the scratch folder for temporary files, and the given
// variables.
QProcessEnvironment scanEnvironment(const std::vector<std::pair<QString, QString>>& set = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : set) env.insert(name, value);
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.insert("TMPDIR", QString::fromStdString(SaneTestScratch().string()));
    return env;
}

// Runs velorin-scan with the given variables set for it alone.
RunResult runScan(const QStringList& args,
                  const std::vector<std::pair<QString, QString>>& set = {}) {
    const QProcessEnvironment env = scanEnvironment(set);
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

// While nothing is chosen, the first scanner found is the default: marked in the list, and
// scanned from without --source (the virtual scanner would make a 64 x 48 page here).
TEST(SaneCli, TheFirstScannerFoundIsTheDefault) {
    SaneTestApplication("sane_cli_test");
    setReadStatus("Default");  // a test before may have left an error there
    fs::remove(fs::path(std::getenv("XDG_CONFIG_HOME")) / "velorin" / "twain.ini");
    const RunResult list = runScan({"sources"});
    ASSERT_TRUE(list.finished);
    EXPECT_EQ(list.exitCode, 0) << list.err.toStdString();
    EXPECT_TRUE(list.out.contains("  Virtual scanner (test pages)\n")) << list.out.toStdString();
    EXPECT_TRUE(list.out.contains("* Noname frontend-tester (test:0)\n")) << list.out.toStdString();
    EXPECT_EQ(list.out.count("*"), 1) << list.out.toStdString();

    const fs::path out = SaneTestScratch() / "default";
    fs::remove_all(out);
    fs::create_directories(out);
    const RunResult scan =
        runScan({"files", "--dir", QString::fromStdString(out.string()), "--name", "page"},
                {{"VELORIN_VIRTUAL_SCANNER", "pages=1;width=64;height=48"}});
    ASSERT_TRUE(scan.finished);
    EXPECT_EQ(scan.exitCode, 0) << scan.err.toStdString();
    EXPECT_TRUE(fs::exists(out / "page_1.jpg")) << scan.err.toStdString();
    EXPECT_FALSE(scan.err.contains("(64 x 48)")) << scan.err.toStdString();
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
    EXPECT_TRUE(r.err.contains("сканер по умолчанию не найден")) << r.err.toStdString();
}

// A driver that crashes or hangs on a later sheet, or a sheet that will not feed: the sheets
// before it are written, the run ends with the driver's message and status 4 (saved, but not
// all).
TEST(SaneCli, PagesBeforeALostDriverAreWritten) {
    SaneTestApplication("sane_cli_test");
    const fs::path config = fs::path(std::getenv("XDG_CONFIG_HOME")) / "velorin";
    fs::create_directories(config);
    std::ofstream(config / "twain.ini") << "[SANE fake:0]\nSource=Automatic Document Feeder\n"
                                           "Mode=gray\nResolution=75\n";
    const QString out = QString::fromStdString((SaneTestScratch() / "lost").string());
    struct Case {
        const char* faults;
        bool pdf;
        const char* message;
        int written;
    } cases[] = {
        {"crash=read;page=2", false, "Драйвер сканера", 1},
        {"hang=read;page=3", true, "Сканер не отвечает", 2},
        // Between sheets: the next one is started once the page before it is through.
        {"crash=start;page=3", false, "Драйвер сканера", 2},
        {"hang=start;page=2", true, "Сканер не отвечает", 1},
        {"jam=2", true, "застряла бумага", 1},
        {"jam=3", false, "застряла бумага", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        fs::remove_all(out.toStdString());
        fs::create_directories(out.toStdString());
        QStringList args = {"--quiet", "--source", "Velorin Fault injector"};
        args += c.pdf ? QStringList{"pdf", "--out", out + "/lost.pdf"}
                      : QStringList{"files", "--dir", out, "--name", "lost"};
        const RunResult r = runScan(
            args, {{"VELORIN_TEST_SANE_LIBRARY", qEnvironmentVariable("VELORIN_FAKE_SANE_LIBRARY")},
                   {"VELORIN_FAKE_SANE", c.faults},
                   {"VELORIN_SANE_TIMEOUT", "1"}});
        ASSERT_TRUE(r.finished) << "velorin-scan hung";
        EXPECT_EQ(r.exitCode, 4) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        if (!c.pdf) {
            for (int page = 1; page <= c.written + 1; ++page)
                EXPECT_EQ(fs::exists(out.toStdString() + "/lost_" + std::to_string(page) + ".jpg"),
                          page <= c.written)
                    << page;
        } else {
            QProcess info;
            info.start("pdfinfo", {out + "/lost.pdf"});
            ASSERT_TRUE(info.waitForFinished(30000));
            EXPECT_TRUE(
                QString::fromUtf8(info.readAllStandardOutput())
                    .contains(QRegularExpression(QString("Pages:\\s+%1\\n").arg(c.written))));
        }
    }
    fs::remove(config / "twain.ini");
}

}  // namespace

// What pdfimages -list says of each image: "width height color bpc".
QStringList imageKinds(const QString& pdf) {
    QStringList kinds;
    for (const QStringList& cols : PdfImageRows(pdf))
        kinds << QStringList{cols[3], cols[4], cols[5], cols[7]}.join(' ');
    return kinds;
}

// The scanner options reach a SANE device: a feeder batch from the command line alone, with
// its mode, resolution and paper; what the device cannot do ends the run with what it offers.
TEST(SaneCli, ScannerOptionsReachTheDevice) {
    SaneTestApplication("sane_cli_test");
    const QString out = QString::fromStdString((SaneTestScratch() / "options").string());
    fs::create_directories(out.toStdString());
    setReadStatus("Default");  // a test before may have left an error there
    const QStringList device = {"--quiet", "--source", "Noname frontend-tester (test:0)"};

    // The stored settings are the glass, colour, 300 dpi: the options replace them all.
    const RunResult feeder =
        runScan(device + QStringList{"--feeder", "--mode", "gray", "--resolution", "75", "--paper",
                                     "A5", "pdf", "--out", out + "/feeder.pdf"});
    ASSERT_TRUE(feeder.finished);
    EXPECT_EQ(feeder.exitCode, 0) << feeder.err.toStdString();
    const QStringList kinds = imageKinds(out + "/feeder.pdf");
    // The test device's feeder holds ten sheets; A5 at 75 dpi is 437 x 620.
    EXPECT_EQ(kinds, QStringList(10, "437 620 rgb 8")) << kinds.join('\n').toStdString();

    const RunResult glass =
        runScan(device + QStringList{"--flatbed", "--mode", "gray", "--resolution", "75", "--paper",
                                     "A5", "pdf", "--compact", "--out", out + "/glass.pdf"});
    EXPECT_EQ(glass.exitCode, 0) << glass.err.toStdString();
    EXPECT_EQ(imageKinds(out + "/glass.pdf").size(), 1);

    struct Refusal {
        QStringList options;
        const char* line;
    } refusals[] = {
        {{"--resolution", "5000"},
         "--resolution 5000: сканер этого не умеет; он предлагает от 1 до 1200 dpi"},
        {{"--paper", "Legal"}, "--paper Legal: сканер этого не умеет; он предлагает A4, A5"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.line);
        fs::remove((out + "/x.pdf").toStdString());
        const RunResult run = runScan(device + r.options + QStringList{"pdf", "--out", out + "/x"});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(r.line)) << run.err.toStdString();
        EXPECT_FALSE(fs::exists((out + "/x.pdf").toStdString()));
    }
}

// Any resolution of the device's range reaches it, and a part of its area (SANE's tl-x, tl-y,
// br-x, br-y): W mm at D dpi is round(W / 25.4 * D) pixels, within the pixel the device's own
// rounding takes. Outside the range or the area the run ends before the device scans, naming
// what it offers.
TEST(SaneCli, ResolutionsOfTheRangeAndPartsOfTheArea) {
    SaneTestApplication("sane_cli_test");
    setReadStatus("Default");
    const QString out = QString::fromStdString((SaneTestScratch() / "range").string());
    fs::create_directories(out.toStdString());
    const QStringList device = {"--quiet", "--source", "test:0", "--flatbed", "--mode", "gray"};
    struct Case {
        QStringList options;
        int width, height, dpi;
    } cases[] = {
        {{"--resolution", "50"}, 413, 585, 50},  // the stored A4
        {{"--resolution", "333", "--area", "0,0,86,54"}, 1127, 708, 333},
        {{"--resolution", "1200", "--area", "10,20,20,10"}, 945, 472, 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const QString pdf = out + "/page.pdf";
        fs::remove(pdf.toStdString());
        const RunResult r =
            runScan(device + c.options + QStringList{"pdf", "--page-size", "scan", "--out", pdf});
        ASSERT_TRUE(r.finished);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QList<QStringList> rows = PdfImageRows(pdf);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_NEAR(rows[0][3].toInt(), c.width, 1) << rows[0].join(' ').toStdString();
        EXPECT_NEAR(rows[0][4].toInt(), c.height, 1) << rows[0].join(' ').toStdString();
        // The page's size in whole points follows the resolution the device scanned at.
        EXPECT_NEAR(rows[0][12].toInt(), c.dpi, c.dpi / 100.0 + 1)
            << rows[0].join(' ').toStdString();
    }

    struct Refusal {
        QStringList options;
        const char* said;
    } refusals[] = {
        {{"--resolution", "5000"},
         "--resolution 5000: сканер этого не умеет; он предлагает от 1 до 1200 dpi"},
        {{"--resolution", "0"}, "--resolution: нужно число точек на дюйм больше 0"},
        {{"--area", "0,0,301,10"},
         "--area 0,0,301,10: сканер этого не умеет; он предлагает площадь 300 x 300 мм"},
        {{"--area", "250,0,60,10"}, "--area 250,0,60,10: сканер этого не умеет"},
        {{"--area", "0,0,85.6,x"}, "--area: нужно X,Y,W,H в миллиметрах"},
    };
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.said);
        fs::remove((out + "/no.pdf").toStdString());
        const RunResult r = runScan(device + c.options + QStringList{"pdf", "--out", out + "/no"});
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.said))) << r.err.toStdString();
        EXPECT_FALSE(fs::exists((out + "/no.pdf").toStdString()));
    }
}

// Ctrl+C in the terminal signals every process of the group, the driver's worker too: the batch
// stops after the page being read, which arrives whole, and what arrived is written (status 4).
TEST(SaneCli, ACtrlCStopsTheBatchAfterThePageBeingRead) {
    SaneTestApplication("sane_cli_test");
    setReadStatus("Default");
    setTestOption("read-delay", "true");
    setTestOption("read-delay-duration", "20000");  // a page at 75 dpi takes about 0.3 s
    const fs::path out = SaneTestScratch() / "ctrl-c";
    fs::create_directories(out);
    const QString pdf = QString::fromStdString((out / "doc.pdf").string());

    QProcess process;
    process.setProcessEnvironment(scanEnvironment());
    // A group of its own, as a terminal gives a command, with Ctrl+C's default.
    process.setChildProcessModifier([] {
        setsid();
        signal(SIGINT, SIG_DFL);
    });
    process.start(QString::fromLocal8Bit(std::getenv("VELORIN_BIN_DIR")) + "/velorin-scan",
                  {"pdf", "--source", "Noname frontend-tester (test:0)", "--feeder", "--resolution",
                   "75", "--out", pdf});
    ASSERT_TRUE(process.waitForStarted(10000));
    QString err;
    while (!err.contains("страница 2 отсканирована") && process.state() == QProcess::Running) {
        process.waitForReadyRead(100);
        err += QString::fromUtf8(process.readAllStandardError());
    }
    ASSERT_TRUE(err.contains("страница 2 отсканирована")) << err.toStdString();
    const pid_t group = pid_t(process.processId());
    ASSERT_GT(group, 0);
    ::kill(-group, SIGINT);
    const bool finished = process.waitForFinished(60000);
    err += QString::fromUtf8(process.readAllStandardError());
    setTestOption("read-delay", "false");
    ASSERT_TRUE(finished) << "velorin-scan hung";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 4) << err.toStdString();
    EXPECT_TRUE(err.contains("остановлено сигналом SIGINT")) << err.toStdString();
    EXPECT_FALSE(err.contains(QString::fromUtf8("Драйвер сканера"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QString::fromUtf8("не получена"))) << err.toStdString();
    const int arrived = int(err.count(QRegularExpression("страница \\d+ отсканирована")));
    EXPECT_LT(arrived, 10) << "the batch did not stop";
    QProcess qpdf;
    qpdf.start("qpdf", {"--show-npages", pdf});
    ASSERT_TRUE(qpdf.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(qpdf.readAllStandardOutput()).trimmed().toInt(), arrived);
}

namespace {

// velorin-scan on the fake device with the given faults.
RunResult runFakeScan(const QStringList& args, const QString& faults) {
    return runScan(
        QStringList{"--quiet", "--source", "Velorin Fault injector"} + args,
        {{"VELORIN_TEST_SANE_LIBRARY", qEnvironmentVariable("VELORIN_FAKE_SANE_LIBRARY")},
         {"VELORIN_FAKE_SANE", faults}});
}

}  // namespace

// A backend that wants its descriptions fetched again after every value set (the network one
// does) still gets every option on the handle that scans; an option the device does not take
// ends the run with status 2 before a sheet is fed, never a scan with the device's own value.
TEST(SaneCli, EveryOptionReachesTheDeviceOrIsRefused) {
    SaneTestApplication("sane_cli_test");
    const fs::path config = fs::path(std::getenv("XDG_CONFIG_HOME")) / "velorin";
    fs::create_directories(config);
    // Stored: the glass, grey, 75 dpi; the options ask for other values of each.
    std::ofstream(config / "twain.ini") << "[SANE fake:0]\nSource=Flatbed\nMode=gray\n"
                                           "Resolution=75\n";
    const QString out = QString::fromStdString((SaneTestScratch() / "reach").string());
    fs::remove_all(out.toStdString());
    fs::create_directories(out.toStdString());
    const QStringList options = {"--feeder", "--mode", "color", "--resolution", "150"};

    const RunResult taken = runFakeScan(
        options + QStringList{"pdf", "--page-size", "scan", "--out", out + "/taken.pdf"},
        "reload=1");
    ASSERT_TRUE(taken.finished);
    EXPECT_EQ(taken.exitCode, 0) << taken.err.toStdString();
    // The fake feeder holds three sheets; its pages are 40 x 30 at the resolution set (the
    // page's size in points rounds the resolution pdfimages reads back).
    EXPECT_EQ(imageKinds(out + "/taken.pdf"), QStringList(3, "40 30 rgb 8"));
    for (const QStringList& cols : PdfImageRows(out + "/taken.pdf"))
        EXPECT_NEAR(cols[12].toInt(), 150, 3);

    struct Refusal {
        const char* faults;
        const char* line;
    } refusals[] = {
        {"refuse=mode", "--mode color: сканер этого не умеет"},
        {"refuse=resolution;reload=1", "--resolution 150: сканер этого не умеет"},
        {"refuse=source", "--feeder: сканер этого не умеет"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.faults);
        const RunResult run =
            runFakeScan(options + QStringList{"pdf", "--out", out + "/refused.pdf"}, r.faults);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(r.line)) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QString::fromUtf8("отсканирована"))) << run.err.toStdString();
        EXPECT_FALSE(fs::exists((out + "/refused.pdf").toStdString()));
    }

    // Stored settings the device refuses, as the windows scan with their scanner window hidden:
    // the operator is told which, and nothing is scanned.
    std::ofstream(config / "twain.ini") << "[SANE fake:0]\nSource=Flatbed\nMode=color\n"
                                           "Resolution=75\n";
    const RunResult stored =
        runFakeScan({"pdf", "--out", out + "/stored.pdf"}, "refuse=mode;reload=1");
    ASSERT_TRUE(stored.finished);
    EXPECT_EQ(stored.exitCode, 1) << stored.err.toStdString();
    EXPECT_TRUE(stored.err.contains(QString::fromUtf8("Сканер не принял настройки (режим)")))
        << stored.err.toStdString();
    EXPECT_FALSE(fs::exists((out + "/stored.pdf").toStdString()));
    fs::remove(config / "twain.ini");
}

// --duplex takes the device's duplex source: every sheet's front, then its back, in the order
// the device scans them; the test device has no duplex source and refuses it with the sources it
// has, before a sheet is fed.
TEST(SaneCli, DuplexTakesTheDuplexSourceOrIsRefused) {
    SaneTestApplication("sane_cli_test");
    const QString out = QString::fromStdString((SaneTestScratch() / "duplex").string());
    fs::remove_all(out.toStdString());
    fs::create_directories(out.toStdString());
    const RunResult both = runFakeScan(
        {"--duplex", "--mode", "gray", "files", "--dir", out, "--name", "d"}, "duplex=1;pages=2");
    ASSERT_TRUE(both.finished);
    EXPECT_EQ(both.exitCode, 0) << both.err.toStdString();
    // The fake device fills each page with ten times its number since the open.
    for (int page = 1; page <= 5; ++page) {
        SCOPED_TRACE(page);
        const QString file = out + QString("/d_%1.jpg").arg(page);
        ASSERT_EQ(fs::exists(file.toStdString()), page <= 4);
        if (page > 4) continue;
        QProcess decode;
        decode.start("djpeg", {"-pnm", file});
        ASSERT_TRUE(decode.waitForFinished(30000));
        const QByteArray pixels = decode.readAllStandardOutput();
        ASSERT_TRUE(pixels.startsWith("P")) << "no picture";
        EXPECT_NEAR(int(uchar(pixels.back())), page * 10, 2);
    }

    setReadStatus("Default");
    const RunResult refused = runScan({"--source", "Noname frontend-tester (test:0)", "--duplex",
                                       "pdf", "--out", out + "/no.pdf"});
    ASSERT_TRUE(refused.finished);
    EXPECT_EQ(refused.exitCode, 2) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(
        QString::fromUtf8("--duplex: сканер этого не умеет; он предлагает --flatbed, --feeder")))
        << refused.err.toStdString();
    EXPECT_FALSE(refused.err.contains(QString::fromUtf8("отсканирована")))
        << refused.err.toStdString();
    EXPECT_FALSE(fs::exists((out + "/no.pdf").toStdString()));
}

// sources --json: a JSON array a script reads (python3 -m json.tool takes it), each source with
// its names, what it is and what it offers.
TEST(SaneCli, SourcesAsJsonSayWhatEachSourceIsAndOffers) {
    SaneTestApplication("sane_cli_test");
    const RunResult r = runScan({"sources", "--json"});
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    QProcess tool;
    tool.start("/usr/bin/python3", {"-m", "json.tool"});
    ASSERT_TRUE(tool.waitForStarted(10000));
    tool.write(r.out.toUtf8());
    tool.closeWriteChannel();
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    const QJsonArray sources = QJsonDocument::fromJson(r.out.toUtf8()).array();
    ASSERT_EQ(sources.size(), 3) << r.out.toStdString();
    const QJsonObject virtualScanner = sources[0].toObject();
    EXPECT_EQ(virtualScanner["name"].toString(), "Virtual scanner (test pages)");
    // Nothing chosen: the first device found is the default.
    EXPECT_FALSE(virtualScanner["default"].toBool());
    EXPECT_TRUE(virtualScanner["device"].isNull());

    const QJsonObject device = sources[1].toObject();
    EXPECT_EQ(device["name"].toString(), "Noname frontend-tester (test:0)");
    EXPECT_EQ(device["device"].toString(), "test:0");
    EXPECT_EQ(device["vendor"].toString(), "Noname");
    EXPECT_EQ(device["model"].toString(), "frontend-tester");
    EXPECT_EQ(device["type"].toString(), "virtual device");
    EXPECT_TRUE(device["default"].toBool());
    const QJsonObject offers = device["offers"].toObject();
    EXPECT_EQ(offers["modes"].toArray(), (QJsonArray{"color", "gray", "bw"}));
    EXPECT_EQ(offers["resolution_range"].toObject(),
              (QJsonObject{{"min", 1}, {"max", 1200}, {"step", 1}}));
    EXPECT_TRUE(offers["resolutions"].toArray().contains(150));
    EXPECT_EQ(offers["sources"].toArray(),
              (QJsonArray{QJsonObject{{"name", "Flatbed"}, {"kind", "flatbed"}},
                          QJsonObject{{"name", "Automatic Document Feeder"}, {"kind", "feeder"}}}));
    // The private configuration's scan area is 300 x 300 mm.
    EXPECT_EQ(offers["area_mm"].toObject(), (QJsonObject{{"width", 300}, {"height", 300}}));

    // What a source is does not hang on the words the interface shows for it.
    const RunResult english = runScan({"--lang", "en", "sources", "--json"});
    ASSERT_EQ(english.exitCode, 0) << english.err.toStdString();
    const QJsonArray englishSources = QJsonDocument::fromJson(english.out.toUtf8()).array();
    ASSERT_EQ(englishSources.size(), 3) << english.out.toStdString();
    EXPECT_EQ(englishSources[1].toObject()["offers"].toObject()["sources"].toArray(),
              offers["sources"].toArray());

    const RunResult misplaced = runScan({"pdf", "--json", "--out", "x.pdf"});
    EXPECT_EQ(misplaced.exitCode, 2) << misplaced.err.toStdString();
}
