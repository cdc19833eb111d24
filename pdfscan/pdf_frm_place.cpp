// Where a PDF window opens: centred over its owner the first time, afterwards where the operator
// left the last one, each set off from the others open.
#include <QShowEvent>
#include <QWindow>
#include <exception>
#include <optional>

#include "pdfscan/pdf_frm.h"
#include "pdfscan/pdf_settings.h"
#include "platform/ui/window_placement.h"

namespace {

// A further PDF window opens this far down and to the right of one already open there: its
// title bar stays in sight.
constexpr int kCascadeStep = 28;

}  // namespace

void TPdfFrm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Owned, but no transient of its owner: a box the main window raises then holds up the main
    // window alone, and this window stays usable beside it. It stays on top all the same.
    if (QWindow* window = windowHandle()) window->setTransientParent(nullptr);
    if (centred_) return;
    centred_ = true;
    placeOnFirstShow();
}

void TPdfFrm::placeOnFirstShow() {
    std::vector<QPoint> taken;
    for (const TPdfFrm* other : OtherPdfWindows(this))
        if (other->isVisible()) taken.push_back(other->pos());
    const QMargins frame = EstimatedFrameMargins(this);
    QRect outer(CentredOverOwner(this), size().grownBy(frame));
    QRect area = AvailableAreaOf(this);
    if (const std::optional<TPdfWindowPlace> place = PdfWindowPlaceSetting()) {
        const QRect remembered(QPoint(place->left, place->top),
                               QSize(place->width, place->height).grownBy(frame));
        // On the screen it was left on while that is there, else back on its owner's.
        if (const QRect there = AvailableAreaAt(remembered.center()); there.isValid()) area = there;
        outer = FittedInside(remembered, area);
        resize(outer.size().shrunkBy(frame));
    }
    MoveFrameTo(this, CascadedPosition(outer, taken, area, kCascadeStep));
}

void TPdfFrm::rememberPlace() {
    // A window never shown, or one filling the screen, leaves the last place as it was.
    if (!centred_ ||
        (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        return;
    const QRect frame = frameGeometry();
    try {
        SetPdfWindowPlaceSetting({frame.x(), frame.y(), width(), height()});
    } catch (const std::exception&) {
        // The next window opens where it would the first time: nothing is lost.
    }
}
