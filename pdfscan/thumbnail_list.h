#pragma once
// TThumbnailList: the window's image list of thumbnails. Images are masked: pixels of exactly
// the mask colour are drawn transparent, so the list's own background shows through.
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <vector>

class TThumbnailList {
public:
    TThumbnailList(int width, int height) : width_(width), height_(height) {}

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Count() const { return static_cast<int>(images_.size()); }

    // Appends; the new image's index.
    int AddMasked(const QImage& image, QColor maskColor);
    // Inserts at index; the images from there on move up by one. An index past the end appends.
    void InsertMasked(int index, const QImage& image, QColor maskColor);
    // Out-of-range indices are ignored.
    void Delete(int index);

    // A null pixmap for an index out of range.
    QPixmap Pixmap(int index) const;
    // The unmasked picture, for checks of what was painted.
    QImage Picture(int index) const;

private:
    struct Entry {
        QImage picture;
        QPixmap masked;
    };
    static Entry makeEntry(const QImage& image, QColor maskColor);

    int width_;
    int height_;
    std::vector<Entry> images_;
};
