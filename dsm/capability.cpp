#include "dsm/capability.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Narrowing keeps the low bytes, so -1 held as 0xFFFFFFFF is written as FF FF for an INT16. Any
// size other than 1 or 2, zero included, writes four bytes, and the block must have room for them.
void WriteItem(uint8_t* at, TW_UINT16 itemType, TW_UINT32 value) {
    const std::size_t size = CapabilityItemSize(itemType);
    if (size == 1) {
        const uint8_t v = uint8_t(value);
        std::memcpy(at, &v, 1);
    } else if (size == 2) {
        const uint16_t v = uint16_t(value);
        std::memcpy(at, &v, 2);
    } else {
        std::memcpy(at, &value, 4);
    }
}

// The bytes are first widened with zeroes; NormaliseItem then restores the sign, so an INT8 byte
// FF comes back as 0xFFFFFFFF. The caller has checked that the item lies inside the block.
TW_UINT32 ReadItem(const uint8_t* at, TW_UINT16 itemType) {
    const std::size_t size = CapabilityItemSize(itemType);
    TW_UINT32 raw = 0;
    if (size == 1) {
        uint8_t v;
        std::memcpy(&v, at, 1);
        raw = v;
    } else if (size == 2) {
        uint16_t v;
        std::memcpy(&v, at, 2);
        raw = v;
    } else {
        std::memcpy(&raw, at, 4);
    }
    return NormaliseItem(itemType, raw);
}

// The fields of the packed containers, at their offsets.
constexpr std::size_t kItemTypeOffset = 0;
// The two-byte item type has no padding after it, so the 32-bit fields fall on offsets that are
// not multiples of four. That is why they are copied with memcpy and not read through a pointer.
constexpr std::size_t kNumItemsOffset = 2;
constexpr std::size_t kOneValueItemOffset = 2;
constexpr std::size_t kArrayListOffset = 6;
constexpr std::size_t kEnumCurrentOffset = 6;
constexpr std::size_t kEnumDefaultOffset = 10;
// Type 2, count 4, current index 4 and default index 4 bytes make 14; an array has no indexes, so
// its list starts at 6.
constexpr std::size_t kEnumListOffset = 14;

// Checks no bounds: the caller must know that the block reaches offset plus the size of T.
template <typename T>
T Field(const uint8_t* block, std::size_t offset) {
    T value;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}

template <typename T>
void SetField(uint8_t* block, std::size_t offset, T value) {
    std::memcpy(block + offset, &value, sizeof value);
}

// Holds the lock for a scope but does not own the memory. When locking fails, Data() is null,
// Size() is 0 and the destructor does nothing, so the makers can free the handle while this object
// still exists.
class TLockedBlock {
public:
    explicit TLockedBlock(HGLOBAL handle)
        : handle_(handle), data_(static_cast<uint8_t*>(GlobalLock(handle))) {}
    ~TLockedBlock() {
        if (data_) GlobalUnlock(handle_);
    }
    TLockedBlock(const TLockedBlock&) = delete;
    TLockedBlock& operator=(const TLockedBlock&) = delete;
    uint8_t* Data() const { return data_; }
    std::size_t Size() const { return data_ ? GlobalSize(handle_) : 0; }

private:
    HGLOBAL handle_;
    uint8_t* data_;
};

// A zeroed block of the given size, filled while it is locked; null when memory ran out.
template <typename Fill>
HGLOBAL NewContainer(std::size_t bytes, Fill fill) {
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!handle) return nullptr;
    {
        TLockedBlock block(handle);
        if (block.Data()) {
            fill(block.Data());
            return handle;
        }
    }
    GlobalFree(handle);
    return nullptr;
}

}  // namespace

std::size_t CapabilityItemSize(TW_UINT16 itemType) {
    switch (itemType) {
        case TWTY_INT8:
        case TWTY_UINT8:
            return 1;
        case TWTY_INT16:
        case TWTY_UINT16:
        case TWTY_BOOL:
            return 2;
        case TWTY_INT32:
        case TWTY_UINT32:
        case TWTY_FIX32:
            return 4;
        default:
            // Types such as strings and frames end here; callers must test for zero before
            // dividing by the size.
            return 0;
    }
}

