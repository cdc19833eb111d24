// Runs velorin-scan as a user would, against the virtual scanner, without a display.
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
#include "tests/support/small_mount.h"

namespace {

QString binDir() {
    return QString::fromLocal8Bit(std::getenv("VELORIN_BIN_DIR"));
}

struct RunResult {
    int exitCode = -1;
    QString out;
    QString err;
};

RunResult runTool(const QString& program, const QStringList& args, const QString& scanner,
                  const QString& scratch, const QStringList& extraEnv = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& setting : extraEnv)
        env.insert(setting.section('=', 0, 0), setting.section('=', 1));
    // The tool must need no screen: no X server, no platform chosen for it.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.insert("XDG_CONFIG_HOME", scratch + "/config");
    env.insert("TMPDIR", scratch + "/tmp");
    env.remove("WINDIR");
    // No SANE backend of the machine: their search is slow and leaks what it loads.
    QDir().mkpath(scratch + "/sane");
    QFile(scratch + "/sane/dll.conf").open(QIODevice::WriteOnly);
    env.insert("SANE_CONFIG_DIR", scratch + "/sane");
    if (!scanner.isEmpty()) env.insert("VELORIN_VIRTUAL_SCANNER", scanner);
    QDir().mkpath(scratch + "/tmp");
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    EXPECT_TRUE(process.waitForFinished(240000)) << "velorin-scan did not finish";
    RunResult result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// Width and height from the first start-of-frame marker of a JPEG file.
std::pair<int, int> jpegSize(const QString& path) {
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
        const char* tmp = std::getenv("VELORIN_TEST_TMP");
        ASSERT_NE(tmp, nullptr);
        const QString name =
            QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        scratch = QString::fromLocal8Bit(tmp) + "/" + name;
        QDir(scratch).removeRecursively();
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
    QString scratch;
    QString out;
};

const QString SmallPages = "pages=3;width=200;height=283;dpi=25;mode=rgb";

TEST_F(CliScan, NumberedFilesSkipTakenNames) {
    QFile taken(out + "/doc_2.jpg");
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    const RunResult r = scan({"files", "--dir", out, "--name", "doc"}, SmallPages);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(outFiles(), (QStringList{"doc_1.jpg", "doc_2.jpg", "doc_3.jpg", "doc_4.jpg"}));
    EXPECT_EQ(jpegSize(out + "/doc_4.jpg"), std::make_pair(200, 283));
    // One progress line per saved page, naming the file.
    EXPECT_EQ(r.err.count("-> "), 3) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("doc_4.jpg"));
}

TEST_F(CliScan, ResizeOptions) {
    struct Case {
        QStringList resize;
        int width, height;
    };
    const Case cases[] = {
        {{"--percent", "50"}, 1240, 1754},
        {{"--percent", "5"}, 248, 350},  // clamped to 10 %
        {{"--width", "1240"}, 1240, 1754},
        {{"--height", "1000"}, 706, 1000},
        {{"--width", "200", "--height", "100"}, 200, 100},
        {{"--width", "200", "--height", "100", "--keep", "height"}, 70, 100},
    };
    int run = 0;
    for (const Case& c : cases) {
        // Every other run is quiet; the others report the size written.
        const bool quiet = run % 2 == 0;
        const QString dir = out + "/" + QString::number(run++);
        QDir().mkpath(dir);
        QStringList args{"files", "--dir", dir, "--name", "p"};
        if (quiet) args.prepend("--quiet");
        args += c.resize;
        const RunResult r = scan(args, "pages=1;width=2480;height=3508;dpi=300;mode=rgb");
        EXPECT_EQ(r.exitCode, 0) << c.resize.join(' ').toStdString() << r.err.toStdString();
        EXPECT_EQ(jpegSize(dir + "/p_1.jpg"), std::make_pair(c.width, c.height))
            << c.resize.join(' ').toStdString();
        if (quiet) {
            EXPECT_FALSE(r.err.contains("-> ")) << "--quiet still printed: " << r.err.toStdString();
        } else {
            EXPECT_TRUE(r.err.contains(QString("page 1 (%1 x %2) -> ").arg(c.width).arg(c.height)))
                << r.err.toStdString();
        }
    }
}

