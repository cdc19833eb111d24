// Global memory blocks behind a handle table. A handle is a serial number, never an address and
// never reused, so a stale, freed or foreign handle is simply not found.
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/system/page_spill.h"
#include "platform/system/velorin_system.h"
#include "platform/system/windows.h"

namespace {

struct Block {
    void* data = nullptr;
    size_t size = 0;
    unsigned locks = 0;
    size_t mapped = 0;   // bytes of its own mapping; 0 when it came from malloc
    size_t counted = 0;  // bytes it holds of the in-memory budget
    std::shared_ptr<page_spill::SpilledBlock> spilled;
};

// A scanned page is tens of megabytes, written once by the source right after allocation.
// Such blocks get their own mapping, given back whole when freed; the kernel gives zeroed
// pages, so the zero-fill flag costs nothing more. No huge pages are asked for: on a machine
// whose memory is in pieces the kernel compacts memory for each one at the fault, a third more
// CPU for a batch of A4 pages than all the small faults; with the kept mappings below only the
// first pages in flight are faulted in at all.
// Blocks from here on get their own mapping.
constexpr size_t kBigBlock = size_t(8) << 20;
// Blocks from here on are pages: they count in the in-memory budget and spill past it. A
// bilevel page at 75 dpi is about this size; a 150-dpi colour page (6.5 MB) is well past it,
// so a long batch of small pages cannot fill the memory either.
constexpr size_t kPageBlock = size_t(64) << 10;
// Under AddressSanitizer every block in memory stays with the allocator, which checks its
// bounds; spilled blocks are mappings in every build.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnMappings = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kOwnMappings = false;
#else
constexpr bool kOwnMappings = true;
#endif
#else
constexpr bool kOwnMappings = true;
#endif

size_t pageRounded(size_t bytes) {
    const size_t pageSize = size_t(sysconf(_SC_PAGESIZE));
    return (bytes + pageSize - 1) & ~(pageSize - 1);
}

// Bytes of big blocks alive in memory, spilled ones not counted.
std::atomic<size_t> bigInMemory{0};

// Claims room in the budget; false when the block would pass it.
bool claimMemory(size_t bytes) {
    const size_t limit = page_spill::budget();
    size_t now = bigInMemory.load();
    do {
        if (limit != page_spill::Unlimited && (bytes > limit || now > limit - bytes)) return false;
    } while (!bigInMemory.compare_exchange_weak(now, now + bytes));
    return true;
}

void* mapBlock(size_t bytes, size_t* mapped) {
    const size_t length = pageRounded(bytes);
    void* data = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) return nullptr;
    *mapped = length;
    return data;
}

// The last freed page mappings, kept for the next pages of their size: where pages are freed as
// they are taken (velorin-scan hands each one to a worker and frees it once encoded), the next
// page is written into memory already faulted in instead of paying the kernel's zero-fill
// again, which costs half of encoding the page. Workers free pages in bursts while the
// scanner's next pages are allocated in between, so a few more are kept than pages stay alive
// meanwhile: three in all would map every fifth page of a long batch afresh. Keeping them costs
// no peak memory: a new mapping is made only when none is kept. Beyond the pages alive only a few
// are kept, so memory goes back as a batch's pages go one by one; with the last page alive all go,
// so a program between scans holds none.
constexpr int kKeptMappings = 16;
constexpr int kKeptBeyondAlive = 4;

struct KeptMappings {
    std::mutex mutex;
    void* data[kKeptMappings] = {};
    size_t length[kKeptMappings] = {};
    int alive = 0;  // own page mappings in use, kept ones not counted
};

KeptMappings& keptMappings() {
    // Never destroyed: blocks may be freed from static destructors at exit.
    static KeptMappings* kept = new KeptMappings;
    return *kept;
}

void countNewMapping() {
    KeptMappings& kept = keptMappings();
    std::lock_guard lock(kept.mutex);
    ++kept.alive;
}

