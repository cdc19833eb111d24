#include "platform/ui/window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>

// QRect::right() is the last column inside, hence the + 1: an area from 0 to 99 and a width of 30
// give at most x = 70. The left and top limits are applied last, so they win for an oversized
// rectangle.
QPoint MovedInside(const QRect& outer, const QRect& area) {
    QPoint corner = outer.topLeft();
    corner.setX(std::min(corner.x(), area.right() + 1 - outer.width()));
    corner.setY(std::min(corner.y(), area.bottom() + 1 - outer.height()));
    corner.setX(std::max(corner.x(), area.left()));
    corner.setY(std::max(corner.y(), area.top()));
    return corner;
}

QRect FittedInside(const QRect& outer, const QRect& area) {
    QRect fitted(outer.topLeft(), outer.size().boundedTo(area.size()));
    fitted.moveTopLeft(MovedInside(fitted, area));
    return fitted;
}

QPoint CascadedPosition(const QRect& outer, const std::vector<QPoint>& taken, const QRect& area,
                        int step) {
    auto free = [&](const QPoint& corner) {
        return std::none_of(taken.begin(), taken.end(), [&](const QPoint& other) {
            return std::abs(other.x() - corner.x()) < step &&
                   std::abs(other.y() - corner.y()) < step;
        });
    };
    const QPoint start = MovedInside(outer, area);
    // Along one axis: k steps on from the start, wrapping round to the area's near edge where
    // the window would cross the far one; where the window has no room to step, it stays.
    auto along = [step](int from, int nearEdge, int positions, int k) {
        if (positions <= step) return from;
        return nearEdge + (from - nearEdge + k * step) % positions;
    };
    const int acrossPositions = area.width() - outer.width() + 1;
    const int downPositions = area.height() - outer.height() + 1;
    for (int k = 0; k <= 64; ++k) {
        const QPoint corner(along(start.x(), area.left(), acrossPositions, k),
                            along(start.y(), area.top(), downPositions, k));
        if (free(corner)) return corner;
    }
    return start;  // the screen is full of them: on the first place after all
}

QRect AvailableAreaAt(const QPoint& point) {
    const QScreen* screen = QGuiApplication::screenAt(point);
    return screen ? screen->availableGeometry() : QRect();
}

QMargins EstimatedFrameMargins(const QWidget* window) {
    QMargins frame = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (frame.isNull() && owner && owner->windowHandle())
        frame = owner->windowHandle()->frameMargins();
    return frame;
}

QRect AvailableAreaOf(const QWidget* window) {
    const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    const QPoint at = owner && owner->isVisible() ? owner->frameGeometry().center()
                                                  : window->frameGeometry().center();
    // screenAt finds nothing when the point lies between or beyond the screens.
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen) screen = window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QPoint PositionForFrameCorner(const QPoint& corner, const QMargins& frameStillToCome) {
    return corner + QPoint(frameStillToCome.left(), frameStillToCome.top());
}

void MoveFrameTo(QWidget* window, const QPoint& corner) {
    // A window not made yet is placed by its frame once it has one.
    const QWindow* handle = window->windowHandle();
    const bool pending =
        window->testAttribute(Qt::WA_WState_Created) && handle && handle->frameMargins().isNull();
    window->move(
        PositionForFrameCorner(corner, pending ? EstimatedFrameMargins(window) : QMargins()));
}

QPoint CentredOverOwner(const QWidget* window) {
    const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    const QRect available = AvailableAreaOf(window);
    const QRect area = owner && owner->isVisible() ? owner->frameGeometry() : available;
    if (!area.isValid()) return window->pos();
    QRect outer(QPoint(), window->size().grownBy(EstimatedFrameMargins(window)));
    outer.moveCenter(area.center());
    return available.isValid() ? MovedInside(outer, available) : outer.topLeft();
}

void CentreOverOwner(QWidget* window) {
    MoveFrameTo(window, CentredOverOwner(window));
}

namespace {

// The window manager frames a window a moment after it is mapped, and the toolkit learns of
// the frame without telling the window; so the frame is looked for a few times a second.
class TCentreWhenShown : public QObject {
public:
    // Parented to the window, which therefore deletes the filter and its timer.
    explicit TCentreWhenShown(QWidget* window) : QObject(window), window_(window) {
        timer_.setInterval(25);
        connect(&timer_, &QTimer::timeout, this, [this] { lookForFrame(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // shown_ keeps later shows from recentring a window the operator has since placed.
        if (watched == window_ && event->type() == QEvent::Show && !shown_) {
            shown_ = true;
            CentreOverOwner(window_);
            if (!hasFrame()) timer_.start();
        }
        return false;
    }

private:
    bool hasFrame() const {
        return window_->windowHandle() && !window_->windowHandle()->frameMargins().isNull();
    }
    // At 25 ms a tick, 80 ticks are the two seconds; tick 81 stops the timer but still looks for
    // the frame once more.
    void lookForFrame() {
        // Once only, and for two seconds at most: a window the operator has moved stays put.
        if (++tries_ > 80) timer_.stop();
        if (!hasFrame()) return;
        timer_.stop();
        CentreOverOwner(window_);
    }

    QWidget* window_;
    QTimer timer_;
    bool shown_ = false;
    int tries_ = 0;
};

}  // namespace

void CentreWhenShown(QWidget* window) {
    window->installEventFilter(new TCentreWhenShown(window));
}
