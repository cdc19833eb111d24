#pragma once
// The one scaling routine behind StretchBlt and StretchDIBits.
#include <cstdint>
#include <functional>
#include <vector>

class TBitmap;

namespace gdi_detail {

// Rows of a source image, counted from the top, as B, G, R bytes `step` apart (3 or 4).
class SourceRows {
public:
    virtual ~SourceRows() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual int Step() const = 0;
    // May decode into scratch and return it.
    virtual const uint8_t* Row(int y, std::vector<uint8_t>& scratch) const = 0;
    // True when Row may be called from several threads at once, each with its own scratch.
    virtual bool ConcurrentRows() const { return false; }
};

struct StretchRect {
    int x, y, width, height;  // negative width or height mirrors
};

// Draws src rectangle s onto dst rectangle d. With averaging, shrinking takes the mean of the
// covered source area and enlarging interpolates; without, each pixel takes the nearest one.
// Pixels whose source falls outside the source image, or that fall outside dst, are left.
// Returns the number of destination rows drawn.
int Stretch(const SourceRows& src, StretchRect s, TBitmap& dst, StretchRect d, bool averaging);

}  // namespace gdi_detail
