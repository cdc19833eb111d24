// The page viewer: opened from the list by double-click or Enter, zoomed by wheel and keys,
// fitted to the window or at 100 %, panned by dragging.
#include <QScrollBar>
#include <QWheelEvent>

#include "pdfscan/page_list_view.h"
#include "pdfscan/page_viewer.h"
#include "pdfscan/page_zoom.h"
#include "tests/pdfscan_window_fixture.h"

using namespace pdfscan_window_test;

TEST(PdfScanZoom, StepsFitAndTheAnchorStays) {
    EXPECT_DOUBLE_EQ(ZoomedBy(1.0, 1), 1.25);
    EXPECT_DOUBLE_EQ(ZoomedBy(1.0, -2), 0.64);
    EXPECT_DOUBLE_EQ(ZoomedBy(7.0, 3), kMaxZoom);
    EXPECT_DOUBLE_EQ(ZoomedBy(0.06, -3), kMinZoom);
    EXPECT_DOUBLE_EQ(FitZoom(2000, 1000, 500, 500), 0.25);  // the width decides
    EXPECT_DOUBLE_EQ(FitZoom(1000, 2000, 500, 500), 0.25);  // the height decides
    EXPECT_DOUBLE_EQ(FitZoom(0, 10, 500, 500), 1.0);
    // Page point (100 + 50) / 1 = 150 stays under the cursor at 50 when doubled: 300 - 50.
    EXPECT_EQ(ScrollKeepingPoint(100, 50, 1.0, 2.0), 250);
    EXPECT_EQ(ScrollKeepingPoint(0, 10, 1.0, 0.5), 0);  // never before the page's start
}

TEST_F(PdfScanWindow, DoubleClickOrEnterShowsThePageToReadAndZoom) {
    SetScanner("pages=2;width=1200;height=1700;dpi=150;mode=rgb");
    QPointer<TPdfFrm> window = OpenWindow();
    window->PngSpeedButton1Click();
    window->lv->scrollToTop();
    const QRect first = window->lv->visualItemRect(window->lv->topLevelItem(0));
    // A double-click as the system delivers it: a click, then the second press as a double one.
    QTest::mouseClick(window->lv->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
    QTest::mouseDClick(window->lv->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
    QPointer<TPageViewer> viewer = window->Viewer();
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Страница 1 из 2"));
    TPageCanvas& canvas = *viewer->Canvas();
    EXPECT_EQ(canvas.Page().size(), QSize(1200, 1700));
    EXPECT_TRUE(canvas.Fitted());
    const double fit = canvas.Zoom();
    EXPECT_LT(fit, 1.0);

    struct Key {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        double zoomAfter;  // 0: fitted
    };
    const Key keys[] = {
        {"+", Qt::Key_Plus, Qt::NoModifier, fit * 1.25},
        {"Ctrl+=", Qt::Key_Equal, Qt::ControlModifier, fit * 1.25 * 1.25},
        {"-", Qt::Key_Minus, Qt::NoModifier, fit * 1.25},
        {"1", Qt::Key_1, Qt::NoModifier, 1.0},
        {"0", Qt::Key_0, Qt::NoModifier, 0},
    };
    for (const Key& k : keys) {
        SCOPED_TRACE(k.what);
        QTest::keyClick(&canvas, k.key, k.modifiers);
        if (k.zoomAfter == 0) {
            EXPECT_TRUE(canvas.Fitted());
            EXPECT_DOUBLE_EQ(canvas.Zoom(), fit);
        } else {
            EXPECT_DOUBLE_EQ(canvas.Zoom(), k.zoomAfter);
        }
    }

    // The wheel zooms, with Ctrl or without; the point under the cursor stays.
    canvas.ActualSize();
    const QPoint at(100, 100);
    const QPoint scrollBefore = canvas.ScrollPosition();
    for (Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        QWheelEvent wheel(QPointF(at), canvas.viewport()->mapToGlobal(QPointF(at)), QPoint(),
                          QPoint(0, 120), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(canvas.viewport(), &wheel);
    }
    EXPECT_DOUBLE_EQ(canvas.Zoom(), 1.25 * 1.25);
    const double pagePointBefore = (scrollBefore.x() + at.x()) / 1.0;
    EXPECT_NEAR((canvas.ScrollPosition().x() + at.x()) / canvas.Zoom(), pagePointBefore, 1.0);

    // Dragging pans.
    const QPoint before = canvas.ScrollPosition();
    QTest::mousePress(canvas.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
    QMouseEvent move(QEvent::MouseMove, QPointF(150, 120),
                     canvas.viewport()->mapToGlobal(QPointF(150, 120)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas.viewport(), &move);
    QTest::mouseRelease(canvas.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 120));
    EXPECT_EQ(canvas.ScrollPosition(), before + QPoint(50, 80));

    // Enter on the second page shows it in the same viewer.
    Select(*window, 1);
    QTest::keyClick(window->lv, Qt::Key_Return);
    EXPECT_EQ(window->Viewer(), viewer.data());
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Страница 2 из 2"));
    QTest::keyClick(&canvas, Qt::Key_Escape);
    ProcessDeletes();
    EXPECT_TRUE(viewer.isNull());
    window->close();
}
