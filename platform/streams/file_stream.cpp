#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/streams/error_text.h"
#include "platform/streams/streams.h"

namespace {

// How much a stream that writes out as it goes lets gather before it starts the disk on it.
constexpr int64_t kWriteOutEvery = int64_t(8) << 20;

[[noreturn]] void raiseOpenFailure(bool creating, const std::string& path, int error) {
    if (creating) throw EFCreateError(FileErrorText(TFileAction::Create, path, error), error);
    throw EFOpenError(FileErrorText(TFileAction::Open, path, error), error);
}

[[noreturn]] void raiseWriteFailure(const std::string& path, int error) {
    throw EWriteError(FileErrorText(TFileAction::Write, path, error), error);
}

// Sharing modes are advisory here: flock keeps our own processes from writing a file another
// has opened exclusively, which is what the sharing flags are used for.
int lockFor(uint32_t mode) {
    switch (mode & 0x00F0) {
        case fmShareExclusive:
            return LOCK_EX | LOCK_NB;
        case fmShareDenyWrite:
            return LOCK_SH | LOCK_NB;
        default:
            return 0;
    }
}

}  // namespace

TFileStream::TFileStream(const std::string& path, uint32_t mode) : path_(path) {
    const bool creating = (mode & fmCreate) == fmCreate;
    int flags = O_CLOEXEC;
    if (creating) {
        flags |= O_RDWR | O_CREAT;
    } else {
        switch (mode & 0x0003) {
            case fmOpenWrite:
                flags |= O_WRONLY;
                break;
            case fmOpenReadWrite:
                flags |= O_RDWR;
                break;
            default:
                flags |= O_RDONLY;
                break;
        }
    }
    // Opened without waiting: a FIFO would otherwise hold the open until some writer comes.
    do {
        fd_ = ::open(path.c_str(), flags | O_NONBLOCK, 0666);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) raiseOpenFailure(creating, path, errno);
    // A folder opens for reading on this system but is no file to stream, and a FIFO would
    // block the first read or write until another process comes.
    if (struct stat info{};
        ::fstat(fd_, &info) == 0 && (S_ISDIR(info.st_mode) || S_ISFIFO(info.st_mode))) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : kNotRegularFileError;
        ::close(fd_);
        fd_ = -1;
        raiseOpenFailure(creating, path, error);
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);

    if (const int lock = lockFor(mode); lock != 0 && ::flock(fd_, lock) != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        raiseOpenFailure(creating, path, error);  // EWOULDBLOCK: another process holds it
    }
    // Truncate only once the lock is held, so a file another process holds is not emptied.
    if (creating && ::ftruncate(fd_, 0) != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        raiseOpenFailure(creating, path, error);
    }
}

TFileStream::~TFileStream() {
    endWriteOut();
    if (fd_ >= 0) ::close(fd_);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const ssize_t got = ::read(fd_, out + done, static_cast<size_t>(count - done));
        if (got < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            throw EReadError(FileErrorText(TFileAction::Read, path_, error), error);
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

// A system failure (a full disk above all) raises rather than coming back as a short count,
// so no caller can lose a page by not looking at the number.
int64_t TFileStream::Write(const void* buffer, int64_t count) {
    const auto* in = static_cast<const uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const ssize_t put = ::write(fd_, in + done, static_cast<size_t>(count - done));
        if (put < 0) {
            if (errno == EINTR) continue;
            raiseWriteFailure(path_, errno);
        }
        if (put == 0) {
            raiseWriteFailure(path_, ENOSPC);
        }
        done += put;
    }
    if (!writeOut_) return done;
    written_ += done;
    if ((notWrittenOut_ += done) >= kWriteOutEvery) {
        // The disk starts on the new data at once; the sync that makes it durable begins when
        // the one under way is done.
        notWrittenOut_ = 0;
        ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
        if (!writingOut_) startWriteOut();
    }
    return done;
}

void TFileStream::startWriteOut() {
    endWriteOut();
    writingOut_ = true;
    try {
        writeOutThread_ = std::thread([this] {
            // Syncs again while more was written meanwhile, so the disk never waits for the next
            // few megabytes. A failure is the file's: the sync in Flush might not see it again,
            // so it is kept.
            for (int64_t synced = -1; synced != written_.load();) {
                synced = written_.load();
                if (::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
                    writeOutError_ = errno;
                    break;
                }
            }
            writingOut_ = false;
        });
    } catch (const std::system_error&) {
        writingOut_ = false;  // no thread: the data goes at the Flush, as without this
    }
}

void TFileStream::endWriteOut() {
    if (writeOutThread_.joinable()) writeOutThread_.join();
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                       : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                          : SEEK_END;
    return ::lseek(fd_, offset, whence);
}

void TFileStream::Flush() {
    endWriteOut();
    if (const int error = writeOutError_.exchange(0)) raiseWriteFailure(path_, error);
    if (::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
        raiseWriteFailure(path_, errno);
    }
}
