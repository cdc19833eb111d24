// The files Velorin writes are the same bytes under every locale: the operators' Russian desktop
// and a German one write their numbers with a decimal comma, and none of it may reach a PDF, a
// JPEG header or the settings file.
#include <locale.h>
#include <clocale>

#include <QFile>
#include <QRegularExpression>

#include "app/page_saver.h"
#include "app/settings.h"
#include "pdf/pdf_canvas.h"
#include "pdf/pdf_date.h"
#include "pdf/pdf_document.h"
#include "pdf/pdf_page.h"
#include "pdf/pdf_write.h"
#include "platform/gdi/bitmap.h"
#include "platform/ini/ini_file.h"
#include "platform/jpeg/gdiplus.h"
#include "platform/streams/files.h"
#include "platform/streams/streams.h"
#include "tests/cli_scan_fixture.h"
#include "tests/support/scratch_folder.h"

namespace {

// C.UTF-8 first: the others are compared with it. ru_RU and de_DE write "1,5".
const char* const kLocales[] = {"C.UTF-8", "ru_RU.UTF-8", "de_DE.UTF-8"};

bool LocaleInstalled(const char* name) {
    const locale_t probe = newlocale(LC_ALL_MASK, name, locale_t(nullptr));
    if (probe == locale_t(nullptr)) return false;
    freelocale(probe);
    return true;
}

// CI generates every locale of the list; elsewhere a missing one skips the test.
#define REQUIRE_LOCALES()                                                                \
    for (const char* name : kLocales) {                                                  \
        if (LocaleInstalled(name)) continue;                                             \
        if (std::getenv("CI")) FAIL() << name << " is not installed";                    \
        GTEST_SKIP() << name << " is not installed (locale-gen " << name << " adds it)"; \
    }

// Sets the process locale the way the toolkit does at start, and back to "C" at the end.
class ProcessLocale {
public:
    explicit ProcessLocale(const char* name) { ok_ = std::setlocale(LC_ALL, name) != nullptr; }
    ~ProcessLocale() { std::setlocale(LC_ALL, "C"); }
    bool Ok() const { return ok_; }

private:
    bool ok_ = false;
};

std::string ReadAll(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

void FillPage(TBitmap& bitmap) {
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(64, 90);
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            row[3 * x] = uint8_t(x * 4);
            row[3 * x + 1] = uint8_t(y * 2);
            row[3 * x + 2] = uint8_t((x ^ y) * 3);
        }
    }
}

struct WrittenFiles {
    std::string pdf, jpeg, settings;
};

// A PDF with fractional positions (the reals the window's pages are drawn with), a resized
// JPEG with its density, and the main window's settings, written under one locale.
WrittenFiles WriteUnder(const char* locale, const std::string& folder) {
    const ProcessLocale set(locale);
    EXPECT_TRUE(set.Ok()) << locale;
    WrittenFiles written;
    TBitmap page;
    FillPage(page);

    TPdfDocument doc;
    doc.Info()->SetAuthor("Velorin.exe");
    doc.Info()->SetCreationDate(EncodeDateTime(2027, 1, 4, 12, 30, 15));
    doc.SetPageFormat(0);
    doc.AddPage();
    doc.JpegQuality = 85;
    const std::string image = doc.AddBitmapImage(page);
    doc.Canvas()->DrawXObject(10.25, 20.5, 300.125, 421.0 / 3, image);
    doc.Canvas()->DrawXObject(0, 0, doc.Canvas()->GetPage()->PageWidth(),
                              doc.Canvas()->GetPage()->PageHeight(), image);
    TMemoryStream pdf;
    doc.SaveToStream(pdf, EncodeDateTime(2027, 1, 4, 12, 30, 15));
    written.pdf.assign(reinterpret_cast<const char*>(pdf.Memory()), std::size_t(pdf.Size()));

    PageSaveOptions options;
    options.percent = 75;
    options.quality = 70;
    options.scanDpiX = options.scanDpiY = 150;
    const std::string jpeg = folder + locale + ".jpg";
    savePageAsJpeg(page, options, jpeg);
    written.jpeg = ReadAll(jpeg);

    TMainSettings settings;
    settings.SetQuality(55);
    const std::string ini = folder + locale + ".ini";
    TIniFile file(ini);
    StoreMainSettings(file, settings);
    written.settings = ReadAll(ini);
    TMainSettings read;
    LoadMainSettings(file, read);
    EXPECT_EQ(read, settings) << locale;
    return written;
}

