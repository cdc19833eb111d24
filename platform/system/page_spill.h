#pragma once
// Page-sized global blocks past the in-memory budget live in unnamed files of the user's cache,
// mapped shared, so a long batch is written out to disk instead of running the machine out of
// memory. Everything here is a fallback-friendly helper: a block that cannot get a file simply
// stays in memory.
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>

namespace page_spill {

// Means "never spill".
constexpr size_t Unlimited = ~size_t(0);

// Bytes of big blocks that may stay in memory together: VELORIN_PAGE_MEMORY_MB (0: unlimited),
// else a quarter of the memory this process may use. Read once.
size_t budget();
// Returns the budget before; Unlimited never spills.
size_t setBudget(size_t bytes);

// A shared mapping of an unnamed file in $XDG_CACHE_HOME/velorin/pages (else
// ~/.cache/velorin/pages) whose whole size is reserved on disk: it reads as zeros
// and never faults for want of room. Unmapped when the last reference goes.
struct SpilledBlock {
    void* data = nullptr;
    size_t length = 0;
    int fd = -1;  // kept until the first push-out, which writes the data through it
    std::atomic<unsigned> locks{0};
    std::atomic<bool> queued{false};
    // Once out, the block stays clean but for a rare rewrite the kernel writes back itself;
    // pushing it out again after every reader would evict the pages the next reader is
    // reading ahead.
    std::atomic<bool> pushedOut{false};
    std::mutex pushing;  // one worker at a time: the first one closes fd
    SpilledBlock() = default;
    SpilledBlock(const SpilledBlock&) = delete;
    SpilledBlock& operator=(const SpilledBlock&) = delete;
    ~SpilledBlock();
};

// Null when the folder or the file cannot be made or the disk has no room for `length` bytes.
std::shared_ptr<SpilledBlock> map(size_t length);

// Called when a spilled block is freed: the batch is being taken, so the mappings made ready
// for further pages are given back.
void release();

// Called when the block's last lock is released: a worker thread writes its pages to the file
// and lets the kernel drop them, off the caller's thread. Once per block.
void pushOut(std::shared_ptr<SpilledBlock> block);
// Waits until every block handed to pushOut so far has been pushed out and no mapping is
// being made ready.
void waitForPushOuts();

}  // namespace page_spill
