// What an open source offers for a capability, for the command-line tool's settings and its
// message when one is refused. Every container comes from the source, so its counts are held
// against the size of its block before anything is read.
#include <algorithm>
#include <cstring>

#include "twain/twain.h"
#include "twain/twain_records.h"
#include "twain/twain_state.h"

namespace {

uint32_t readU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint16_t readU16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// An item of the given size read as a 32-bit integer (signed types keep their sign).
uint32_t readItem(const uint8_t* p, uint16_t itemType) {
    switch (TWAIN_ItemSize(itemType)) {
        case 1:
            return itemType == TWTY_INT8 ? uint32_t(int32_t(int8_t(*p))) : *p;
        case 2: {
            const uint16_t v = readU16(p);
            return itemType == TWTY_INT16 ? uint32_t(int32_t(int16_t(v))) : v;
        }
        default:
            return readU32(p);
    }
}

int readList(const uint8_t* block, size_t blockSize, size_t itemsOffset, uint32_t* values,
             int capacity) {
    if (blockSize < itemsOffset) return -1;
    const uint16_t itemType = readU16(block);
    const size_t size = size_t(TWAIN_ItemSize(itemType));
    if (size == 0 || size > 4) return -1;
    const uint64_t room = (blockSize - itemsOffset) / size;
    const uint64_t count = std::min<uint64_t>(readU32(block + 2), room);
    for (uint64_t i = 0; i < count && i < uint64_t(capacity); ++i)
        values[i] = readItem(block + itemsOffset + i * size, itemType);
    return int(std::min<uint64_t>(count, 0x7FFFFFFF));
}

// A range (item type, min, max, step, default, current) as its steps.
int readRange(const uint8_t* block, size_t blockSize, uint32_t* values, int capacity) {
    if (blockSize < 22) return -1;
    const uint32_t low = readU32(block + 2), high = readU32(block + 6), step = readU32(block + 10);
    if (step == 0 || high < low) return -1;
    int count = 0;
    for (uint64_t v = low; v <= high && count < capacity; v += step) values[count++] = uint32_t(v);
    return count;
}

}  // namespace

void TWAIN_SetBeforeEnable(int (*hook)(void* context), void* context) {
    TwainState().beforeEnable = hook;
    TwainState().beforeEnableContext = context;
}

int TWAIN_FetchCapOffer(uint16_t capId, uint32_t* values, int capacity) {
    if (TwainState().state < 4 || !values || capacity < 0) return -1;
    TW_CAPABILITY cap{};
    cap.Cap = capId;
    cap.ConType = TWON_ONEVALUE;  // the source answers with its own container
    const bool answered = TWAIN_SendToSource(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &cap);
    if (!cap.hContainer) return -1;
    const size_t blockSize = GlobalSize(cap.hContainer);
    const auto* block =
        answered ? static_cast<const uint8_t*>(GlobalLock(cap.hContainer)) : nullptr;
    int count = -1;
    if (block) {
        switch (cap.ConType) {
            case TWON_ENUMERATION:
                count = readList(block, blockSize, 14, values, capacity);
                break;
            case TWON_ARRAY:
                count = readList(block, blockSize, 6, values, capacity);
                break;
            case TWON_ONEVALUE:
                if (blockSize >= 6 && TWAIN_ItemSize(readU16(block)) > 0 && capacity > 0) {
                    values[0] = readItem(block + 2, readU16(block));
                    count = 1;
                }
                break;
            case TWON_RANGE:
                count = readRange(block, blockSize, values, capacity);
                break;
            default:
                break;
        }
        GlobalUnlock(cap.hContainer);
    }
    GlobalFree(cap.hContainer);
    return count;
}
