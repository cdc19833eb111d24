#pragma once
// A fixed set of worker threads that run posted jobs, first posted first started. Page encoding
// posts one whole page per job, so every core works on its own page and nothing is joined.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TWorkPool {
public:
    // workers 0: one per usable core. Fewer start when the system refuses threads; with none,
    // Post runs each job on the caller's thread.
    explicit TWorkPool(int workers = 0);
    ~TWorkPool();  // waits for the jobs posted so far
    TWorkPool(const TWorkPool&) = delete;
    TWorkPool& operator=(const TWorkPool&) = delete;

    // At least 1: the jobs that can run at once.
    int Workers() const { return threads_.empty() ? 1 : int(threads_.size()); }
    // The job must not throw; it reports its own errors. A job that cannot be queued runs on
    // the caller's thread, so every job posted runs.
    void Post(std::function<void()> job) noexcept;

    // The process's pool, sized by the usable cores when first asked for; never destroyed, so
    // a job may still be running while the process exits.
    static TWorkPool& Shared();
    // For jobs that allocate all the time (text recognition): the workers get a heap each,
    // instead of the one the pool otherwise shares, whose lock they would wait on (30 A4 pages
    // recognised on 15 workers: 38 s with one heap, 8.6 s with one each). Heeded only when
    // called before Shared() is first asked for; the C library fixes its heaps then.
    static void UseHeapPerWorker();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};