bool IsIntegerItemType(TW_UINT16 itemType) {
    // A FIX32 has a size, but its bits are a whole part and a fraction, so they cannot be compared
    // or counted as an integer.
    return itemType != TWTY_FIX32 && CapabilityItemSize(itemType) != 0;
}

// Gives a value one form whatever was in its unused high bits, so equal items compare equal.
// 0x0000FFFF becomes 0xFFFFFFFF (-1) as INT16 but stays 65535 as UINT16.
TW_UINT32 NormaliseItem(TW_UINT16 itemType, TW_UINT32 raw) {
    switch (itemType) {
        case TWTY_INT8:
            return TW_UINT32(int32_t(int8_t(raw)));
        case TWTY_INT16:
            return TW_UINT32(int32_t(int16_t(raw)));
        case TWTY_UINT8:
            return raw & 0xFF;
        case TWTY_UINT16:
        case TWTY_BOOL:
            return raw & 0xFFFF;
        default:
            return raw;
    }
}

HGLOBAL MakeEnumerationContainer(const TCapabilityState& state) {
    if (!state.enumerated) return MakeOneValueContainer(state.itemType, state.current);
    // The container stores positions, not values: with 100, 200, 300 and a current value of 200
    // the index is 1. A value that is not in the list leaves index 0, and of duplicates the last
    // one wins.
    TW_UINT32 current = 0, byDefault = 0;
    for (std::size_t i = 0; i < state.values.size(); ++i) {
        if (state.values[i] == state.current) current = TW_UINT32(i);
        if (state.values[i] == state.defaultValue) byDefault = TW_UINT32(i);
    }
    return MakeEnumerationContainer(state.itemType, state.values, current, byDefault);
}

HGLOBAL MakeEnumerationContainer(TW_UINT16 itemType, const std::vector<TW_UINT32>& values,
                                 TW_UINT32 currentIndex, TW_UINT32 defaultIndex) {
    const std::size_t size = CapabilityItemSize(itemType);
    // No room can be reckoned for items of a type without a size.
    if (size == 0) return nullptr;
    return NewContainer(kEnumListOffset + std::max<std::size_t>(1, values.size()) * size,
                        [&](uint8_t* block) {
                            for (std::size_t i = 0; i < values.size(); ++i)
                                WriteItem(block + kEnumListOffset + i * size, itemType, values[i]);
                            SetField<TW_UINT16>(block, kItemTypeOffset, itemType);
                            SetField<TW_UINT32>(block, kNumItemsOffset, TW_UINT32(values.size()));
                            SetField<TW_UINT32>(block, kEnumCurrentOffset, currentIndex);
                            SetField<TW_UINT32>(block, kEnumDefaultOffset, defaultIndex);
                        });
}

HGLOBAL MakeOneValueContainer(TW_UINT16 itemType, TW_UINT32 value) {
    return NewContainer(sizeof(TW_ONEVALUE), [&](uint8_t* block) {
        SetField<TW_UINT16>(block, kItemTypeOffset, itemType);
        // The item sits in the low bytes of the 32-bit field, as a narrower type is stored there.
        SetField<TW_UINT32>(block, kOneValueItemOffset, 0);
        WriteItem(block + kOneValueItemOffset, itemType, value);
    });
}

HGLOBAL MakeRangeContainer(TW_UINT16 itemType, const TCapabilityRange& range,
                           TW_UINT32 defaultValue, TW_UINT32 current) {
    const TW_RANGE record{itemType, range.min, range.max, range.step, defaultValue, current};
    return NewContainer(sizeof record,
                        [&](uint8_t* block) { std::memcpy(block, &record, sizeof record); });
}

