#pragma once
// Capability containers between a source and the application: the source describes a
// capability as a list of values with a current and a default one; these functions build the
// global memory containers MSG_GET and friends hand out and read what MSG_SET brings. Every kind
// of source of the manager uses them.
#include <cstddef>
#include <optional>
#include <vector>

#include "twain/twain_records.h"

// Every value from min to max in steps of step, as TW_RANGE holds them (items of the
// capability's type, 4 bytes at most).
struct TCapabilityRange {
    TW_UINT32 min = 0, max = 0, step = 1;
};

struct TCapabilityState {
    TW_UINT16 itemType = TWTY_UINT16;  // an integer type or TWTY_BOOL
    std::vector<TW_UINT32> values;     // what may be chosen now
    TW_UINT32 current = 0;
    TW_UINT32 defaultValue = 0;
    bool enumerated = true;  // MSG_GET answers an enumeration, else one value
    // MSG_GET answers this range instead of the values: any value in it may be chosen.
    std::optional<TCapabilityRange> range;
};

// What the application asked for with MSG_SET.
struct TCapabilityRequest {
    TW_UINT16 conType = TWON_ONEVALUE;
    TW_UINT16 itemType = TWTY_UINT16;
    std::vector<TW_UINT32> values;            // one for a one-value container
    std::optional<std::size_t> currentIndex;  // an enumeration's index, when it is in range
};

// The bytes an item takes in a container: the integers, TWTY_BOOL and TWTY_FIX32; 0 for the
// types no source here uses (strings, frames).
std::size_t CapabilityItemSize(TW_UINT16 itemType);
// The integers and TWTY_BOOL.
bool IsIntegerItemType(TW_UINT16 itemType);

// A signed item read back widened to 32 bits keeps its sign: INT16 -1 is 0xFFFFFFFF.
TW_UINT32 NormaliseItem(TW_UINT16 itemType, TW_UINT32 raw);

// The container of the answer to MSG_GET (enumerated or one value), MSG_GETCURRENT and
// MSG_GETDEFAULT (one value); null when memory ran out, or for an enumeration of a type without
// an item size.
HGLOBAL MakeEnumerationContainer(const TCapabilityState& state);
HGLOBAL MakeOneValueContainer(TW_UINT16 itemType, TW_UINT32 value);
// The TW_RANGE of a MSG_GET; null when memory ran out.
HGLOBAL MakeRangeContainer(TW_UINT16 itemType, const TCapabilityRange& range,
                           TW_UINT32 defaultValue, TW_UINT32 current);
// The answer to MSG_GET for the state (a range, an enumeration or one value), with its type.
HGLOBAL MakeGetContainer(const TCapabilityState& state, TW_UINT16* conType);
// An enumeration with its indices as given (an application's request may name none: 0xFFFFFFFF).
HGLOBAL MakeEnumerationContainer(TW_UINT16 itemType, const std::vector<TW_UINT32>& values,
                                 TW_UINT32 currentIndex, TW_UINT32 defaultIndex);

// TWCC_SUCCESS with the request filled in, or the condition code for a container that cannot
// be read: a null or unlockable handle, a block too small for its items, an empty list, an item
// type without a size. Whether the item type fits the capability is the source's to check.
TW_UINT16 ReadCapabilityRequest(const TW_CAPABILITY& capability, TCapabilityRequest& request);

// Resolutions travel as TWTY_FIX32: a signed whole part and a fraction in 1/65536.
TW_UINT32 Fix32FromDouble(double value);
double Fix32ToDouble(TW_UINT32 packed);
