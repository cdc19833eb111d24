/*
 * Creates files without a name in the user's cache and lets TUnnamedFile append to them and read
 * them back. Each creation opens the folder chain first, then makes the file relative to that
 * descriptor. The file lives as long as something holds it open, so closing the last descriptor
 * frees its disk space.
 */
#include "platform/system/unnamed_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/system/program_folders.h"

namespace {

// The pages folder below the cache, opened. "pages" itself is never followed through a link
// and must be ours and closed to others, so nobody else can read the pages or plant the
// folder to redirect them.
int openFolder(const std::string& cache) {
    if (cache.empty() || !MakePrivateFolders(cache)) return -1;
    int folder = open(cache.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const char* name : {"velorin", "pages"}) {
        if (folder < 0) return -1;
        if (mkdirat(folder, name, 0700) != 0 && errno != EEXIST) {
            close(folder);
            return -1;
        }
        // Only "pages" matches 'p'; "velorin" may be a link.
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (name[0] == 'p' ? O_NOFOLLOW : 0);
        const int inner = openat(folder, name, flags);
        close(folder);
        folder = inner;
    }
    if (folder < 0) return -1;
    struct stat info {};
    // Checked on the open descriptor, so the folder examined is the one the file is made in. Mode
    // 0755 leaves 055 under the mask and is narrowed to 0700.
    if (fstat(folder, &info) != 0 || info.st_uid != geteuid() ||
        ((info.st_mode & 077) && fchmod(folder, 0700) != 0)) {
        close(folder);
        return -1;
    }
    return folder;
}

int openUnnamedFileIn(int folder) {
    const int fd = openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // These three errors lead to the named fallback; others, such as a full disk, are final.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
    for (int attempt = 0; attempt < 8; ++attempt) {
        unsigned char random[16];
        if (getrandom(random, sizeof random, 0) != ssize_t(sizeof random)) return -1;
        // "page-", 32 hex digits and the terminator take 38 of the 40 bytes.
        char name[8 + 2 * sizeof random];
        int at = std::snprintf(name, sizeof name, "page-");
        for (unsigned char byte : random)
            at += std::snprintf(name + at, sizeof name - size_t(at), "%02x", byte);
        const int named =
            openat(folder, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (named >= 0) {
            unlinkat(folder, name, 0);
            return named;
        }
        // Only a name already taken is worth another draw.
        if (errno != EEXIST) return -1;
    }
    return -1;
}

}  // namespace

int OpenUnnamedFile(const std::string& cache) {
    const int folder = openFolder(cache);
    if (folder < 0) return -1;
    const int fd = openUnnamedFileIn(folder);
    close(folder);
    return fd;
}

std::shared_ptr<TUnnamedFile> TUnnamedFile::Open() {
    const int fd = OpenUnnamedFile(UserCacheHome());
    if (fd < 0) return nullptr;
    try {
        return std::shared_ptr<TUnnamedFile>(new TUnnamedFile(fd));
    } catch (...) {
        close(fd);
        return nullptr;
    }
}

TUnnamedFile::~TUnnamedFile() {
    if (fd_ >= 0) close(fd_);
}

bool TUnnamedFile::Append(const void* data, std::size_t size, int64_t* offset) {
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        // After 30 of 50 bytes at size_ 100, the next write starts at 130.
        const ssize_t n = pwrite(fd_, bytes + done, size - done, off_t(size_ + int64_t(done)));
        if (n < 0 && errno == EINTR) continue;
        // What was written past the end stays unused: the next append writes over it.
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    *offset = size_;
    // Moved only once all bytes are written, so a failed append leaves size_ and offset untouched.
    size_ += int64_t(size);
    return true;
}

bool TUnnamedFile::ReadAt(int64_t offset, void* data, std::size_t size) const {
    auto* bytes = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        // pread uses no shared file position, so concurrent reads do not disturb each other. Zero
        // means the end of the file: a range reaching past it fails, perhaps with data partly
        // filled.
        const ssize_t n = pread(fd_, bytes + done, size - done, off_t(offset + int64_t(done)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}
