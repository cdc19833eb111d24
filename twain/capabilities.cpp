// Capability negotiation with an open source. Every container comes from the source, so its
// counts and indexes are held against the size of its block before anything is read.
#include <QtGlobal>
#include <algorithm>
#include <cstring>

#include "twain/twain.h"
#include "twain/twain_records.h"
#include "twain/twain_state.h"

namespace {

// A list block starts with a 2-byte item type and a 4-byte count, which makes 6. An enumeration
// puts two more 4-byte indexes, current and default, before its items, which makes 14. A single
// value is the type and one 4-byte item.
constexpr size_t ArrayItemsOffset = 6;
constexpr size_t EnumerationItemsOffset = 14;
constexpr size_t OneValueSize = 6;

// Indexed by the TWTY_ code, 0 to 12, so the order of the entries must follow those codes.
constexpr int ItemSizes[13] = {1, 2, 4, 1, 2, 4, 2, 4, 16, 34, 66, 130, 256};

// The 4-byte fields lie at offsets such as 2, 6 and 10, which are not aligned for a uint32_t,
// hence the copy instead of a cast pointer.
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
void writeU32(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}

// The items of a list container that really lie in its block.
uint32_t itemsInBlock(uint32_t numItems, size_t blockSize, size_t offset, int itemSize) {
    // The first test also keeps the subtraction below from wrapping. With a 20-byte block, offset
    // 14 and 2-byte items there is room for 3, so a claimed count of 10 comes back as 3.
    if (blockSize < offset || itemSize <= 0) return 0;
    const uint64_t room = (blockSize - offset) / size_t(itemSize);
    return numItems < room ? numItems : uint32_t(room);
}

// The list tests of an array or enumeration; on success the accepted list is written back.
bool filterList(uint8_t* block, size_t blockSize, size_t itemsOffset, uint32_t mask) {
    const uint16_t itemType = readU16(block);
    uint32_t numItems = readU32(block + 2);
    // This tests the count the source claims. A positive count with no items in the block is cut
    // to 0 below and ends as teNoValuesInCommon instead.
    if (numItems < 1) {
        TWAIN_NoteError(teEmptyContainer);
        return false;
    }
    if (itemType != TWTY_UINT16 && itemType != TWTY_INT16) {
        TWAIN_NoteError(teWrongItemType);
        return false;
    }
    // The cut must come before the filter, which reads and writes as many items as it is told.
    numItems = itemsInBlock(numItems, blockSize, itemsOffset, 2);
    if (itemsOffset == EnumerationItemsOffset) {
        // The filter packs and reorders the items, so the old current and default indexes would
        // point at other values. All ones is a position no list here can reach.
        writeU32(block + 6, 0xFFFFFFFF);
        writeU32(block + 10, 0xFFFFFFFF);
    }
    const int kept =
        TWAIN_FilterByMask(mask, int(numItems), reinterpret_cast<uint16_t*>(block + itemsOffset));
    // Only the count shrinks; the block keeps its size, and items past the new count are
    // leftovers.
    writeU32(block + 2, uint32_t(kept));
    if (kept == 0) {
        TWAIN_NoteError(teNoValuesInCommon);
        return false;
    }
    return true;
}

}  // namespace

// An unknown type gives 0, which callers must test before they divide by the size or copy with it.
int TWAIN_ItemSize(uint16_t itemType) {
    return itemType < 13 ? ItemSizes[itemType] : 0;
}

// Integer types of equal width may stand in for each other, such as TWTY_INT16 for TWTY_UINT16.
// Types after TWTY_UINT32 match only themselves, so TWTY_BOOL does not match TWTY_UINT16 although
// both take 2 bytes. Equal codes match even when the table does not know them, so the size has to
// be checked separately.
int TWAIN_SameItemSize(uint16_t itemType1, uint16_t itemType2) {
    if (itemType1 == itemType2) return 1;
    return itemType1 <= TWTY_UINT32 && itemType2 <= TWTY_UINT32 &&
           ItemSizes[itemType1] == ItemSizes[itemType2];
}

