#pragma once
// A page held in its DIB as plain 24-bit rows (no colour table, no compression, stored bottom-up)
// can be encoded straight from them: the same pixels as the page drawn into a 24-bit bitmap,
// without the copy. Any other DIB is to be drawn first.
#include <cstddef>
#include <cstdint>

#include "platform/system/velorin_system.h"

class TPlainDibRows {
public:
    // Holds the block locked while it is a plain page; Plain() says whether it is.
    explicit TPlainDibRows(HGLOBAL dib);
    ~TPlainDibRows();
    TPlainDibRows(const TPlainDibRows&) = delete;
    TPlainDibRows& operator=(const TPlainDibRows&) = delete;

    bool Plain() const { return top_ != nullptr; }
    const uint8_t* TopRow() const { return top_; }
    std::ptrdiff_t Stride() const { return stride_; }  // negative: each next row lies below
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    HGLOBAL dib_ = nullptr;
    const uint8_t* top_ = nullptr;
    std::ptrdiff_t stride_ = 0;
    int width_ = 0, height_ = 0;
};
