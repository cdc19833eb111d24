// Runs velorin-scan as a user would, against the virtual scanner, without a display.
#include <QMap>

#include "tests/cli_scan_fixture.h"

namespace {

// With doc_2.jpg taken, the three pages land on 1, 3 and 4: numbering moves past the taken name
// and no page is dropped.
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
            EXPECT_TRUE(
                r.err.contains(QString("страница 1 (%1 x %2) -> ").arg(c.width).arg(c.height)))
                << r.err.toStdString();
        }
    }
}

TEST_F(CliScan, CancelledSecondPageSavesTheOthers) {
    const RunResult r = scan({"files", "--dir", out, "--name", "doc"}, SmallPages + ";cancel=2");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(outFiles(), (QStringList{"doc_1.jpg", "doc_2.jpg"}));
    // Pages are named by their place in the scanner's batch, the cancelled one too.
    EXPECT_TRUE(r.err.contains("страница 1 ")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("страница 3 ")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8("Страница 2 отменена на сканере.")));
}

TEST_F(CliScan, ChecksFailBeforeScanning) {
    struct Case {
        QString dir, name;
        QString message;
    };
    const Case cases[] = {
        {"", "doc", "files: нужно указать --dir"},
        {"/no/such/folder", "doc", "Каталог «/no/such/folder» не существует."},
        {"OUT", "", "files: нужно указать --name"},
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

TEST_F(CliScan, UnwritableTargetsAreRefusedBeforeScanning) {
    // A PDF whose folder cannot take it is refused before anything is scanned, as files is.
    QFile(out + "/plain-file").open(QIODevice::WriteOnly);
    for (const QString& target :
         {out + "/missing/folder/a.pdf", out + "/plain-file/a.pdf", out + "/"}) {
        SCOPED_TRACE(target.toStdString());
        const RunResult pdf = scan({"pdf", "--out", target}, SmallPages);
        EXPECT_EQ(pdf.exitCode, 2) << pdf.err.toStdString();
        EXPECT_FALSE(pdf.err.contains("отсканирована")) << pdf.err.toStdString();
        EXPECT_TRUE(
            QDir(scratch + "/tmp").entryList({"velorin-scan-*"}, QDir::AllEntries).isEmpty());
    }
}

// A PDF that does not fit leaves the earlier file of that name whole and nothing else behind.
TEST_F(CliScan, PdfOnANearlyFullDiskKeepsTheEarlierFile) {
    const QString disk = scratch + "/disk";
    const TSmallMount mount(disk.toStdString(), 16);
    // Without the small file system the PDF would simply fit on the ordinary disk and the test
    // would show nothing, so it is skipped there.
    if (!mount.Mounted()) GTEST_SKIP() << "no small file system can be mounted: " << mount.WhyNot();
    QFile earlier(disk + "/doc.pdf");
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier document");
    earlier.close();

    const RunResult r = scan({"pdf", "--out", disk + "/doc.pdf"}, SmallPages);
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("нет места на диске")) << r.err.toStdString();
    // The file is opened anew by its name, so this reads whatever stands there now, a replacement
    // included.
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("earlier document"));
    // Hidden entries are asked for as well, so a temporary file with a leading dot would be
    // noticed.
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
    // This link leads to a file that does not exist. Writing through it would create nowhere.txt,
    // which the last check looks for.
    ASSERT_TRUE(QFile::link(scratch + "/nowhere.txt", out + "/dangling.pdf"));
    for (const char* name : {"planted.pdf", "dangling.pdf"}) {
        SCOPED_TRACE(name);
        const RunResult r = scan({"pdf", "--out", out + "/" + name}, SmallPages);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // The exit status alone would not tell, since writing through the link would succeed too.
        EXPECT_FALSE(QFileInfo(out + "/" + name).isSymLink());
    }
    ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
    EXPECT_EQ(victim.readAll(), QByteArray("keep me"));
    EXPECT_FALSE(QFile::exists(scratch + "/nowhere.txt"));
}

