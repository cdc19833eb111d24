// The PDF window's page operations: delete, move, turn, and a drag to a new place. Each acts
// on every selected page; afterwards a page is selected and previewed, so the next key press
// has a page to act on.
#include <QTreeWidgetItem>
#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>

#include "pdfscan/page_bitmaps.h"
#include "pdfscan/page_cache.h"
#include "pdfscan/page_list_view.h"
#include "pdfscan/page_order.h"
#include "pdfscan/page_texts.h"
#include "pdfscan/paint_box.h"
#include "pdfscan/pdf_frm.h"
#include "pdfscan/thumbnail_list.h"
#include "platform/gdi/bitmap.h"
#include "platform/streams/files.h"

namespace {

// What a list item holds of its page; a move rewrites the items' contents in the new order.
struct TItemContent {
    int image = -1;
    QString path;
    int quarterTurns = 0;
};

}  // namespace

void TPdfFrm::selectRows(const std::vector<int>& rows, int currentRow) {
    QTreeWidgetItem* current = lv->topLevelItem(currentRow);
    if (!current) return;
    lv->setCurrentItem(current, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    for (int row : rows)
        if (QTreeWidgetItem* item = lv->topLevelItem(row)) item->setSelected(true);
    lv->scrollToItem(current);
    previewCurrent();
}

void TPdfFrm::delbtnClick() {
    if (scanning_) return;
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return;
    const int next = RowSelectedAfterDelete(PageCount(), rows);
    std::vector<QTreeWidgetItem*> items;
    for (int row : rows) items.push_back(lv->topLevelItem(row));
    const TCacheFolderLock changing(cacheFolder_, TCacheFolderLock::TKind::Shared);
    // The thumbnails stay in il, so the other items' image indices hold. Each file goes before
    // its item: a stop in between leaves a listed page that is gone, which the next start
    // names, never a deleted page offered again.
    deleting_ = true;
    for (QTreeWidgetItem* item : items) {
        const std::string path = PathOf(item);
        if (texts_) texts_->Forget(path);
        DeleteFile(path);
        if (path == shownPath_) shownPath_.clear();
        delete item;
    }
    lv->selectionModel()->clearSelection();
    deleting_ = false;
    pagesChanged();
    if (next >= 0) selectRows({next}, next);
}

void TPdfFrm::applyOrder(const std::vector<int>& order, const std::vector<int>& movedRows) {
    std::vector<TItemContent> contents;
    contents.reserve(order.size());
    for (int row = 0; row < PageCount(); ++row) {
        const QTreeWidgetItem* item = lv->topLevelItem(row);
        contents.push_back({ImageIndexOf(item), item->text(kPathColumn), QuarterTurnsOf(item)});
    }
    bool changed = false;
    for (std::size_t row = 0; row < order.size(); ++row) {
        if (order[row] == int(row)) continue;
        changed = true;
        QTreeWidgetItem* item = lv->topLevelItem(int(row));
        const TItemContent& content = contents[std::size_t(order[row])];
        setItemImage(item, content.image);
        item->setText(kPathColumn, content.path);
        item->setData(0, kQuarterTurnsRole, content.quarterTurns);
    }
    if (changed) pagesChanged();
    // The selection travels with the pages, and the current page with it.
    const int current = lv->indexOfTopLevelItem(lv->currentItem());
    const std::vector<int> selected = RowsAfterOrder(order, movedRows);
    const std::vector<int> currentAfter = RowsAfterOrder(order, {current});
    int currentRow = selected.empty() ? -1 : selected.front();
    if (!currentAfter.empty() &&
        std::find(selected.begin(), selected.end(), currentAfter.front()) != selected.end())
        currentRow = currentAfter.front();
    if (currentRow >= 0) selectRows(selected, currentRow);
}

void TPdfFrm::moveSelectedBy(int step) {
    if (scanning_) return;
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return;
    applyOrder(OrderMovedBy(PageCount(), rows, step), rows);
}

void TPdfFrm::upbtnClick() {
    moveSelectedBy(-1);
}

void TPdfFrm::downbtnClick() {
    moveSelectedBy(+1);
}

void TPdfFrm::MovePagesBefore(const std::vector<int>& rows, int beforeRow) {
    if (scanning_ || rows.empty()) return;
    applyOrder(OrderDroppedBefore(PageCount(), rows, beforeRow), rows);
}

void TPdfFrm::turnPage(QTreeWidgetItem* item, int quarters) {
    const TCacheFolderLock changing(cacheFolder_, TCacheFolderLock::TKind::Shared);
    const std::string path = PathOf(item);
    TBitmap page;
    page.LoadFromFile(path);
    if (quarters == 2)
        Rotate180(page);
    else
        RotateQuarter(page, quarters == 1);
    RewriteCacheFile(page, path);
    // The words read before were read upside down or across: the turned page is read again.
    if (texts_) texts_->Recognize(path, page);
    item->setData(0, kQuarterTurnsRole, (QuarterTurnsOf(item) + quarters) % 4);
    if (item == lv->currentItem()) {
        PreviewBitmap->Assign(page);
        shownPath_ = path;
    }
    const int imageIndex = ImageIndexOf(item);
    MakeThumbnail(page, imageIndex);
    il->Delete(imageIndex + 1);
    setItemImage(item, imageIndex);
}

void TPdfFrm::turnSelected(int quarters) {
    if (scanning_) return;
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return;
    // A page that cannot be turned stays as it was; the others are turned, and the first
    // failure is shown once.
    std::optional<std::string> failure;
    for (int row : rows) {
        try {
            turnPage(lv->topLevelItem(row), quarters);
        } catch (const std::exception& error) {
            if (!failure) failure = error.what();
        }
    }
    recordPages();
    previewChanged();
    if (failure) ShowException(std::runtime_error(*failure));
}

void TPdfFrm::rotatebtnClick() {
    turnSelected(2);
}

void TPdfFrm::turnleftbtnClick() {
    turnSelected(3);
}

void TPdfFrm::turnrightbtnClick() {
    turnSelected(1);
}
