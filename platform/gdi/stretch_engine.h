#pragma once
// The one scaling routine behind StretchBlt and StretchDIBits.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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

// The whole source stretched to width x height, its rows made on demand: the very pixels
// Stretch draws of it onto the whole of a 24-bit bitmap of that size, without the bitmap.
// Raises std::invalid_argument when there is nothing to stretch (an empty source or target).
class StretchedRows {
public:
    StretchedRows(const SourceRows& src, int width, int height, bool averaging);
    ~StretchedRows();
    StretchedRows(const StretchedRows&) = delete;
    StretchedRows& operator=(const StretchedRows&) = delete;
    // Rows [top, top + count) as B, G, R bytes into rows `stride` bytes apart; from several
    // threads at once when the source's rows may be read so.
    void Rows(int top, int count, uint8_t* out, std::size_t stride) const;

private:
    struct Plan;
    const SourceRows& src_;
    std::unique_ptr<Plan> plan_;
};

}  // namespace gdi_detail