HGLOBAL MakeGetContainer(const TCapabilityState& state, TW_UINT16* conType) {
    if (state.range) {
        *conType = TWON_RANGE;
        return MakeRangeContainer(state.itemType, *state.range, state.defaultValue, state.current);
    }
    *conType = state.enumerated ? TWON_ENUMERATION : TWON_ONEVALUE;
    return MakeEnumerationContainer(state);
}

// Returns a TWAIN condition code. The request is left untouched if the container or its item type
// is unusable; a later failure leaves it reset, without values, so it is to be used only after
// TWCC_SUCCESS.
TW_UINT16 ReadCapabilityRequest(const TW_CAPABILITY& capability, TCapabilityRequest& request) {
    if (!capability.hContainer) return TWCC_BADVALUE;
    TLockedBlock block(capability.hContainer);
    if (!block.Data()) return TWCC_BADVALUE;
    const std::size_t blockSize = block.Size();
    if (blockSize < 2) return TWCC_BADVALUE;
    const TW_UINT16 itemType = Field<TW_UINT16>(block.Data(), kItemTypeOffset);
    const std::size_t size = CapabilityItemSize(itemType);
    if (size == 0) return TWCC_BADVALUE;

    request = TCapabilityRequest{};
    request.conType = capability.ConType;
    request.itemType = itemType;
    switch (capability.ConType) {
        case TWON_ONEVALUE:
            // Only the item's own bytes are required: 3 in all for a UINT8, not the full 6 of the
            // structure.
            if (blockSize < kOneValueItemOffset + size) return TWCC_BADVALUE;
            request.values.push_back(ReadItem(block.Data() + kOneValueItemOffset, itemType));
            return TWCC_SUCCESS;
        case TWON_ARRAY:
        case TWON_ENUMERATION: {
            const std::size_t listOffset =
                capability.ConType == TWON_ARRAY ? kArrayListOffset : kEnumListOffset;
            // Must come before the count is read and checked: it proves the header is there, and
            // without it the unsigned subtraction below would wrap round to a huge size.
            if (blockSize < listOffset) return TWCC_BADVALUE;
            // Dividing the room by the item size avoids a product that could overflow: an
            // enumeration of UINT16 in 20 bytes may claim at most (20 - 14) / 2 = 3 items.
            const TW_UINT32 count = Field<TW_UINT32>(block.Data(), kNumItemsOffset);
            // The count comes from the application: it must fit in the block it sent.
            if (count == 0 || count > (blockSize - listOffset) / size) return TWCC_BADVALUE;
            for (TW_UINT32 i = 0; i < count; ++i)
                request.values.push_back(ReadItem(block.Data() + listOffset + i * size, itemType));
            if (capability.ConType == TWON_ENUMERATION) {
                const TW_UINT32 current = Field<TW_UINT32>(block.Data(), kEnumCurrentOffset);
                // An index outside the list is ignored and the request keeps its initial one; the
                // values are still accepted.
                if (current < count) request.currentIndex = current;
            }
            return TWCC_SUCCESS;
        }
        default:
            return TWCC_BADVALUE;
    }
}

// Scales to 65536ths, then splits: 300.5 gives 0x012C8000, whole 300 and fraction 0x8000. The
// shift rounds down, so -0.5 becomes -1 plus a fraction of one half. The value must fit a signed
// 16-bit whole part.
TW_UINT32 Fix32FromDouble(double value) {
    const long scaled = std::lround(value * 65536.0);
    TW_FIX32 fix{static_cast<TW_INT16>(scaled >> 16), static_cast<TW_UINT16>(scaled & 0xFFFF)};
    TW_UINT32 packed;
    std::memcpy(&packed, &fix, 4);
    return packed;
}

double Fix32ToDouble(TW_UINT32 packed) {
    TW_FIX32 fix;
    std::memcpy(&fix, &packed, 4);
    // The fraction is always added, also to a negative whole part: -1 and 0x8000 give -0.5.
    return fix.Whole + fix.Frac / 65536.0;
}
