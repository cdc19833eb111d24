#include "pdfscan/page_record.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <map>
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
// A record whose window was removing its pages: the next start finishes that, offering none.
constexpr char kRemovingHeader[] = "velorin pages 1 removing";
// After the names, a line "turned <name> <quarters>" for each page turned a quarter or more:
// a program that knows no turns passes such a line over as no page name, and a record without
// them lists unturned pages.
constexpr char kTurnedPrefix[] = "turned ";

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

struct TRecordText {
    bool removing = false;
    std::vector<std::string> names;
    std::map<std::string, int> quarterTurns;  // by name; a name not here is unturned
};

// "turned 3.bmp 1": a page name and a count of 1 to 3; anything else is no turn.
void readTurn(const std::string& line, TRecordText& record) {
    const std::string rest = line.substr(std::strlen(kTurnedPrefix));
    const std::size_t blank = rest.rfind(' ');
    if (blank == std::string::npos || blank + 2 != rest.size()) return;
    const char quarters = rest[blank + 1];
    if (quarters < '1' || quarters > '3') return;
    record.quarterTurns[rest.substr(0, blank)] = quarters - '0';
}

TRecordText readRecord(const std::string& path) {
    TRecordText record;
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line) || (line != kHeader && line != kRemovingHeader)) return record;
    record.removing = line == kRemovingHeader;
    while (std::getline(in, line)) {
        if (line.starts_with(kTurnedPrefix))
            readTurn(line, record);
        else
            record.names.push_back(line);
    }
    return record;
}

void writeRecord(const std::string& path, const char* header,
                 const std::vector<std::string>& pagePaths, const std::vector<int>& quarterTurns) {
    std::string text = std::string(header) + "\n";
    for (const std::string& page : pagePaths) text += ExtractFileName(page) + "\n";
    for (std::size_t i = 0; i < pagePaths.size() && i < quarterTurns.size(); ++i)
        if (const int quarters = quarterTurns[i] % 4; quarters > 0)
            text += kTurnedPrefix + ExtractFileName(pagePaths[i]) + " " + std::to_string(quarters) +
                    "\n";
    TAtomicFileWriter writer(path,
                             {.replaceLink = true, .inPlaceFallback = false, .privateFile = true});
    writer.Stream().WriteBuffer(text.data(), int64_t(text.size()));
    writer.Commit();
}

