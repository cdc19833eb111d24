// velorin-scan's scanner options, compact pages, page sizes and JPEG densities, against the
// virtual scanner.
#include <QFile>
#include <QFileInfo>
#include <QSize>
#include <cmath>

#include "tests/cli_scan_fixture.h"
#include "tests/support/pdf_images.h"

namespace {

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
    // The tool's own lines, whatever a sanitizer's build may add.
    const QStringList lines =
        r.err.split('\n', Qt::SkipEmptyParts).filter(QRegularExpression("^velorin-scan: "));
    EXPECT_EQ(lines, (QStringList{"velorin-scan: страница 1 отсканирована (200 x 283)",
                                  "velorin-scan: страница 2 отсканирована (200 x 283)",
                                  "velorin-scan: страница 3 отсканирована (200 x 283)",
                                  "velorin-scan: страниц записано: 3, файл " + out + "/batch.pdf"}))
        << r.err.toStdString();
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

}  // namespace

namespace {

// Whether a JPEG page holds the colour chart's red patch (a front; a back has none), read
// through libjpeg-turbo's djpeg.
bool showsTheColourChart(const QString& jpeg) {
    QProcess decode;
    decode.start("djpeg", {"-pnm", jpeg});
    EXPECT_TRUE(decode.waitForFinished(60000));
    const QByteArray ppm = decode.readAllStandardOutput();
    // "P6\nW H\n255\n"
    const QList<QByteArray> head = ppm.left(64).split('\n');
    if (head.size() < 4 || head[0] != "P6") return false;
    const qsizetype start = head[0].size() + head[1].size() + head[2].size() + 3;
    for (qsizetype p = start; p + 2 < ppm.size(); p += 3)
        if (uchar(ppm[p]) > 180 && uchar(ppm[p + 1]) < 80 && uchar(ppm[p + 2]) < 80) return true;
    return false;
}

}  // namespace

// A duplex feeder gives both sides of every sheet, front before back, in sheet order; a
// scanner without one refuses --duplex with the sources it has, before a sheet is fed.
TEST_F(CliScan, DuplexGivesEverySheetFrontThenBack) {
    const RunResult both = scan({"--quiet", "--duplex", "files", "--dir", out, "--name", "dx"},
                                "pages=3;duplex=1;width=240;height=320");
    ASSERT_EQ(both.exitCode, 0) << both.err.toStdString();
    for (int page = 1; page <= 7; ++page) {
        SCOPED_TRACE(page);
        const QString file = out + QString("/dx_%1.jpg").arg(page);
        ASSERT_EQ(QFileInfo::exists(file), page <= 6);
        if (page <= 6) {
            EXPECT_EQ(showsTheColourChart(file), page % 2 == 1);
        }
    }
    // Without --duplex the same feeder gives the fronts alone.
    const RunResult fronts =
        scan({"--quiet", "files", "--dir", out, "--name", "fx"}, "pages=3;duplex=1");
    ASSERT_EQ(fronts.exitCode, 0) << fronts.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(out + "/fx_3.jpg"));
    EXPECT_FALSE(QFileInfo::exists(out + "/fx_4.jpg"));

    const RunResult refused = scan({"--duplex", "pdf", "--out", out + "/no.pdf"}, "pages=3");
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains(
        QString::fromUtf8("--duplex: сканер этого не умеет; он предлагает --flatbed, --feeder")))
        << refused.err.toStdString();
    EXPECT_FALSE(refused.err.contains(QString::fromUtf8("отсканирована")))
        << refused.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out + "/no.pdf"));
}

namespace {

// A JPEG file's pixels in grey, decoded by libjpeg-turbo's djpeg.
struct GreyPixels {
    int width = 0, height = 0;
    QByteArray levels;
    int at(int x, int y) const { return uchar(levels[qsizetype(y) * width + x]); }
};
GreyPixels decodeGrey(const QString& jpeg) {
    QProcess decode;
    decode.start("djpeg", {"-grayscale", "-pnm", jpeg});
    EXPECT_TRUE(decode.waitForFinished(60000));
    const QByteArray pgm = decode.readAllStandardOutput();
    const QList<QByteArray> head = pgm.left(64).split('\n');  // "P5\nW H\n255\n"
    if (head.size() < 4 || head[0] != "P5") return {};
    const QList<QByteArray> size = head[1].split(' ');
    if (size.size() != 2) return {};
    return {size[0].toInt(), size[1].toInt(),
            pgm.mid(head[0].size() + head[1].size() + head[2].size() + 3)};
}

}  // namespace

