#pragma once
// The page list's rearrangements as orders of rows, without widgets. An order lists, for each
// row after the change, the row its page stood at before; the window applies it to its items.
#include <vector>

// Each selected page one place up (step -1) or down (step +1): the unselected page next to a
// run of selected ones goes to its other side. Nothing moves (the identity) when a selected
// page already stands first (last), so the selection keeps its shape.
std::vector<int> OrderMovedBy(int count, const std::vector<int>& selectedRows, int step);

// The dragged pages, in their order, put before the page at beforeRow (count: at the end); the
// others keep theirs.
std::vector<int> OrderDroppedBefore(int count, const std::vector<int>& draggedRows, int beforeRow);

// Where the pages of these rows stand in the new order.
std::vector<int> RowsAfterOrder(const std::vector<int>& order, const std::vector<int>& rows);

// The row to select once these rows are deleted: the page that followed the first deleted one,
// else the new last page; -1 when no page is left.
int RowSelectedAfterDelete(int count, const std::vector<int>& deletedRows);