// A kept mapping made length bytes long, or null when none is kept. One of that length is taken
// first; else one of another size is cut short or grown (the kernel moves its pages, it does not
// copy or clear them), so a page of any size is written into memory faulted in already, as far
// as the two sizes overlap, and no more memory is held than before.
void* takeKeptMapping(size_t length) {
    KeptMappings& kept = keptMappings();
    void* data = nullptr;
    size_t keptLength = 0;
    {
        std::lock_guard lock(kept.mutex);
        int best = -1;
        for (int i = 0; i < kKeptMappings; ++i) {
            if (!kept.data[i]) continue;
            if (kept.length[i] == length) {
                best = i;
                break;
            }
            // The smallest one long enough, else the longest one.
            if (best < 0) {
                best = i;
                continue;
            }
            const bool fits = kept.length[i] >= length, bestFits = kept.length[best] >= length;
            if (fits ? (!bestFits || kept.length[i] < kept.length[best])
                     : (!bestFits && kept.length[i] > kept.length[best]))
                best = i;
        }
        if (best < 0) return nullptr;
        data = kept.data[best];
        keptLength = kept.length[best];
        kept.data[best] = nullptr;
    }
    if (keptLength > length) {
        munmap(static_cast<char*>(data) + length, keptLength - length);
    } else if (keptLength < length) {
        void* grown = mremap(data, keptLength, length, MREMAP_MAYMOVE);
        if (grown == MAP_FAILED) {
            munmap(data, keptLength);
            return nullptr;
        }
        data = grown;
    }
    countNewMapping();
    return data;
}

void keepOrUnmap(void* data, size_t length) {
    KeptMappings& kept = keptMappings();
    std::pair<void*, size_t> unmapped[kKeptMappings] = {};
    {
        std::lock_guard lock(kept.mutex);
        if (--kept.alive > 0) {
            int count = 0;
            for (int i = 0; i < kKeptMappings; ++i) count += kept.data[i] ? 1 : 0;
            if (count < kept.alive + kKeptBeyondAlive) {
                // A free slot, else the last one's: the newest mapping is kept.
                int slot = 0;
                while (slot < kKeptMappings - 1 && kept.data[slot]) ++slot;
                std::swap(data, kept.data[slot]);
                std::swap(length, kept.length[slot]);
            } else if (count > kept.alive + kKeptBeyondAlive) {
                for (int i = 0; i < kKeptMappings; ++i) {
                    if (!kept.data[i]) continue;
                    unmapped[0] = {kept.data[i], kept.length[i]};
                    kept.data[i] = nullptr;
                    break;
                }
            }
        } else {
            for (int i = 0; i < kKeptMappings; ++i) {
                unmapped[i] = {kept.data[i], kept.length[i]};
                kept.data[i] = nullptr;
            }
        }
    }
    if (data) munmap(data, length);
    for (const auto& [mapping, bytes] : unmapped)
        if (mapping) munmap(mapping, bytes);
}

void* allocateInMemory(uint32_t flags, size_t bytes, size_t* mapped) {
    if (kOwnMappings && bytes >= kBigBlock) {
        if (void* data = takeKeptMapping(pageRounded(bytes))) {
            *mapped = pageRounded(bytes);
            if (flags & GMEM_ZEROINIT) std::memset(data, 0, bytes);
            return data;
        }
        void* data = mapBlock(bytes, mapped);
        if (data) countNewMapping();
        return data;
    }
    return (flags & GMEM_ZEROINIT) ? std::calloc(1, bytes) : std::malloc(bytes);
}

// A big block past the budget goes to a file; one that cannot get a file stays in memory, so
// callers see the same allocations as ever.
Block allocateBlock(uint32_t flags, size_t bytes) {
    Block block;
    block.size = bytes;
    if (bytes >= kPageBlock) {
        const size_t length = pageRounded(bytes);
        if (!claimMemory(length)) {
            block.spilled = page_spill::map(length);
            if (block.spilled) {
                block.data = block.spilled->data;
                return block;
            }
            bigInMemory += length;  // past the budget after all: no file could be had
        }
        block.counted = length;
    }
    block.data = allocateInMemory(flags, bytes, &block.mapped);
    return block;
}

