#include "pdfscan/paint_box.h"

#include <QPainter>

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent) {
    // The parent panel's colour shows wherever nothing is drawn.
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TPaintBox::paintEvent(QPaintEvent*) {
    if (!OnPaint) return;
    QPainter painter(this);
    painter_ = &painter;
    struct ForgetPainter {
        QPainter*& slot;
        ~ForgetPainter() { slot = nullptr; }
    } forget{painter_};
    // The handler takes its own lock; this one marks the canvas as in use by the paint.
    const TCanvasLock lock(*this);
    OnPaint();
}
