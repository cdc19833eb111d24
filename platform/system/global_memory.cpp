// Global memory blocks behind a handle table. A handle is a serial number, never an address and
// never reused, so a stale, freed or foreign handle is simply not found.
#include <sys/mman.h>
#include <unistd.h>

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
    size_t mapped = 0;  // bytes of its own mapping; 0 when it came from malloc
};

// A scanned page is tens of megabytes, written once by the source right after allocation.
// Such blocks get their own mapping on a huge-page boundary, so touching and releasing them
// costs a few hundred page faults and unmaps instead of thousands; the kernel gives zeroed
// pages, so the zero-fill flag costs nothing more.
constexpr size_t kHugePage = size_t(2) << 20;
// Under AddressSanitizer every block stays with the allocator, which checks its bounds.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kOwnMappingFrom = SIZE_MAX;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr size_t kOwnMappingFrom = SIZE_MAX;
#else
constexpr size_t kOwnMappingFrom = 4 * kHugePage;
#endif
#else
constexpr size_t kOwnMappingFrom = 4 * kHugePage;
#endif

void* mapBlock(size_t bytes, size_t* mapped) {
    const size_t pageSize = size_t(sysconf(_SC_PAGESIZE));
    const size_t length = (bytes + pageSize - 1) & ~(pageSize - 1);
    void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const size_t tail = start + length + kHugePage - (aligned + length);
    if (tail) munmap(reinterpret_cast<void*>(aligned + length), tail);
    void* data = reinterpret_cast<void*>(aligned);
    // Only whole huge pages: a rounded-up last one would hold up to 2 MB the block never uses.
    // A hint: without huge pages the block works all the same.
    madvise(data, length & ~(kHugePage - 1), MADV_HUGEPAGE);
    *mapped = length;
    return data;
}

void releaseBlock(void* data, size_t mapped) {
    if (mapped) {
        munmap(data, mapped);
    } else {
        std::free(data);
    }
}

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
    size_t mapped = 0;
    void* data = bytes >= kOwnMappingFrom  ? mapBlock(bytes, &mapped)
                 : (flags & GMEM_ZEROINIT) ? std::calloc(1, bytes)
                                           : std::malloc(bytes);
    if (!data) return nullptr;
    HandleTable& t = table();
    try {
        std::lock_guard lock(t.mutex);
        const uintptr_t serial = t.nextSerial;
        t.nextSerial += 2;
        t.blocks.emplace(serial, Block{data, bytes, 0, mapped});
        return reinterpret_cast<HGLOBAL>(serial);
    } catch (...) {
        releaseBlock(data, mapped);
        return nullptr;
    }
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
    Block block;
    {
        std::lock_guard lock(t.mutex);
        auto it = t.blocks.find(key(h));
        if (it == t.blocks.end()) return h;
        block = it->second;
        t.blocks.erase(it);
    }
    releaseBlock(block.data, block.mapped);
    return nullptr;
}

size_t GlobalSize(HGLOBAL h) {
    HandleTable& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.blocks.find(key(h));
    return it == t.blocks.end() ? 0 : it->second.size;
}

}  // extern "C"
