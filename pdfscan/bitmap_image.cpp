/*
 * Turns a bitmap into a QImage that stands on its own, going through a pf24bit copy when the
 * format differs.
 */
#include "pdfscan/bitmap_image.h"

#include "platform/gdi/bitmap.h"

QImage ImageOfBitmap(const TBitmap& bitmap) {
    if (bitmap.Empty()) return {};
    if (bitmap.PixelFormat() != pf24bit) {
        TBitmap converted;
        converted.Assign(bitmap);
        converted.SetPixelFormat(pf24bit);
        return ImageOfBitmap(converted);
    }
    const QImage view(bitmap.ScanLine(0), bitmap.Width(), bitmap.Height(),
                      static_cast<qsizetype>(bitmap.BytesPerScanLine()), QImage::Format_BGR888);
    // The view only borrows the bitmap's rows, and in the recursive call that bitmap is a local
    // about to be destroyed, so the pixels are copied here.
    return view.copy();
}
