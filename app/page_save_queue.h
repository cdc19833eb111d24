#pragma once
// Pages saved as JPEG files on the pool of workers, one page per worker, in the order handed
// over. Everything the operator sees is decided on the caller's thread as each page is handed
// over, in page order: its name (a name handed out and not yet written counts as taken, so the
// numbers are those of saving one page after the other) and the check of its size; only the
// resizing, encoding and writing run on a worker. A name another program takes meanwhile is
// left to it: the page takes the next free one.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app/file_naming.h"
#include "app/resize_plan.h"

class TBitmap;
class TWorkPool;

// A page that could not be written.
struct TFailedPageSave {
    int pageNumber = 0;
    std::string path;
    std::string message;  // what the writing raised
};

// A page written under another name than the one handed out, which another file took first.
struct TRenamedPageSave {
    std::string chosen;
    std::string written;
};

class TPageSaveQueue {
public:
    explicit TPageSaveQueue(TWorkPool& pool);
    ~TPageSaveQueue();  // waits for the pages handed over
    TPageSaveQueue(const TPageSaveQueue&) = delete;
    TPageSaveQueue& operator=(const TPageSaveQueue&) = delete;

    // NextAutomaticName, with the names of pages not yet written taken.
    TAutomaticName NextAutomaticName(const std::string& folder, const std::string& baseName);
    // Raises EInvalidPageSize at once, before anything is written, when the target is below 1
    // pixel; otherwise the page (its pixels shared, not copied) is saved on a worker. Waits while
    // every worker has a page. pageNumber: how the operator's report names the page.
    void Save(const TBitmap& page, const PageSaveOptions& options, const TAutomaticName& name,
              int pageNumber);
    // Waits for every page; the pages that could not be written (EFCreateError, EWriteError,
    // ...), in page order, and into renamed the pages written under another name.
    std::vector<TFailedPageSave> Finish(std::vector<TRenamedPageSave>* renamed = nullptr);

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
