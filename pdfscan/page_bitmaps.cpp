/*
 * Makes scaled copies of a page for display and turns a page in place. Both scaled copies go
 * through one halftone stretch and come back as new bitmaps. The turns fill a second bitmap pixel
 * by pixel, then assign it over the argument, because writing into the source would overwrite
 * pixels not yet read. Everything produced is pf24bit, which lets the turns move each pixel as one
 * 3-byte group.
 */
#include "pdfscan/page_bitmaps.h"

#include <cstring>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi.h"

namespace {

void StretchWholeInto(TBitmap& source, TBitmap& target, const TPlacement& at) {
    HDC dc = target.Canvas().Handle();
    // The mode belongs to the device context, so it must be set before the stretch.
    SetStretchBltMode(dc, HALFTONE);
    StretchBlt(dc, at.x, at.y, at.width, at.height, source.Canvas().Handle(), 0, 0, source.Width(),
               source.Height(), SRCCOPY);
}

}  // namespace

std::unique_ptr<TBitmap> MakeThumbnailBitmap(TBitmap& page, int thumbWidth, int thumbHeight) {
    auto thumbnail = std::make_unique<TBitmap>();
    thumbnail->SetPixelFormat(pf24bit);
    // The brush is set before sizing, so the new area starts white.
    thumbnail->Canvas().SetBrushColor(clWhite);
    thumbnail->SetWidth(thumbWidth);
    thumbnail->SetHeight(thumbHeight);
    const TPlacement at = ThumbnailPlacement(page.Width(), page.Height(), thumbWidth, thumbHeight);
    // For a page without pixels the placement is empty, and the thumbnail stays plain white.
    if (at.width > 0 && at.height > 0) StretchWholeInto(page, *thumbnail, at);
    return thumbnail;
}

std::unique_ptr<TBitmap> MakePreviewBitmap(TBitmap& page, TDrawSize size) {
    auto preview = std::make_unique<TBitmap>();
    preview->SetPixelFormat(pf24bit);
    // An unusable size or an empty page gives a bitmap that was never sized, not a null pointer.
    if (size.width <= 0 || size.height <= 0 || page.Empty()) return preview;
    preview->SetSize(size.width, size.height);
    StretchWholeInto(page, *preview, {0, 0, size.width, size.height});
    return preview;
}

void Rotate180(TBitmap& bitmap) {
    if (bitmap.PixelFormat() != pf24bit) bitmap.SetPixelFormat(pf24bit);
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    TBitmap result;
    result.SetPixelFormat(pf24bit);
    result.SetSize(width, height);
    const TBitmap& source = bitmap;
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = source.ScanLine(y);
        uint8_t* to = result.ScanLine(height - 1 - y);
        // In a 4 x 3 bitmap, pixel (0, 0) goes to row 2 at byte 9, the last pixel there.
        for (int x = 0; x < width; ++x) std::memcpy(to + 3 * (width - 1 - x), from + 3 * x, 3);
    }
    bitmap.Assign(result);
}

void RotateQuarter(TBitmap& bitmap, bool clockwise) {
    if (bitmap.PixelFormat() != pf24bit) bitmap.SetPixelFormat(pf24bit);
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    TBitmap result;
    result.SetPixelFormat(pf24bit);
    result.SetSize(height, width);
    std::vector<uint8_t*> rows(static_cast<std::size_t>(width));
    // The inner loop changes target row with every pixel, so the row pointers are fetched once
    // beforehand.
    for (int row = 0; row < width; ++row) rows[std::size_t(row)] = result.ScanLine(row);
    const TBitmap& source = bitmap;
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = source.ScanLine(y);
        // Source row y becomes target column height - 1 - y turning right, column y turning left.
        const int column = clockwise ? height - 1 - y : y;
        for (int x = 0; x < width; ++x) {
            // For a 3 x 2 page, pixel (0, 0) lands in row 0, column 1 turning right, and in row 2,
            // column 0 turning left.
            const int row = clockwise ? x : width - 1 - x;
            std::memcpy(rows[std::size_t(row)] + 3 * column, from + 3 * x, 3);
        }
    }
    bitmap.Assign(result);
}
