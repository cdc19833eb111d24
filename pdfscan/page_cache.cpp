#include "pdfscan/page_cache.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/streams/error_text.h"
#include "platform/streams/files.h"
#include "platform/streams/streams.h"
#include "platform/system/program_folders.h"

namespace {

[[noreturn]] void raiseCreate(const std::string& path, int error) {
    throw EFCreateError(FileErrorText(TFileAction::Create, path, error), error);
}

// Writes the page through a descriptor of the file just created at created; errors name the
// page's own path. On failure the file is removed and the error passes on, errno intact.
void writePage(const TBitmap& page, int fd, const std::string& created, const std::string& shown) {
    try {
        TFileStream stream(fd, shown);
        page.SaveToStream(stream);
    } catch (...) {
        const int error = errno;
        ::unlink(created.c_str());
        errno = error;
        throw;
    }
}

}  // namespace

std::string DefaultCacheFolder() {
    // An installed program cannot write its own folder: its cache goes to the user's cache
    // folder, made here (private) so that only the cache's own level is left to make; without
    // a home the folder beside the executable is all there is.
    if (InstalledDataFolder()) {
        const std::string velorin = VelorinCacheDirectory();
        if (MakePrivateFolders(velorin)) return velorin + PathDelim + "cash" + PathDelim;
    }
    return ExecutableFolder() + "cash" + PathDelim;
}

void PrepareCacheFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0700) == 0 || errno != EEXIST) return;
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
    if (info.st_uid == ::geteuid() && (info.st_mode & 077) != 0) ::chmod(folder.c_str(), 0700);
}

std::string StorePageInCache(const TBitmap& page, const std::string& folder, int pageCount) {
    PrepareCacheFolder(folder);
    for (int number = pageCount + 1;; ++number) {
        const std::string path = folder + std::to_string(number) + ".bmp";
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) raiseCreate(path, errno);
        writePage(page, fd, path, path);
        return path;
    }
}

void RewriteCacheFile(const TBitmap& page, const std::string& path) {
    if (struct stat info{}; ::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        throw EFOpenError(FileErrorText(TFileAction::Open, path, ENOENT), ENOENT);
    std::vector<char> name(path.begin(), path.end());
    const char suffix[] = ".turn-XXXXXX";  // as IsCacheSideFileName knows it
    name.insert(name.end(), suffix, suffix + sizeof suffix);
    // mkostemp creates the file exclusively (never through a link) and private.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) raiseCreate(path, errno);
    const std::string sideFile = name.data();
    writePage(page, fd, sideFile, path);
    if (std::rename(sideFile.c_str(), path.c_str()) != 0) {
        const int error = errno;
        DeleteFile(sideFile);
        throw EWriteError(FileErrorText(TFileAction::Write, path, error), error);
    }
}

void DeleteCacheFiles(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) DeleteFile(path);
}

bool IsCachePageName(const std::string& name) {
    const auto dot = name.find('.');
    if (dot == 0 || dot == std::string::npos || name.substr(dot) != ".bmp") return false;
    return std::all_of(name.begin(), name.begin() + long(dot),
                       [](char c) { return c >= '0' && c <= '9'; });
}

bool IsCacheSideFileName(const std::string& name) {
    const auto turn = name.find(".bmp.turn-");
    return turn != std::string::npos && IsCachePageName(name.substr(0, turn + 4)) &&
           name.size() == turn + std::strlen(".bmp.turn-") + 6;
}

bool CacheFileIsWhole(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    uint8_t head[6] = {};
    struct stat info {};
    const bool read = ::fstat(fd, &info) == 0 && ::pread(fd, head, sizeof head, 0) == sizeof head;
    ::close(fd);
    if (!read || head[0] != 'B' || head[1] != 'M') return false;
    const uint32_t size = uint32_t(head[2]) | uint32_t(head[3]) << 8 | uint32_t(head[4]) << 16 |
                          uint32_t(head[5]) << 24;
    return S_ISREG(info.st_mode) && uint64_t(info.st_size) == size;
}

TCacheFolderLock::TCacheFolderLock(const std::string& folder, TKind kind) {
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    if (kind == TKind::Shared) {
        while (!(held_ = ::flock(fd_, LOCK_SH) == 0) && errno == EINTR) {
        }
        return;
    }
    // A window holds the folder for a page's store at most; one that has stopped is waited for
    // no longer than this, and the folder is left as it is until the next start.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        held_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
        if (held_ || errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= until) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TCacheFolderLock::~TCacheFolderLock() {
    if (fd_ >= 0) ::close(fd_);
}
