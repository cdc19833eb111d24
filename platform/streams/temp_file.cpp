#include "platform/streams/temp_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

namespace {

constexpr char kSuffix[] = ".~";
constexpr std::size_t kRandomChars = 6;
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// The named files of this process's writers. A lock cannot tell them from abandoned ones where
// the file system emulates flock by record locks, which a process never conflicts with itself;
// a file is counted from its making, and a sweep removes under the same mutex.
class TLiveFiles {
public:
    // mkostemp, the file counted before any sweep here can see it.
    int Make(std::string& name) {
        std::lock_guard lock(mutex_);
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) add(fd);
        return fd;
    }
    void Add(int fd) {
        std::lock_guard lock(mutex_);
        add(fd);
    }
    void Remove(int fd) {
        struct stat info {};
        if (::fstat(fd, &info) != 0) return;
        std::lock_guard lock(mutex_);
        files_.erase({info.st_dev, info.st_ino});
    }
    // Removes the entry name of folder, the file info, unless a writer here has it.
    void RemoveUnlessLive(int folder, const char* name, const struct stat& info) {
        std::lock_guard lock(mutex_);
        if (!files_.count({info.st_dev, info.st_ino})) ::unlinkat(folder, name, 0);
    }

private:
    void add(int fd) {
        struct stat info {};
        if (::fstat(fd, &info) == 0) files_.insert({info.st_dev, info.st_ino});
    }

    std::mutex mutex_;
    std::set<std::pair<dev_t, ino_t>> files_;
};

TLiveFiles& liveFiles() {
    static TLiveFiles files;
    return files;
}

bool unnamedFilesAllowed() {
    const char* named = std::getenv("VELORIN_NAMED_TEMP_FILES");
    if (named && *named && std::strcmp(named, "0") != 0) return false;
    // The unnamed file takes its name through its entry in /proc.
    return ::access("/proc/self/fd", X_OK) == 0;
}

std::string procPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

bool randomSuffix(std::string& name) {
    unsigned char random[kRandomChars];
    if (::getrandom(random, sizeof random, 0) != ssize_t(sizeof random)) return false;
    name += kSuffix;
    for (const unsigned char byte : random) name += kAlphabet[byte % (sizeof kAlphabet - 1)];
    return true;
}

// Whether name in folder is still the file fd has open.
bool stillNamed(int folder, const char* name, int fd) {
    struct stat open {
    }, named{};
    return ::fstat(fd, &open) == 0 && ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace

bool IsTempFileName(const std::string& name) {
    const std::size_t tail = sizeof kSuffix - 1 + kRandomChars;
    if (name.size() <= tail || name.compare(name.size() - tail, 2, kSuffix) != 0) return false;
    for (std::size_t i = name.size() - kRandomChars; i < name.size(); ++i)
        if (!std::strchr(kAlphabet, name[i]) || name[i] == '\0') return false;
    return true;
}

void RemoveAbandonedTempFiles(const std::string& folder) {
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return;
    const int at = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
        if (!IsTempFileName(entry->d_name)) continue;
        const int fd = ::openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        // Held locked, the file's writer is alive; where nothing can be locked, nothing goes.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(at, entry->d_name, fd)) {
            liveFiles().RemoveUnlessLive(at, entry->d_name, info);
        }
        ::close(fd);
    }
    ::closedir(listing);
}

TTempFile::~TTempFile() {
    const int error = errno;
    if (fd_ >= 0) {
        if (!name_.empty()) ::unlink(name_.c_str());
        liveFiles().Remove(fd_);
        ::close(fd_);
    }
    errno = error;
}

int TTempFile::Create(const std::string& target, mode_t mode) {
    const std::string folder = folderOf(target);
    RemoveAbandonedTempFiles(folder);
    if (unnamedFilesAllowed()) {
        fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        // A file system without unnamed files answers one of these; it gets named ones.
        if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
        // Locked and counted as a named one is: linked under a name of its own for a moment
        // when it replaces a file, it is not taken for abandoned.
        if (fd_ >= 0) {
            ::flock(fd_, LOCK_EX | LOCK_NB);
            liveFiles().Add(fd_);
        }
    }
    while (fd_ < 0) {
        std::string name = target + kSuffix + std::string(kRandomChars, 'X');
        const int fd = liveFiles().Make(name);
        if (fd < 0) return errno;
        // A save of another process may have found it before it was locked and removed it:
        // then another.
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
        if (locked && stillNamed(AT_FDCWD, name.c_str(), fd)) {
            fd_ = fd;
            name_ = std::move(name);
        } else {
            liveFiles().Remove(fd);
            ::close(fd);
        }
    }
    // mkostemp and O_TMPFILE make the file private; it gets the mode the caller asked for.
    ::fchmod(fd_, mode);
    return 0;
}

int TTempFile::TakeName(const std::string& name) {
    if (name_.empty()) {
        return ::linkat(AT_FDCWD, procPath(fd_).c_str(), AT_FDCWD, name.c_str(),
                        AT_SYMLINK_FOLLOW) == 0
                   ? 0
                   : errno;
    }
    const int moved = MoveWithoutReplacing(name_, name);
    if (moved == 0) name_.clear();
    return moved;
}

int MoveWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    // Without the exclusive rename (NFS, some FUSE file systems) the name is taken by an empty
    // file made exclusively, which the finished file then replaces.
    const int reserved =
        ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (reserved < 0) return errno;
    ::close(reserved);
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const int error = errno;
        ::unlink(to.c_str());
        return error;
    }
    return 0;
}

int TTempFile::ReplaceName(const std::string& name) {
    // No call links a file over a name: the unnamed file takes a fresh name of its own first.
    while (name_.empty()) {
        std::string own = name;
        if (!randomSuffix(own)) return errno;
        const int error = TakeName(own);
        if (error == 0) name_ = std::move(own);
        if (error != 0 && error != EEXIST) return error;
    }
    if (::rename(name_.c_str(), name.c_str()) != 0) return errno;
    name_.clear();
    return 0;
}
