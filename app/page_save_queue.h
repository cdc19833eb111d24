#pragma once
// The pages of a scan saved as numbered JPEG files on the pool of workers, one page per worker,
// as they arrive. Each file is written as soon as its page and every page before it are done, so
// the files appear in page order under the numbers of saving one page after the other, whichever
// page finishes first; the name is taken when the file is written, and a name another program
// takes meanwhile is left to it: the page takes the next free one. What the operator is told
// before a page is handed over (the checks of the fields, its size) is the caller's, in page
// order on its own thread.
//
// Memory stays bounded whatever the batch: Save returns only when a worker can start on another
// page, within a budget of the memory the pages hold, so no page waits from the scanner to its
// worker.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/resize_plan.h"
#include "twain/acquired_pages.h"

class TWorkPool;

// What became of one page handed over.
struct TSavedPage {
    enum class TResult {
        Written,
        WriteFailed,  // the encoding or the writing raised: message
        TooLarge,     // no memory to make it into a file
        NotWritten,   // after a failed write, with SetStopAtFailure
    };
    int pageNumber = 0;
    TResult result = TResult::Written;
    std::string folder;  // where it was to go
    std::string path;    // the file written, or the name it was to take
    ResizePlan plan;     // Written: the size written
    std::string message;
};

// How the scan's report names a page the queue could not save (a failed write is an error);
// nothing for a page written, or not written after an earlier failure.
std::optional<TPageTrouble> TroubleOf(const TSavedPage& page);

class TPageSaveQueue {
public:
    // The memory the pages being made into files may hold together, each its DIB and the few
    // rows made from it at a time, or the bitmaps a page that is not plain is drawn into (the
    // first two pages are always let in): seven A4 300-dpi colour pages, so a batch of any length
    // stays within 300 MB with the pages a source makes ahead; an eighth page gained a tenth of
    // the time, at 290 MB.
    static constexpr std::size_t MemoryBudget = std::size_t(190) << 20;

    explicit TPageSaveQueue(TWorkPool& pool);
    ~TPageSaveQueue();  // waits until every page handed over is done with
    TPageSaveQueue(const TPageSaveQueue&) = delete;
    TPageSaveQueue& operator=(const TPageSaveQueue&) = delete;

    // After the first page that cannot be written no later page is written (they are NotWritten).
    void SetStopAtFailure(bool stop) { stopAtFailure_ = stop; }
    // Told of each page once it is done with, in page order, on the thread that wrote it; must
    // not throw.
    void SetPageDone(std::function<void(const TSavedPage&)> done) { pageDone_ = std::move(done); }

    // Raises EInvalidPageSize at once, when the target is below 1 pixel, and leaves the page to
    // the caller. Otherwise takes the page (its DIB is freed as soon as it has been read) to be
    // saved in folder under baseName's next free number; returns once a worker can start on
    // another page like it.
    void Save(TAcquiredPage& page, const PageSaveOptions& options, const std::string& folder,
              const std::string& baseName);
    // A page could not be written, and SetStopAtFailure holds: nothing more will be.
    bool Stopped();
    // Waits for every page; what became of each, in page order.
    std::vector<TSavedPage> Finish();

private:
    struct Job;
    void encode(Job& job, int encoderThreads);
    void write(Job& job);
    void writeInOrder();
    bool roomFor(std::size_t heldBytes) const;  // under the mutex
    bool allDone() const;                       // under the mutex

    TWorkPool& pool_;
    int workers_;
    bool stopAtFailure_ = false;
    std::function<void(const TSavedPage&)> pageDone_;

    std::mutex mutex_;
    std::condition_variable changed_;
    int running_ = 0;                             // pages posted and not yet made into files
    std::size_t heldRunning_ = 0;                 // the memory they hold
    std::deque<std::shared_ptr<Job>> unwritten_;  // handed over, not yet done with, in page order
    bool writing_ = false;  // a worker is writing the oldest pages; only one at a time
    bool stopped_ = false;
    std::vector<TSavedPage> done_;
};
