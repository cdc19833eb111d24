/*
 * Computes where and how large a page is drawn, from sizes alone. Both fitting functions compare
 * width with height, keep one dimension of the target and derive the other through RoundHalfEven;
 * a square page counts as upright.
 */
#include "pdfscan/page_geometry.h"

#include <cmath>

int RoundHalfEven(long double value) {
    const long double floor = std::floor(value);
    const long double diff = value - floor;
    long double result = floor;
    // 2.5 has the even floor 2 and stays 2; 3.5 has the odd floor 3 and becomes 4.
    if (diff > 0.5L || (diff == 0.5L && std::fmod(floor, 2.0L) != 0.0L)) result = floor + 1.0L;
    return static_cast<int>(result);
}

TPlacement ThumbnailPlacement(int pageWidth, int pageHeight, int thumbWidth, int thumbHeight) {
    if (pageWidth <= 0 || pageHeight <= 0) return {};
    // The ratio is stored as a double; the product is taken in extended precision.
    const double ratio = static_cast<double>(pageWidth) / pageHeight;
    int width = thumbWidth;
    int height = thumbHeight;
    if (ratio > 1.0)
        height = RoundHalfEven(static_cast<long double>(thumbWidth) / ratio);
    else
        width = RoundHalfEven(static_cast<long double>(ratio) * thumbHeight);
    // A 200 x 100 page in a 100 x 100 thumbnail has ratio 2, so its height is 50 and its origin
    // (0, 25).
    return {(thumbWidth - width) / 2, (thumbHeight - height) / 2, width, height};
}

TDrawSize PreviewDrawSize(int pageWidth, int pageHeight, int panelWidth, int panelHeight) {
    if (pageWidth <= 0 || pageHeight <= 0) return {};
    const double ratio = static_cast<double>(pageWidth) / pageHeight;
    if (ratio > 1.0) {
        // The bevel takes one pixel on each side: a panel 102 wide leaves 100, and a page of ratio
        // 2 is then 50 high.
        const int width = panelWidth - 2;
        return {width, RoundHalfEven(static_cast<long double>(width) / ratio)};
    }
    const int height = panelHeight - 2;
    return {RoundHalfEven(static_cast<long double>(ratio) * height), height};
}
