/*
 * Draws an in-memory DIB into a device context's bitmap. StretchDIBits refuses unsupported
 * arguments and headers, wraps the DIB in a DibRows and passes that to the stretch engine, which
 * asks it for rows by number. DibRows works out the layout once, in its constructor, and then
 * either points into the DIB or converts a row to B, G, R in the caller's scratch. The header test
 * must come first, since the constructor relies on it.
 */
#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/stretch_engine.h"

namespace {

constexpr uint32_t kBitFields = 3;

// One colour field of a packed pixel: where it lies and how wide it is.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    uint8_t From(uint32_t v) const {
        if (bits == 0) return 0;
        const uint32_t c = (v & mask) >> shift;
        // Fields wider than a byte keep their top eight bits.
        if (bits >= 8) return uint8_t(c >> (bits - 8));
        // Widen by repeating the top bits, so the largest value becomes 255.
        uint32_t wide = c << (8 - bits);
        // For five bits, 31 becomes 248, then 248 | 7 = 255; 16 becomes 128 | 4 = 132. Narrower
        // fields need more rounds: one bit takes seven.
        for (int have = bits; have < 8; have += bits) wide |= wide >> bits;
        return uint8_t(wide);
    }
};

// Mask 0x07E0 gives shift 5 and 6 bits. The bit count serves as the field's width, which assumes
// adjacent bits. A zero mask returns early with bits 0, because its shift would be 32, too large
// for a 32-bit value.
Channel channelOf(uint32_t mask) {
    Channel c;
    c.mask = mask;
    if (mask == 0) return c;
    c.shift = std::countr_zero(mask);
    c.bits = std::popcount(mask);
    return c;
}

// A packed DIB as a stretch source. Rows are handed out top first whichever way the DIB
// stores them; 24 and 32-bit rows in the usual layout are used in place.
class DibRows : public gdi_detail::SourceRows {
public:
    // Keeps a reference to the header and a pointer to the pixels, so both must outlive this
    // object.
    DibRows(const BITMAPINFO& info, const uint8_t* bits) : header_(info.bmiHeader), bits_(bits) {
        width_ = header_.biWidth;
        bottomUp_ = header_.biHeight > 0;
        height_ = bottomUp_ ? header_.biHeight : -header_.biHeight;
        bpp_ = header_.biBitCount;
        stride_ = BytesPerRow(width_, bpp_);
        const auto* table = reinterpret_cast<const uint8_t*>(&info) + header_.biSize;
        if (bpp_ <= 8) {
            const uint32_t max = 1u << bpp_;
            const uint32_t used = header_.biClrUsed;
            const uint32_t count = used == 0 || used > max ? max : used;
            // The table is always full size, with missing entries black, so an index beyond
            // biClrUsed still lands inside it.
            colours_.resize(max, RGBQUAD{0, 0, 0, 0});
            std::memcpy(colours_.data(), table, 4 * std::size_t(count));
        } else {
            uint32_t masks[3];
            if (header_.biCompression == kBitFields) {
                // The masks start at byte 40 both after a 40-byte header and inside a longer one.
                std::memcpy(masks, reinterpret_cast<const uint8_t*>(&info) + 40, sizeof masks);
            } else if (bpp_ == 16) {
                masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
            } else {
                masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
            }
            red_ = channelOf(masks[0]), green_ = channelOf(masks[1]), blue_ = channelOf(masks[2]);
            direct_ = bpp_ == 24 || (bpp_ == 32 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 &&
                                     masks[2] == 0xFF);
        }
    }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    // Bytes per pixel in what Row returns, not in the DIB: converted rows have 3 even when the
    // source has 32 bits.
    int Step() const override { return direct_ && bpp_ == 32 ? 4 : 3; }
    // Row reads only the DIB, the colour table and the caller's scratch.
    bool ConcurrentRows() const override { return true; }
    bool BottomUp() const { return bottomUp_; }

    // The result points either into the DIB or into scratch, so it holds only until scratch is
    // next changed.
    const uint8_t* Row(int y, std::vector<uint8_t>& scratch) const override {
        const uint8_t* row = bits_ + std::size_t(bottomUp_ ? height_ - 1 - y : y) * stride_;
        if (direct_) return row;
        scratch.resize(3 * std::size_t(width_));
        uint8_t* out = scratch.data();
        for (int x = 0; x < width_; ++x, out += 3) {
            if (bpp_ <= 8) {
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 takes the upper
                // half of byte 0; at 1 bit, x = 5 shifts byte 0 right by 2.
                const unsigned index = bpp_ == 8   ? row[x]
                                       : bpp_ == 4 ? (x & 1 ? row[x >> 1] & 15 : row[x >> 1] >> 4)
                                                   : (row[x >> 3] >> (7 - (x & 7))) & 1;
                const RGBQUAD& q = colours_[index];
                out[0] = q.rgbBlue, out[1] = q.rgbGreen, out[2] = q.rgbRed;
            } else {
                uint32_t v = 0;
                if (bpp_ == 16) {
                    v = row[2 * x] | (row[2 * x + 1] << 8);
                } else {
                    std::memcpy(&v, row + 4 * std::size_t(x), 4);
                }
                out[0] = blue_.From(v), out[1] = green_.From(v), out[2] = red_.From(v);
            }
        }
        return scratch.data();
    }

private:
    const BITMAPINFOHEADER& header_;
    const uint8_t* bits_;
    int width_ = 0, height_ = 0, bpp_ = 0;
    bool bottomUp_ = true;
    bool direct_ = false;
    std::size_t stride_ = 0;
    std::vector<RGBQUAD> colours_;
    Channel red_, green_, blue_;
};

// The excluded sizes matter to DibRows: it negates a negative height, which INT32_MIN would
// overflow.
bool supported(const BITMAPINFOHEADER& h) {
    if (h.biSize < 40 || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) {
        return false;
    }
    switch (h.biBitCount) {
        case 1:
        case 4:
        case 8:
        case 24:
            return h.biCompression == BI_RGB;
        case 16:
        case 32:
            return h.biCompression == BI_RGB || h.biCompression == kBitFields;
        default:
            return false;
    }
}

}  // namespace

int StretchDIBits(HDC dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, uint32_t usage,
                  uint32_t rop) {
    if (!dc || !dc->Target() || !bits || !info || usage != DIB_RGB_COLORS || rop != SRCCOPY ||
        !supported(info->bmiHeader)) {
        return 0;
    }
    DibRows rows(*info, static_cast<const uint8_t*>(bits));
    // The source origin of a bottom-up DIB is its lower-left corner.
    const int64_t top = rows.BottomUp() ? int64_t(rows.Height()) - srcY - srcHeight : srcY;
    // In a bottom-up DIB of 100 rows, srcY 10 and srcHeight 20 give top 70. The sum is made in 64
    // bits because extreme arguments could leave the range of int.
    if (top < INT32_MIN || top > INT32_MAX) return 0;
    gdi_detail::Stretch(rows, {srcX, int(top), srcWidth, srcHeight}, *dc->Target(),
                        {x, y, width, height}, dc->StretchMode() == HALFTONE);
    // abs of INT32_MIN is undefined, hence the substitute.
    return srcHeight == INT32_MIN ? INT32_MAX : std::abs(srcHeight);
}