void releaseBlock(Block& block) {
    bigInMemory -= block.counted;
    block.counted = 0;
    if (block.spilled) {
        // Unmapped now, or by the push-out worker when it lets go of it.
        block.spilled.reset();
        page_spill::release();
    } else if (block.mapped) {
        keepOrUnmap(block.data, block.mapped);
    } else {
        std::free(block.data);
    }
    block.data = nullptr;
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

std::size_t GlobalBlocksAlive() {
    HandleTable& t = table();
    std::lock_guard lock(t.mutex);
    return t.blocks.size();
}

extern "C" {

HGLOBAL GlobalAlloc(uint32_t flags, size_t bytes) {
    // A terabyte is no image: refusing it here keeps an absurd size from a source from
    // reaching the allocator at all.
    if (bytes == 0 || bytes >= (size_t(1) << 40)) return nullptr;
    Block block = allocateBlock(flags, bytes);
    if (!block.data) {
        releaseBlock(block);
        return nullptr;
    }
    HandleTable& t = table();
    try {
        std::lock_guard lock(t.mutex);
        const uintptr_t serial = t.nextSerial;
        t.nextSerial += 2;
        t.blocks.emplace(serial, block);
        return reinterpret_cast<HGLOBAL>(serial);
    } catch (...) {
        releaseBlock(block);
        return nullptr;
    }
}

void* GlobalLock(HGLOBAL h) {
    HandleTable& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.blocks.find(key(h));
    if (it == t.blocks.end()) return nullptr;
    Block& block = it->second;
    ++block.locks;
    if (block.spilled) block.spilled->locks = block.locks;
    return block.data;
}

int GlobalUnlock(HGLOBAL h) {
    HandleTable& t = table();
    std::shared_ptr<page_spill::SpilledBlock> released;
    {
        std::lock_guard lock(t.mutex);
        auto it = t.blocks.find(key(h));
        if (it == t.blocks.end() || it->second.locks == 0) return 0;
        Block& block = it->second;
        if (--block.locks != 0) return 1;
        if (block.spilled) {
            block.spilled->locks = 0;
            released = block.spilled;
        }
    }
    // Its writer or reader is done with it for now: out to the disk, off this thread.
    if (released) page_spill::pushOut(std::move(released));
    return 0;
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
    releaseBlock(block);
    return nullptr;
}

HGLOBAL VelorinTakeGlobal(HGLOBAL h) {
    HandleTable& t = table();
    size_t size = 0;
    {
        std::lock_guard lock(t.mutex);
        auto it = t.blocks.find(key(h));
        if (it == t.blocks.end()) return nullptr;
        if (it->second.locks == 0) {
            const uintptr_t serial = t.nextSerial;
            t.nextSerial += 2;
            Block block = it->second;
            t.blocks.erase(it);
            t.blocks.emplace(serial, block);
            return reinterpret_cast<HGLOBAL>(serial);
        }
        size = it->second.size;
    }
    // Allocated outside the table's lock: a big block may need a file of its own.
    HGLOBAL copy = GlobalAlloc(GMEM_FIXED, size);
    if (!copy) return nullptr;
    {
        std::lock_guard lock(t.mutex);
        auto from = t.blocks.find(key(h));
        auto to = t.blocks.find(key(copy));
        if (from != t.blocks.end() && from->second.size == size && to != t.blocks.end()) {
            std::memcpy(to->second.data, from->second.data, size);
            return copy;
        }
    }
    GlobalFree(copy);  // the block went while the copy was being made
    return nullptr;
}

size_t GlobalSize(HGLOBAL h) {
    HandleTable& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.blocks.find(key(h));
    return it == t.blocks.end() ? 0 : it->second.size;
}

size_t VelorinSetPageMemoryBudget(size_t bytes) {
    const size_t before = page_spill::setBudget(bytes == 0 ? page_spill::Unlimited : bytes);
    return before == page_spill::Unlimited ? 0 : before;
}

void VelorinWaitForPageWrites(void) {
    page_spill::waitForPushOuts();
}

}  // extern "C"
