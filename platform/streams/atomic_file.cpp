#include "platform/streams/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "platform/streams/error_text.h"
#include "platform/streams/streams.h"

namespace {

[[noreturn]] void raiseCreate(const std::string& path, int error) {
    throw EFCreateError(FileErrorText(TFileAction::Create, path, error), error);
}

[[noreturn]] void raiseWrite(const std::string& path, int error) {
    throw EWriteError(FileErrorText(TFileAction::Write, path, error), error);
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
    : shownPath_(path), path_(path), keepExisting_(options.keepExisting) {
    struct stat link {};
    const bool isLink = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    // Through a link the file it names is replaced, not the link, unless the link itself is.
    // A new file takes the name itself: the link is an entry there.
    if (isLink && !options.replaceLink && !keepExisting_) {
        if (char* target = ::realpath(path.c_str(), nullptr)) {
            path_ = target;
            std::free(target);
        }
    }
    struct stat existing {};
    const bool exists = (isLink && options.replaceLink) || keepExisting_
                            ? false
                            : ::stat(path.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) raiseCreate(path, EISDIR);
    // Renaming over a read-only file would succeed where writing it must not.
    if (exists && ::access(path.c_str(), W_OK) != 0) raiseCreate(path, errno);

    // The temporary file is private at first; it gets the mode a plain create would have given.
    const mode_t mode = options.privateFile ? 0600
                        : exists            ? existing.st_mode & 07777
                                            : 0666 & ~currentUmask();
    if (const int error = temp_.Create(path_, mode)) {
        // A folder we may not add to can still hold a file we may rewrite: then in place.
        if (exists && options.inPlaceFallback &&
            (error == EACCES || error == EPERM || error == EROFS)) {
            stream_ = std::make_unique<TFileStream>(path, fmCreate);
            return;
        }
        raiseCreate(path, error);
    }
    // The stream has a descriptor of its own: the temporary file's, with its lock, stays open
    // until the file has its name.
    const int fd = ::fcntl(temp_.Descriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) raiseCreate(path, errno);
    try {
        stream_ = std::make_unique<TFileStream>(fd, shownPath_);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (options.writeOutAsWritten) stream_->WriteOutAsWritten();
}

TAtomicFileWriter::~TAtomicFileWriter() {
    // Runs while the error of a failed write unwinds: its errno stays for the caller to read.
    const int error = errno;
    stream_.reset();
    errno = error;
}

void TAtomicFileWriter::flush(bool durable) {
    if (!durable || flushed_) return;
    stream_->Flush();
    flushed_ = true;
}

void TAtomicFileWriter::committed(const std::string& name, bool durable) {
    stream_.reset();
    committed_ = true;
    if (durable) syncFolderOf(name);
}

void TAtomicFileWriter::Commit(bool durable) {
    if (committed_) return;
    if (keepExisting_) {
        if (!CommitAsNew(path_, durable)) raiseCreate(shownPath_, EEXIST);
        return;
    }
    flush(durable);
    if (temp_.Descriptor() < 0) {  // written in place
        stream_.reset();
        committed_ = true;
        return;
    }
    const int replaced = holdLargeFile(path_);
    if (const int error = temp_.ReplaceName(path_)) {
        if (replaced >= 0) ::close(replaced);
        raiseWrite(shownPath_, error);
    }
    committed(path_, durable);
    closeAfterwards(replaced);
}

bool TAtomicFileWriter::CommitAsNew(const std::string& name, bool durable) {
    // A file rewritten in place has no other content to give a name.
    if (temp_.Descriptor() < 0) raiseWrite(name, EEXIST);
    flush(durable);
    const int error = temp_.TakeName(name);
    if (error == EEXIST) return false;
    if (error != 0) raiseWrite(name, error);
    committed(name, durable);
    return true;
}
