#pragma once
// A part of a scanner's area (a receipt, a card), as DG_IMAGE / DAT_IMAGELAYOUT carries it: a
// TW_FRAME in the application's ICAP_UNITS there, millimetres from the area's top left corner
// here. Every kind of source of the manager takes it the same way.
#include <optional>

#include "twain/twain_records.h"

struct TScanArea {
    double x = 0, y = 0, width = 0, height = 0;  // millimetres
    bool operator==(const TScanArea&) const = default;
};

// A length in the units (inches, centimetres, or pixels at the resolution) and back.
double MmToUnits(double mm, TW_UINT16 units, int dpi);
double UnitsToMm(double value, TW_UINT16 units, int dpi);

// The frame as an area; nothing for one that is empty or reaches left of or above the area.
std::optional<TScanArea> ScanAreaFromFrame(const TW_FRAME& frame, TW_UINT16 units, int dpi);
TW_FRAME FrameFromScanArea(const TScanArea& area, TW_UINT16 units, int dpi);

// True when the area lies inside a scan area of that size; half a millimetre is allowed for
// rounding. A device that gives no size (0) takes no area.
bool AreaFits(const TScanArea& area, double maxWidthMm, double maxHeightMm);

// The pixels of a length at the resolution, rounded: 85.6 mm at 300 dpi is 1011.
int MmToPixels(double mm, int dpi);
