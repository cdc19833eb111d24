/*
 * Gives direct access to the rows of an uncompressed bottom-up DIB, or converts them to 24-bit B,
 * G, R. The constructor locks the block, checks it and prepares colour lookups for indexed pages;
 * ColourRows then only copies from the rows or the lookups. The lock is held until destruction,
 * since the row and table pointers lead into the block.
 */
#include "twain/plain_dib_rows.h"

#include <algorithm>
#include <cstring>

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
    // A refused page is unlocked at once and the fields keep their defaults, so Plain() is false
    // and the destructor has nothing to unlock.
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
        // Entries beyond what the depth can index are ignored; indexes without an entry keep the
        // zeros of bgr_, which is black.
        for (int i = 0; i < std::min(tableSize_, 1 << bits); ++i) {
            bgr_[std::size_t(3 * i)] = table_[i].rgbBlue;
            bgr_[std::size_t(3 * i + 1)] = table_[i].rgbGreen;
            bgr_[std::size_t(3 * i + 2)] = table_[i].rgbRed;
        }
        if (bits == 1) {
            // The highest bit is the leftmost pixel: byte 0x80 gives one pixel of colour 1, then
            // seven of colour 0.
            for (std::size_t byte = 0; byte < 256; ++byte)
                for (std::size_t bit = 0; bit < 8; ++bit)
                    std::memcpy(&bgrOfByte_[24 * byte + 3 * bit],
                                &bgr_[3 * ((byte >> (7 - bit)) & 1)], 3);
        }
    }
    // The top row is stored last: with 3 rows of 8 bytes, top_ is 16 bytes into the pixels and
    // stride_ is -8.
    const auto rowBytes = std::ptrdiff_t(DibStride(width_, bits));
    top_ = TWAIN_DibPixelData(header) + std::ptrdiff_t(height_ - 1) * rowBytes;
    stride_ = -rowBytes;
}

TPlainDibRows::~TPlainDibRows() {
    if (dib_) GlobalUnlock(dib_);
}

// Needs a plain page and rows within its height; neither is checked here.
void TPlainDibRows::ColourRows(int top, int count, uint8_t* out, std::size_t stride) const {
    const auto width = std::size_t(width_);
    for (int y = top; y < top + count; ++y, out += stride) {
        const uint8_t* in = top_ + std::ptrdiff_t(y) * stride_;
        switch (bits_) {
            case 24:
                std::memcpy(out, in, 3 * width);
                break;
            case 8:
                for (std::size_t x = 0; x < width; ++x)
                    std::memcpy(out + 3 * x, &bgr_[3 * in[x]], 3);
                break;
            default: {
                const std::size_t whole = width / 8;
                for (std::size_t i = 0; i < whole; ++i)
                    std::memcpy(out + 24 * i, &bgrOfByte_[24 * std::size_t(in[i])], 24);
                // A width of 10 takes one whole byte, then 2 pixels (6 bytes) from the next; a
                // multiple of 8 reads no further byte.
                if (const std::size_t rest = width % 8)
                    std::memcpy(out + 24 * whole, &bgrOfByte_[24 * std::size_t(in[whole])],
                                3 * rest);
                break;
            }
        }
    }
}
