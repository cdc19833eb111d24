#pragma once
// The page viewer's zoom, without widgets: the steps, fitting a page into the window, and the
// scroll that keeps the point under the cursor where it is.

inline constexpr double kMinZoom = 0.05;
inline constexpr double kMaxZoom = 8.0;

// The zoom after this many steps in (positive) or out; each step a quarter larger or smaller,
// within kMinZoom and kMaxZoom.
double ZoomedBy(double zoom, int steps);

// The zoom at which the whole page shows in a view of this size; 1 for a page or view of no
// size.
double FitZoom(int pageWidth, int pageHeight, int viewWidth, int viewHeight);

// The scroll offset along one axis after the zoom changes, so that the page point at cursor
// (view coordinates) stays under it. Not below 0; the scroll bar clamps it above.
int ScrollKeepingPoint(int scroll, int cursor, double oldZoom, double newZoom);
