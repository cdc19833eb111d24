#pragma once
// Pages saved as JPEG files on the pool of workers, one page per worker, in the order handed
// over. Everything the operator sees is decided on the caller's thread as each page is handed
// over, in page order: its name (a name handed out and not yet written counts as taken, so the
// numbers are those of saving one page after the other) and the check of its size; only the
// resizing, encoding and writing run on a worker.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "app/resize_plan.h"

class TBitmap;
class TWorkPool;

class TPageSaveQueue {
public:
    explicit TPageSaveQueue(TWorkPool& pool);
    ~TPageSaveQueue();  // waits for the pages handed over
    TPageSaveQueue(const TPageSaveQueue&) = delete;
    TPageSaveQueue& operator=(const TPageSaveQueue&) = delete;

    // NextAutomaticFileName, with the names of pages not yet written taken.
    std::string NextAutomaticFileName(const std::string& folder, const std::string& baseName);
    // Raises EInvalidPageSize at once, before anything is written, when the target is below 1
    // pixel; otherwise the page (its pixels shared, not copied) is saved on a worker. Waits while
    // every worker has a page.
    void Save(const TBitmap& page, const PageSaveOptions& options, const std::string& path);
    // Waits for every page; raises the first failure in page order (EFCreateError,
    // EWriteError), once every other page has been written.
    void Finish();
    // Before the next page: a page that could not be written ends the scan, as when pages were
    // saved one after the other, so once one has failed this waits for the others and raises
    // its failure. waitForAll waits for every page first (before a save dialog, so a failure
    // still ends the scan before the next dialog is shown).
    void RaiseEarlierFailure(bool waitForAll);

private:
    struct Job;
    void waitForRoom();

    TWorkPool& pool_;
    std::size_t limit_;
    std::mutex mutex_;
    std::condition_variable done_;
    std::deque<std::shared_ptr<Job>> jobs_;  // handed over, in page order
    int running_ = 0;
    std::set<std::string> pending_;  // names handed out and not yet written
};
