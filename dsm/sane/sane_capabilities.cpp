#include "dsm/sane/sane_capabilities.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

void putItem(uint8_t* at, int size, TW_UINT32 item) {
    // Little-endian: the item's low bytes are the value of a narrower type.
    std::memcpy(at, &item, size);
}

TW_UINT32 getItem(const uint8_t* at, TW_UINT16 itemType) {
    switch (itemType) {
        case TWTY_INT8: {
            int8_t v;
            std::memcpy(&v, at, 1);
            return static_cast<TW_UINT32>(static_cast<int32_t>(v));
        }
        case TWTY_INT16: {
            int16_t v;
            std::memcpy(&v, at, 2);
            return static_cast<TW_UINT32>(static_cast<int32_t>(v));
        }
        default: {
            TW_UINT32 v = 0;
            std::memcpy(&v, at, TwainItemSize(itemType));
            return v;
        }
    }
}

}  // namespace

int TwainItemSize(TW_UINT16 itemType) {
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
            return 0;
    }
}

HGLOBAL MakeOneValue(TW_UINT16 itemType, TW_UINT32 item) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TW_ONEVALUE));
    auto* value = static_cast<TW_ONEVALUE*>(GlobalLock(block));
    if (!value) {
        GlobalFree(block);
        return nullptr;
    }
    value->ItemType = itemType;
    value->Item = 0;
    putItem(reinterpret_cast<uint8_t*>(&value->Item), TwainItemSize(itemType), item);
    GlobalUnlock(block);
    return block;
}

HGLOBAL MakeEnumeration(TW_UINT16 itemType, const std::vector<TW_UINT32>& items,
                        TW_UINT32 currentIndex, TW_UINT32 defaultIndex) {
    const int size = TwainItemSize(itemType);
    const size_t bytes =
        offsetof(TW_ENUMERATION, ItemList) + size * std::max<size_t>(1, items.size());
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    auto* list = static_cast<uint8_t*>(GlobalLock(block));
    if (!list) {
        GlobalFree(block);
        return nullptr;
    }
    TW_ENUMERATION head{};
    head.ItemType = itemType;
    head.NumItems = static_cast<TW_UINT32>(items.size());
    head.CurrentIndex = currentIndex;
    head.DefaultIndex = defaultIndex;
    std::memcpy(list, &head, offsetof(TW_ENUMERATION, ItemList));
    for (size_t i = 0; i < items.size(); ++i)
        putItem(list + offsetof(TW_ENUMERATION, ItemList) + i * size, size, items[i]);
    GlobalUnlock(block);
    return block;
}

std::optional<TCapabilityValues> ReadCapabilityValues(const TW_CAPABILITY& capability) {
    const size_t blockSize = GlobalSize(capability.hContainer);
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(capability.hContainer));
    if (!bytes) return std::nullopt;
    TCapabilityValues values;
    values.conType = capability.ConType;
    bool ok = false;
    auto readList = [&](size_t headBytes, TW_UINT32 count) {
        const int size = TwainItemSize(values.itemType);
        if (size == 0 || count > 4096 || headBytes + static_cast<size_t>(size) * count > blockSize)
            return false;
        for (TW_UINT32 i = 0; i < count; ++i)
            values.items.push_back(getItem(bytes + headBytes + i * size, values.itemType));
        return true;
    };
    switch (capability.ConType) {
        case TWON_ONEVALUE:
            if (blockSize >= sizeof(TW_ONEVALUE)) {
                TW_ONEVALUE one;
                std::memcpy(&one, bytes, sizeof one);
                values.itemType = one.ItemType;
                ok = TwainItemSize(one.ItemType) > 0;
                if (ok)
                    values.items.push_back(
                        getItem(bytes + offsetof(TW_ONEVALUE, Item), one.ItemType));
            }
            break;
        case TWON_ENUMERATION:
            if (blockSize >= offsetof(TW_ENUMERATION, ItemList)) {
                TW_ENUMERATION head;
                std::memcpy(&head, bytes, offsetof(TW_ENUMERATION, ItemList));
                values.itemType = head.ItemType;
                values.currentIndex = head.CurrentIndex;
                ok = readList(offsetof(TW_ENUMERATION, ItemList), head.NumItems);
            }
            break;
        case TWON_ARRAY:
            if (blockSize >= offsetof(TW_ARRAY, ItemList)) {
                TW_ARRAY head;
                std::memcpy(&head, bytes, offsetof(TW_ARRAY, ItemList));
                values.itemType = head.ItemType;
                ok = readList(offsetof(TW_ARRAY, ItemList), head.NumItems);
            }
            break;
        default:
            break;
    }
    GlobalUnlock(capability.hContainer);
    if (!ok) return std::nullopt;
    return values;
}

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
    return fix.Whole + fix.Frac / 65536.0;
}
