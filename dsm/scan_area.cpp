/*
 * Converts between a TWAIN frame, which holds two corners in the application's units, and an area,
 * which holds one corner and a size in millimetres. Both directions use the same pair of unit
 * conversions, where any unit other than centimetres and pixels is taken as inches.
 */
#include "dsm/scan_area.h"

#include <cmath>
#include <cstring>

#include "dsm/capability.h"

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kMmSlack = 0.5;

// The fixed point helpers take the packed 32 bits, so the record's bytes are copied as they lie;
// memcpy avoids reading one type through a pointer to another.
TW_UINT32 Packed(const TW_FIX32& fix) {
    TW_UINT32 packed;
    std::memcpy(&packed, &fix, sizeof packed);
    return packed;
}

TW_FIX32 Unpacked(TW_UINT32 packed) {
    TW_FIX32 fix;
    std::memcpy(&fix, &packed, sizeof fix);
    return fix;
}

}  // namespace

double MmToUnits(double mm, TW_UINT16 units, int dpi) {
    switch (units) {
        case TWUN_CENTIMETERS:
            return mm / 10;
        case TWUN_PIXELS:
            return mm / kMmPerInch * dpi;
        default:
            return mm / kMmPerInch;
    }
}

double UnitsToMm(double value, TW_UINT16 units, int dpi) {
    switch (units) {
        case TWUN_CENTIMETERS:
            return value * 10;
        case TWUN_PIXELS:
            // Without a resolution every edge becomes 0, and ScanAreaFromFrame then refuses the
            // frame as empty.
            return dpi > 0 ? value * kMmPerInch / dpi : 0;
        default:
            return value * kMmPerInch;
    }
}

std::optional<TScanArea> ScanAreaFromFrame(const TW_FRAME& frame, TW_UINT16 units, int dpi) {
    auto mm = [&](const TW_FIX32& fix) {
        return UnitsToMm(Fix32ToDouble(Packed(fix)), units, dpi);
    };
    const double left = mm(frame.Left), top = mm(frame.Top);
    const double right = mm(frame.Right), bottom = mm(frame.Bottom);
    if (left < 0 || top < 0 || right <= left || bottom <= top) return std::nullopt;
    return TScanArea{left, top, right - left, bottom - top};
}

TW_FRAME FrameFromScanArea(const TScanArea& area, TW_UINT16 units, int dpi) {
    auto fix = [&](double mm) { return Unpacked(Fix32FromDouble(MmToUnits(mm, units, dpi))); };
    // Right and bottom are edges, not sizes: x 10 with width 85.6 gives a right edge of 95.6 mm.
    return {fix(area.x), fix(area.y), fix(area.x + area.width), fix(area.y + area.height)};
}

bool AreaFits(const TScanArea& area, double maxWidthMm, double maxHeightMm) {
    // The slack applies to the far edges only: on a width of 210 mm an area may end at 210.5 but
    // may not start at -0.1.
    return maxWidthMm > 0 && maxHeightMm > 0 && area.x >= 0 && area.y >= 0 && area.width > 0 &&
           area.height > 0 && area.x + area.width <= maxWidthMm + kMmSlack &&
           area.y + area.height <= maxHeightMm + kMmSlack;
}

int MmToPixels(double mm, int dpi) {
    return int(std::lround(mm / kMmPerInch * dpi));
}
