// The PDF window's page operations on several pages at once: quarter turns of the cache page
// and of the PDF page, moves and deletes of a selection made with Ctrl and Shift clicks, and a
// drag within the list.
#include <QDropEvent>
#include <QMimeData>

#include "pdfscan/page_list_view.h"
#include "pdfscan/pdf_export.h"
#include "tests/pdfscan_window_fixture.h"

using namespace pdfscan_window_test;

namespace {

// A page in four coloured quarters: which way up it is shows in any coarse render.
struct Quarters {
    QColor topLeft, topRight, bottomLeft, bottomRight;
};

void PaintQuarters(TBitmap& page, int width, int height, const Quarters& q) {
    page.SetPixelFormat(pf24bit);
    page.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = page.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const bool top = y < height / 2;
            const bool left = x < width / 2;
            const QColor c =
                top ? (left ? q.topLeft : q.topRight) : (left ? q.bottomLeft : q.bottomRight);
            row[3 * x] = static_cast<uint8_t>(c.blue());
            row[3 * x + 1] = static_cast<uint8_t>(c.green());
            row[3 * x + 2] = static_cast<uint8_t>(c.red());
        }
    }
}

bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

// The colour at a quarter's centre of an image.
QColor QuarterColour(const QImage& image, bool top, bool left) {
    return image.pixelColor(left ? image.width() / 4 : 3 * image.width() / 4,
                            top ? image.height() / 4 : 3 * image.height() / 4);
}

void ExpectQuarters(const QImage& image, const Quarters& q) {
    EXPECT_TRUE(Near(QuarterColour(image, true, true), q.topLeft));
    EXPECT_TRUE(Near(QuarterColour(image, true, false), q.topRight));
    EXPECT_TRUE(Near(QuarterColour(image, false, true), q.bottomLeft));
    EXPECT_TRUE(Near(QuarterColour(image, false, false), q.bottomRight));
}

const Quarters kUpright{Qt::red, Qt::green, Qt::blue, Qt::yellow};
const Quarters kTurnedRight{Qt::blue, Qt::red, Qt::yellow, Qt::green};
const Quarters kTurnedLeft{Qt::green, Qt::yellow, Qt::red, Qt::blue};

}  // namespace

// A portrait page turned a quarter is a landscape page in the cache and in the PDF, upright
// and filling its page; turned back, its file is the one scanned, byte for byte.
TEST_F(PdfScanWindow, QuarterTurnsTurnTheCachePageAndThePdfPage) {
    QPointer<TPdfFrm> window = OpenWindow();
    for (int i = 0; i < 3; ++i) {
        TBitmap page;
        PaintQuarters(page, 200, 283, kUpright);
        window->AddPageBitmap(page);
    }
    const std::string scanned = ReadFileBytes(CachePath(2));
    const QImage thumbnailBefore = window->il->Picture(1);
    Select(*window, 1);
    window->turnrightbtnClick();
    TBitmap turned;
    turned.LoadFromFile(CachePath(2));
    EXPECT_EQ(turned.Width(), 283);
    EXPECT_EQ(turned.Height(), 200);
    ExpectQuarters(ImageOfBitmap(turned), kTurnedRight);
    EXPECT_EQ(ImageOfBitmap(window->Preview()), ImageOfBitmap(turned));
    EXPECT_NE(window->il->Picture(1), thumbnailBefore);
    EXPECT_EQ(window->il->Count(), 3);
    EXPECT_EQ(TPdfFrm::QuarterTurnsOf(window->lv->topLevelItem(1)), 1);

    window->turnleftbtnClick();
    EXPECT_EQ(ReadFileBytes(CachePath(2)), scanned);
    EXPECT_EQ(window->il->Picture(1), thumbnailBefore);
    EXPECT_EQ(TPdfFrm::QuarterTurnsOf(window->lv->topLevelItem(1)), 0);

    // Page 2 to the right, page 3 to the left, page 1 as scanned.
    window->turnrightbtnClick();
    Select(*window, 2);
    window->turnleftbtnClick();
    answer = QString::fromStdString(scratch + "turned.pdf");
    window->PngSpeedButton2Click();
    ProcessDeletes();
    ASSERT_TRUE(window.isNull());

    const std::string pdf = scratch + "turned.pdf";
    int status = -1;
    const std::string check = RunCommand("qpdf --check '" + pdf + "'", &status);
    EXPECT_EQ(status, 0) << check;
    const std::string info = RunCommand("pdfinfo -f 1 -l 3 '" + pdf + "'");
    EXPECT_NE(info.find("Page 1 size: 595 x 842 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("Page 2 size: 842 x 595 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("Page 3 size: 842 x 595 pts"), std::string::npos) << info;
    RunCommand("pdftoppm -r 9 '" + pdf + "' '" + scratch + "r'");
    const Quarters expected[] = {kUpright, kTurnedRight, kTurnedLeft};
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        TBitmap rendered;
        ASSERT_TRUE(ReadPpm(scratch + "r-" + std::to_string(page + 1) + ".ppm", rendered));
        // The page's shape is the turned page's: its pixels are not squeezed.
        EXPECT_EQ(rendered.Width() > rendered.Height(), page > 0);
        ExpectQuarters(ImageOfBitmap(rendered), expected[page]);
    }
}

