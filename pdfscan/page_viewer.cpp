/*
 * Shows one page in a window of its own, where it can be zoomed and panned, and opens that window
 * for a row of the page list. The row's cache file is loaded into an image, the viewer hands it to
 * the canvas, and buttons, keys and wheel all end in the canvas's setZoom. That one place drops
 * the shrunk copy, resets the scroll bars and tells the viewer to update its label. Whether the
 * page is fitted is remembered, so that a resize either fits it anew or only adjusts the scroll
 * ranges.
 */
#include "pdfscan/page_viewer.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "pdfscan/bitmap_image.h"
#include "pdfscan/page_list_view.h"
#include "pdfscan/page_zoom.h"
#include "pdfscan/pdf_frm.h"
#include "platform/gdi/bitmap.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window_placement.h"

namespace {

const QColor kBackground(96, 96, 104);

}  // namespace

TPageCanvas::TPageCanvas(QWidget* parent) : QAbstractScrollArea(parent) {
    viewport()->setCursor(Qt::OpenHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, kBackground);
    viewport()->setPalette(palette);
    viewport()->setAutoFillBackground(true);
}

// A new page starts fitted, whatever zoom the former one was left at.
void TPageCanvas::SetPage(const QImage& page) {
    page_ = page;
    scaled_ = QImage();
    FitToWindow();
}

QPoint TPageCanvas::ScrollPosition() const {
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

// Each side is at least 1 pixel: 4 page pixels at zoom 0.05 give 0.2, which rounds to 0 and is
// raised to 1.
QSize TPageCanvas::scaledSize() const {
    return {std::max(1, int(std::lround(page_.width() * zoom_))),
            std::max(1, int(std::lround(page_.height() * zoom_)))};
}

// The old scroll and zoom are read before anything changes, and the ranges are updated before the
// values are set, because a scroll bar clamps a value to the range it has at that moment. Zooming
// in with the old range would stop the scroll short of the anchor.
void TPageCanvas::setZoom(double zoom, QPoint anchor) {
    const QPoint before = ScrollPosition();
    const double old = zoom_;
    zoom_ = zoom;
    // paintEvent judges the copy by its size alone, so another page of equal size would be drawn
    // with the former picture if the copy stayed.
    scaled_ = QImage();
    updateScrollBars();
    horizontalScrollBar()->setValue(ScrollKeepingPoint(before.x(), anchor.x(), old, zoom_));
    verticalScrollBar()->setValue(ScrollKeepingPoint(before.y(), anchor.y(), old, zoom_));
    viewport()->update();
    if (OnZoomChanged) OnZoomChanged();
}

void TPageCanvas::ZoomBy(int steps, QPoint anchor) {
    // A zoom chosen by hand ends the fitting, or the next resize would undo it.
    fitted_ = false;
    setZoom(ZoomedBy(zoom_, steps), anchor);
}

void TPageCanvas::ZoomBy(int steps) {
    ZoomBy(steps, viewport()->rect().center());
}

void TPageCanvas::FitToWindow() {
    fitted_ = true;
    const QSize view = viewport()->size();
    // A page of 2000 by 3000 in a view of 800 by 900 gets min(0.4, 0.3) = 0.3 and is drawn 600 by
    // 900. Nothing is left to scroll then, so the anchor can be the corner.
    setZoom(FitZoom(page_.width(), page_.height(), view.width(), view.height()), {});
}

void TPageCanvas::ActualSize() {
    fitted_ = false;
    setZoom(1.0, viewport()->rect().center());
}

// The range ends where the page's far edge meets the view's: a page 1000 wide in a view of 760
// scrolls from 0 to 240. A page that fits gets the range 0 to 0.
void TPageCanvas::updateScrollBars() {
    const QSize size = scaledSize();
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, size.width() - view.width()));
    verticalScrollBar()->setRange(0, std::max(0, size.height() - view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setPageStep(view.height());
    horizontalScrollBar()->setSingleStep(40);
    verticalScrollBar()->setSingleStep(40);
}

void TPageCanvas::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (fitted_)
        FitToWindow();
    else
        updateScrollBars();
}

void TPageCanvas::paintEvent(QPaintEvent*) {
    // The canvas has no page until the first SetPage.
    if (page_.isNull()) return;
    QPainter painter(viewport());
    const QSize size = scaledSize();
    const QSize view = viewport()->size();
    // A page smaller than the view stands in its middle; a larger one is scrolled.
    const QPoint origin(size.width() < view.width() ? (view.width() - size.width()) / 2
                                                    : -horizontalScrollBar()->value(),
                        size.height() < view.height() ? (view.height() - size.height()) / 2
                                                      : -verticalScrollBar()->value());
    if (zoom_ < 1.0) {
        // Shrunk once per zoom, smoothly: text stays readable and repaints stay quick.
        if (scaled_.size() != size)
            scaled_ = page_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        painter.drawImage(origin, scaled_);
        return;
    }
    // Smoothed from 100 % to just under 200 %; from there on page pixels are drawn as sharp
    // squares.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, zoom_ < 2.0);
    // Moved before scaling, as the origin is in view pixels and must not be multiplied by the
    // zoom.
    painter.translate(origin);
    painter.scale(zoom_, zoom_);
    painter.drawImage(0, 0, page_);
}