TEST_F(CliScan, CancelledSecondPageSavesTheOthers) {
    const RunResult r = scan({"files", "--dir", out, "--name", "doc"}, SmallPages + ";cancel=2");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(outFiles(), (QStringList{"doc_1.jpg", "doc_2.jpg"}));
    // Pages are named by their place in the scanner's batch, the cancelled one too.
    EXPECT_TRUE(r.err.contains("page 1 ")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("page 3 ")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8("Страница 2 отменена на сканере.")));
}

TEST_F(CliScan, ChecksFailBeforeScanning) {
    struct Case {
        QString dir, name;
        QString message;
    };
    const Case cases[] = {
        {"", "doc", "Введите каталог!"},
        {"/no/such/folder", "doc", "Введите каталог!"},
        {"OUT", "", "Введите имя документа(ов)!"},
        {"OUT", "a|b", "В имени файла не должно быть символов: \\/:<>,|\"*&^%$#@[]{}'"},
        {"OUT", "a\nb", "В имени файла не должно быть символов: \\/:<>,|\"*&^%$#@[]{}'"},
        {"OUT",
         "\x1B"
         "cdoc",
         "В имени файла не должно быть символов: \\/:<>,|\"*&^%$#@[]{}'"},
    };
    for (const Case& c : cases) {
        const QString dir = c.dir == "OUT" ? out : c.dir;
        const RunResult r = scan({"files", "--dir", dir, "--name", c.name}, SmallPages);
        EXPECT_EQ(r.exitCode, 2) << c.message.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("-> ")) << "scanned after a failed check";
    }
    EXPECT_TRUE(outFiles().isEmpty());
}

TEST_F(CliScan, UnwritableTargetsExitThree) {
    // /proc is a folder nobody, not even root, can create files in.
    const RunResult files = scan({"files", "--dir", "/proc", "--name", "doc"}, SmallPages);
    EXPECT_EQ(files.exitCode, 3) << files.err.toStdString();
    EXPECT_TRUE(files.err.contains("/proc/doc_1.jpg")) << files.err.toStdString();

    // A PDF whose folder cannot take it is refused before anything is scanned, as files is.
    QFile(out + "/plain-file").open(QIODevice::WriteOnly);
    for (const QString& target :
         {out + "/missing/folder/a.pdf", out + "/plain-file/a.pdf", out + "/"}) {
        SCOPED_TRACE(target.toStdString());
        const RunResult pdf = scan({"pdf", "--out", target}, SmallPages);
        EXPECT_EQ(pdf.exitCode, 2) << pdf.err.toStdString();
        EXPECT_FALSE(pdf.err.contains("scanned")) << pdf.err.toStdString();
        EXPECT_TRUE(
            QDir(scratch + "/tmp").entryList({"velorin-scan-*"}, QDir::AllEntries).isEmpty());
    }
}

// A PDF that does not fit leaves the earlier file of that name whole and nothing else behind.
TEST_F(CliScan, PdfOnANearlyFullDiskKeepsTheEarlierFile) {
    const QString disk = scratch + "/disk";
    const TSmallMount mount(disk.toStdString(), 16);
    if (!mount.Mounted()) GTEST_SKIP() << "no small file system can be mounted: " << mount.WhyNot();
    QFile earlier(disk + "/doc.pdf");
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier document");
    earlier.close();

    const RunResult r = scan({"pdf", "--out", disk + "/doc.pdf"}, SmallPages);
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("нет места на диске")) << r.err.toStdString();
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("earlier document"));
    EXPECT_EQ(QDir(disk).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"doc.pdf"});
}

// A link planted at the name is replaced by the PDF; the file it named stays as it was.
TEST_F(CliScan, PdfReplacesALinkAtTheNameNeverWritesThroughIt) {
    QFile victim(scratch + "/victim.txt");
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("keep me");
    victim.close();
    ASSERT_TRUE(QFile::link(scratch + "/victim.txt", out + "/planted.pdf"));
    ASSERT_TRUE(QFile::link(scratch + "/nowhere.txt", out + "/dangling.pdf"));
    for (const char* name : {"planted.pdf", "dangling.pdf"}) {
        SCOPED_TRACE(name);
        const RunResult r = scan({"pdf", "--out", out + "/" + name}, SmallPages);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo(out + "/" + name).isSymLink());
    }
    ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
    EXPECT_EQ(victim.readAll(), QByteArray("keep me"));
    EXPECT_FALSE(QFile::exists(scratch + "/nowhere.txt"));
}

