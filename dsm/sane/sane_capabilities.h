#pragma once
// The capability containers a source hands out and reads back, in global memory blocks.
#include <optional>
#include <vector>

#include "twain/twain_records.h"

int TwainItemSize(TW_UINT16 itemType);  // 0 for the types a source here does not use

HGLOBAL MakeOneValue(TW_UINT16 itemType, TW_UINT32 item);
HGLOBAL MakeEnumeration(TW_UINT16 itemType, const std::vector<TW_UINT32>& items,
                        TW_UINT32 currentIndex, TW_UINT32 defaultIndex);

struct TCapabilityValues {
    TW_UINT16 conType = TWON_ONEVALUE;
    TW_UINT16 itemType = TWTY_UINT16;
    std::vector<TW_UINT32> items;
    TW_UINT32 currentIndex = 0xFFFFFFFF;  // enumerations only
};
// The values of a one-value, enumeration or array container the application sent; nothing for
// a missing, unlockable or malformed one.
std::optional<TCapabilityValues> ReadCapabilityValues(const TW_CAPABILITY& capability);

TW_UINT32 Fix32FromDouble(double value);
double Fix32ToDouble(TW_UINT32 packed);
