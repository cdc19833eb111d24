/*
 * Keeps a window's page list on disk and tells ended sessions from live ones by a flock on a lock
 * file beside each record. A window holds its lock from construction, stores its list with Write
 * and gives up both files with Remove. FindAbandonedPages tries the lock of each record and moves
 * those it wins into its result, so the caller holds them until RemoveAbandonedRecord or until the
 * result is destroyed. TRecordLock owns the descriptor throughout, and closing it frees the lock.
 */
#include "pdfscan/page_record.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>

#include "pdfscan/page_cache.h"
#include "platform/streams/atomic_file.h"
#include "platform/streams/error_text.h"
#include "platform/streams/files.h"
#include "platform/streams/streams.h"

namespace {

constexpr char kRecordPrefix[] = "window-";
constexpr char kRecordExt[] = ".pages";
constexpr char kLockExt[] = ".lock";
constexpr char kHeader[] = "velorin pages 1";

// Accepts digits followed by exactly ".bmp", counted from the first dot: "12.bmp" passes, while
// ".bmp", "12.bmp.bmp" and "../3.bmp" fail. Since no slash can pass, a name read from a record
// cannot lead out of the cache folder.
bool isPageName(const std::string& name) {
    const auto dot = name.find('.');
    if (dot == 0 || dot == std::string::npos || name.substr(dot) != ".bmp") return false;
    return std::all_of(name.begin(), name.begin() + long(dot),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Uses lstat, so a symbolic link does not count, even one that points to a regular file.
bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Locks a lock file that is free, making it when it is missing; an unlocked lock otherwise.
TRecordLock lockIfFree(const std::string& lockPath) {
    // Close-on-exec matters for the lock: a flock belongs to the open file, so a started program
    // inheriting the descriptor could keep it held after this one ends.
    int fd = ::open(lockPath.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return TRecordLock();
    TRecordLock lock(fd);
    // LOCK_NB returns at once when a live window holds the lock. The local lock then closes the
    // descriptor on the way out.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return TRecordLock();
    return lock;
}

std::vector<std::string> readRecord(const std::string& path) {
    std::vector<std::string> names;
    std::ifstream in(path);
    std::string line;
    // A missing, empty or differently headed file gives no names, just like a record with an empty
    // list.
    if (!std::getline(in, line) || line != kHeader) return names;
    while (std::getline(in, line)) names.push_back(line);
    return names;
}

}  // namespace

TRecordLock::~TRecordLock() {
    if (fd_ >= 0) ::close(fd_);
}

TRecordLock& TRecordLock::operator=(TRecordLock&& other) noexcept {
    // Without this test a self-move would close the descriptor and then lose it.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

TPageRecord::TPageRecord(const std::string& folder) {
    // The lock is made and held before the record exists, so no start sees the record free.
    // A fresh name is nobody's; should a start hold it all the same (a record of that name
    // left without its lock), the name is given up for another.
    for (;;) {
        std::string name = folder + kRecordPrefix + "XXXXXX" + kLockExt;
        // The suffix length tells mkostemps that the six X stand before ".lock"; it writes the
        // chosen name back into name, from which the record's path is derived below.
        const int fd = ::mkostemps(name.data(), int(std::strlen(kLockExt)), O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            throw EFCreateError(FileErrorText(TFileAction::Create, name, error), error);
        }
        // Owned from here on, so the descriptor is closed when the loop goes round for another
        // name.
        TRecordLock lock(fd);
        // Where the file system has no locks, no start can take one either: never offered.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::unlink(name.c_str());
            continue;
        }
        lock_ = std::move(lock);
        lockPath_ = name;
        // Only the path is set here; the record file itself first appears with Write.
        path_ = ChangeFileExt(name, kRecordExt);
        return;
    }
}

TPageRecord::~TPageRecord() = default;

void TPageRecord::Write(const std::vector<std::string>& pagePaths) {
    std::string text = std::string(kHeader) + "\n";
    // Only the file name is stored; the reader puts its own folder in front again.
    for (const std::string& page : pagePaths) text += ExtractFileName(page) + "\n";
    TAtomicFileWriter writer(path_,
                             {.replaceLink = true, .inPlaceFallback = false, .privateFile = true});
    writer.Stream().WriteBuffer(text.data(), int64_t(text.size()));
    writer.Commit();
}

void TPageRecord::Remove() {
    // Both files go while the lock is still held, so no other start can take the record over
    // halfway through.
    DeleteFile(path_);
    DeleteFile(lockPath_);
    lock_ = TRecordLock();
}

std::vector<TAbandonedPages> FindAbandonedPages(const std::string& folder) {
    struct Found {
        std::string path;
        struct timespec changed;
    };
    std::vector<Found> records;
    for (const TDirEntry& entry :
         FindEntries(folder, std::string(kRecordPrefix) + "*" + kRecordExt)) {
        const std::string path = folder + entry.name;
        struct stat info {};
        if (entry.isDirectory || ::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        records.push_back({path, info.st_mtim});
    }
    // Age decides who gets a page that two records name. Equal times fall back to the path, which
    // keeps the order definite.
    std::sort(records.begin(), records.end(), [](const Found& a, const Found& b) {
        if (a.changed.tv_sec != b.changed.tv_sec) return a.changed.tv_sec < b.changed.tv_sec;
        if (a.changed.tv_nsec != b.changed.tv_nsec) return a.changed.tv_nsec < b.changed.tv_nsec;
        return a.path < b.path;
    });

    std::vector<TAbandonedPages> found;
    std::set<std::string> claimed;
    for (const Found& record : records) {
        // The lock comes before reading: only once it is held can the list no longer change under
        // a live owner.
        TRecordLock lock = lockIfFree(ChangeFileExt(record.path, kLockExt));
        // Held by a live window, or its owner removed it a moment ago.
        if (!lock.Held() || !isRegularFile(record.path)) continue;
        TAbandonedPages abandoned{record.path, {}, std::move(lock)};
        for (const std::string& name : readRecord(record.path)) {
            const std::string page = folder + name;
            // The insert stands last, so only names that passed the other checks are claimed. It
            // also drops a name repeated within one record.
            if (!isPageName(name) || !isRegularFile(page) || !claimed.insert(page).second) continue;
            abandoned.pages.push_back(page);
        }
        if (abandoned.pages.empty()) {
            RemoveAbandonedRecord(abandoned, false);
            continue;
        }
        found.push_back(std::move(abandoned));
    }
    return found;
}

void RemoveAbandonedRecord(TAbandonedPages& abandoned, bool deletePages) {
    // The lock is released last, after the files are gone; the pages are left alone unless asked
    // for, as they may already belong to a new window.
    if (deletePages) DeleteCacheFiles(abandoned.pages);
    DeleteFile(abandoned.record);
    DeleteFile(ChangeFileExt(abandoned.record, kLockExt));
    abandoned.lock = TRecordLock();
}