TEST_F(CliScan, NothingScannedExitsOne) {
    const RunResult r = scan({"files", "--dir", out, "--name", "doc"}, "pages=1;cancel=1");
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(outFiles().isEmpty());
}

TEST_F(CliScan, EveryDeliveredPageIsWrittenAndTheStatusSaysWhetherOneWasLost) {
    struct Case {
        const char* scanner;
        QStringList command;  // the target is added
        int status;
        int written;        // files, or the pages of the PDF
        QStringList lines;  // said on standard error
    };
    const QString damaged3 = QString::fromUtf8("Страница 3 получена от сканера повреждённой");
    const Case cases[] = {
        {"damaged=3", {"files"}, 4, 2, {damaged3}},
        {"damaged=2", {"pdf"}, 4, 2, {QString::fromUtf8("Страница 2 получена от сканера")}},
        {"fail=2", {"files"}, 4, 1, {QString::fromUtf8("Страница 2 не получена")}},
        {"fail=3", {"pdf"}, 4, 2, {QString::fromUtf8("Страница 3 не получена")}},
        {"cancel=3", {"files"}, 0, 2, {QString::fromUtf8("Страница 3 отменена на сканере.")}},
        {"damaged=1,2,3", {"files"}, 1, 0, {"no page was scanned"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scanner);
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        QStringList args = c.command;
        if (c.command.front() == "files")
            args << "--dir" << out << "--name"
                 << "doc";
        else
            args << "--out" << out + "/scan.pdf";
        const RunResult r = scanWithin60s(args, SmallPages + ";" + c.scanner);
        EXPECT_EQ(r.exitCode, c.status) << r.err.toStdString();
        for (const QString& line : c.lines)
            EXPECT_TRUE(r.err.contains(line)) << r.err.toStdString();
        if (c.command.front() == "files") {
            EXPECT_EQ(outFiles().size(), c.written);
        } else {
            QProcess info;
            info.start("pdfinfo", {out + "/scan.pdf"});
            ASSERT_TRUE(info.waitForFinished(60000));
            EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput())
                            .contains(QString("Pages:           %1").arg(c.written)));
        }
    }
}

TEST_F(CliScan, PdfOfThreePages) {
    const QString pdf = out + "/three.pdf";
    const RunResult r = scan({"pdf", "--out", pdf, "--quality", "60"}, SmallPages);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    QProcess qpdf;
    qpdf.start("qpdf", {"--check", pdf});
    ASSERT_TRUE(qpdf.waitForFinished(120000));
    EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardOutput().toStdString();

    QProcess info;
    info.start("pdfinfo", {pdf});
    ASSERT_TRUE(info.waitForFinished(60000));
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QRegularExpression("Pages:\\s+3\\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains("595 x 842 pts")) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("Author:\\s+Velorin.exe"))) << text.toStdString();
    // No cache folder of pages is made, nor left behind.
    EXPECT_TRUE(QDir(scratch + "/tmp").entryList({"velorin-scan-*"}, QDir::AllEntries).isEmpty());
}

// Image objects of a PDF as pdfimages lists them: one object number per page.
QStringList imageObjects(const QString& pdf) {
    QStringList objects;
    for (const QStringList& cols : PdfImageRows(pdf)) objects << cols[10];
    return objects;
}

TEST_F(CliScan, IdenticalPagesShareOneImage) {
    const QString same = out + "/same.pdf";
    ASSERT_EQ(scan({"pdf", "--out", same}, SmallPages + ";same=1").exitCode, 0);
    const QStringList shared = imageObjects(same);
    ASSERT_EQ(shared.size(), 3);
    EXPECT_EQ(QSet<QString>(shared.begin(), shared.end()).size(), 1)
        << shared.join(',').toStdString();

    const QString distinct = out + "/distinct.pdf";
    ASSERT_EQ(scan({"pdf", "--out", distinct}, SmallPages).exitCode, 0);
    const QStringList separate = imageObjects(distinct);
    EXPECT_EQ(QSet<QString>(separate.begin(), separate.end()).size(), 3);
}

// The file without its dates, which differ from run to run.
QByteArray withoutDates(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray data = file.readAll();
    for (const char* key : {"/CreationDate(", "/ModDate("}) {
        const qsizetype at = data.indexOf(key);
        const qsizetype end = at < 0 ? -1 : data.indexOf(')', at);
        if (end >= 0) data.remove(at, end - at);
    }
    return data;
}

// Pages go from the scanner to the workers as they arrive; the file is the same with one
// worker or many, and the progress lines come in page order.
TEST_F(CliScan, PdfIsTheSameWithOneWorkerOrMany) {
    const QString pages = "pages=9;width=300;height=700;dpi=60;mode=rgb";
    QByteArray first;
    for (const char* workers : {"1", "6"}) {
        SCOPED_TRACE(workers);
        const QString pdf = out + "/workers" + QString(workers) + ".pdf";
        const RunResult r =
            scan({"pdf", "--out", pdf}, pages, {"VELORIN_WORKERS=" + QString(workers)});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        QStringList numbers;
        for (const QString& line : r.err.split('\n', Qt::SkipEmptyParts))
            if (line.contains(" scanned ")) numbers << line.section(' ', 2, 2);
        EXPECT_EQ(numbers.join(','), "1,2,3,4,5,6,7,8,9") << r.err.toStdString();
        const QByteArray bytes = withoutDates(pdf);
        ASSERT_FALSE(bytes.isEmpty());
        if (first.isEmpty()) {
            first = bytes;
        } else {
            EXPECT_TRUE(bytes == first) << "the PDF differs with more workers";
        }
    }
}

TEST_F(CliScan, SourcesListsTheVirtualScannerAsDefault) {
    const RunResult r = scan({"sources"}, "");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.filter(QRegularExpression("^\\* ")).size() == 1) << r.out.toStdString();
}

