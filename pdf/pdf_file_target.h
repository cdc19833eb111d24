#pragma once
// The file a PDF save writes: the lock of the file it replaces and the new file's options,
// shared by both ways of saving a document to a file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/streams/atomic_file.h"
#include "platform/streams/error_text.h"
#include "platform/streams/streams.h"

// Holds the lock of the file a save replaces, so a file another of our programs holds
// exclusively is refused as before, though the new file takes its name by a rename. Opened
// without following a link or waiting on a pipe; anything but a regular file is not held.
class TReplacedFileLock {
public:
    explicit TReplacedFileLock(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)) {
        struct stat info {};
        if (fd_ < 0 || ::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return;
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            throw EFCreateError(FileErrorText(TFileAction::Create, path, EWOULDBLOCK), EWOULDBLOCK);
        }
    }
    ~TReplacedFileLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    TReplacedFileLock(const TReplacedFileLock&) = delete;
    TReplacedFileLock& operator=(const TReplacedFileLock&) = delete;

private:
    int fd_;
};

// The new file beside the name: a link at the name replaced, never rewritten in place, and on
// its way to the disk while it is written, since the commit syncs it.
inline TAtomicFileOptions PdfFileOptions() {
    return {.replaceLink = true, .inPlaceFallback = false, .writeOutAsWritten = true};
}