// Any resolution of the scanner's range is taken, and a part of its glass: W mm at D dpi is
// round(W / 25.4 * D) pixels, and the file states D. A value outside the range or the glass,
// or an area that is no area, ends the run before a sheet is fed, naming what the scanner offers.
TEST_F(CliScan, ResolutionsOfTheRangeAndPartsOfTheGlass) {
    struct Case {
        QStringList options;
        QSize pixels;  // of the page, at
        int dpi;
    } cases[] = {
        {{"--resolution", "50"}, {413, 585}, 50},  // the whole A4 page
        {{"--resolution", "333", "--area", "0,0,85.6,54"}, {1122, 708}, 333},
        {{"--resolution", "1200", "--area", "100,250,20,10"}, {945, 472}, 1200},
        {{"--area", "0,0,216,356"}, {1276, 2102}, 150},  // the whole glass, white below A4
        {{"--resolution", "10", "--area", "200.5,340,15.5,16"}, {6, 6}, 10},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        forgetSheets();
        const QString name = QString("r%1").arg(++n);
        const RunResult r = scan(c.options + QStringList{"files", "--dir", out, "--name", name},
                                 withFedLog("pages=1;mode=gray;dpi=150"));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(sheetsFed(), 1);
        const QString file = out + "/" + name + "_1.jpg";
        const auto [width, height] = jpegSize(file);
        EXPECT_EQ(QSize(width, height), c.pixels);
        EXPECT_EQ(jfifDensity(file), (Density{1, c.dpi, c.dpi}));
    }

    struct Refusal {
        QStringList options;
        QString said;
    } refusals[] = {
        {{"--resolution", "5000"},
         "--resolution 5000: сканер этого не умеет; он предлагает от 10 до 2400 dpi"},
        {{"--resolution", "5"}, "--resolution 5: сканер этого не умеет; он предлагает от 10"},
        {{"--resolution", "0"}, "--resolution: нужно число точек на дюйм больше 0"},
        {{"--area", "0,0,300,20"},
         "--area 0,0,300,20: сканер этого не умеет; он предлагает площадь 216 x 356 мм"},
        {{"--area", "200,0,20,20"}, "--area 200,0,20,20: сканер этого не умеет"},
        {{"--area", "0,350,20,10"}, "--area 0,350,20,10: сканер этого не умеет"},
        {{"--area", "0,0,85.6"}, "--area: нужно X,Y,W,H в миллиметрах"},
    };
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        forgetSheets();
        const QStringList before = outFiles();
        const RunResult r = scan(c.options + QStringList{"pdf", "--out", out + "/no.pdf"},
                                 withFedLog("pages=2;mode=gray"));
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.said)) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("отсканирована")) << r.err.toStdString();
        EXPECT_EQ(sheetsFed(), 0);
        EXPECT_EQ(outFiles(), before);
    }
}

// A part of the glass is that part of the page: its pixels are the whole page's from the
// area's corner on.
TEST_F(CliScan, AnAreaIsCutFromThePageAtItsCorner) {
    const QString scanner = "pages=1;mode=gray;dpi=100";
    ASSERT_EQ(
        scan({"--quiet", "files", "--quality", "100", "--dir", out, "--name", "whole"}, scanner)
            .exitCode,
        0);
    ASSERT_EQ(scan({"--quiet", "--area", "15.24,20.32,101.6,50.8", "files", "--quality", "100",
                    "--dir", out, "--name", "part"},
                   scanner)
                  .exitCode,
              0);
    const GreyPixels whole = decodeGrey(out + "/whole_1.jpg");
    const GreyPixels part = decodeGrey(out + "/part_1.jpg");
    // 15.24 mm is 60 pixels at 100 dpi, 20.32 mm 80, the part 400 x 200.
    ASSERT_EQ(QSize(part.width, part.height), QSize(400, 200));
    ASSERT_GE(whole.width, 460);
    double same = 0, shifted = 0;
    int dark = 0;
    for (int y = 0; y < part.height; ++y)
        for (int x = 0; x < part.width; ++x) {
            same += std::abs(part.at(x, y) - whole.at(60 + x, 80 + y));
            shifted += std::abs(part.at(x, y) - whole.at(60 + x, 80 + part.height - 1 - y));
            dark += part.at(x, y) < 128;
        }
    const double pixels = double(part.width) * part.height;
    EXPECT_GT(dark, pixels / 50) << "the part shows nothing of the page";
    EXPECT_LT(same / pixels, 2.0);
    EXPECT_GT(shifted / pixels, 4.0) << "upside down";
}