TEST_F(CliScan, UnknownSourceScansNothing) {
    const RunResult r =
        scan({"--source", "No Such Scanner", "files", "--dir", out, "--name", "doc"}, SmallPages);
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("no scanner is named \"No Such Scanner\"")) << r.err.toStdString();
    // Said once and plainly, without the layer's report or a scan that was never tried.
    EXPECT_FALSE(r.err.contains("TWAIN")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("no page was scanned")) << r.err.toStdString();
    EXPECT_TRUE(outFiles().isEmpty());
}

// A default scanner that has gone is no wrong argument: the scan delivered nothing.
TEST_F(CliScan, VanishedDefaultScansNothing) {
    QDir().mkpath(scratch + "/config/velorin");
    QFile ini(scratch + "/config/velorin/twain.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[DefaultSource]\nManufacturer=Gone\nProductName=Vanished Scanner\n");
    ini.close();
    const RunResult r = scan({"files", "--dir", out, "--name", "doc"}, SmallPages);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("no page was scanned")) << r.err.toStdString();
    EXPECT_TRUE(outFiles().isEmpty());
}

TEST_F(CliScan, ClampedValuesAreSaid) {
    const RunResult r = scan({"files", "--dir", out, "--name", "doc", "--quality", "3"},
                             "pages=1;width=40;height=30");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("quality 3 taken as 5")) << r.err.toStdString();
}

TEST_F(CliScan, UsageErrorsExitTwo) {
    EXPECT_EQ(scan({"--bogus"}, "").exitCode, 2);
    const RunResult help = scan({"--help"}, "");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("velorin-scan sources"));
}

}  // namespace

// What pdfimages -list says of each image: "width height color bpc enc".
QStringList imageKinds(const QString& pdf) {
    QStringList kinds;
    for (const QStringList& cols : PdfImageRows(pdf))
        kinds << QStringList{cols[3], cols[4], cols[5], cols[7], cols[8]}.join(' ');
    return kinds;
}

QString pdfInfo(const QString& pdf) {
    QProcess info;
    info.start("pdfinfo", {"-f", "1", "-l", "99", pdf});
    EXPECT_TRUE(info.waitForFinished(60000));
    return QString::fromUtf8(info.readAllStandardOutput());
}

bool qpdfChecks(const QString& pdf) {
    QProcess qpdf;
    qpdf.start("qpdf", {"--check", pdf});
    return qpdf.waitForFinished(120000) && qpdf.exitCode() == 0;
}

