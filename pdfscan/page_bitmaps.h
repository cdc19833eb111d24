#pragma once
// The bitmap work behind the page operations: thumbnails, the preview image, turning a page.
#include <memory>

#include "pdfscan/page_geometry.h"

class TBitmap;

// The thumbnail of a page: a white pf24bit bitmap of thumbWidth x thumbHeight with the page
// stretched (halftone) into ThumbnailPlacement.
std::unique_ptr<TBitmap> MakeThumbnailBitmap(TBitmap& page, int thumbWidth, int thumbHeight);

// The page stretched (halftone) to size, drawn from the top-left: the preview's back buffer.
std::unique_ptr<TBitmap> MakePreviewBitmap(TBitmap& page, TDrawSize size);

// Turns a bitmap by 180 degrees, exactly: the bytes of every pixel keep their order, so turning
// twice gives back every byte. A bitmap of another format is made pf24bit first.
void Rotate180(TBitmap& bitmap);

// Turns a bitmap a quarter, clockwise (to the right) or not, as exactly as Rotate180: width and
// height change places, and a turn back gives back every byte.
void RotateQuarter(TBitmap& bitmap, bool clockwise);
