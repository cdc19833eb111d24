/*
 * Unpacks a capability container into a plain list of 32-bit items and converts resolutions
 * between double and the packed TW_FIX32 such items carry.
 */
#include "dsm/sane/sane_capabilities.h"

#include <cmath>
#include <cstring>

std::optional<TCapabilityValues> ReadCapabilityValues(const TW_CAPABILITY& capability) {
    TCapabilityRequest request;
    if (ReadCapabilityRequest(capability, request) != TWCC_SUCCESS) return std::nullopt;
    TCapabilityValues values;
    values.conType = request.conType;
    values.itemType = request.itemType;
    values.items = std::move(request.values);
    if (request.currentIndex) values.currentIndex = static_cast<TW_UINT32>(*request.currentIndex);
    return values;
}

TW_UINT32 Fix32FromDouble(double value) {
    // The shift rounds down, so the fraction stays non-negative: -0.5 scales to -32768, giving
    // Whole -1 and Frac 32768, which Fix32ToDouble adds back to -0.5.
    const long scaled = std::lround(value * 65536.0);
    TW_FIX32 fix{static_cast<TW_INT16>(scaled >> 16), static_cast<TW_UINT16>(scaled & 0xFFFF)};
    TW_UINT32 packed;
    std::memcpy(&packed, &fix, 4);
    return packed;
}

double Fix32ToDouble(TW_UINT32 packed) {
    TW_FIX32 fix;
    std::memcpy(&fix, &packed, 4);
    return fix.Whole + fix.Frac / 65536.0;
}
