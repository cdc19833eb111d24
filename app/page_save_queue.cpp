#include "app/page_save_queue.h"

#include <functional>

#include "app/file_naming.h"
#include "app/page_saver.h"
#include "platform/gdi/bitmap.h"
#include "platform/threads/work_pool.h"

struct TPageSaveQueue::Job {
    std::unique_ptr<TBitmap> page = std::make_unique<TBitmap>();
    PageSaveOptions options;
    std::string chosen;   // the name handed out
    TAutomaticName name;  // the name written, once written
    int pageNumber = 0;
    bool finished = false;  // under the queue's mutex
    bool failed = false;
    std::string message;
};

TPageSaveQueue::TPageSaveQueue(TWorkPool& pool)
    : pool_(pool), limit_(std::size_t(pool.Workers()) + 1) {}

TPageSaveQueue::~TPageSaveQueue() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return running_ == 0; });
}

TAutomaticName TPageSaveQueue::NextAutomaticName(const std::string& folder,
                                                 const std::string& baseName) {
    std::lock_guard lock(mutex_);
    return ::NextAutomaticName(
        folder, baseName, [this](const std::string& path) { return pending_.count(path) != 0; });
}

void TPageSaveQueue::waitForRoom() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return std::size_t(running_) < limit_; });
}

void TPageSaveQueue::Save(const TBitmap& page, const PageSaveOptions& options,
                          const TAutomaticName& name, int pageNumber) {
    const ResizePlan plan = PlanResize(page.Width(), page.Height(), options);
    if (!plan.Valid()) throw EInvalidPageSize(plan.width, plan.height);
    waitForRoom();
    auto job = std::make_shared<Job>();
    job->page->Assign(page);
    job->options = options;
    job->chosen = name.path;
    job->name = name;
    job->pageNumber = pageNumber;
    std::function<void()> work = [this, job] {
        int threads = 1;
        {
            // A page alone leaves the other cores waiting: it may take them for strips.
            std::lock_guard lock(mutex_);
            if (running_ == 1) threads = 0;
        }
        try {
            // Another program may take the name meanwhile; the next free one is not one handed
            // out here either.
            savePageAsJpeg(*job->page, job->options, job->name, threads,
                           [this](const std::string& path) {
                               std::lock_guard lock(mutex_);
                               return pending_.count(path) != 0;
                           });
        } catch (const std::exception& error) {
            job->failed = true;
            job->message = error.what();
        } catch (...) {
            job->failed = true;
        }
        job->page.reset();  // its pixels go now
        std::lock_guard lock(mutex_);
        job->finished = true;
        pending_.erase(job->chosen);
        --running_;
        done_.notify_all();
    };
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(job);
        try {
            pending_.insert(name.path);
        } catch (...) {
            jobs_.pop_back();
            throw;
        }
        ++running_;
    }
    // Nothing below throws: a page counted as running always finishes.
    pool_.Post(std::move(work));
}

std::vector<TFailedPageSave> TPageSaveQueue::Finish(std::vector<TRenamedPageSave>* renamed) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return running_ == 0; });
    std::vector<TFailedPageSave> failures;
    for (const auto& job : jobs_) {
        if (job->failed) failures.push_back({job->pageNumber, job->chosen, job->message});
        if (!job->failed && renamed && job->name.path != job->chosen)
            renamed->push_back({job->chosen, job->name.path});
    }
    jobs_.clear();
    return failures;
}
