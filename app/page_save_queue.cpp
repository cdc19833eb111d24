/*
 * Bounds how many pages are in flight and carries each from the caller's thread to a worker and
 * back as a success or a failure. Save checks the size, waits for room, records a job and posts
 * it; the worker writes the file, drops the pixels and signals done_, on which Save, Finish and
 * the destructor wait. One mutex guards jobs_, pending_ and running_.
 */
#include "app/page_save_queue.h"

#include <functional>

#include "app/file_naming.h"
#include "app/page_saver.h"
#include "platform/gdi/bitmap.h"
#include "platform/streams/files.h"
#include "platform/threads/work_pool.h"

struct TPageSaveQueue::Job {
    std::unique_ptr<TBitmap> page = std::make_unique<TBitmap>();
    PageSaveOptions options;
    std::string path;
    int pageNumber = 0;
    bool finished = false;  // under the queue's mutex
    bool failed = false;
    std::string message;
};

// One page beyond the workers may be in flight: with 4 workers limit_ is 5 and the sixth Save
// waits.
TPageSaveQueue::TPageSaveQueue(TWorkPool& pool)
    : pool_(pool), limit_(std::size_t(pool.Workers()) + 1) {}

TPageSaveQueue::~TPageSaveQueue() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return running_ == 0; });
}

// A name is reserved by Save, not here, so hand a page over before asking for the next name.
std::string TPageSaveQueue::NextAutomaticFileName(const std::string& folder,
                                                  const std::string& baseName) {
    std::lock_guard lock(mutex_);
    std::uint64_t k = 1;
    for (;; ++k) {
        const std::string name = AutomaticFileName(folder, baseName, k);
        if (!pending_.count(name) && !EntryExists(name)) return name;
    }
}

void TPageSaveQueue::waitForRoom() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return std::size_t(running_) < limit_; });
}

void TPageSaveQueue::Save(const TBitmap& page, const PageSaveOptions& options,
                          const std::string& path, int pageNumber) {
    const ResizePlan plan = PlanResize(page.Width(), page.Height(), options);
    if (!plan.Valid()) throw EInvalidPageSize(plan.width, plan.height);
    waitForRoom();
    auto job = std::make_shared<Job>();
    job->page->Assign(page);
    job->options = options;
    job->path = path;
    job->pageNumber = pageNumber;
    std::function<void()> work = [this, job] {
        int threads = 1;
        {
            // A page alone leaves the other cores waiting: it may take them for strips.
            std::lock_guard lock(mutex_);
            if (running_ == 1) threads = 0;
        }
        try {
            savePageAsJpeg(*job->page, job->options, job->path, threads);
        } catch (const std::exception& error) {
            // Written without the mutex: Finish reads these only after seeing running_ at 0 under
            // it, which comes after this worker's locked section below.
            job->failed = true;
            job->message = error.what();
        } catch (...) {
            job->failed = true;
        }
        job->page.reset();  // its pixels go now
        std::lock_guard lock(mutex_);
        job->finished = true;
        pending_.erase(job->path);
        --running_;
        // Notified with the mutex held, so a waiting destructor cannot return and destroy done_
        // during this call.
        done_.notify_all();
    };
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(job);
        try {
            pending_.insert(path);
        } catch (...) {
            // The same lock is still held, so the last job is this one, which will never be
            // posted.
            jobs_.pop_back();
            throw;
        }
        ++running_;
    }
    // Nothing below throws: a page counted as running always finishes.
    pool_.Post(std::move(work));
}

std::vector<TFailedPageSave> TPageSaveQueue::Finish() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return running_ == 0; });
    std::vector<TFailedPageSave> failures;
    for (const auto& job : jobs_)
        if (job->failed) failures.push_back({job->pageNumber, job->path, job->message});
    jobs_.clear();
    return failures;
}
