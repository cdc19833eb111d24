#include "pdfscan/page_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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
    const char suffix[] = ".turn-XXXXXX";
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
