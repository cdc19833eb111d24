// Global memory blocks behind a handle table. A handle is a serial number, never an address and
// never reused, so a stale, freed or foreign handle is simply not found.
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "platform/system/velorin_system.h"

namespace {

struct Block {
    void* data = nullptr;
    size_t size = 0;
    unsigned locks = 0;
};

struct HandleTable {
    std::mutex mutex;
    std::unordered_map<uintptr_t, Block> blocks;
    // Odd serials well above the null page: a handle can never be mistaken for a small integer
    // or an aligned pointer.
    uintptr_t nextSerial = 0x10001;
};

HandleTable& table() {
    // Never destroyed: sources may free their blocks from static destructors at exit.
    static HandleTable* instance = new HandleTable;
    return *instance;
}

uintptr_t key(HGLOBAL h) {
    return reinterpret_cast<uintptr_t>(h);
}

}  // namespace

extern "C" {

HGLOBAL GlobalAlloc(uint32_t flags, size_t bytes) {
    // A terabyte is no image: refusing it here keeps an absurd size from a source from
    // reaching the allocator at all.
    if (bytes == 0 || bytes >= (size_t(1) << 40)) return nullptr;
    void* data = (flags & GMEM_ZEROINIT) ? std::calloc(1, bytes) : std::malloc(bytes);
    if (!data) return nullptr;
    HandleTable& t = table();
    std::lock_guard lock(t.mutex);
    const uintptr_t serial = t.nextSerial;
    t.nextSerial += 2;
    t.blocks.emplace(serial, Block{data, bytes, 0});
    return reinterpret_cast<HGLOBAL>(serial);
}

void* GlobalLock(HGLOBAL h) {
    HandleTable& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.blocks.find(key(h));
    if (it == t.blocks.end()) return nullptr;
    ++it->second.locks;
    return it->second.data;
}

int GlobalUnlock(HGLOBAL h) {
    HandleTable& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.blocks.find(key(h));
    if (it == t.blocks.end() || it->second.locks == 0) return 0;
    return --it->second.locks != 0;
}

HGLOBAL GlobalFree(HGLOBAL h) {
    HandleTable& t = table();
    void* data = nullptr;
    {
        std::lock_guard lock(t.mutex);
        auto it = t.blocks.find(key(h));
        if (it == t.blocks.end()) return h;
        data = it->second.data;
        t.blocks.erase(it);
    }
    std::free(data);
    return nullptr;
}

size_t GlobalSize(HGLOBAL h) {
    HandleTable& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.blocks.find(key(h));
    return it == t.blocks.end() ? 0 : it->second.size;
}

}  // extern "C"