// The PDF's creation date is the moment of the run: the rest must match to the byte.
QByteArray WithoutCreationDate(QByteArray pdf) {
    static const QRegularExpression date(QStringLiteral("\\(D:[0-9]{14}\\)"));
    return QString::fromLatin1(pdf).replace(date, QStringLiteral("(D:date)")).toLatin1();
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(Locale, FilesWrittenInProcessAreTheSameBytesUnderEveryLocale) {
    REQUIRE_LOCALES();
    ASSERT_TRUE(GdiplusStartupLayer());
    const std::string folder = WithTrailingSlash(ScratchRoot());
    const WrittenFiles reference = WriteUnder(kLocales[0], folder);
    for (const char* locale : kLocales) {
        const WrittenFiles written = WriteUnder(locale, folder);
        EXPECT_EQ(written.pdf, reference.pdf) << locale;
        EXPECT_EQ(written.jpeg, reference.jpeg) << locale;
        EXPECT_EQ(written.settings, reference.settings) << locale;
    }
}

TEST(Locale, RealsAreWrittenWithAPointUnderACommaLocale) {
    REQUIRE_LOCALES();
    const ProcessLocale russian("ru_RU.UTF-8");
    ASSERT_TRUE(russian.Ok());
    struct Case {
        double value;
        int decimals;
        const char* text;
    } const cases[] = {{1.5, 2, "1.50"},      {-0.125, 2, "-0.13"},
                       {595.28, 2, "595.28"}, {12345.678, 3, "12345.678"},
                       {2.5, 0, "3"},         {1e20, 1, "100000000000000000000.0"}};
    for (const Case& c : cases) EXPECT_EQ(FormatPdfFixed(c.value, c.decimals), c.text) << c.value;
}

class LocaleScan : public CliScan {};

TEST_F(LocaleScan, VelorinScanWritesTheSameFilesUnderEveryLocale) {
    REQUIRE_LOCALES();
    QByteArray referencePdf;
    QList<QByteArray> referenceJpegs;
    for (const char* locale : kLocales) {
        const QString name = QString::fromLatin1(locale);
        const QStringList env = {"LC_ALL=" + name, "LANG=" + name};
        const QString pdf = out + "/" + name + ".pdf";
        const RunResult pdfRun = scan({"pdf", "--out", pdf, "--quiet"}, SmallPages, env);
        ASSERT_EQ(pdfRun.exitCode, 0) << locale << ": " << pdfRun.err.toStdString();
        const QString folder = out + "/" + name;
        QDir().mkpath(folder);
        const RunResult filesRun =
            scan({"files", "--dir", folder, "--name", "doc", "--percent", "50", "--quiet"},
                 SmallPages, env);
        ASSERT_EQ(filesRun.exitCode, 0) << locale << ": " << filesRun.err.toStdString();

        const QByteArray pdfBytes = WithoutCreationDate(FileBytes(pdf));
        QList<QByteArray> jpegs;
        for (const QString& file : QDir(folder).entryList(QDir::Files, QDir::Name))
            jpegs << FileBytes(folder + "/" + file);
        ASSERT_EQ(jpegs.size(), 3) << locale;
        if (referencePdf.isEmpty()) {
            referencePdf = pdfBytes;
            referenceJpegs = jpegs;
            continue;
        }
        EXPECT_EQ(pdfBytes, referencePdf) << locale;
        EXPECT_EQ(jpegs, referenceJpegs) << locale;
    }
}
