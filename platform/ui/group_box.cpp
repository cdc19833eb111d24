/*
 * Paints the group box without the style's help: the etched frame goes first, then a filled strip
 * breaks its line where the caption is written.
 */
#include "platform/ui/group_box.h"

#include <QPainter>

void TGroupBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const int lineY = metrics.height() / 2;
    // An etched line: a dark one with a light one beside it.
    const QRect frame = rect().adjusted(0, lineY, -2, -2);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRoundedRect(frame, 2, 2);
    painter.setPen(palette().color(QPalette::Light));
    // The first frame stops one pixel short of the right and bottom edges, so this shifted copy
    // still fits inside the widget.
    painter.drawRoundedRect(frame.translated(1, 1), 2, 2);

    const QString caption = title();
    if (caption.isEmpty()) return;
    const QRect captionRect(7, 0, metrics.horizontalAdvance(caption) + 4, metrics.height());
    painter.fillRect(captionRect, palette().brush(backgroundRole()));
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(captionRect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, caption);
}
