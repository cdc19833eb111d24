#pragma once
// The capability containers of a SANE source: the manager's (dsm/capability.h), plus the
// TWTY_FIX32 values its resolutions are given in.
#include <optional>
#include <vector>

#include "dsm/capability.h"
#include "twain/twain_records.h"

TW_UINT32 Fix32FromDouble(double value);
double Fix32ToDouble(TW_UINT32 packed);

// The names the source's code was written against, on the manager's containers.
inline int TwainItemSize(TW_UINT16 itemType) {
    return static_cast<int>(CapabilityItemSize(itemType));
}
inline HGLOBAL MakeOneValue(TW_UINT16 itemType, TW_UINT32 item) {
    return MakeOneValueContainer(itemType, item);
}
inline HGLOBAL MakeEnumeration(TW_UINT16 itemType, const std::vector<TW_UINT32>& items,
                               TW_UINT32 currentIndex, TW_UINT32 defaultIndex) {
    return MakeEnumerationContainer(itemType, items, currentIndex, defaultIndex);
}

struct TCapabilityValues {
    TW_UINT16 conType = TWON_ONEVALUE;
    TW_UINT16 itemType = TWTY_UINT16;
    std::vector<TW_UINT32> items;
    TW_UINT32 currentIndex = 0xFFFFFFFF;  // enumerations only
};
// The values of a one-value, enumeration or array container the application sent; nothing for
// a missing, unlockable, empty or malformed one.
std::optional<TCapabilityValues> ReadCapabilityValues(const TW_CAPABILITY& capability);
