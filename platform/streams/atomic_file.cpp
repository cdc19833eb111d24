#include "platform/streams/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/streams/error_text.h"
#include "platform/streams/streams.h"

namespace {

[[noreturn]] void raiseCreate(const std::string& path, int error) {
    throw EFCreateError(FileErrorText(TFileAction::Create, path, error), error);
}

// A write error of the temporary file, told of the file the operator asked for.
EWriteError renamed(const EWriteError& error, const std::string& from, const std::string& to) {
    if (from.empty()) return error;
    return EWriteError(FileErrorText(TFileAction::Write, to, error.SystemError()),
                       error.SystemError());
}

mode_t currentUmask() {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// Makes the folder's entries durable (a rename into it); failures are left to the file's own
// sync, which already reported a full disk.
void syncFolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Renaming over a file takes its last name, and the system frees its blocks there and then:
// about 50 ms for a 130 MB document on an ext4 disk, on the thread that saves. Held open, the
// old file goes when it is closed instead, which a thread of its own does after the save. Small
// files go at once as before; the descriptor is -1 then.
constexpr off_t kFreeAfterwardsFrom = off_t(8) << 20;

int holdLargeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1 ||
        info.st_size < kFreeAfterwardsFrom) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void closeAfterwards(int fd) {
    if (fd < 0) return;
    try {
        std::thread([fd] { ::close(fd); }).detach();
    } catch (const std::system_error&) {
        ::close(fd);
    }
}

}  // namespace

TAtomicFileWriter::TAtomicFileWriter(const std::string& path, TAtomicFileOptions options)
    : shownPath_(path), path_(path) {
    struct stat link {};
    const bool isLink = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    // Through a link the file it names is replaced, not the link, unless the link itself is.
    if (isLink && !options.replaceLink) {
        if (char* target = ::realpath(path.c_str(), nullptr)) {
            path_ = target;
            std::free(target);
        }
    }
    struct stat existing {};
    const bool exists =
        isLink && options.replaceLink ? false : ::stat(path.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) raiseCreate(path, EISDIR);
    // Renaming over a read-only file would succeed where writing it must not.
    if (exists && ::access(path.c_str(), W_OK) != 0) raiseCreate(path, errno);

    std::vector<char> name(path_.begin(), path_.end());
    const char suffix[] = ".~XXXXXX";
    name.insert(name.end(), suffix, suffix + sizeof suffix);
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        // A folder we may not add to can still hold a file we may rewrite: then in place.
        if (exists && options.inPlaceFallback &&
            (errno == EACCES || errno == EPERM || errno == EROFS)) {
            stream_ = std::make_unique<TFileStream>(path, fmCreate);
            return;
        }
        raiseCreate(path, errno);
    }
    tempPath_ = name.data();
    // mkostemp makes the file private; give it the mode a plain create would have given.
    const mode_t mode = options.privateFile ? 0600
                        : exists            ? existing.st_mode & 07777
                                            : 0666 & ~currentUmask();
    ::fchmod(fd, mode);
    ::close(fd);
    try {
        stream_ = std::make_unique<TFileStream>(tempPath_, fmOpenReadWrite);
        if (options.writeOutAsWritten) stream_->WriteOutAsWritten();
    } catch (...) {
        ::unlink(tempPath_.c_str());
        throw;
    }
}

TAtomicFileWriter::~TAtomicFileWriter() {
    // Runs while the error of a failed write unwinds: its errno stays for the caller to read.
    const int error = errno;
    stream_.reset();
    if (!committed_ && !tempPath_.empty()) ::unlink(tempPath_.c_str());
    errno = error;
}

int64_t TAtomicFileWriter::NamedStream::Read(void* buffer, int64_t count) {
    return owner_.stream_->Read(buffer, count);
}

int64_t TAtomicFileWriter::NamedStream::Write(const void* buffer, int64_t count) {
    try {
        return owner_.stream_->Write(buffer, count);
    } catch (const EWriteError& e) {
        throw renamed(e, owner_.tempPath_, owner_.shownPath_);
    }
}

int64_t TAtomicFileWriter::NamedStream::Seek(int64_t offset, TSeekOrigin origin) {
    return owner_.stream_->Seek(offset, origin);
}

void TAtomicFileWriter::Commit(bool durable) {
    if (durable) {
        try {
            stream_->Flush();
        } catch (const EWriteError& e) {
            throw renamed(e, tempPath_, shownPath_);
        }
    }
    stream_.reset();
    committed_ = tempPath_.empty();
    if (committed_) return;
    const int replaced = holdLargeFile(path_);
    if (::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        const int error = errno;
        if (replaced >= 0) ::close(replaced);
        throw EWriteError(FileErrorText(TFileAction::Write, shownPath_, error), error);
    }
    committed_ = true;
    if (durable) syncFolderOf(path_);
    closeAfterwards(replaced);
}
