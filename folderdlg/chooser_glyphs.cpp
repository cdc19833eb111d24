/*
 * Paints the pictures for the folder chooser's buttons with QPainter instead of loading image
 * files. Each glyph function starts from a transparent image, scales the painter from a fixed
 * design grid to the requested size and then draws in grid units, so one set of coordinates serves
 * every size. The desktop and computer pictures use a grid of 32 units, the others one of 16.
 * Shapes are painted back to front, and a pen or brush stays in force until the next one is set,
 * so the order of the calls is part of the picture.
 */
#include "folderdlg/chooser_glyphs.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

QImage Blank(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // QImage leaves new pixels uninitialised; without this fill, the parts that no shape covers
    // would show whatever was in memory.
    image.fill(Qt::transparent);
    return image;
}

// A manila folder in a 16 x 16 box.
void DrawFolder(QPainter& p) {
    // The left, right and bottom edges lie on half units, so at size 16 the pen of width 1 covers
    // whole pixels: the edge at x 1.5 fills 1 to 2 and stays sharp under antialiasing.
    QPainterPath back;
    back.moveTo(1.5, 3.5);
    back.lineTo(6, 3.5);
    back.lineTo(7.5, 5);
    back.lineTo(14.5, 5);
    back.lineTo(14.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    p.setPen(QPen(QColor(176, 128, 32), 1));
    p.setBrush(QColor(236, 196, 96));
    p.drawPath(back);
    QLinearGradient front(0, 6, 0, 14);
    front.setColorAt(0, QColor(255, 228, 140));
    front.setColorAt(1, QColor(244, 200, 90));
    p.setBrush(front);
    // Still outlined with the pen set for the back. The panel starts at y 6.5, which leaves the
    // tab and a strip of the back visible above it.
    p.drawRect(QRectF(1.5, 6.5, 13, 7));
}

}  // namespace

QImage DesktopGlyph(int size) {
    QImage image = Blank(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The floating divisor keeps sizes between multiples of the grid exact: 48 gives 1.5, where an
    // integer division would give 1.
    p.scale(size / 32.0, size / 32.0);
    // A monitor showing a desktop with two icons, on a stand.
    p.setPen(QPen(QColor(60, 64, 72), 1.2));
    p.setBrush(QColor(200, 204, 212));
    p.drawRoundedRect(QRectF(2, 3, 28, 20), 2, 2);
    QLinearGradient screen(0, 5, 0, 21);
    screen.setColorAt(0, QColor(70, 140, 220));
    screen.setColorAt(1, QColor(30, 90, 170));
    p.setPen(Qt::NoPen);
    p.setBrush(screen);
    p.drawRect(QRectF(4, 5, 24, 16));
    p.setBrush(QColor(255, 220, 110));
    p.drawRect(QRectF(6, 7, 4, 3));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6, 12, 4, 4));
    p.setBrush(QColor(40, 160, 70));
    // Covers the lowest two units of the screen, which ends at y 21, so it has to come after the
    // screen.
    p.drawRect(QRectF(4, 19, 24, 2));
    p.setPen(QPen(QColor(60, 64, 72), 1.2));
    p.setBrush(QColor(160, 164, 172));
    p.drawRect(QRectF(13, 23, 6, 3));
    p.drawRoundedRect(QRectF(8, 26, 16, 3), 1, 1);
    return image;
}

