/*
 * Plain arithmetic without state: the canvas passes in its sizes, zoom and scroll and applies the
 * result itself.
 */
#include "pdfscan/page_zoom.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kStep = 1.25;
}

double ZoomedBy(double zoom, int steps) {
    return std::clamp(zoom * std::pow(kStep, steps), kMinZoom, kMaxZoom);
}

double FitZoom(int pageWidth, int pageHeight, int viewWidth, int viewHeight) {
    if (pageWidth <= 0 || pageHeight <= 0 || viewWidth <= 0 || viewHeight <= 0) return 1.0;
    const double zoom = std::min(double(viewWidth) / pageWidth, double(viewHeight) / pageHeight);
    return std::clamp(zoom, kMinZoom, kMaxZoom);
}

// Scroll 100 and cursor 200 at zoom 1 mean page point 300; at zoom 2 the scroll becomes 600 - 200
// = 400.
int ScrollKeepingPoint(int scroll, int cursor, double oldZoom, double newZoom) {
    if (oldZoom <= 0) return scroll;
    const double pagePoint = (scroll + cursor) / oldZoom;
    return std::max(0, int(std::lround(pagePoint * newZoom - cursor)));
}
