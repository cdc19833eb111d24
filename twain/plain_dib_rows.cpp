#include "twain/plain_dib_rows.h"

#include "platform/gdi/dib_header.h"
#include "twain/twain.h"

TPlainDibRows::TPlainDibRows(HGLOBAL dib) {
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    if (!header) return;
    const bool plain = header->biBitCount == 24 && header->biCompression == BI_RGB &&
                       header->biHeight > 0 && header->biWidth > 0 && TWAIN_DibIsDrawable(dib);
    if (!plain) {
        GlobalUnlock(dib);
        return;
    }
    dib_ = dib;
    width_ = int(header->biWidth);
    height_ = int(header->biHeight);
    const auto rowBytes = std::ptrdiff_t(DibStride(width_, 24));
    top_ = TWAIN_DibPixelData(header) + std::ptrdiff_t(height_ - 1) * rowBytes;
    stride_ = -rowBytes;
}

TPlainDibRows::~TPlainDibRows() {
    if (dib_) GlobalUnlock(dib_);
}