QImage ComputerGlyph(int size) {
    QImage image = Blank(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    // A system unit with a monitor beside it.
    p.setPen(QPen(QColor(60, 64, 72), 1.2));
    QLinearGradient tower(20, 0, 30, 0);
    tower.setColorAt(0, QColor(220, 222, 228));
    tower.setColorAt(1, QColor(170, 174, 182));
    p.setBrush(tower);
    p.drawRoundedRect(QRectF(20, 4, 10, 25), 1.5, 1.5);
    p.setPen(QPen(QColor(110, 114, 122), 1));
    p.drawLine(QPointF(22, 8), QPointF(28, 8));
    p.drawLine(QPointF(22, 11), QPointF(28, 11));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 200, 90));
    p.drawEllipse(QPointF(25, 25), 1.2, 1.2);

    p.setPen(QPen(QColor(60, 64, 72), 1.2));
    p.setBrush(QColor(200, 204, 212));
    // The monitor ends at x 19 and the system unit begins at 20; the pen of 1.2 reaches 0.6 to
    // each side, so the two outlines just meet.
    p.drawRoundedRect(QRectF(1, 6, 18, 14), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(50, 110, 200));
    p.drawRect(QRectF(3, 8, 14, 10));
    p.setPen(QPen(QColor(60, 64, 72), 1.2));
    p.setBrush(QColor(160, 164, 172));
    p.drawRect(QRectF(8, 20, 4, 4));
    p.drawRoundedRect(QRectF(4, 24, 12, 3), 1, 1);
    return image;
}

QImage FolderUpGlyph(int size) {
    QImage image = Blank(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    DrawFolder(p);
    // A green arrow pointing up out of the folder.
    QPainterPath arrow;
    // Symmetrical about x 8: the head runs from 3.5 to 12.5 and the shaft from 6.2 to 9.8. The tip
    // at y 1 is above the folder's top edge at 3.5.
    arrow.moveTo(8, 1);
    arrow.lineTo(12.5, 5.5);
    arrow.lineTo(9.8, 5.5);
    arrow.lineTo(9.8, 11.5);
    arrow.lineTo(6.2, 11.5);
    arrow.lineTo(6.2, 5.5);
    arrow.lineTo(3.5, 5.5);
    arrow.closeSubpath();
    p.setPen(QPen(QColor(20, 110, 30), 0.9));
    p.setBrush(QColor(60, 180, 70));
    p.drawPath(arrow);
    return image;
}

QImage NewFolderGlyph(int size) {
    QImage image = Blank(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    DrawFolder(p);
    // A yellow star at the folder's top right corner.
    QPainterPath star;
    const QPointF centre(11.5, 4.5);
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 == 0 ? 4.2 : 1.8;
        // Ten corners, 36 degrees apart, alternate between the outer and the inner radius. Since y
        // grows downwards, starting at minus 90 degrees puts the first corner at the top: i = 0
        // gives (11.5, 0.3), i = 1 about (12.56, 3.04).
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point(centre.x() + radius * std::cos(angle),
                            centre.y() + radius * std::sin(angle));
        if (i == 0) {
            star.moveTo(point);
        } else {
            star.lineTo(point);
        }
    }
    star.closeSubpath();
    p.setPen(QPen(QColor(190, 120, 0), 0.8));
    p.setBrush(QColor(255, 230, 40));
    p.drawPath(star);
    return image;
}

QImage ViewStyleGlyph(int height) {
    // Multiplied before dividing, since 3 / 2 alone would be 1 in integers. Height 16 gives width
    // 24; an odd height rounds down, 15 giving 22.
    QImage image = Blank(height * 3 / 2, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(height / 16.0, height / 16.0);
    // Four small tiles in a grid, as a list of icons shows them.
    p.setPen(QPen(QColor(40, 70, 130), 0.8));
    p.setBrush(QColor(120, 170, 235));
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            // A step of 7 with tiles of 5.5 leaves gaps of 1.5: the columns cover 1.5 to 7 and 8.5
            // to 14, clear of the arrow that starts at 17.
            p.drawRect(QRectF(1.5 + column * 7, 1.5 + row * 7, 5.5, 5.5));
        }
    }
    // The down arrow that says a menu opens.
    QPainterPath arrow;
    arrow.moveTo(17, 7);
    arrow.lineTo(23, 7);
    arrow.lineTo(20, 10.5);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 30));
    p.drawPath(arrow);
    return image;
}