// Page 1 rendered in grey at the given resolution, as PGM bytes after the header.
QByteArray renderGrey(const QString& pdf, int dpi, QSize* size = nullptr) {
    QProcess render;
    render.start("pdftoppm", {"-gray", "-r", QString::number(dpi), "-f", "1", "-l", "1", pdf});
    EXPECT_TRUE(render.waitForFinished(60000));
    const QByteArray pgm = render.readAllStandardOutput();
    // "P5\nW H\n255\n"
    const QList<QByteArray> head = pgm.left(64).split('\n');
    if (head.size() < 4) return {};
    const QList<QByteArray> dims = head[1].split(' ');
    if (size && dims.size() == 2) *size = QSize(dims[0].toInt(), dims[1].toInt());
    return pgm.mid(head[0].size() + head[1].size() + head[2].size() + 3);
}

// The mean absolute difference of two renderings, in grey levels.
double meanDifference(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size() || a.isEmpty()) return 255;
    double sum = 0;
    for (qsizetype i = 0; i < a.size(); ++i) sum += std::abs(int(uchar(a[i])) - int(uchar(b[i])));
    return sum / double(a.size());
}

// Each scanner option reaches the virtual scanner: the pages come at its mode, resolution,
// paper and page count; --compact then stores grey pages as grey JPEG and black-and-white ones
// as 1-bit images, which render as the uncompacted pages do.
TEST_F(CliScan, ScannerOptionsReachThePagesAndCompactKeepsTheirLook) {
    struct Case {
        QStringList options;
        int pages;
        QString kind;  // of each compact image
    } cases[] = {
        // A5 at 50 dpi is 291 x 413 pixels.
        {{"--mode", "gray", "--resolution", "50", "--paper", "A5"}, 3, "291 413 gray 8 jpeg"},
        // Letter at 50 dpi is 425 x 550; on the glass one page.
        {{"--mode", "bw", "--resolution", "50", "--paper", "Letter", "--flatbed"},
         1,
         "425 550 gray 1 "},
        // Without --paper the stored page size holds.
        {{"--mode", "color", "--resolution", "25", "--feeder"}, 3, "120 90 rgb 8 jpeg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const QString plain = out + "/plain.pdf", compact = out + "/compact.pdf";
        // The stored settings are others: gray, 100 dpi, a page size of its own.
        const QString stored = "pages=3;width=120;height=90;dpi=100;mode=gray";
        ASSERT_EQ(scan(c.options + QStringList{"pdf", "--out", plain}, stored).exitCode, 0);
        const RunResult r =
            scan(c.options + QStringList{"pdf", "--compact", "--out", compact}, stored);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QStringList kinds = imageKinds(compact);
        ASSERT_EQ(kinds.size(), c.pages) << kinds.join('\n').toStdString();
        for (const QString& kind : kinds)
            EXPECT_TRUE(kind.startsWith(c.kind)) << kind.toStdString();
        EXPECT_TRUE(qpdfChecks(compact));
        const double difference = meanDifference(renderGrey(plain, 40), renderGrey(compact, 40));
        EXPECT_LT(difference, 3.0);
    }
}

// Black-and-white pages with long runs are stored as CCITT Group 4, which renders the very
// pixels of the page.
TEST_F(CliScan, PlainBlackAndWhitePagesAreStoredAsGroup4) {
    const QString plain = out + "/plain.pdf", compact = out + "/compact.pdf";
    // A page at 300 dpi: text lines and blocks, where run lengths win over Flate.
    const QString scanner = "pages=1;dpi=300;mode=bw";
    ASSERT_EQ(scan({"--quiet", "pdf", "--quality", "100", "--out", plain}, scanner).exitCode, 0);
    ASSERT_EQ(scan({"--quiet", "pdf", "--compact", "--out", compact}, scanner).exitCode, 0);
    const QStringList kinds = imageKinds(compact);
    ASSERT_EQ(kinds.size(), 1);
    EXPECT_TRUE(kinds[0] == "2480 3508 gray 1 ccitt" || kinds[0] == "2480 3508 gray 1 image")
        << kinds[0].toStdString();
    EXPECT_TRUE(qpdfChecks(compact));
    EXPECT_LT(meanDifference(renderGrey(plain, 50), renderGrey(compact, 50)), 3.0);
    EXPECT_LT(QFileInfo(compact).size() * 10, QFileInfo(plain).size());
}

// A value the scanner cannot do ends the run before a page is scanned, naming the option and
// what the scanner offers.
TEST_F(CliScan, ARefusedOptionSaysWhatTheScannerOffers) {
    const RunResult r = scan({"--resolution", "333", "pdf", "--out", out + "/a.pdf"}, SmallPages);
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    EXPECT_TRUE(
        r.err.contains("--resolution 333 is not offered by the scanner; it offers 25, 50, "
                       "75, 100, 150, 200, 300, 400, 600, 1200"))
        << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("scanned")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("no page was scanned")) << r.err.toStdString();
    EXPECT_TRUE(outFiles().isEmpty());
}

