#include "folderdlg/drop_down_list_box.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>

TDropDownListBox::TDropDownListBox() : QListWidget(nullptr) {
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);  // hovering highlights a row
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState) { emit Dismissed(); });
}

int TDropDownListBox::HighlightedRow() const {
    const QListWidgetItem* item = currentItem();
    // An item can be current without being selected, so both are required before a row counts as
    // highlighted.
    return item && item->isSelected() ? row(item) : -1;
}

void TDropDownListBox::SelectItemAt(const QPoint& viewportPos) {
    const QModelIndex index = indexAt(viewportPos);
    // Past the last row the index is invalid and the previous highlight stays.
    if (index.isValid()) setCurrentRow(index.row());
}

void TDropDownListBox::SelectItemUnderCursor() {
    SelectItemAt(viewport()->mapFromGlobal(QCursor::pos()));
}

void TDropDownListBox::mouseMoveEvent(QMouseEvent* e) {
    QListWidget::mouseMoveEvent(e);
    SelectItemAt(e->position().toPoint());
}

void TDropDownListBox::mouseReleaseEvent(QMouseEvent* e) {
    QListWidget::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && HighlightedRow() >= 0) emit RowChosen();
}
