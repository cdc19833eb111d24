// The bytes Velorin writes for a fixed set of scans, pinned by their digests: a change to the
// writers' structure, the page pipeline or the page flow that moves a single byte of a PDF or a
// JPEG shows here. A change that is meant to alter the bytes updates the digests with a word in
// its commit on why. The JPEG bytes are those of Debian 12's libjpeg-turbo.
#include <QCryptographicHash>

#include "tests/cli_scan_fixture.h"

namespace {

// The PDF's dates are the moment of the run; every other byte is pinned.
QByteArray Digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "missing";
    static const QRegularExpression date(QStringLiteral("\\(D:[0-9]{14}\\)"));
    QByteArray bytes = file.readAll();
    if (path.endsWith(".pdf"))
        bytes = QString::fromLatin1(bytes).replace(date, QStringLiteral("(D:date)")).toLatin1();
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16);
}

struct Scan {
    const char* name;
    QString scanner;
    QStringList args;  // the output named by "{out}"
    QStringList outputs;
};

}  // namespace

class OutputBytes : public CliScan {};

TEST_F(OutputBytes, AFixedSetOfScansWritesTheSameBytes) {
    const QString grey = "pages=2;width=300;height=420;dpi=40;mode=gray";
    const QString bw = "pages=2;width=300;height=420;dpi=40;mode=bw";
    // Rows padded to 4 bytes, a last byte of 1-bit rows part used, tall enough for strips.
    const QString oddGrey = "pages=2;width=301;height=600;dpi=40;mode=gray";
    const QString oddBw = "pages=2;width=301;height=600;dpi=40;mode=bw";
    const Scan scans[] = {
        {"colour PDF", SmallPages, {"pdf", "--out", "{out}/colour.pdf"}, {"colour.pdf"}},
        {
            "colour PDF at quality 40, scanned size",
            SmallPages,
            {"pdf", "--out", "{out}/q40.pdf", "--quality", "40", "--page-size", "scan"},
            {"q40.pdf"},
        },
        {"grey compact PDF", grey, {"pdf", "--out", "{out}/grey.pdf", "--compact"}, {"grey.pdf"}},
        {"black-and-white compact PDF",
         bw,
         {"pdf", "--out", "{out}/bw.pdf", "--compact"},
         {"bw.pdf"}},
        {
            "files at half size, quality 70",
            SmallPages,
            {"files", "--dir", "{out}", "--name", "half", "--percent", "50", "--quality", "70"},
            {"half_1.jpg", "half_2.jpg", "half_3.jpg"},
        },
        {"files resized to a width",
         grey,
         {"files", "--dir", "{out}", "--name", "wide", "--width", "123"},
         {"wide_1.jpg", "wide_2.jpg"}},
        {"grey files", oddGrey, {"files", "--dir", "{out}", "--name", "g"}, {"g_1.jpg", "g_2.jpg"}},
        {"black-and-white files",
         oddBw,
         {"files", "--dir", "{out}", "--name", "b"},
         {"b_1.jpg", "b_2.jpg"}},
        {"black-and-white files at 40 %",
         bw,
         {"files", "--dir", "{out}", "--name", "b40", "--percent", "40"},
         {"b40_1.jpg", "b40_2.jpg"}},
        {"grey files enlarged to a size, not in proportion",
         oddGrey,
         {"files", "--dir", "{out}", "--name", "big", "--width", "400", "--height", "500"},
         {"big_1.jpg", "big_2.jpg"}},
    };
    const QList<QList<QByteArray>> expected = {
        {"980b6e0b735ff999"},
        {"ebcca2edb39d7d5d"},
        {"d760aee990d2f877"},
        {"4f5f4f8867031cae"},
        {"265280f7b086bbe6", "5ed2394a08d48bb2", "03fb26ca542361d0"},
        {"7fb88f53d4dca892", "5a5d732b90f93e79"},
        {"7fea0027a83873a5", "fbf2c3d7cfeca117"},
        {"4ba51fd6a56a45d7", "ed5e3b82401bcd0a"},
        {"e752458ffec650fc", "f898b5ad06658e1a"},
        {"a5c7c5d9fe57fe9f", "ab006eba2d617ea4"},
    };
    QStringList said;
    for (std::size_t i = 0; i < std::size(scans); ++i) {
        const Scan& scan = scans[i];
        QStringList args;
        for (const QString& arg : scan.args) args << QString(arg).replace("{out}", out);
        const RunResult run = this->scan(args << "--quiet", scan.scanner);
        ASSERT_EQ(run.exitCode, 0) << scan.name << ": " << run.err.toStdString();
        QList<QByteArray> digests;
        for (const QString& output : scan.outputs) digests << Digest(out + "/" + output);
        if (digests != expected[int(i)]) {
            QStringList quoted;
            for (const QByteArray& d : digests) quoted << "\"" + QString::fromLatin1(d) + "\"";
            said << QString::fromLatin1(scan.name) + ": {" + quoted.join(", ") + "}";
        }
    }
    EXPECT_TRUE(said.isEmpty()) << said.join("\n").toStdString();
}
