#include "platform/threads/work_pool.h"

#include <malloc.h>

#include <atomic>
#include <system_error>

#include "platform/threads/usable_cores.h"

TWorkPool::TWorkPool(int workers) {
    if (workers <= 0) workers = UsableCores();
    for (int i = 0; i < workers; ++i) {
        try {
            threads_.emplace_back([this] { run(); });
        } catch (const std::system_error&) {
            break;
        }
    }
}

TWorkPool::~TWorkPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void TWorkPool::Post(std::function<void()> job) noexcept {
    if (!threads_.empty()) {
        try {
            {
                std::lock_guard lock(mutex_);
                jobs_.push_back(std::move(job));
            }
            wake_.notify_one();
            return;
        } catch (...) {
            // No room to queue it: it runs here instead, so it runs all the same.
        }
    }
    job();
}

void TWorkPool::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, and every job posted has run
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        job = nullptr;  // what the job held goes before the next one starts
        lock.lock();
    }
}

namespace {
std::atomic<bool> heapPerWorker{false};
}  // namespace

void TWorkPool::UseHeapPerWorker() {
    heapPerWorker = true;
}

TWorkPool& TWorkPool::Shared() {
    static TWorkPool* pool = [] {
        // The C library would give every worker a heap of its own, and each keeps the few
        // megabytes of its last page's encoding for good: with a worker per core that is tens
        // of megabytes nobody uses. One heap for all gives them back; encoding a page allocates
        // only a handful of times, so the workers do not wait on it.
        if (!heapPerWorker) mallopt(M_ARENA_MAX, 1);
        return new TWorkPool(0);
    }();
    return *pool;
}