// A window whose pages were never turned across writes what the plain export of its cache
// files writes, byte for byte.
TEST_F(PdfScanWindow, PagesTurnedHalfOrNotAtAllSaveAsTheirCacheFiles) {
    QPointer<TPdfFrm> window = OpenWindow();
    window->PngSpeedButton1Click();
    Select(*window, 0);
    window->rotatebtnClick();
    Select(*window, 1);
    window->turnleftbtnClick();
    window->turnrightbtnClick();
    for (const TListedPage& page : window->ListedPages()) EXPECT_FALSE(page.across);
    const PdfExportResult plain =
        WritePagesAsPdf(window->PagePaths(), scratch + "plain.pdf", [] { return 85; });
    ASSERT_TRUE(plain.saved);
    answer = QString::fromStdString(scratch + "window.pdf");
    window->PngSpeedButton2Click();
    ProcessDeletes();
    ASSERT_TRUE(window.isNull());
    const std::string a = ReadFileBytes(scratch + "plain.pdf");
    const std::string b = ReadFileBytes(scratch + "window.pdf");
    // The creation dates may differ by a second; the rest is the same.
    ASSERT_EQ(a.size(), b.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
    EXPECT_LE(differing, 2u);
}

// Ctrl and Shift clicks select several pages; move, turn and delete act on all of them, and the
// selection travels with the moved pages.
TEST_F(PdfScanWindow, SeveralSelectedPagesMoveTurnAndDeleteTogether) {
    SetScanner("pages=5;width=120;height=170;dpi=72;mode=rgb");
    QPointer<TPdfFrm> window = OpenWindow();
    window->PngSpeedButton1Click();
    const std::vector<std::string> p = window->PagePaths();
    const auto click = [&](int row, Qt::KeyboardModifiers modifiers) {
        window->lv->scrollToItem(window->lv->topLevelItem(row));
        const QRect rect = window->lv->visualItemRect(window->lv->topLevelItem(row));
        QTest::mouseClick(window->lv->viewport(), Qt::LeftButton, modifiers, rect.center());
    };
    click(0, Qt::NoModifier);
    click(2, Qt::ControlModifier);
    EXPECT_EQ(window->SelectedRows(), (std::vector<int>{0, 2}));
    TBitmap page3;
    page3.LoadFromFile(p[2]);
    EXPECT_EQ(ImageOfBitmap(window->Preview()), ImageOfBitmap(page3));  // the last clicked

    window->upbtnClick();  // page 1 stands first: nothing moves
    EXPECT_EQ(window->PagePaths(), p);
    window->downbtnClick();
    EXPECT_EQ(window->PagePaths(), (std::vector<std::string>{p[1], p[0], p[3], p[2], p[4]}));
    EXPECT_EQ(window->SelectedRows(), (std::vector<int>{1, 3}));
    EXPECT_EQ(ImageOfBitmap(window->Preview()), ImageOfBitmap(page3));

    window->turnrightbtnClick();
    for (int row : {1, 3}) EXPECT_EQ(TPdfFrm::QuarterTurnsOf(window->lv->topLevelItem(row)), 1);
    for (int row : {0, 2, 4}) EXPECT_EQ(TPdfFrm::QuarterTurnsOf(window->lv->topLevelItem(row)), 0);
    TBitmap turned;
    turned.LoadFromFile(p[0]);
    EXPECT_EQ(turned.Width(), 170);
    // The turn goes with the page when it moves.
    window->upbtnClick();
    EXPECT_EQ(window->PagePaths(), (std::vector<std::string>{p[0], p[1], p[2], p[3], p[4]}));
    EXPECT_EQ(TPdfFrm::QuarterTurnsOf(window->lv->topLevelItem(0)), 1);
    EXPECT_EQ(TPdfFrm::QuarterTurnsOf(window->lv->topLevelItem(2)), 1);

    // Shift extends from the current page: rows 2 to 4.
    click(2, Qt::NoModifier);
    click(4, Qt::ShiftModifier);
    EXPECT_EQ(window->SelectedRows(), (std::vector<int>{2, 3, 4}));
    window->delbtnClick();
    EXPECT_EQ(window->PagePaths(), (std::vector<std::string>{p[0], p[1]}));
    for (int row : {2, 3, 4}) EXPECT_FALSE(std::filesystem::exists(p[std::size_t(row)]));
    EXPECT_EQ(window->SelectedRows(), std::vector<int>{1});
    TBitmap page2;
    page2.LoadFromFile(p[1]);
    EXPECT_EQ(ImageOfBitmap(window->Preview()), ImageOfBitmap(page2));
    EXPECT_TRUE(messages.empty());
    window->close();
}

namespace {

// Drops the mime data on the list at the point, as the end of a drag does; the drop's action.
Qt::DropAction DropOn(TPageListView& list, QMimeData& data, QPoint at) {
    QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &enter);
    QDropEvent drop(QPointF(at), Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

}  // namespace

// Page 3 dragged onto the upper half of page 1 goes before it; the list keeps every page.
TEST_F(PdfScanWindow, ADragMovesPage3BeforePage1) {
    QPointer<TPdfFrm> window = OpenWindow();
    window->PngSpeedButton1Click();
    const std::vector<std::string> p = window->PagePaths();
    window->lv->scrollToTop();
    Select(*window, 2);
    const QModelIndexList dragged = window->lv->selectionModel()->selectedRows();
    std::unique_ptr<QMimeData> data(window->lv->model()->mimeData(dragged));
    ASSERT_TRUE(data);
    const QRect first = window->lv->visualItemRect(window->lv->topLevelItem(0));
    // A copy to the drag: the view must not take the dragged row away itself.
    EXPECT_EQ(DropOn(*window->lv, *data, first.topLeft() + QPoint(10, 5)), Qt::CopyAction);
    EXPECT_EQ(window->PagePaths(), (std::vector<std::string>{p[2], p[0], p[1]}));
    EXPECT_EQ(window->SelectedRows(), std::vector<int>{0});
    TBitmap page3;
    page3.LoadFromFile(p[2]);
    EXPECT_EQ(ImageOfBitmap(window->Preview()), ImageOfBitmap(page3));

    // Pages dragged from another window's list are not this one's to move.
    QPointer<TPdfFrm> other = OpenWindow();
    std::unique_ptr<QMimeData> foreign(other->lv->PagesMimeData({0}));
    DropOn(*window->lv, *foreign, first.center());
    EXPECT_EQ(window->PagePaths(), (std::vector<std::string>{p[2], p[0], p[1]}));
    other->close();
    window->close();
}
