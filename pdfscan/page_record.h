#pragma once
// The record of a PDF window's pages, kept beside its cache files so that pages outlive the
// program: a crash, a kill, a power cut or a logout leaves the record, and the next start
// offers its pages again. A window's record is "window-XXXXXX.pages" (its page file names in
// list order, one a line) with the lock file "window-XXXXXX.lock" beside it, locked while the
// window lives; the system drops the lock however the program ends. A page turned a quarter
// is listed with its turns, so it comes back on a page turned as it was. A record whose lock is
// free belongs to a session that has ended.
#include <string>
#include <vector>

// A held lock on a record's lock file: a window's own, or that of an ended session while it is
// offered, so that two programs starting together never offer the same pages.
class TRecordLock {
public:
    TRecordLock() = default;
    explicit TRecordLock(int fd) : fd_(fd) {}
    ~TRecordLock();
    TRecordLock(TRecordLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    TRecordLock& operator=(TRecordLock&& other) noexcept;
    TRecordLock(const TRecordLock&) = delete;
    TRecordLock& operator=(const TRecordLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The record of one live window.
class TPageRecord {
public:
    // Makes a new record in the cache folder (which must exist) under a name taken
    // exclusively, and locks it. Raises EFCreateError when it cannot.
    explicit TPageRecord(const std::string& folder);
    // Releases the lock and keeps the record: a window that ends this way is offered again.
    ~TPageRecord();
    TPageRecord(const TPageRecord&) = delete;
    TPageRecord& operator=(const TPageRecord&) = delete;

    // Replaces the list by these cache files in page order, each with its quarter turns to the
    // right since it came (none where quarterTurns is short); the record is replaced whole, so
    // a crash meanwhile leaves the former list or the new one. Raises the stream's errors.
    void Write(const std::vector<std::string>& pagePaths,
               const std::vector<int>& quarterTurns = {});
    // Removes the record and its lock file: the window's pages were saved or deleted.
    void Remove();
    // The record says these pages are being removed (they were saved): a program stopped from
    // now on leaves a record whose pages the next start removes rather than offers. Raises the
    // stream's errors.
    void MarkRemoving(const std::vector<std::string>& pagePaths);
    // Removes these pages with the record, marked first unless it is already. Under the cache
    // folder's shared lock.
    void RemoveWithPages(const std::vector<std::string>& pagePaths);
    const std::string& Path() const { return path_; }
    // The lock, for a record that is made only to be offered as an ended session's.
    TRecordLock TakeLock() { return std::move(lock_); }

private:
    std::string path_;
    std::string lockPath_;
    TRecordLock lock_;
    bool removing_ = false;
};

// The pages of a session that ended without closing its window, held locked while it lives.
struct TAbandonedPages {
    std::string record;              // the record's path
    std::vector<std::string> pages;  // cache files in page order, each one still there
    TRecordLock lock;
    std::vector<int> quarterTurns;  // beside pages: each one's quarter turns to the right, 0 to 3
};

// What a start finds in the cache folder besides the pages to offer.
struct TCacheFindings {
    std::vector<TAbandonedPages> sessions;
    int cutOff = 0;   // pages cut off while they were written (listed or not): removed
    int missing = 0;  // pages ended sessions list whose files are gone: passed over
};

// Every record in the folder whose lock is free, oldest first, each locked for the caller.
// A listed name that is not a page of this folder ("<number>.bmp") is passed over, and so is a
// page an earlier record names too; a listed page that is gone counts as missing, one that is
// not whole is removed and counts as cut off; a record left with no page is removed at once.
// The rest is tidied under the folder's exclusive lock: the pages of a record that was being
// removed go with it, a whole page that no record lists (stored, not yet listed when its
// program ended) is offered as one more session, one cut off is removed, and so are side files
// and lock files left behind. Without that lock (another program holds the folder for longer
// than a moment, or the file system has no locks) nothing unlisted is touched.
TCacheFindings TidyCacheFolder(const std::string& folder);
// The sessions TidyCacheFolder finds.
std::vector<TAbandonedPages> FindAbandonedPages(const std::string& folder);

// Removes the record and its lock file, and with deletePages the pages too.
void RemoveAbandonedRecord(TAbandonedPages& abandoned, bool deletePages);
