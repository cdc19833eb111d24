#pragma once
// Packed DIBs as sources hand them over: a 40-byte BITMAPINFOHEADER, the colour table, then the
// pixel rows bottom-up, each padded to 4 bytes, in one global memory block.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/gdi/gdi_types.h"
#include "platform/system/velorin_system.h"

struct TPackedDibLayout {
    int width = 0;
    int height = 0;
    int bitCount = 0;      // 1, 8 or 24
    uint32_t colours = 0;  // entries of the colour table: 2, 256 or 0
    std::size_t stride = 0;
    std::size_t pixelOffset = 0;  // header and colour table
    std::size_t totalBytes = 0;
};

// Null when the size is not positive or would not fit a block.
std::optional<TPackedDibLayout> PackedDibLayout(int width, int height, int bitCount);

// Pixels per metre from dots per inch, rounded.
int32_t DibPelsPerMeter(int dpi);

// A rectangle of a page in pixels, from its top left corner.
struct TPixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const TPixelRect&) const = default;
};

// The part of a packed DIB (1, 8 or 24 bits, as TPackedDibWriter makes them) inside the
// rectangle, white where the rectangle reaches beyond the page, as a new block; the page is
// freed either way. Null when the rectangle is empty or memory ran out.
HGLOBAL CropPackedDib(HGLOBAL page, const TPixelRect& rect);

// A DIB block being written: allocated, header and colour table filled in (a grey ramp for
// 8 bits, black and white for 1 bit), locked until Release() hands the handle over. The block
// is freed when the writer is destroyed without handing it over.
class TPackedDibWriter {
public:
    TPackedDibWriter(const TPackedDibLayout& layout, int dpi);
    ~TPackedDibWriter();
    TPackedDibWriter(const TPackedDibWriter&) = delete;
    TPackedDibWriter& operator=(const TPackedDibWriter&) = delete;

    bool Valid() const { return pixels_ != nullptr; }
    const TPackedDibLayout& Layout() const { return layout_; }
    // Row y counted from the top of the page.
    uint8_t* Row(int y) const {
        return pixels_ + std::size_t(layout_.height - 1 - y) * layout_.stride;
    }
    HGLOBAL Release();

private:
    TPackedDibLayout layout_;
    HGLOBAL block_ = nullptr;
    uint8_t* pixels_ = nullptr;
};