void TPageCanvas::wheelEvent(QWheelEvent* event) {
    // A usual wheel notch is 120, so 240 makes two steps. A smaller or purely sideways turn gives
    // 0 and is left to others.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0) {
        event->ignore();
        return;
    }
    ZoomBy(steps, event->position().toPoint());
    event->accept();
}

void TPageCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragging_ = true;
    dragFrom_ = event->position().toPoint();
    viewport()->setCursor(Qt::ClosedHandCursor);
}

void TPageCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    const QPoint at = event->position().toPoint();
    const QPoint moved = at - dragFrom_;
    // The start point follows the cursor, so each move applies only the latest difference.
    // Dragging from x 300 to 290 gives -10 and raises the scroll by 10, which keeps the page under
    // the hand.
    dragFrom_ = at;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - moved.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() - moved.y());
    viewport()->update();
}

void TPageCanvas::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = false;
    viewport()->setCursor(Qt::OpenHandCursor);
}

TPageViewer::TPageViewer(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint),
      canvas_(new TPageCanvas(this)),
      zoomLabel_(new QLabel(this)) {
    // The viewer deletes itself once closed, so a plain pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* out = new QPushButton(QStringLiteral("−"), this);
    auto* in = new QPushButton(QStringLiteral("+"), this);
    auto* fit = new QPushButton(TPageViewer::tr("По размеру окна"), this);
    auto* actual = new QPushButton(QStringLiteral("100 %"), this);
    out->setToolTip(TPageViewer::tr("Уменьшить (-)"));
    in->setToolTip(TPageViewer::tr("Увеличить (+)"));
    fit->setToolTip(TPageViewer::tr("Вся страница в окне (0)"));
    actual->setToolTip(TPageViewer::tr("Точка страницы на точку экрана (1)"));
    zoomLabel_->setMinimumWidth(60);
    auto* tools = new QHBoxLayout;
    for (QWidget* widget :
         {static_cast<QWidget*>(out), static_cast<QWidget*>(in), static_cast<QWidget*>(fit),
          static_cast<QWidget*>(actual), static_cast<QWidget*>(zoomLabel_)})
        tools->addWidget(widget);
    tools->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(tools);
    layout->addWidget(canvas_, 1);

    connect(out, &QPushButton::clicked, this, [this] { canvas_->ZoomBy(-1); });
    connect(in, &QPushButton::clicked, this, [this] { canvas_->ZoomBy(+1); });
    connect(fit, &QPushButton::clicked, this, [this] { canvas_->FitToWindow(); });
    connect(actual, &QPushButton::clicked, this, [this] { canvas_->ActualSize(); });
    // Set before any page is shown, so that the first fit already fills the label.
    canvas_->OnZoomChanged = [this] { zoomChanged(); };
    resize(760, 900);
}

void TPageViewer::keyPressEvent(QKeyEvent* event) {
    // Keys the page and the buttons leave come here, with Ctrl or without.
    switch (event->key()) {
        case Qt::Key_Plus:
        // Plus shares its key with the equals sign on many keyboards, so it works without Shift
        // too.
        case Qt::Key_Equal:
            canvas_->ZoomBy(+1);
            break;
        case Qt::Key_Minus:
            canvas_->ZoomBy(-1);
            break;
        case Qt::Key_0:
            canvas_->FitToWindow();
            break;
        case Qt::Key_1:
            canvas_->ActualSize();
            break;
        case Qt::Key_Escape:
            close();
            break;
        default:
            QWidget::keyPressEvent(event);
            // Returns before the accept below, which would claim a key that was not handled here.
            return;
    }
    event->accept();
}

void TPageViewer::ShowPage(const QImage& page, const QString& title) {
    setWindowTitle(title);
    canvas_->SetPage(page);
    // With the focus on the canvas the arrow keys scroll the page instead of moving between the
    // buttons.
    canvas_->setFocus();
}

void TPageViewer::zoomChanged() {
    zoomLabel_->setText(QStringLiteral("%1 %").arg(std::lround(canvas_->Zoom() * 100)));
}

TPageViewer* TPdfFrm::Viewer() const {
    return viewer_;
}

// The file is loaded before the viewer is touched, so a page that fails to load leaves an open
// viewer as it was. An open viewer is used again for the next page; a row that does not exist does
// nothing.
void TPdfFrm::OpenViewer(int row) {
    QTreeWidgetItem* item = lv->topLevelItem(row);
    if (!item) return;
    TBitmap page;
    try {
        page.LoadFromFile(PathOf(item));
    } catch (const std::exception& error) {
        ShowException(error);
        return;
    }
    const bool first = !viewer_;
    if (first) {
        viewer_ = new TPageViewer(this);
        // As large as the screen lets it be, never past it.
        const QRect area = AvailableAreaOf(this);
        // On an area of 1366 by 768 the limits are 1229 and 691, so the initial 760 by 900 becomes
        // 760 by 691.
        viewer_->resize(std::min(viewer_->width(), area.width() * 9 / 10),
                        std::min(viewer_->height(), area.height() * 9 / 10));
    }
    viewer_->ShowPage(ImageOfBitmap(page),
                      TPageViewer::tr("Страница %1 из %2").arg(row + 1).arg(PageCount()));
    viewer_->show();
    // Over the page list it came from, the first time; afterwards where the operator put it.
    if (first) MoveFrameTo(viewer_, CentredOverOwner(viewer_));
    viewer_->raise();
    viewer_->activateWindow();
}
