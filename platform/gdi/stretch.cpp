#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/pixel_codec.h"
#include "platform/gdi/stretch_engine.h"

namespace {

// A bitmap as a stretch source; formats other than 24 and 32 bits are decoded row by row.
class BitmapRows : public gdi_detail::SourceRows {
public:
    explicit BitmapRows(const TBitmap& bitmap)
        : bitmap_(bitmap),
          bits_(gdi_detail::StorageBits(bitmap.PixelFormat())),
          codec_(bitmap.PixelFormat(), bitmap.Palette()) {}
    int Width() const override { return bitmap_.Width(); }
    int Height() const override { return bitmap_.Height(); }
    int Step() const override { return bits_ == 32 ? 4 : 3; }
    // 24 and 32-bit rows are handed out in place; the others go through the shared codec.
    bool ConcurrentRows() const override { return bits_ == 24 || bits_ == 32; }
    const uint8_t* Row(int y, std::vector<uint8_t>& scratch) const override {
        const uint8_t* row = bitmap_.ScanLine(y);
        if (bits_ == 24 || bits_ == 32) return row;
        scratch.resize(3 * std::size_t(bitmap_.Width()));
        for (int x = 0; x < bitmap_.Width(); ++x) {
            const gdi_detail::Bgr c = codec_.Get(row, x);
            scratch[3 * x] = c.b, scratch[3 * x + 1] = c.g, scratch[3 * x + 2] = c.r;
        }
        return scratch.data();
    }

private:
    const TBitmap& bitmap_;
    int bits_;
    gdi_detail::RowCodec codec_;
};

}  // namespace

int SetStretchBltMode(HDC dc, int mode) {
    if (!dc) return 0;
    const int previous = dc->StretchMode();
    dc->SetStretchMode(mode);
    return previous;
}

int StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
               int srcWidth, int srcHeight, uint32_t rop) {
    if (!dst || !src || !dst->Target() || !src->Target() || rop != SRCCOPY) return 0;
    TBitmap& target = *dst->Target();
    // Drawing a bitmap onto itself reads from a shared snapshot; the first write gives the
    // target its own pixels, so overlapping rectangles still read the old ones.
    TBitmap snapshot;
    snapshot.Assign(*src->Target());
    BitmapRows rows(snapshot);
    gdi_detail::Stretch(rows, {srcX, srcY, srcWidth, srcHeight}, target, {x, y, width, height},
                        dst->StretchMode() == HALFTONE);
    return 1;
}
