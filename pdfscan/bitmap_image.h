#pragma once
// Bitmaps on screen: a pf24bit TBitmap as a QImage for the widgets to draw, and an image read
// from a file as a page.
#include <QImage>

class TBitmap;

// A deep copy of the bitmap's pixels (converted to pf24bit first when needed).
QImage ImageOfBitmap(const TBitmap& bitmap);

// The image as a pf24bit page; transparent parts become white paper.
void BitmapOfImage(const QImage& image, TBitmap& page);