int pageNumber(const std::string& name) {
    return std::atoi(name.c_str());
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

void TPageRecord::Write(const std::vector<std::string>& pagePaths,
                        const std::vector<int>& quarterTurns) {
    writeRecord(path_, kHeader, pagePaths, quarterTurns);
}

void TPageRecord::Remove() {
    // Both files go while the lock is still held, so no other start can take the record over
    // halfway through.
    DeleteFile(path_);
    DeleteFile(lockPath_);
    lock_ = TRecordLock();
}

void TPageRecord::MarkRemoving(const std::vector<std::string>& pagePaths) {
    writeRecord(path_, kRemovingHeader, pagePaths, {});
    removing_ = true;
}

void TPageRecord::RemoveWithPages(const std::vector<std::string>& pagePaths) {
    try {
        if (!removing_) MarkRemoving(pagePaths);
    } catch (const std::exception&) {
        // Unmarked (a full disk), the record goes before the pages all the same.
        DeleteFile(path_);
    }
    DeleteCacheFiles(pagePaths);
    Remove();
}

std::vector<TAbandonedPages> FindAbandonedPages(const std::string& folder) {
    return TidyCacheFolder(folder).sessions;
}

TCacheFindings TidyCacheFolder(const std::string& folder) {
    const TCacheFolderLock tidying(folder, TCacheFolderLock::TKind::Exclusive);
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
    std::sort(records.begin(), records.end(), [](const Found& a, const Found& b) {
        if (a.changed.tv_sec != b.changed.tv_sec) return a.changed.tv_sec < b.changed.tv_sec;
        if (a.changed.tv_nsec != b.changed.tv_nsec) return a.changed.tv_nsec < b.changed.tv_nsec;
        return a.path < b.path;
    });

    // Every page a record names is claimed, a live window's first of all.
    struct Ended {
        std::string path;
        TRecordLock lock;
        TRecordText text;
    };
    std::vector<Ended> ended;
    std::set<std::string> claimed;
    for (const Found& record : records) {
        TRecordLock lock = lockIfFree(ChangeFileExt(record.path, kLockExt));
        if (!lock.Held()) {
            for (const std::string& name : readRecord(record.path).names)
                claimed.insert(folder + name);
            continue;
        }
        // Its owner removed it a moment ago.
        if (!isRegularFile(record.path)) continue;
        ended.push_back({record.path, std::move(lock), readRecord(record.path)});
    }

    TCacheFindings findings;
    for (Ended& record : ended) {
        if (record.text.removing) continue;
        TAbandonedPages abandoned{record.path, {}, std::move(record.lock), {}};
        bool dropped = false;
        for (const std::string& name : record.text.names) {
            const std::string page = folder + name;
            if (!IsCachePageName(name) || claimed.count(page)) continue;
            claimed.insert(page);
            if (!isRegularFile(page)) {
                ++findings.missing;
                dropped = true;
            } else if (!CacheFileIsWhole(page)) {
                DeleteFile(page);
                ++findings.cutOff;
                dropped = true;
            } else {
                abandoned.pages.push_back(page);
                const auto turned = record.text.quarterTurns.find(name);
                abandoned.quarterTurns.push_back(
                    turned == record.text.quarterTurns.end() ? 0 : turned->second);
            }
        }
        if (abandoned.pages.empty()) {
            RemoveAbandonedRecord(abandoned, false);
            continue;
        }
        // Named once: kept for the next start, the record lists only what it can offer.
        if (dropped) {
            try {
                writeRecord(record.path, kHeader, abandoned.pages, abandoned.quarterTurns);
            } catch (const std::exception&) {
            }
        }
        findings.sessions.push_back(std::move(abandoned));
    }
    if (!tidying.Held()) {
        // A freed number may be a live window's new page by now: the removal waits.
        return findings;
    }

    for (Ended& record : ended) {
        if (!record.text.removing) continue;
        for (const std::string& name : record.text.names)
            if (IsCachePageName(name) && !claimed.count(folder + name)) DeleteFile(folder + name);
        TAbandonedPages removed{record.path, {}, std::move(record.lock), {}};
        RemoveAbandonedRecord(removed, false);
    }
    std::vector<std::string> unlisted;
    for (const TDirEntry& entry : FindEntries(folder, "*")) {
        const std::string path = folder + entry.name;
        if (entry.isDirectory || !isRegularFile(path)) continue;
        if (IsCacheSideFileName(entry.name)) {
            DeleteFile(path);
        } else if (IsCachePageName(entry.name) && !claimed.count(path)) {
            if (CacheFileIsWhole(path)) {
                unlisted.push_back(path);
            } else {
                DeleteFile(path);
                ++findings.cutOff;
            }
        } else if (entry.name.starts_with(kRecordPrefix) && entry.name.ends_with(kLockExt) &&
                   !isRegularFile(ChangeFileExt(path, kRecordExt))) {
            // A lock whose record is gone; one held is a live window's that has no page yet.
            if (TRecordLock lock = lockIfFree(path); lock.Held()) DeleteFile(path);
        }
    }
    if (!unlisted.empty()) {
        std::sort(unlisted.begin(), unlisted.end(), [](const std::string& a, const std::string& b) {
            return pageNumber(ExtractFileName(a)) < pageNumber(ExtractFileName(b));
        });
        try {
            TPageRecord adopted(folder);
            adopted.Write(unlisted);
            findings.sessions.push_back({adopted.Path(), unlisted, adopted.TakeLock(),
                                         std::vector<int>(unlisted.size(), 0)});
        } catch (const std::exception&) {
            // Unrecorded, they are left for a start that can record them.
        }
    }
    return findings;
}

void RemoveAbandonedRecord(TAbandonedPages& abandoned, bool deletePages) {
    // The lock is released last, after the files are gone; the pages are left alone unless asked
    // for, as they may already belong to a new window.
    if (deletePages) DeleteCacheFiles(abandoned.pages);
    DeleteFile(abandoned.record);
    DeleteFile(ChangeFileExt(abandoned.record, kLockExt));
    abandoned.lock = TRecordLock();
}
