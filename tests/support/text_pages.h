#pragma once
// Pages of known text for the recognition tests and benchmark, drawn here with a Debian font
// (DejaVu Sans, fonts-dejavu-core) at a scanner's resolution, clean or with noise and a slight
// skew, and the measure of what a reader gives back. Needs a QGuiApplication.
#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <vector>

struct TTextPageLook {
    int width = 1700, height = 1100;  // pixels
    int dpi = 300;
    double points = 12;      // the text's size
    double skewDegrees = 0;  // the whole page turned by this much
    int noisePercent = 0;    // of the pixels, flipped to a random grey
    bool grey = false;       // an 8-bit grey file rather than colour
};

inline QString textPageFontFamily() {
    static const QString family = [] {
        const int id =
            QFontDatabase::addApplicationFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString("DejaVu Sans") : families.first();
    }();
    return family;
}

// The lines drawn from the top left margin down, one a line.
inline QImage DrawTextPage(const QStringList& lines, const TTextPageLook& look, quint32 seed = 1) {
    QImage page(look.width, look.height, QImage::Format_RGB888);
    page.fill(Qt::white);
    page.setDotsPerMeterX(int(std::lround(look.dpi / 0.0254)));
    page.setDotsPerMeterY(int(std::lround(look.dpi / 0.0254)));
    {
        QPainter painter(&page);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QFont font(textPageFontFamily());
        font.setPixelSize(int(std::lround(look.points * look.dpi / 72.0)));
        painter.setFont(font);
        painter.setPen(QColor(20, 20, 30));
        if (look.skewDegrees != 0) {
            painter.translate(look.width / 2.0, look.height / 2.0);
            painter.rotate(look.skewDegrees);
            painter.translate(-look.width / 2.0, -look.height / 2.0);
        }
        const int margin = look.dpi / 3;
        const int lineHeight = int(font.pixelSize() * 1.6);
        int y = margin + font.pixelSize();
        for (const QString& line : lines) {
            painter.drawText(margin, y, line);
            y += lineHeight;
        }
    }
    if (look.noisePercent > 0) {
        QRandomGenerator random(seed);
        const qint64 pixels = qint64(look.width) * look.height * look.noisePercent / 100;
        for (qint64 i = 0; i < pixels; ++i) {
            const int x = random.bounded(look.width), y = random.bounded(look.height);
            const int tone = random.bounded(256);
            page.setPixelColor(x, y, QColor(tone, tone, tone));
        }
    }
    if (look.grey) page = page.convertToFormat(QImage::Format_Grayscale8);
    return page;
}

// Runs of blanks as one space: readers differ in how they break lines and space words.
inline QString NormalisedText(QString text) {
    return text.replace(QRegularExpression("\\s+"), " ").trimmed();
}

// The edits that turn found into expected, per character of expected, blanks normalised.
inline double CharacterErrorRate(const QString& found, const QString& expected) {
    const QString a = NormalisedText(found), b = NormalisedText(expected);
    std::vector<int> row(std::size_t(b.size()) + 1);
    for (int j = 0; j <= b.size(); ++j) row[std::size_t(j)] = j;
    for (int i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= b.size(); ++j) {
            const int above = row[std::size_t(j)];
            row[std::size_t(j)] = std::min({above + 1, row[std::size_t(j - 1)] + 1,
                                            diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return double(row[std::size_t(b.size())]) / std::max<qsizetype>(1, b.size());
}
