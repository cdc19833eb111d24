/*
 * Works out the new row orders for moving and dropping pages, and the row to select after a
 * delete, without keeping any state. Incoming rows first become one mark per page, so duplicates
 * count once and rows out of range are ignored. RowsAfterOrder reads a finished order backwards to
 * find where pages went.
 */
#include "pdfscan/page_order.h"

#include <algorithm>
#include <numeric>

namespace {

std::vector<int> identity(int count) {
    std::vector<int> order(static_cast<std::size_t>(std::max(count, 0)));
    std::iota(order.begin(), order.end(), 0);
    return order;
}

std::vector<bool> marked(int count, const std::vector<int>& rows) {
    std::vector<bool> marks(static_cast<std::size_t>(std::max(count, 0)), false);
    for (int row : rows)
        if (row >= 0 && row < count) marks[std::size_t(row)] = true;
    return marks;
}

}  // namespace

std::vector<int> OrderMovedBy(int count, const std::vector<int>& selectedRows, int step) {
    std::vector<int> order = identity(count);
    const std::vector<bool> selected = marked(count, selectedRows);
    const int edge = step < 0 ? 0 : count - 1;
    // The count is tested first, since an empty list has no mark at edge to read.
    if (count < 2 || selected[std::size_t(edge)] ||
        std::none_of(selected.begin(), selected.end(), [](bool s) { return s; }))
        return order;
    // Walking against the move, each selected page swaps with the unselected one ahead of it.
    std::vector<bool> moving = selected;
    // Rows 1 and 2 of four moved up: page 0 changes places with page 1, then with page 2, giving
    // {1, 2, 0, 3}.
    for (int i = 0; i < count; ++i) {
        const int row = step < 0 ? i : count - 1 - i;
        const int ahead = row + step;
        if (!moving[std::size_t(row)] || ahead < 0 || ahead >= count) continue;
        std::swap(order[std::size_t(row)], order[std::size_t(ahead)]);
        std::vector<bool>::swap(moving[std::size_t(row)], moving[std::size_t(ahead)]);
    }
    return order;
}

std::vector<int> OrderDroppedBefore(int count, const std::vector<int>& draggedRows, int beforeRow) {
    const std::vector<bool> dragged = marked(count, draggedRows);
    std::vector<int> order;
    order.reserve(std::size_t(std::max(count, 0)));
    const auto putDragged = [&] {
        for (int row = 0; row < count; ++row)
            if (dragged[std::size_t(row)]) order.push_back(row);
    };
    // Rows 1 and 3 of five dropped before 2 give {0, 1, 3, 2, 4}. The target may itself be
    // dragged: rows 1 and 2 dropped before 2 stay put.
    for (int row = 0; row < count; ++row) {
        if (row == beforeRow) putDragged();
        if (!dragged[std::size_t(row)]) order.push_back(row);
    }
    if (beforeRow < 0 || beforeRow >= count) putDragged();
    return order;
}

std::vector<int> RowsAfterOrder(const std::vector<int>& order, const std::vector<int>& rows) {
    std::vector<int> after;
    for (int row : rows) {
        const auto at = std::find(order.begin(), order.end(), row);
        // A row the order does not hold, such as -1, is left out.
        if (at != order.end()) after.push_back(int(at - order.begin()));
    }
    std::sort(after.begin(), after.end());
    return after;
}

int RowSelectedAfterDelete(int count, const std::vector<int>& deletedRows) {
    const std::vector<bool> deleted = marked(count, deletedRows);
    const int left = int(std::count(deleted.begin(), deleted.end(), false));
    if (left == 0) return -1;
    const auto first = std::find(deleted.begin(), deleted.end(), true);
    if (first == deleted.end()) return std::min(left - 1, 0);
    // The pages before the first deleted one keep their rows; the next kept page takes its row.
    const int row = int(first - deleted.begin());
    // Of five pages, deleting 1 and 3 gives row 1, where page 2 now stands; deleting 3 and 4 gives
    // row 2, the new last one.
    return std::min(row, left - 1);
}
