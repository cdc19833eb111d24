/*
 * Keeps thumbnails in a vector, each as an opaque picture and as a pixmap masked by colour. Both
 * are made once, when the image is added, so later reads only look up an index. Deleting or
 * inserting shifts the indices that follow.
 */
#include "pdfscan/thumbnail_list.h"

#include <QBitmap>

TThumbnailList::Entry TThumbnailList::makeEntry(const QImage& image, QColor maskColor) {
    Entry entry;
    // Dropping the alpha channel makes every pixel opaque, as maskColor.rgb() is, so the exact
    // comparison below depends on the colour alone.
    entry.picture = image.convertToFormat(QImage::Format_RGB32);
    entry.masked = QPixmap::fromImage(entry.picture);
    const QImage mask = entry.picture.createMaskFromColor(maskColor.rgb(), Qt::MaskInColor);
    entry.masked.setMask(QBitmap::fromImage(mask));
    return entry;
}

int TThumbnailList::AddMasked(const QImage& image, QColor maskColor) {
    images_.push_back(makeEntry(image, maskColor));
    return Count() - 1;
}

void TThumbnailList::InsertMasked(int index, const QImage& image, QColor maskColor) {
    // A negative index appends too, as does one equal to Count().
    if (index < 0 || index >= Count()) {
        AddMasked(image, maskColor);
        return;
    }
    images_.insert(images_.begin() + index, makeEntry(image, maskColor));
}

void TThumbnailList::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    images_.erase(images_.begin() + index);
}

QPixmap TThumbnailList::Pixmap(int index) const {
    if (index < 0 || index >= Count()) return {};
    return images_[index].masked;
}

QImage TThumbnailList::Picture(int index) const {
    if (index < 0 || index >= Count()) return {};
    return images_[index].picture;
}
