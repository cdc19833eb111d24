#include "twain/plain_dib_rows.h"

#include "platform/gdi/dib_header.h"
#include "twain/twain.h"

TPlainDibRows::TPlainDibRows(HGLOBAL dib, TDepths depths) {
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    if (!header) return;
    const int bits = header->biBitCount;
    const bool depthTaken =
        bits == 24 || (depths == TDepths::ColourOrIndexed && (bits == 8 || bits == 1));
    const bool plain = depthTaken && header->biCompression == BI_RGB && header->biHeight > 0 &&
                       header->biWidth > 0 && TWAIN_DibIsDrawable(dib);
    if (!plain) {
        GlobalUnlock(dib);
        return;
    }
    dib_ = dib;
    width_ = int(header->biWidth);
    height_ = int(header->biHeight);
    bits_ = bits;
    if (bits <= 8) {
        table_ = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(header) +
                                                  header->biSize);
        tableSize_ = TWAIN_DibColorTableSize(header);
    }
    const auto rowBytes = std::ptrdiff_t(DibStride(width_, bits));
    top_ = TWAIN_DibPixelData(header) + std::ptrdiff_t(height_ - 1) * rowBytes;
    stride_ = -rowBytes;
}

TPlainDibRows::~TPlainDibRows() {
    if (dib_) GlobalUnlock(dib_);
}
