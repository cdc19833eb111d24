#pragma once
// Bitmaps on screen: a pf24bit TBitmap as a QImage for the widgets to draw.
#include <QImage>

class TBitmap;

// A deep copy of the bitmap's pixels (converted to pf24bit first when needed).
QImage ImageOfBitmap(const TBitmap& bitmap);
