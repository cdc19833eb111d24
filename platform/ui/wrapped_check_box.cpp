/*
 * Paints the check box in two parts instead of leaving it to the style as a whole: the indicator
 * is drawn alone, centred in the widget's height, and the caption is wrapped in the width left
 * beside it. Since the caption can cover several lines, the whole widget counts as the click area.
 */
#include "platform/ui/wrapped_check_box.h"

#include <QStyleOptionButton>
#include <QStylePainter>

void TWrappedCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Saved before the option's text is cleared, as both the drawing and the focus frame need it.
    const QString caption = option.text;
    option.text.clear();
    // The style draws the box alone; the caption is laid out here, wrapped at word ends.
    QStyleOptionButton box = option;
    const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &box, this);
    box.rect = QRect(indicator.left(), (height() - indicator.height()) / 2, indicator.width(),
                     indicator.height());
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, box);
    const int textLeft = indicator.right() + 1 +
                         style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
    const QRect textRect(textLeft, 0, width() - textLeft, height());
    painter.drawItemText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, palette(),
                         isEnabled(), caption, QPalette::WindowText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // Measured with the same flags as the drawing, so the frame hugs the wrapped lines.
        focus.rect = painter.boundingRect(
            textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, caption);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

bool TWrappedCheckBox::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}
