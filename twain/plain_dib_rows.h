#pragma once
// A page held in its DIB as plain rows (no compression, stored bottom-up) can be encoded
// straight from them: the same pixels as the page drawn into a 24-bit bitmap, without the copy.
// Any other DIB is to be drawn first.
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/gdi/gdi_types.h"
#include "platform/system/velorin_system.h"

class TPlainDibRows {
public:
    // Which depths count as plain: 24 bits only, or also 8 and 1 bits a pixel with their
    // colour table, for a reader that maps the table itself.
    enum class TDepths { Colour, ColourOrIndexed };

    // Holds the block locked while it is a plain page; Plain() says whether it is.
    explicit TPlainDibRows(HGLOBAL dib, TDepths depths = TDepths::Colour);
    ~TPlainDibRows();
    TPlainDibRows(const TPlainDibRows&) = delete;
    TPlainDibRows& operator=(const TPlainDibRows&) = delete;

    bool Plain() const { return top_ != nullptr; }
    const uint8_t* TopRow() const { return top_; }
    std::ptrdiff_t Stride() const { return stride_; }  // negative: each next row lies below
    int Width() const { return width_; }
    int Height() const { return height_; }
    int BitsPerPixel() const { return bits_; }
    // The colour table of an indexed page (entries the depth can index past these paint black).
    const RGBQUAD* Table() const { return table_; }
    int TableSize() const { return tableSize_; }
    // Rows [top, top + count) as the page drawn into a 24-bit bitmap holds them (B, G, R; an
    // index past the colour table black), into rows `stride` bytes apart. Reads only the DIB.
    void ColourRows(int top, int count, uint8_t* out, std::size_t stride) const;
    // What an index of an indexed page paints, B, G, R: its table entry, black past the table.
    const uint8_t* PaintedColour(int index) const { return &bgr_[3 * std::size_t(index & 255)]; }

private:
    HGLOBAL dib_ = nullptr;
    const uint8_t* top_ = nullptr;
    std::ptrdiff_t stride_ = 0;
    int width_ = 0, height_ = 0;
    int bits_ = 0;
    const RGBQUAD* table_ = nullptr;
    int tableSize_ = 0;
    // What each index paints, B, G, R: of a 1-bit page, the 8 pixels of each byte value.
    std::array<uint8_t, 256 * 3> bgr_{};
    std::array<uint8_t, 256 * 24> bgrOfByte_{};
};
