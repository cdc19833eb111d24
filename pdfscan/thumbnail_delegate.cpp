#include "pdfscan/thumbnail_delegate.h"

#include <QPainter>

QColor TThumbnailDelegate::FrameColour() {
    return QColor(160, 160, 160);
}

QColor TThumbnailDelegate::SelectedColour(const QPalette& palette) {
    // The Active group is named outright, so the colour stays the same when the window loses
    // focus.
    return palette.color(QPalette::Active, QPalette::Highlight);
}

QColor TThumbnailDelegate::SelectedBackground(const QPalette& palette) {
    // The highlight, lightened well: the white margins of a thumbnail stay readable against it.
    QColor light = SelectedColour(palette);
    // Alpha 60 of 255 lets about a quarter of the highlight through, so the result depends on what
    // lies below; paint fills the base colour first.
    light.setAlpha(60);
    return light;
}

namespace {

// A frame of the given width just outside rect.
void fillFrame(QPainter* painter, const QRect& rect, int width, const QColor& colour) {
    const QRect outer = rect.adjusted(-width, -width, width, width);
    painter->fillRect(QRect(outer.left(), outer.top(), outer.width(), width), colour);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: for rows 10 to 19 the
    // lower strip starts at 20. The side strips span only rect's own height, as the top and bottom
    // ones already cover the corners.
    painter->fillRect(QRect(outer.left(), rect.bottom() + 1, outer.width(), width), colour);
    painter->fillRect(QRect(outer.left(), rect.top(), width, rect.height()), colour);
    painter->fillRect(QRect(rect.right() + 1, rect.top(), width, rect.height()), colour);
}

// The page's number in a small box in the thumbnail's lower left corner: pages that look
// alike are told apart by it.
void drawPageNumber(QPainter* painter, const QRect& picture, int number,
                    const QStyleOptionViewItem& option) {
    QFont font = option.font;
    font.setPixelSize(12);
    font.setBold(true);
    painter->setFont(font);
    const QString text = QString::number(number);
    const QSize size = painter->fontMetrics().size(Qt::TextSingleLine, text) + QSize(8, 2);
    const QRect box(picture.left() + 2, picture.bottom() - size.height() - 1, size.width(),
                    size.height());
    painter->fillRect(box, QColor(50, 50, 60, 200));
    painter->setPen(Qt::white);
    painter->drawText(box, Qt::AlignCenter, text);
}

}  // namespace

void TThumbnailDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    painter->save();
    painter->fillRect(option.rect, option.palette.color(QPalette::Base));
    if (selected) painter->fillRect(option.rect, SelectedBackground(option.palette));

    QRect picture(QPoint(), thumbnail_);
    picture.moveCenter(option.rect.center());
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    // Always the normal picture: a selected page looks like the page.
    icon.paint(painter, picture, Qt::AlignCenter, QIcon::Normal, QIcon::Off);

    if (selected)
        fillFrame(painter, picture, 2, SelectedColour(option.palette));
    else
        fillFrame(painter, picture, 1, FrameColour());
    drawPageNumber(painter, picture, index.row() + 1, option);
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        painter->setPen(QPen(SelectedColour(option.palette), 1, Qt::DotLine));
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

QSize TThumbnailDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // A 100 by 140 thumbnail asks for 106 by 146. The margin of 3 holds the two-pixel selected
    // frame and leaves one pixel for the focus line.
    return thumbnail_ + QSize(2 * kMargin, 2 * kMargin);
}
