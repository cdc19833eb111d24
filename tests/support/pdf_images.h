#pragma once
// The images of a PDF as pdfimages -list reads them: one row of columns per image (page, num,
// type, width, height, color, comp, bpc, enc, interp, object, ...).
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

inline QList<QStringList> PdfImageRows(const QString& pdf) {
    QProcess images;
    images.start("pdfimages", {"-list", pdf});
    images.waitForFinished(60000);
    QList<QStringList> rows;
    const QStringList lines = QString::fromUtf8(images.readAllStandardOutput()).split('\n');
    for (const QString& line : lines.mid(2)) {
        const QStringList cols = line.simplified().split(' ');
        if (cols.size() > 10) rows << cols;
    }
    return rows;
}
