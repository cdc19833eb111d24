/*
 * Moves pixels between TBitmap and QImage as 24-bit rows in B, G, R order, so the row copies need
 * no channel swap.
 */
#include "pdfscan/bitmap_image.h"

#include <QPainter>
#include <cstring>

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
    // The view only borrows the bitmap's rows; the copy lets the image outlive them, the local
    // converted bitmap's included.
    return view.copy();
}

void BitmapOfImage(const QImage& image, TBitmap& page) {
    QImage rows;
    if (image.hasAlphaChannel()) {
        rows = QImage(image.size(), QImage::Format_BGR888);
        rows.fill(Qt::white);
        QPainter painter(&rows);
        painter.drawImage(0, 0, image);
    } else {
        rows = image.convertToFormat(QImage::Format_BGR888);
    }
    page.SetPixelFormat(pf24bit);
    page.SetSize(rows.width(), rows.height());
    // Only pixel bytes are copied, since row padding may differ: 5 pixels take 15 bytes, but a
    // QImage row takes 16.
    const std::size_t bytes = std::size_t(rows.width()) * 3;
    for (int y = 0; y < rows.height(); ++y)
        std::memcpy(page.ScanLine(y), rows.constScanLine(y), bytes);
}