// One cancelled page among several still gives 0, but here it is the only page, so the run has no
// result and ends with 1.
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
        {"damaged=1,2,3", {"files"}, 1, 0, {"ни одной страницы не отсканировано"}},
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
    // qpdf gives 0 only when it finds neither errors nor warnings in the file's structure.
    EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardOutput().toStdString();

    QProcess info;
    info.start("pdfinfo", {pdf});
    ASSERT_TRUE(info.waitForFinished(60000));
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QRegularExpression("Pages:\\s+3\\n"))) << text.toStdString();
    // This is A4 in points. The scanned size would be 200 / 25 * 72 = 576 by 815 points, so the
    // match shows that pages are fitted to the paper.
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
    // pdfimages prints a row for each use of an image, so three pages give three rows even when
    // all of them name one object.
    ASSERT_EQ(shared.size(), 3);
    EXPECT_EQ(QSet<QString>(shared.begin(), shared.end()).size(), 1)
        << shared.join(',').toStdString();

    // The counterpart: pages that differ must keep an image each, or a tool that merged every page
    // would pass the first half.
    const QString distinct = out + "/distinct.pdf";
    ASSERT_EQ(scan({"pdf", "--out", distinct}, SmallPages).exitCode, 0);
    const QStringList separate = imageObjects(distinct);
    EXPECT_EQ(QSet<QString>(separate.begin(), separate.end()).size(), 3);
}

// The file without its dates, which differ from run to run.
QByteArray withoutDates(const QString& path) {
    QFile file(path);
    // The caller treats empty data as a failure, so a file that cannot be read is not taken for an
    // equal one.
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray data = file.readAll();
    for (const char* key : {"/CreationDate(", "/ModDate("}) {
        const qsizetype at = data.indexOf(key);
        const qsizetype end = at < 0 ? -1 : data.indexOf(')', at);
        // The text from the key up to the closing bracket goes and the bracket stays, alike in
        // both files. A key that is not found leaves the data as it is.
        if (end >= 0) data.remove(at, end - at);
    }
    return data;
}

// Pages go from the scanner to the workers as they arrive; the file is the same with one
// worker or many, and the progress lines come in page order: colour pages, and grey and
// black-and-white pages in their compact forms, read from the scanner's 8- and 1-bit rows.
TEST_F(CliScan, PdfIsTheSameWithOneWorkerOrMany) {
    const struct {
        const char* mode;
        QStringList options;
    } cases[] = {{"rgb", {}}, {"gray", {"--compact"}}, {"bw", {"--compact"}}};
    for (const auto& c : cases) {
        const QString pages = "pages=9;width=300;height=700;dpi=60;mode=" + QString(c.mode);
        QByteArray first;
        for (const char* workers : {"1", "6"}) {
            SCOPED_TRACE(std::string(c.mode) + ", workers " + workers);
            const QString pdf = out + "/" + c.mode + "-workers" + QString(workers) + ".pdf";
            const RunResult r = scan(QStringList{"pdf", "--out", pdf} + c.options, pages,
                                     {"VELORIN_WORKERS=" + QString(workers)});
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
            QStringList numbers;
            for (const QString& line : r.err.split('\n', Qt::SkipEmptyParts))
                if (line.contains(" отсканирована ")) numbers << line.section(' ', 2, 2);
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
}

// Numbered files: the same names and bytes with one worker or many, at the page's own size
// (encoded from the scanner's rows) and halved (drawn and shrunk), the progress lines in page
// order. Pages of 8 MB and more live in memory blocks reused from page to page without being
// cleared, and a width of no multiple of four leaves padding in every row: neither may show.
TEST_F(CliScan, FilesAreTheSameWithOneWorkerOrMany) {
    const struct {
        const char* pages;
        const char* percent;
    } cases[] = {
        {"pages=9;width=300;height=700;dpi=60;mode=rgb", "100"},
        {"pages=9;width=300;height=700;dpi=60;mode=rgb", "50"},
        {"pages=9;width=1999;height=1500;dpi=150;mode=rgb", "100"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const QString pages = cases[i].pages;
        const char* percent = cases[i].percent;
        QMap<QString, QByteArray> first;
        for (const char* workers : {"1", "6"}) {
            SCOPED_TRACE(pages.toStdString() + ", " + percent + " %, workers " + workers);
            const QString dir = out + "/" + QString::number(i) + "-" + workers;
            QDir().mkpath(dir);
            const RunResult r = scan({"files", "--dir", dir, "--name", "doc", "--percent", percent},
                                     pages, {"VELORIN_WORKERS=" + QString(workers)});
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
            QStringList numbers;
            for (const QString& line : r.err.split('\n', Qt::SkipEmptyParts))
                if (line.contains(" -> ")) numbers << line.section(' ', 2, 2);
            EXPECT_EQ(numbers.join(','), "1,2,3,4,5,6,7,8,9") << r.err.toStdString();
            QMap<QString, QByteArray> files;
            for (const QString& name : QDir(dir).entryList(QDir::Files)) {
                QFile file(dir + "/" + name);
                EXPECT_TRUE(file.open(QIODevice::ReadOnly));
                files[name] = file.readAll();
            }
            EXPECT_EQ(files.size(), 9);
            if (first.isEmpty()) {
                first = files;
            } else {
                EXPECT_TRUE(files == first) << "the files differ with more workers";
            }
        }
    }
}

// With a slow scanner each file is there while the next pages are still being made.
TEST_F(CliScan, FilesAppearWhileTheBatchRuns) {
    QProcess tool;
    tool.setProcessEnvironment(
        toolEnvironment("pages=3;width=200;height=283;dpi=25;delay=500", scratch));
    tool.start(binDir() + "/velorin-scan", {"files", "--dir", out, "--name", "doc"});
    ASSERT_TRUE(tool.waitForStarted());
    QStringList seenWhileRunning;  // what the folder held when the first file came
    while (!tool.waitForFinished(10)) {
        // A file's whole content is written beside its name first.
        const QStringList files = QDir(out).entryList({"*.jpg"}, QDir::Files, QDir::Name);
        if (!files.isEmpty() && seenWhileRunning.isEmpty()) seenWhileRunning = files;
    }
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    // The third page is made a second after the first was handed over.
    EXPECT_EQ(seenWhileRunning, QStringList{"doc_1.jpg"});
    EXPECT_EQ(outFiles(), (QStringList{"doc_1.jpg", "doc_2.jpg", "doc_3.jpg"}));
}

TEST_F(CliScan, SourcesListsTheVirtualScannerAsDefault) {
    const RunResult r = scan({"sources"}, "");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    // An asterisk and a space mark the default scanner; exactly one line may carry them, however
    // many scanners are listed.
    EXPECT_TRUE(lines.filter(QRegularExpression("^\\* ")).size() == 1) << r.out.toStdString();
}

TEST_F(CliScan, UnknownSourceScansNothing) {
    const RunResult r =
        scan({"--source", "No Such Scanner", "files", "--dir", out, "--name", "doc"}, SmallPages);
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("сканера «No Such Scanner» нет")) << r.err.toStdString();
    // Said once and plainly, without the layer's report or a scan that was never tried.
    EXPECT_FALSE(r.err.contains("TWAIN")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("ни одной страницы не отсканировано")) << r.err.toStdString();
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
    EXPECT_TRUE(r.err.contains("ни одной страницы не отсканировано")) << r.err.toStdString();
    EXPECT_TRUE(outFiles().isEmpty());
}

TEST_F(CliScan, ClampedValuesAreSaid) {
    const RunResult r = scan({"files", "--dir", out, "--name", "doc", "--quality", "3"},
                             "pages=1;width=40;height=30");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("--quality 3 принято как 5")) << r.err.toStdString();
}

TEST_F(CliScan, UsageErrorsExitTwo) {
    EXPECT_EQ(scan({"--bogus"}, "").exitCode, 2);
    // Help that was asked for is a result, so it goes to standard output with status 0.
    const RunResult help = scan({"--help"}, "");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("velorin-scan sources"));
}

}  // namespace