// --page-size scan gives each page its scanned size; a4, the default, stretches onto A4.
TEST_F(CliScan, PageSizeScanKeepsTheScannedSize) {
    struct Case {
        QString scanner;
        QStringList options;
        QString pageSize;
        QSize rendered;  // at 50 dpi
    } cases[] = {
        {"pages=1;dpi=100;mode=gray", {"--paper", "Letter"}, "612 x 792 pts (letter)", {425, 550}},
        // A landscape receipt-sized page of its own: 300 x 200 pixels at 50 dpi.
        {"pages=1;width=300;height=200;dpi=50", {}, "432 x 288 pts", {300, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pageSize.toStdString());
        const QString scanned = out + "/scanned.pdf", a4 = out + "/a4.pdf";
        ASSERT_EQ(
            scan(c.options + QStringList{"pdf", "--page-size", "scan", "--out", scanned}, c.scanner)
                .exitCode,
            0);
        ASSERT_EQ(scan(c.options + QStringList{"pdf", "--out", a4}, c.scanner).exitCode, 0);
        EXPECT_TRUE(pdfInfo(scanned).contains("Page    1 size:  " + c.pageSize))
            << pdfInfo(scanned).toStdString();
        EXPECT_TRUE(pdfInfo(a4).contains("595 x 842 pts")) << pdfInfo(a4).toStdString();
        QSize rendered;
        const QByteArray pixels = renderGrey(scanned, 50, &rendered);
        EXPECT_EQ(rendered, c.rendered);
        EXPECT_TRUE(qpdfChecks(scanned));
    }
}

// The progress lines say each page was scanned and name the file once it is written; a name
// without an extension gets .pdf.
TEST_F(CliScan, PdfProgressNamesTheFileOnceWritten) {
    const RunResult r = scan({"pdf", "--out", out + "/batch"}, SmallPages);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(outFiles(), QStringList{"batch.pdf"});
    EXPECT_EQ(r.err,
              "velorin-scan: page 1 scanned (200 x 283)\nvelorin-scan: page 2 scanned (200 x 283)\n"
              "velorin-scan: page 3 scanned (200 x 283)\nvelorin-scan: 3 pages written to " +
                  out + "/batch.pdf\n");
}

// The JFIF header of a JPEG file: units (1 dots per inch) and the densities across and down.
struct Density {
    int units = -1, x = 0, y = 0;
    bool operator==(const Density&) const = default;
};
Density jfifDensity(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray head = file.read(18);
    if (head.size() < 18 || head.mid(6, 5) != QByteArray("JFIF\0", 5)) return {};
    const auto byte = [&](int i) { return int(uchar(head[i])); };
    return {byte(13), byte(14) << 8 | byte(15), byte(16) << 8 | byte(17)};
}

// A JPEG file states the resolution the page was scanned at, in proportion to the size
// written, so the file keeps the paper's size.
TEST_F(CliScan, JpegFilesCarryTheScanResolution) {
    struct Case {
        QStringList resize;
        Density density;
    } cases[] = {
        {{}, {1, 100, 100}},
        {{"--percent", "50"}, {1, 50, 50}},
        {{"--width", "100", "--height", "283"}, {1, 50, 100}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resize.join(' ').toStdString());
        const QString name = QString("d%1").arg(++n);
        const RunResult r =
            scan(QStringList{"--quiet", "files", "--dir", out, "--name", name} + c.resize,
                 "pages=1;width=200;height=283;dpi=100");
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(jfifDensity(out + "/" + name + "_1.jpg"), c.density);
    }
}
