#pragma once
// How a page row of the PDF window's list is drawn: the thumbnail as it is, centred, in a thin
// grey frame; the selected page with a coloured background and a coloured frame. (The style's
// own selected look of an icon turns a scanned page into something like its negative.)
#include <QStyledItemDelegate>

class TThumbnailDelegate : public QStyledItemDelegate {
public:
    // Room around the thumbnail for its frames, on each side.
    static constexpr int kMargin = 3;

    explicit TThumbnailDelegate(QSize thumbnail, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), thumbnail_(thumbnail) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The frame colours, for the tests' checks of what was painted.
    static QColor FrameColour();
    static QColor SelectedColour(const QPalette& palette);
    static QColor SelectedBackground(const QPalette& palette);

private:
    QSize thumbnail_;
};
