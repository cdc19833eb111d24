#include "app/page_save_queue.h"

#include <new>

#include "app/file_naming.h"
#include "app/page_saver.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dib_header.h"
#include "platform/threads/work_pool.h"
#include "twain/plain_dib_rows.h"
#include "twain/twain.h"

struct TPageSaveQueue::Job {
    int pageNumber = 0;
    HGLOBAL dib = nullptr;
    std::size_t heldBytes = 0;  // the most memory it holds while it is made into a file
    PageSaveOptions options;
    std::string baseName;
    bool made = false;  // under the queue's mutex: the page is a file in memory, or failed
    TSavedPage saved;
    TEncodedPageFile file;

    ~Job() { FreeDib(); }
    void FreeDib() {
        TWAIN_FreeDib(dib);
        dib = nullptr;
    }
};

namespace {

// A page encoded from its DIB's rows holds the DIB and the few rows made at a time (none when
// they are read in place); any other is drawn into a 24-bit bitmap first, and a resized one has
// its copy at the new size too. The DIB's memory stays counted once it is freed after drawing:
// it is kept for the next page meanwhile.
std::size_t encodingBytes(HGLOBAL dib, int width, int height, const ResizePlan& plan) {
    if (const TPlainDibRows rows(dib, TPlainDibRows::TDepths::ColourOrIndexed); rows.Plain())
        return dibRowsEncodingBytes(rows, plan);
    std::size_t bytes = DibStride(std::max(width, 0), 24) * std::size_t(std::max(height, 0));
    if (plan.stretch) bytes += DibStride(plan.width, 24) * std::size_t(plan.height);
    return bytes;
}

}  // namespace

std::optional<TPageTrouble> TroubleOf(const TSavedPage& page) {
    switch (page.result) {
        case TSavedPage::TResult::WriteFailed:
            return TPageTrouble::Error;
        case TSavedPage::TResult::TooLarge:
            return TPageTrouble::TooLarge;
        case TSavedPage::TResult::Written:
        case TSavedPage::TResult::NotWritten:
            break;
    }
    return std::nullopt;
}

TPageSaveQueue::TPageSaveQueue(TWorkPool& pool) : pool_(pool), workers_(pool.Workers()) {}

TPageSaveQueue::~TPageSaveQueue() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return allDone(); });
}

bool TPageSaveQueue::allDone() const {
    return unwritten_.empty() && !writing_;
}

bool TPageSaveQueue::roomFor(std::size_t heldBytes) const {
    // Pages made and waiting for an earlier one hold only their files' bytes, but no more than
    // two for each worker wait.
    if (running_ >= workers_ || unwritten_.size() >= 2 * std::size_t(workers_ + 1)) return false;
    return running_ < 2 || heldRunning_ + heldBytes <= MemoryBudget;
}

bool TPageSaveQueue::Stopped() {
    std::lock_guard lock(mutex_);
    return stopped_;
}

void TPageSaveQueue::Save(TAcquiredPage& page, const PageSaveOptions& options,
                          const std::string& folder, const std::string& baseName) {
    const ResizePlan plan = PlanPageSave(page.Width(), page.Height(), options);
    auto job = std::make_shared<Job>();
    job->pageNumber = page.Number();
    job->options = options;
    job->saved.folder = folder;
    job->baseName = baseName;
    job->saved.pageNumber = page.Number();
    std::function<void()> work = [this, job] {
        int threads = 1;
        {
            // A page alone leaves the other cores waiting: it may take them for strips.
            std::lock_guard lock(mutex_);
            if (running_ == 1) threads = 0;
        }
        encode(*job, threads);
        {
            std::lock_guard lock(mutex_);
            job->made = true;
            --running_;
            heldRunning_ -= job->heldBytes;
            changed_.notify_all();
            if (writing_) return;  // the worker writing goes on to this page when it is its turn
            writing_ = true;
        }
        writeInOrder();
    };
    // From here the job frees the page, whatever happens.
    job->dib = page.Take();
    job->heldBytes =
        GlobalSize(job->dib) + encodingBytes(job->dib, page.Width(), page.Height(), plan);
    {
        std::lock_guard lock(mutex_);
        unwritten_.push_back(job);
        ++running_;
        heldRunning_ += job->heldBytes;
    }
    // Nothing below throws: a page counted as running always finishes.
    pool_.Post(std::move(work));
    // The next page is taken from the scanner only when a worker can start on it.
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return roomFor(job->heldBytes); });
}

void TPageSaveQueue::encode(Job& job, int encoderThreads) {
    using TResult = TSavedPage::TResult;
    try {
        {
            const TPlainDibRows rows(job.dib, TPlainDibRows::TDepths::ColourOrIndexed);
            if (rows.Plain()) job.file = encodeDibRowsAsJpeg(rows, job.options, encoderThreads);
        }
        if (job.file.jpeg.empty()) {
            TBitmap page;
            TAcquiredPage(job.pageNumber, job.dib).PaintInto(page);
            job.FreeDib();
            job.file = encodePageAsJpeg(page, job.options, encoderThreads);
        }
        job.FreeDib();
        return;
    } catch (const EPageTooLarge&) {
        job.saved.result = TResult::TooLarge;
    } catch (const std::bad_alloc&) {
        job.saved.result = TResult::TooLarge;
    } catch (const std::exception& error) {
        job.saved.result = TResult::WriteFailed;
        job.saved.message = error.what();
    } catch (...) {
        job.saved.result = TResult::WriteFailed;
    }
    job.FreeDib();
    job.file = {};
}

// Only one worker writes at a time, so stopped_ changes only between its writes.
void TPageSaveQueue::write(Job& job) {
    using TResult = TSavedPage::TResult;
    TSavedPage& saved = job.saved;
    if (saved.result == TResult::Written) {
        if (stopped_) {
            saved.result = TResult::NotWritten;
        } else {
            try {
                // Written one after the other, the pages need no names held for them; another
                // program's file made at the name meanwhile is left to it, and the page takes
                // the next free one.
                TAutomaticName name = NextAutomaticName(job.saved.folder, job.baseName);
                saved.path = name.path;
                writeJpegFile(name, job.file.jpeg);
                saved.path = name.path;
                saved.plan = job.file.plan;
            } catch (const std::exception& error) {
                saved.result = TResult::WriteFailed;
                saved.message = error.what();
            } catch (...) {
                saved.result = TResult::WriteFailed;
            }
        }
    }
    job.file = {};
}

void TPageSaveQueue::writeInOrder() {
    std::unique_lock lock(mutex_);
    while (!unwritten_.empty() && unwritten_.front()->made) {
        const std::shared_ptr<Job> job = unwritten_.front();
        lock.unlock();
        write(*job);
        if (pageDone_) pageDone_(job->saved);
        lock.lock();
        if (job->saved.result == TSavedPage::TResult::WriteFailed && stopAtFailure_)
            stopped_ = true;
        try {
            done_.push_back(job->saved);
        } catch (...) {
            // No memory for the record: the page is done with all the same, and was told.
        }
        unwritten_.pop_front();
        changed_.notify_all();
    }
    writing_ = false;
    changed_.notify_all();
}

std::vector<TSavedPage> TPageSaveQueue::Finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return allDone(); });
    return std::move(done_);
}
