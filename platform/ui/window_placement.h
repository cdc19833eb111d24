#pragma once
// Where top-level windows open: centred over their owner, kept inside the screen's available
// area (no button may open off the screen), and a further window of a kind set off from the
// ones already open rather than exactly on top of them.
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <vector>

class QWidget;

// The top-left corner that brings the outer rectangle inside area. A rectangle larger than the
// area keeps its top-left corner in it: the title bar and the first controls stay reachable.
QPoint MovedInside(const QRect& outer, const QRect& area);

// The outer rectangle made no larger than area and moved inside it.
QRect FittedInside(const QRect& outer, const QRect& area);

// The top-left corner for a window of the outer rectangle when others stand with their corners
// at taken: set off by step down and to the right until no corner is within step of another,
// starting again at the area's left or top edge where the window would cross its right or
// bottom one (and not moved along an axis where it has no room for a step); always inside area.
QPoint CascadedPosition(const QRect& outer, const std::vector<QPoint>& taken, const QRect& area,
                        int step);

// The available area of the screen that holds point; empty when no screen does.
QRect AvailableAreaAt(const QPoint& point);

// The window's frame as the window manager draws it; until it has framed the window once, its
// owner's frame, as the two are decorated alike (none without an owner).
QMargins EstimatedFrameMargins(const QWidget* window);

// The available area of the screen the window is on (or will be, at its position).
QRect AvailableAreaOf(const QWidget* window);

// Where to ask for a window whose frame is to have its top-left corner at corner. Until the
// window manager has framed a window it has already made, the toolkit takes a position as the
// client area's: the frame it is still to get is added, or the window would open that much too
// high and to the left, its title bar off the top of a small screen.
QPoint PositionForFrameCorner(const QPoint& corner, const QMargins& frameStillToCome);

// Moves a top-level window so that its frame's top-left corner is at corner.
void MoveFrameTo(QWidget* window, const QPoint& corner);

// The top-left corner of the frame that centres a top-level window over its owner's frame (over
// the screen without an owner), inside the screen's available area.
QPoint CentredOverOwner(const QWidget* window);

// Moves a top-level window there.
void CentreOverOwner(QWidget* window);

// Centres a window without an owner on the screen when it is first shown, and once more when
// the window manager has framed it: the frame is known only after the window is mapped, and a
// window centred by its client area alone sits low by half a title bar.
void CentreWhenShown(QWidget* window);
