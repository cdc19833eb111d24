#include "platform/system/page_spill.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/codepage/decimal_text.h"
#include "platform/system/program_folders.h"
#include "platform/system/unnamed_file.h"

namespace page_spill {
namespace {

// Digits only; anything else is no number.
bool parseSize(const std::string& text, unsigned long long* value) {
    if (text.empty() || text.size() > 19 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    *value = *ParseDecimal<unsigned long long>(text);
    return true;
}

// The tightest memory.max of this process's control group and its parents, Unlimited when
// none is set: inside a container physical memory overstates what we may use.
size_t groupMemoryLimit() {
    std::ifstream groups("/proc/self/cgroup");
    std::string line, path;
    while (std::getline(groups, line))
        if (line.rfind("0::", 0) == 0) path = line.substr(3);
    size_t limit = Unlimited;
    while (!path.empty() && path[0] == '/') {
        std::ifstream max("/sys/fs/cgroup" + (path == "/" ? std::string() : path) + "/memory.max");
        std::string text;
        unsigned long long value = 0;
        if (max >> text && parseSize(text, &value)) limit = std::min<size_t>(limit, value);
        if (path == "/") break;
        path.resize(std::max<size_t>(path.rfind('/'), 1));
    }
    return limit;
}

size_t initialBudget() {
    if (const char* text = std::getenv("VELORIN_PAGE_MEMORY_MB")) {
        unsigned long long megabytes = 0;
        if (parseSize(text, &megabytes)) {
            if (megabytes == 0 || megabytes > (Unlimited >> 20)) return Unlimited;
            return size_t(megabytes) << 20;
        }
    }
    // A quarter leaves the rest to the encoder, the PDF being written and everything else the
    // operator runs; the pages past it cost a disk write and a read each.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    size_t usable = pages > 0 && pageSize > 0 ? size_t(pages) * size_t(pageSize) : Unlimited;
    usable = std::min(usable, groupMemoryLimit());
    return usable == Unlimited ? Unlimited : usable / 4;
}

std::atomic<size_t>& budgetValue() {
    static std::atomic<size_t> value{initialBudget()};
    return value;
}

std::shared_ptr<SpilledBlock> mapFile(const std::string& cache, size_t length) {
    const int fd = OpenUnnamedFile(cache);
    if (fd < 0) return nullptr;
    // The whole size is taken on disk now: a full disk shows here, not as a SIGBUS when the
    // source writes the page.
    void* data = posix_fallocate(fd, 0, off_t(length)) == 0
                     ? mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                     : MAP_FAILED;
    if (data == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    try {
        auto block = std::make_shared<SpilledBlock>();
        block->data = data;
        block->length = length;
        block->fd = fd;
        return block;
    } catch (...) {
        munmap(data, length);
        close(fd);
        return nullptr;
    }
}

void pushOutNow(SpilledBlock& block) {
    std::lock_guard lock(block.pushing);
    if (block.pushedOut) return;
    // Locked again meanwhile: its user is about to read it.
    if (block.locks.load() != 0) return;
    if (block.fd >= 0) {
        // Written through the file: unlike msync this commits no journal and flushes no disk
        // cache, which a file thrown away at exit does not need.
        sync_file_range(
            block.fd, 0, off_t(block.length),
            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        close(block.fd);
        block.fd = -1;
    }
    // The pages are clean now, so the kernel can drop them at once; without MADV_PAGEOUT they
    // go first when memory runs short.
    if (madvise(block.data, block.length, MADV_PAGEOUT) != 0)
        madvise(block.data, block.length, MADV_COLD);
    block.pushedOut = true;
}

// Two workers: one disk write at a time leaves the disk idle half the time.
constexpr int kWorkers = 2;
// Mappings made ready ahead, faulted in and writable: a source writes its page into one as
// fast as into memory, where a fresh file mapping costs a page fault every 4 KB.
constexpr size_t kReadyBlocks = 2;
// Pages waiting to be written out at most; past it an allocation waits, so a source faster
// than the disk cannot pile its pages up in memory after all.
constexpr size_t kMaxWaitingBytes = size_t(64) << 20;

struct Spiller {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::shared_ptr<SpilledBlock>> pending;
    size_t waitingBytes = 0;  // pending and being written
    int busy = 0;
    int workers = 0;
    // Ready blocks are of the last spilled length and folder; a new generation throws away
    // those still being made.
    std::vector<std::shared_ptr<SpilledBlock>> ready;
    size_t readyLength = 0;
    std::string readyCache;  // taken by the caller: the workers never read the environment
    unsigned generation = 0;
    size_t wanted = 0;
    size_t making = 0;
};

Spiller& spiller() {
    // Never destroyed: a worker may still be writing when the process exits.
    static Spiller* instance = new Spiller;
    return *instance;
}

void makeReady(Spiller& s, std::unique_lock<std::mutex>& lock) {
    --s.wanted;
    ++s.making;
    const size_t length = s.readyLength;
    const std::string cache = s.readyCache;
    const unsigned generation = s.generation;
    lock.unlock();
    std::shared_ptr<SpilledBlock> block = mapFile(cache, length);
    if (block) madvise(block->data, length, MADV_POPULATE_WRITE);
    lock.lock();
    --s.making;
    if (block && generation == s.generation) {
        try {
            s.ready.push_back(std::move(block));
        } catch (...) {
        }
    }
    if (block) {
        lock.unlock();
        block.reset();  // a stale one is unmapped outside the lock
        lock.lock();
    }
    s.idle.notify_all();
}

void worker() {
    Spiller& s = spiller();
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.wake.wait(lock, [&] { return s.wanted > 0 || !s.pending.empty(); });
        // A ready block first: a source waits for it, nobody waits for a push-out.
        if (s.wanted > 0) {
            makeReady(s, lock);
            continue;
        }
        std::shared_ptr<SpilledBlock> block = std::move(s.pending.front());
        s.pending.pop_front();
        ++s.busy;
        lock.unlock();
        block->queued = false;
        pushOutNow(*block);
        const size_t length = block->length;
        block.reset();
        lock.lock();
        --s.busy;
        s.waitingBytes -= length;
        s.idle.notify_all();
    }
}

// Under the lock; false when no worker could be started.
bool startWorkers(Spiller& s) {
    while (s.workers < kWorkers) {
        try {
            std::thread(worker).detach();
        } catch (...) {
            break;
        }
        ++s.workers;
    }
    return s.workers > 0;
}

void dropReady(Spiller& s, std::unique_lock<std::mutex>& lock) {
    ++s.generation;
    s.wanted = 0;
    std::vector<std::shared_ptr<SpilledBlock>> stale;
    stale.swap(s.ready);
    lock.unlock();
    stale.clear();
    lock.lock();
}

}  // namespace

size_t budget() {
    return budgetValue().load();
}

size_t setBudget(size_t bytes) {
    const size_t before = budgetValue().exchange(bytes);
    Spiller& s = spiller();
    std::unique_lock lock(s.mutex);
    dropReady(s, lock);
    return before;
}

SpilledBlock::~SpilledBlock() {
    if (data) munmap(data, length);
    if (fd >= 0) close(fd);
}

std::shared_ptr<SpilledBlock> map(size_t length) {
    Spiller& s = spiller();
    std::shared_ptr<SpilledBlock> block;
    std::string cache;
    try {
        cache = UserCacheHome();
        std::unique_lock lock(s.mutex);
        s.idle.wait(lock, [&] { return s.waitingBytes <= kMaxWaitingBytes || s.workers == 0; });
        if (length != s.readyLength || cache != s.readyCache) {
            dropReady(s, lock);
            s.readyLength = length;
            s.readyCache = cache;
        } else if (!s.ready.empty()) {
            block = std::move(s.ready.back());
            s.ready.pop_back();
        }
        if (startWorkers(s)) {
            s.wanted = kReadyBlocks - std::min(kReadyBlocks, s.ready.size() + s.making);
            s.wake.notify_all();
        }
    } catch (...) {
    }
    // A ready block is as fresh as a new one: its file was never written, so it reads as zeros.
    return block ? block : mapFile(cache, length);
}

void release() {
    Spiller& s = spiller();
    std::unique_lock lock(s.mutex);
    dropReady(s, lock);
}

void pushOut(std::shared_ptr<SpilledBlock> block) {
    if (block->pushedOut || block->queued.exchange(true)) return;
    Spiller& s = spiller();
    try {
        std::lock_guard lock(s.mutex);
        if (startWorkers(s)) {
            s.pending.push_back(block);
            s.waitingBytes += block->length;
            s.wake.notify_one();
            return;
        }
    } catch (...) {
    }
    // The block stays resident until the kernel reclaims it, which it can, the block being a
    // file.
    block->queued = false;
}

void waitForPushOuts() {
    Spiller& s = spiller();
    std::unique_lock lock(s.mutex);
    s.idle.wait(lock, [&] { return s.pending.empty() && s.busy == 0 && s.making == 0; });
}

}  // namespace page_spill