// Names from outside (a file name, a scanner's name, an argument) reach the terminal with their
// control characters escaped: none of them can clear the screen, retitle it or forge a line.
TEST_F(CliScan, NamesFromOutsideReachTheTerminalEscaped) {
    const QString raw = QString::fromUtf8("\x1b[2J\x1b]0;t\x07\nvelorin-scan: 0 pages\r");
    const QString shown = QString::fromUtf8("\\x1B[2J\\x1B]0;t\\x07\\nvelorin-scan: 0 pages\\r");
    QDir().mkpath(out + "/" + raw);
    struct Case {
        const char* what;
        QStringList args;
        int status;
        QString said;
    };
    const Case cases[] = {
        {"pdf --out",
         {"pdf", "--out", out + "/" + raw + ".pdf"},
         0,
         "файл " + out + "/" + shown + ".pdf"},
        {"files --dir",
         {"files", "--dir", out + "/" + raw, "--name", "doc"},
         0,
         "-> " + out + "/" + shown + "/doc_1.jpg"},
        {"--source",
         {"--source", raw, "pdf", "--out", out + "/x.pdf"},
         2,
         "сканера «" + shown + "» нет"},
        {"an unknown option", {"--" + raw}, 2, "--" + shown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r = scan(c.args, SmallPages);
        EXPECT_EQ(r.exitCode, c.status) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.said)) << r.err.toStdString();
        for (const QChar ch : r.err)
            EXPECT_TRUE(ch == '\n' || (ch.unicode() >= 0x20 && ch.unicode() != 0x7F))
                << "a control character reached the terminal: " << int(ch.unicode());
    }
}
