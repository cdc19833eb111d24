/*
 * Turns drops on the page list into two callbacks, one for the list's own pages and one for local
 * files, and leaves the rows as they are. A drag starts in mimeData, which packs the row numbers
 * behind this list's address; the enter and move events accept it only if that address matches or
 * local files are present. dropEvent then unpacks the data and hands it on with the target row.
 */
#include "pdfscan/page_list_view.h"

#include <QDataStream>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <algorithm>

namespace {

// The rows of a drag, with the list they came from: another PDF window's pages are not this
// window's to move.
const QString kPagesMimeType = QStringLiteral("application/x-velorin-pages");

}  // namespace

TPageListView::TPageListView(QWidget* parent) : QTreeWidget(parent) {
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // InternalMove would turn away drags from outside, and the dropped files with them.
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(true);
}

int TPageListView::DropRowAt(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    if (!index.isValid()) return topLevelItemCount();
    // For a row covering y 40 to 59 the centre is 49, so y 48 gives that row and y 49 the next.
    const QRect rect = visualRect(index);
    return index.row() + (point.y() >= rect.center().y() ? 1 : 0);
}

QStringList TPageListView::mimeTypes() const {
    return {kPagesMimeType, QStringLiteral("text/uri-list")};
}

QMimeData* TPageListView::PagesMimeData(const std::vector<int>& rows) const {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // ownPages and rowsIn read these fields back in the same order and widths: address, count,
    // rows.
    out << quint64(reinterpret_cast<quintptr>(this)) << qint32(rows.size());
    for (int row : rows) out << qint32(row);
    auto* data = new QMimeData;
    data->setData(kPagesMimeType, bytes);
    return data;
}

QMimeData* TPageListView::mimeData(const QList<QTreeWidgetItem*>& items) const {
    std::vector<int> rows;
    for (QTreeWidgetItem* item : items) rows.push_back(indexOfTopLevelItem(item));
    // The items may come in the order they were selected; sorted, the rows run down the list.
    std::sort(rows.begin(), rows.end());
    return PagesMimeData(rows);
}

bool TPageListView::ownPages(const QMimeData* data) const {
    if (!data || !data->hasFormat(kPagesMimeType)) return false;
    QDataStream in(data->data(kPagesMimeType));
    quint64 list = 0;
    in >> list;
    return list == quint64(reinterpret_cast<quintptr>(this));
}

std::vector<int> TPageListView::rowsIn(const QMimeData* data) const {
    QDataStream in(data->data(kPagesMimeType));
    quint64 list = 0;
    qint32 count = 0;
    in >> list >> count;
    std::vector<int> rows;
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        qint32 row = -1;
        in >> row;
        // A row the list no longer has is dropped, such as row 5 when five pages are left.
        if (row >= 0 && row < topLevelItemCount()) rows.push_back(row);
    }
    return rows;
}

QStringList TPageListView::localFilesIn(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files.push_back(url.toLocalFile());
    return files;
}

void TPageListView::dragEnterEvent(QDragEnterEvent* event) {
    const bool accepted =
        (!AcceptsDrops || AcceptsDrops()) &&
        (ownPages(event->mimeData()) || !localFilesIn(event->mimeData()).isEmpty());
    if (!accepted) {
        event->ignore();
        return;
    }
    QTreeWidget::dragEnterEvent(event);
    event->acceptProposedAction();
}

void TPageListView::dragMoveEvent(QDragMoveEvent* event) {
    // The base class scrolls and places the drop indicator; its verdict is then replaced by the
    // one below.
    QTreeWidget::dragMoveEvent(event);
    const bool accepted =
        (!AcceptsDrops || AcceptsDrops()) &&
        (ownPages(event->mimeData()) || !localFilesIn(event->mimeData()).isEmpty());
    if (accepted)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TPageListView::dropEvent(QDropEvent* event) {
    // The base dropEvent is not called, so the dragging state is ended and the indicator painted
    // away here.
    setState(NoState);
    viewport()->update();
    if (AcceptsDrops && !AcceptsDrops()) {
        event->ignore();
        return;
    }
    const int beforeRow = DropRowAt(event->position().toPoint());
    const QMimeData* data = event->mimeData();
    if (ownPages(data)) {
        const std::vector<int> rows = rowsIn(data);
        // A copy to the drag's end: the view would otherwise remove the dragged rows itself.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        if (!rows.empty() && OnMovePages) OnMovePages(rows, beforeRow);
        return;
    }
    // Pages of another list also get here and, carrying no URLs, are refused.
    const QStringList files = localFilesIn(data);
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    // A move would tell the source that it may remove its files.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (OnDropFiles) OnDropFiles(files, beforeRow);
}
