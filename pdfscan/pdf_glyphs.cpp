/*
 * Each public function here paints one icon and returns it as a new square image of the asked
 * size, keeping no state between calls. They share one path: a transparent image, a painter on it,
 * the scale to the drawing grid, then shapes laid from back to front, so that later ones cover
 * earlier ones. The helpers change the painter's pen and brush and don't restore them, so code
 * that draws after a helper sets its own.
 */
#include "pdfscan/pdf_glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

// The fill is needed because a new QImage holds undefined pixels. The size must be positive:
// otherwise the image is null and no painter can begin on it.
QImage blankGlyph(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Glyphs are drawn on a 24-unit grid and scaled to the asked size.
void beginOnGrid(QPainter& painter, int size) {
    painter.setRenderHint(QPainter::Antialiasing);
    // Pen widths and font sizes scale too: at size 48 the factor is 2 and a 1.2 pen draws 2.4
    // pixels wide. Dividing by 24.0 keeps the fraction; whole-number division would give 0 for a
    // size of 16.
    painter.scale(size / 24.0, size / 24.0);
}

void drawSheet(QPainter& painter, const QRectF& sheet) {
    // The fold takes 30% of the width off the top right corner. A sheet at (3, 2), 14 wide, has a
    // fold of 4.2, so its cut runs from (12.8, 2) to (17, 6.2).
    const qreal fold = sheet.width() * 0.3;
    QPainterPath outline;
    outline.moveTo(sheet.topLeft());
    outline.lineTo(sheet.right() - fold, sheet.top());
    outline.lineTo(sheet.right(), sheet.top() + fold);
    outline.lineTo(sheet.bottomRight());
    outline.lineTo(sheet.bottomLeft());
    outline.closeSubpath();
    painter.setPen(QPen(QColor(70, 80, 100), 1.2));
    painter.setBrush(Qt::white);
    painter.drawPath(outline);
    // Left open on purpose of the stroke: the fill closes the triangle by itself, and the outline
    // has already drawn the slanting edge.
    QPainterPath corner;
    corner.moveTo(sheet.right() - fold, sheet.top());
    corner.lineTo(sheet.right() - fold, sheet.top() + fold);
    corner.lineTo(sheet.right(), sheet.top() + fold);
    painter.setBrush(QColor(215, 220, 230));
    painter.drawPath(corner);
}

void drawArrow(QPainter& painter, bool up) {
    QPainterPath arrow;
    // Y grows downwards, so an upward arrow has its tip at 3 and its tail at 21. The downward one
    // swaps them about the middle, 12.
    const qreal tip = up ? 3 : 21;
    const qreal base = up ? 12 : 12;
    const qreal tail = up ? 21 : 3;
    arrow.moveTo(12, tip);
    arrow.lineTo(20, base);
    arrow.lineTo(15, base);
    arrow.lineTo(15, tail);
    arrow.lineTo(9, tail);
    arrow.lineTo(9, base);
    arrow.lineTo(4, base);
    arrow.closeSubpath();
    painter.setPen(QPen(QColor(20, 90, 40), 1.0));
    painter.setBrush(QColor(60, 170, 80));
    painter.drawPath(arrow);
}

// The blue arc of a turn, from startDegrees over spanDegrees, ending in a filled arrowhead.
void drawTurnArrow(QPainter& painter, const QRectF& arc, int startDegrees, int spanDegrees,
                   const QPointF (&head)[3]) {
    const QColor blue(40, 110, 200);
    painter.setPen(QPen(blue, 2.6, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, from three o'clock and counterclockwise; a
    // negative span therefore turns clockwise.
    painter.drawArc(arc, startDegrees * 16, spanDegrees * 16);
    QPainterPath arrowhead;
    arrowhead.moveTo(head[0]);
    arrowhead.lineTo(head[1]);
    arrowhead.lineTo(head[2]);
    arrowhead.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(blue);
    painter.drawPath(arrowhead);
}

}  // namespace

QImage ScanPageGlyph(int size) {
    QImage image = blankGlyph(size);
    QPainter painter(&image);
    beginOnGrid(painter, size);
    drawSheet(painter, QRectF(3, 2, 14, 19));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 120, 210));
    painter.drawEllipse(QPointF(17, 17), 6, 6);
    painter.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(17, 13.5), QPointF(17, 20.5));
    painter.drawLine(QPointF(13.5, 17), QPointF(20.5, 17));
    return image;
}

