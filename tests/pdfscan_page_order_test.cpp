// The page list's rearrangements: moves of a selection, drops, and the page selected after a
// delete.
#include <gtest/gtest.h>

#include "pdfscan/page_order.h"

namespace {
using Rows = std::vector<int>;
}

TEST(PdfScanPageOrder, SelectedPagesMoveOnePlaceAndStopAtTheEdge) {
    struct Case {
        const char* what;
        int count;
        Rows selected;
        int step;
        Rows order;
    };
    const Case cases[] = {
        {"one page up", 4, {2}, -1, {0, 2, 1, 3}},
        {"a run up", 4, {1, 2}, -1, {1, 2, 0, 3}},
        {"two apart up", 4, {1, 3}, -1, {1, 0, 3, 2}},
        {"the first page up", 4, {0, 2}, -1, {0, 1, 2, 3}},
        {"a run down", 5, {1, 2}, +1, {0, 3, 1, 2, 4}},
        {"the last page down", 3, {0, 2}, +1, {0, 1, 2}},
        {"nothing selected", 3, {}, +1, {0, 1, 2}},
        {"one page alone", 1, {0}, -1, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Rows order = OrderMovedBy(c.count, c.selected, c.step);
        EXPECT_EQ(order, c.order);
    }
    // The selection goes with the pages.
    EXPECT_EQ(RowsAfterOrder(OrderMovedBy(4, {1, 3}, -1), {1, 3}), (Rows{0, 2}));
}

TEST(PdfScanPageOrder, DroppedPagesGoBeforeTheRowTheyFallOn) {
    struct Case {
        const char* what;
        Rows dragged;
        int before;
        Rows order;
    };
    const Case cases[] = {
        {"page 3 before page 1", {2}, 0, {2, 0, 1, 3}},
        {"page 1 to the end", {0}, 4, {1, 2, 3, 0}},
        {"pages 1 and 3 before page 3", {0, 2}, 2, {1, 0, 2, 3}},
        {"pages 2 and 4 before page 1", {1, 3}, 0, {1, 3, 0, 2}},
        {"a page onto itself", {1}, 1, {0, 1, 2, 3}},
        {"just below itself", {1}, 2, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OrderDroppedBefore(4, c.dragged, c.before), c.order);
    }
}

TEST(PdfScanPageOrder, AfterADeleteTheNextPageIsSelected) {
    struct Case {
        int count;
        Rows deleted;
        int selected;
    };
    const Case cases[] = {
        {4, {1}, 1},                                      // the page that followed takes the row
        {4, {1, 2}, 1},                                   // a run: the page after it
        {4, {3}, 2},                                      // the last: the new last
        {4, {2, 3}, 1}, {4, {0, 2}, 0}, {2, {0, 1}, -1},  // nothing left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.deleted));
        EXPECT_EQ(RowSelectedAfterDelete(c.count, c.deleted), c.selected);
    }
}
