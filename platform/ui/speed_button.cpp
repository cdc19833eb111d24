/*
 * Provides a tool button with a glyph and a caption, a helper that lets a key press a button
 * anywhere in its window, and two glyphs drawn by code. The glyphs are laid out in fixed design
 * units and scaled to the requested pixel size.
 */
#include "platform/ui/speed_button.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QShortcut>
#include <QEvent>

TPngSpeedButton::TPngSpeedButton(QWidget* parent) : QToolButton(parent) {
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setFocusPolicy(Qt::NoFocus);
}

bool TPngSpeedButton::event(QEvent* event) {
    // The name is worked out only when the tooltip changes, so a caption has to be set before the
    // tooltip to count.
    if (event->type() == QEvent::ToolTipChange) {
        // With a caption the caption names the button; a glyph alone says nothing.
        setAccessibleName(text().trimmed().isEmpty() ? toolTip() : QString());
    }
    return QToolButton::event(event);
}

void BindShortcut(QAbstractButton* button, const QKeySequence& keys) {
    // The window is looked up now, so the button has to be in its final window before the call.
    // The window owns the shortcut; the button as context ends the connection when it is
    // destroyed.
    auto* shortcut = new QShortcut(keys, button->window());
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, button, [button] {
        // click() itself ignores a disabled button but not a hidden one.
        if (button->isEnabled() && button->isVisible()) button->click();
    });
}

void TPngSpeedButton::SetGlyph(const QImage& png) {
    setIcon(QIcon(QPixmap::fromImage(png)));
    setIconSize(png.size());
    // A caption set after this stays hidden until SetLayout chooses a style that shows text.
    if (text().isEmpty()) setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void TPngSpeedButton::SetLayout(TButtonLayout layout) {
    setToolButtonStyle(layout == TButtonLayout::GlyphTop ? Qt::ToolButtonTextUnderIcon
                                                         : Qt::ToolButtonTextBesideIcon);
}

void TPngSpeedButton::SetFlat(bool flat) {
    setAutoRaise(flat);
}

void TPngSpeedButton::SetSpacing(int spacing) {
    // The value becomes padding and replaces any style sheet set on the button before; zero or
    // less clears the sheet.
    setStyleSheet(spacing > 0 ? QStringLiteral("QToolButton { padding: %1px; }").arg(spacing)
                              : QString());
}

QImage FlatbedScannerGlyph(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The coordinates below lie on a 32x32 grid: at size 64, s is 2 and the point (4, 13) lands on
    // pixel (8, 26).
    const qreal s = size / 32.0;
    p.scale(s, s);

    // The lid, lifted a little, with a sheet of paper sliding in under it.
    QPainterPath lid;
    lid.moveTo(4, 13);
    lid.lineTo(8, 5);
    lid.lineTo(30, 5);
    lid.lineTo(28, 13);
    lid.closeSubpath();
    p.setPen(QPen(QColor(70, 78, 90), 1.2));
    p.setBrush(QColor(188, 196, 208));
    p.drawPath(lid);
    p.setPen(QPen(QColor(150, 150, 150), 0.8));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(10, 2, 14, 9));
    p.setPen(QPen(QColor(120, 120, 120), 0.6));
    // Draws three lines, at 4, 6 and 8.
    for (qreal y = 4; y < 10; y += 2) p.drawLine(QPointF(12, y), QPointF(22, y));

    // The body with its glass and the light bar.
    p.setPen(QPen(QColor(55, 62, 74), 1.2));
    QLinearGradient body(0, 14, 0, 28);
    body.setColorAt(0, QColor(120, 130, 146));
    body.setColorAt(1, QColor(72, 80, 94));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(2, 14, 28, 13), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 210, 240));
    p.drawRect(QRectF(5, 16.5, 22, 3.5));
    // Painted after the glass, which would otherwise cover it.
    p.setBrush(QColor(120, 255, 140));
    p.drawRect(QRectF(14, 16.5, 2, 3.5));
    p.setBrush(QColor(90, 230, 110));
    p.drawEllipse(QPointF(26, 23.5), 1.3, 1.3);
    p.setBrush(QColor(40, 45, 55));
    p.drawRect(QRectF(5, 23, 12, 1.4));
    return image;
}

QImage QuestionMarkGlyph(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size / 16.0;
    p.scale(s, s);
    // The gradient's centre lies up and left of the disc's own centre (8, 8), which puts the light
    // there.
    QRadialGradient disc(QPointF(6, 5), 9);
    disc.setColorAt(0, QColor(110, 170, 245));
    disc.setColorAt(1, QColor(25, 85, 185));
    p.setPen(QPen(QColor(20, 60, 140), 0.8));
    p.setBrush(disc);
    // Inset by half a unit: the pen adds 0.4 outside the edge and reaches 15.9 of 16, so the rim
    // is not cut off.
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));

    QPainterPath hook;
    hook.moveTo(5.4, 6.0);
    hook.cubicTo(5.4, 3.2, 10.6, 3.2, 10.6, 6.0);
    hook.cubicTo(10.6, 7.8, 8.0, 7.9, 8.0, 10.0);
    p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Without this the disc's gradient would fill the open curve.
    p.setBrush(Qt::NoBrush);
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The dot's top is at 11.4 and the hook's round cap ends at 11, which leaves a gap between
    // them.
    p.drawEllipse(QPointF(8.0, 12.6), 1.2, 1.2);
    return image;
}