QImage DeletePageGlyph(int size) {
    QImage image = blankGlyph(size);
    QPainter painter(&image);
    beginOnGrid(painter, size);
    // Both dark strokes come before both red ones, or the second dark stroke would cut across the
    // first red one. Widths 5 and 3 leave a dark rim of 1 unit on each side.
    painter.setPen(QPen(QColor(120, 20, 20), 5.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(6, 6), QPointF(18, 18));
    painter.drawLine(QPointF(18, 6), QPointF(6, 18));
    painter.setPen(QPen(QColor(220, 50, 50), 3.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(6, 6), QPointF(18, 18));
    painter.drawLine(QPointF(18, 6), QPointF(6, 18));
    return image;
}

QImage MoveUpGlyph(int size) {
    QImage image = blankGlyph(size);
    QPainter painter(&image);
    beginOnGrid(painter, size);
    drawArrow(painter, true);
    return image;
}

QImage MoveDownGlyph(int size) {
    QImage image = blankGlyph(size);
    QPainter painter(&image);
    beginOnGrid(painter, size);
    drawArrow(painter, false);
    return image;
}

// The arc's box has its centre at (12, 13) and a radius of 8, so the arc ends at (20, 13), under
// the arrowhead. The head's points are fixed numbers: moving the arc means moving them too.
QImage Rotate180Glyph(int size) {
    QImage image = blankGlyph(size);
    QPainter painter(&image);
    beginOnGrid(painter, size);
    // Half a turn from the left, over the top, to the right.
    drawTurnArrow(painter, QRectF(4, 5, 16, 16), 180, -180, {{20, 17.5}, {16, 11.5}, {23.5, 11.5}});
    return image;
}

namespace {

// A small sheet with a quarter-circle arrow over its top corner, pointing the way of the turn.
QImage quarterTurnGlyph(int size, bool right) {
    QImage image = blankGlyph(size);
    QPainter painter(&image);
    beginOnGrid(painter, size);
    if (!right) {
        // The left turn is the right one seen in a mirror.
        painter.translate(24, 0);
        // Together with the shift this maps x to 24 - x, so 3 becomes 21. In the other order the
        // drawing would land left of the image.
        painter.scale(-1, 1);
    }
    drawSheet(painter, QRectF(3, 9, 11, 13));
    // From twelve o'clock to three, the head pointing on down.
    drawTurnArrow(painter, QRectF(6, 3, 14, 14), 90, -90, {{16.5, 9}, {23.5, 9}, {20, 14.5}});
    return image;
}

}  // namespace

QImage TurnLeftGlyph(int size) {
    return quarterTurnGlyph(size, false);
}

QImage TurnRightGlyph(int size) {
    return quarterTurnGlyph(size, true);
}

QImage ImportImagesGlyph(int size) {
    QImage image = blankGlyph(size);
    QPainter painter(&image);
    beginOnGrid(painter, size);
    // A framed picture: sky, a hill and the sun.
    const QRectF frame(2, 4, 17, 14);
    painter.setPen(QPen(QColor(70, 80, 100), 1.2));
    painter.setBrush(QColor(190, 220, 245));
    painter.drawRect(frame);
    QPainterPath hill;
    // The hill stays inside the frame's line: half the 1.2 pen is 0.6, which puts the inner edges
    // at 2.6, 18.4 and 17.4.
    hill.moveTo(2.6, 17.4);
    hill.lineTo(8, 10);
    hill.lineTo(12, 14);
    hill.lineTo(14.5, 11.5);
    hill.lineTo(18.4, 17.4);
    hill.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(70, 150, 80));
    painter.drawPath(hill);
    painter.setBrush(QColor(240, 190, 40));
    painter.drawEllipse(QPointF(15, 7.5), 1.8, 1.8);
    // The plus of adding, as on the scan button.
    painter.setBrush(QColor(40, 120, 210));
    painter.drawEllipse(QPointF(18, 18), 5, 5);
    painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(18, 15), QPointF(18, 21));
    painter.drawLine(QPointF(15, 18), QPointF(21, 18));
    return image;
}

QImage SavePdfGlyph(int size) {
    QImage image = blankGlyph(size);
    QPainter painter(&image);
    beginOnGrid(painter, size);
    drawSheet(painter, QRectF(4, 1.5, 16, 21));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 30, 30));
    painter.drawRoundedRect(QRectF(1.5, 11, 18, 8), 1.5, 1.5);
    QFont font = painter.font();
    // The size is in grid units, so the text grows with the icon and keeps fitting the band, whose
    // rectangle it shares.
    font.setPixelSize(7);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(1.5, 11, 18, 8), Qt::AlignCenter, QStringLiteral("PDF"));
    return image;
}