// Bit n of the mask stands for the value n. The values are first gathered into a bit set, then
// written back over the same array in ascending order without duplicates: {2, 0, 2, 7} with mask 5
// becomes {0, 2} and returns 2. Each written value was in the input, so the output never outgrows
// it.
int TWAIN_FilterByMask(uint32_t mask, int count, uint16_t* values) {
    uint32_t offered = 0;
    for (int i = 0; i < count; ++i) {
        uint16_t v;
        std::memcpy(&v, values + i, 2);
        // Values of 32 and above have no bit in the mask and are dropped; shifting by them would
        // be undefined.
        if (v < 32) offered |= uint32_t(1) << v;
    }
    mask &= offered;
    int written = 0;
    for (uint16_t n = 0; n < 32; ++n)
        if (mask & (uint32_t(1) << n)) std::memcpy(values + written++, &n, 2);
    return written;
}

// Asks the source for its pixel types, cuts the list down to the mask in the source's own
// container and sends that container back. Returns 1 when the source accepted it, or when a single
// offered value already fits; otherwise 0 with the reason noted.
int TWAIN_RestrictPixelTypes(uint32_t mask) {
    TTwainState& s = TwainState();
    if (s.state != 4) {
        TWAIN_NoteError(teNotSourceOpen);
        return 0;
    }
    // An empty mask means no restriction, so the source is not asked at all.
    if (mask == 0) return 1;
    TW_CAPABILITY cap{};
    cap.Cap = ICAP_PIXELTYPE;
    cap.ConType = TWON_ENUMERATION;
    if (!TWAIN_SendToSource(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &cap)) {
        TWAIN_NoteError(teCapGetFailed);
        return 0;
    }
    if (!cap.hContainer) {
        TWAIN_NoteError(teNullContainer);
        return 0;
    }
    const size_t blockSize = GlobalSize(cap.hContainer);
    auto* block = static_cast<uint8_t*>(GlobalLock(cap.hContainer));
    // A block too small for the container it claims to be is as unusable as one that cannot
    // be locked.
    const size_t least = cap.ConType == TWON_ENUMERATION ? EnumerationItemsOffset
                         : cap.ConType == TWON_ARRAY     ? ArrayItemsOffset
                                                         : OneValueSize;
    if (!block || blockSize < least) {
        TWAIN_NoteError(teInvalidContainer);
        if (block) GlobalUnlock(cap.hContainer);
        GlobalFree(cap.hContainer);
        return 0;
    }
    bool result = false;
    switch (cap.ConType) {
        case TWON_ARRAY:
            result = filterList(block, blockSize, ArrayItemsOffset, mask);
            break;
        case TWON_ENUMERATION:
            result = filterList(block, blockSize, EnumerationItemsOffset, mask);
            break;
        // A single value leaves nothing to narrow: it is tested against the mask and not sent
        // back. Item 2 passes with mask 4, since bit 2 is set.
        case TWON_ONEVALUE: {
            const uint32_t item = readU32(block + 2);
            result = item < 32 && (mask & (uint32_t(1) << item));
            if (!result) TWAIN_NoteError(teNoValuesInCommon);
            break;
        }
        default:
            TWAIN_NoteError(teWrongContainerType);
            break;
    }
    // The lock is released before the handle goes back to the source, which has to lock it for
    // itself.
    GlobalUnlock(cap.hContainer);
    if (result && cap.ConType != TWON_ONEVALUE) {
        result = TWAIN_SendToSource(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
        if (!result) TWAIN_NoteError(teCapSetFailed);
    }
    // The container from MSG_GET is freed here on success and failure alike, and only after
    // MSG_SET has used it.
    GlobalFree(cap.hContainer);
    return result;
}

int TWAIN_PutCapValue(uint16_t capId, uint16_t itemType, int32_t value) {
    if (TwainState().state != 4) {
        TWAIN_WarningBox(QT_TRANSLATE_NOOP("TWAIN", "Attempt to set capability outside State 4."));
        return 0;
    }
    HGLOBAL container = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, OneValueSize);
    auto* block = static_cast<uint8_t*>(GlobalLock(container));
    if (!block) {
        GlobalFree(container);
        TWAIN_WarningBox(QT_TRANSLATE_NOOP("TWAIN", "Insufficient Memory"));
        return 0;
    }
    std::memcpy(block, &itemType, 2);
    // The whole 32-bit field is filled. For a 16-bit type the item is the first two bytes, the low
    // half on a little-endian machine, so -1 is read there as 0xFFFF.
    writeU32(block + 2, uint32_t(value));
    GlobalUnlock(container);
    TW_CAPABILITY cap{};
    cap.Cap = capId;
    cap.ConType = TWON_ONEVALUE;
    cap.hContainer = container;
    const int result = TWAIN_SendToSource(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
    // The container stays ours after MSG_SET, whatever the source answered.
    GlobalFree(container);
    return result;
}

// Returns 1 only when out was filled; on failure out is left as it was. The caller must provide as
// many bytes as TWAIN_ItemSize gives for itemType.
int TWAIN_FetchCapValue(uint16_t capId, uint16_t itemType, void* out) {
    TWAIN_CheckInvariant(out != nullptr);
    // Nothing is asked for a value that has nowhere to go or no known size.
    if (!out || TWAIN_ItemSize(itemType) == 0) return 0;
    if (TwainState().state < 4) {
        TWAIN_WarningBox(
            QT_TRANSLATE_NOOP("TWAIN", "Attempt to get capability value below State 4."));
        return 0;
    }
    TW_CAPABILITY cap{};
    cap.Cap = capId;
    cap.ConType = TWON_ONEVALUE;
    cap.hContainer = nullptr;
    const bool answered = TWAIN_SendToSource(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &cap);
    if (!cap.hContainer) return 0;
    const size_t size = size_t(TWAIN_ItemSize(itemType));
    const size_t blockSize = GlobalSize(cap.hContainer);
    // A container that came with a failed answer is released all the same, unread.
    const auto* block =
        answered ? static_cast<const uint8_t*>(GlobalLock(cap.hContainer)) : nullptr;
    bool result = false;
    if (block && blockSize >= 2) {
        const uint16_t sourceItemType = readU16(block);
        // The source may answer with another container than the one asked for. An enumeration
        // holds the current value by index, a single value holds it directly; a range or an array
        // gives 0.
        if (cap.ConType == TWON_ENUMERATION && blockSize >= EnumerationItemsOffset) {
            const uint32_t numItems = readU32(block + 2);
            const uint32_t current = readU32(block + 6);
            // With index 2 and 2-byte items the value lies at 14 + 4 = 18, so the block needs 20
            // bytes. The 64-bit product cannot wrap, however large the index. The requested size
            // serves as the stride only because the types are checked to be equally wide.
            const uint64_t at = EnumerationItemsOffset + uint64_t(current) * size;
            if (current < numItems && TWAIN_SameItemSize(sourceItemType, itemType) &&
                at + size <= blockSize) {
                std::memcpy(out, block + at, size);
                result = true;
            }
        } else if (cap.ConType == TWON_ONEVALUE && TWAIN_SameItemSize(sourceItemType, itemType) &&
                   2 + size <= blockSize) {
            std::memcpy(out, block + 2, size);
            result = true;
        }
    }
    if (block) GlobalUnlock(cap.hContainer);
    GlobalFree(cap.hContainer);
    return result;
}

namespace {

// A failed query reads as 0, which callers cannot tell from a real 0, for example TWPT_BW or
// TWUN_INCHES.
int fetchUInt16(uint16_t capId) {
    uint16_t value = 0;
    TWAIN_FetchCapValue(capId, TWTY_UINT16, &value);
    return value;
}

}  // namespace

// The count travels as a signed 16-bit item, so -1, TWAIN's way of asking for all pages, arrives
// intact; the count must fit that type.
int TWAIN_PutTransferCount(int count) {
    return TWAIN_PutCapValue(CAP_XFERCOUNT, TWTY_INT16, count);
}
int TWAIN_FetchPixelType() {
    return fetchUInt16(ICAP_PIXELTYPE);
}
// The cast clears the upper half of the 4-byte item field, where a negative int would leave sign
// bits.
int TWAIN_PutPixelType(int v) {
    return TWAIN_PutCapValue(ICAP_PIXELTYPE, TWTY_UINT16, uint16_t(v));
}
int TWAIN_FetchBitDepth() {
    return fetchUInt16(ICAP_BITDEPTH);
}
int TWAIN_PutBitDepth(int v) {
    return TWAIN_PutCapValue(ICAP_BITDEPTH, TWTY_UINT16, uint16_t(v));
}
int TWAIN_FetchUnits() {
    return fetchUInt16(ICAP_UNITS);
}
int TWAIN_PutUnits(int v) {
    return TWAIN_PutCapValue(ICAP_UNITS, TWTY_UINT16, uint16_t(v));
}

// What an open source offers, for velorin-scan's message when it refuses a value.
namespace {

// An item of the given size read as a 32-bit integer (signed types keep their sign).
uint32_t readItem(const uint8_t* p, uint16_t itemType) {
    // The caller must make sure the item lies in the block. As an example, the bytes FF FF give
    // 0xFFFFFFFF as TWTY_INT16 but 65535 as TWTY_UINT16.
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

// Returns how many items the block holds, which may exceed capacity: with 10 items and room for 4,
// four are written and 10 is returned. An empty list gives 0, an unreadable one -1.
int readOfferList(const uint8_t* block, size_t blockSize, size_t itemsOffset, uint32_t* values,
                  int capacity) {
    if (blockSize < itemsOffset) return -1;
    const uint16_t itemType = readU16(block);
    const size_t size = size_t(TWAIN_ItemSize(itemType));
    // Strings and frames do not fit the 32-bit values handed out.
    if (size == 0 || size > 4) return -1;
    const uint32_t count = itemsInBlock(readU32(block + 2), blockSize, itemsOffset, int(size));
    for (uint32_t i = 0; i < count && i < uint32_t(capacity); ++i)
        values[i] = readItem(block + itemsOffset + i * size, itemType);
    return int(std::min<uint32_t>(count, 0x7FFFFFFF));
}

// A range (item type, min, max, step, default, current) as its steps.
// A range's item as a number that adds and compares: a TW_FIX32 (its whole part in the low
// half, its fraction in the high one) in 16.16 fixed point, a signed type as signed.
int64_t rangeNumber(uint16_t itemType, uint32_t item) {
    // Example for TWTY_FIX32: -1.5 is whole part -2 and fraction 0x8000, so the item 0x8000FFFE
    // becomes -2 * 65536 + 32768 = -98304.
    switch (itemType) {
        case TWTY_FIX32:
            return int64_t(int16_t(item & 0xFFFF)) * 65536 + int64_t(item >> 16);
        case TWTY_INT32:
            return int32_t(item);
        case TWTY_INT16:
            return int16_t(item);
        case TWTY_INT8:
            return int8_t(item);
        default:
            return item;
    }
}

// The inverse of rangeNumber: -98304 gives back 0x8000FFFE. Other types keep their low 32 bits, so
// a negative number comes out sign-extended, as from readItem.
uint32_t rangeItem(uint16_t itemType, int64_t number) {
    if (itemType != TWTY_FIX32) return uint32_t(number);
    return uint32_t(uint16_t(number >> 16)) | uint32_t(number & 0xFFFF) << 16;
}

int readRange(const uint8_t* block, size_t blockSize, uint32_t* values, int capacity) {
    // The item type takes 2 bytes and the five range fields 4 each, whatever the item type, which
    // makes 22.
    if (blockSize < 22) return -1;
    const uint16_t itemType = readU16(block);
    const int64_t low = rangeNumber(itemType, readU32(block + 2));
    const int64_t high = rangeNumber(itemType, readU32(block + 6));
    const int64_t step = rangeNumber(itemType, readU32(block + 10));
    // A step of zero or less would never reach the upper end, and a reversed range has no values.
    if (step <= 0 || high < low) return -1;
    int count = 0;
    // From 100 to 600 by 200 this yields 100, 300 and 500. The 64-bit counter can pass the largest
    // 32-bit value without wrapping. Unlike readOfferList, the count stops at capacity, so a full
    // array does not tell whether more steps follow.
    for (int64_t v = low; v <= high && count < capacity; v += step)
        values[count++] = rangeItem(itemType, v);
    return count;
}

}  // namespace

// Hook and context are kept as bare pointers in the shared state and replaced together, so the
// context must outlive its registration.
void TWAIN_SetBeforeEnable(int (*hook)(void* context), void* context) {
    TwainState().beforeEnable = hook;
    TwainState().beforeEnableContext = context;
}

namespace {

// The source's answer to MSG_GET, handed to read(block, size, conType) while it is locked, then
// freed; failed when the source did not answer.
template <typename Read>
int readOffer(uint16_t capId, int failed, Read read) {
    if (TwainState().state < 4) return failed;
    TW_CAPABILITY cap{};
    cap.Cap = capId;
    cap.ConType = TWON_ONEVALUE;  // the source answers with its own container
    const bool answered = TWAIN_SendToSource(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &cap);
    // No container means failure even when the source reported success.
    if (!cap.hContainer) return failed;
    const size_t blockSize = GlobalSize(cap.hContainer);
    const auto* block =
        answered ? static_cast<const uint8_t*>(GlobalLock(cap.hContainer)) : nullptr;
    int result = failed;
    if (block) {
        // The block is unlocked and freed right after this call, so read must copy out what it
        // needs and keep no pointer into it. It gets the container type the source chose, not the
        // one set above.
        result = read(block, blockSize, cap.ConType);
        GlobalUnlock(cap.hContainer);
    }
    GlobalFree(cap.hContainer);
    return result;
}

}  // namespace

// Returns the number of values offered, or -1 when there is no usable answer. For lists the result
// may be larger than capacity, so the caller must read no more than capacity entries.
int TWAIN_FetchCapOffer(uint16_t capId, uint32_t* values, int capacity) {
    if (!values || capacity < 0) return -1;
    return readOffer(capId, -1, [&](const uint8_t* block, size_t blockSize, uint16_t conType) {
        switch (conType) {
            case TWON_ENUMERATION:
                return readOfferList(block, blockSize, EnumerationItemsOffset, values, capacity);
            case TWON_ARRAY:
                return readOfferList(block, blockSize, ArrayItemsOffset, values, capacity);
            case TWON_ONEVALUE:
                // Six bytes cover the type and the widest item readItem reads.
                if (blockSize >= 6 && TWAIN_ItemSize(readU16(block)) > 0 && capacity > 0) {
                    values[0] = readItem(block + 2, readU16(block));
                    return 1;
                }
                return -1;
            case TWON_RANGE:
                return readRange(block, blockSize, values, capacity);
            default:
                return -1;
        }
    });
}

// Gives the ends and step of a range without expanding it. Returns 1 on success; otherwise 0, with
// the outputs untouched.
int TWAIN_FetchCapRange(uint16_t capId, uint32_t* minimum, uint32_t* maximum, uint32_t* step) {
    if (!minimum || !maximum || !step) return 0;
    return readOffer(capId, 0, [&](const uint8_t* block, size_t blockSize, uint16_t conType) {
        if (conType != TWON_RANGE || blockSize < sizeof(TW_RANGE)) return 0;
        const uint16_t itemType = readU16(block);
        // The fields are passed on as raw 32-bit patterns, so only 4-byte types are accepted. A
        // TWTY_FIX32 stays packed, with its whole part in the low half, and the caller has to
        // unpack it.
        if (TWAIN_ItemSize(itemType) != 4) return 0;
        *minimum = readU32(block + 2);
        *maximum = readU32(block + 6);
        *step = readU32(block + 10);
        return 1;
    });
}
