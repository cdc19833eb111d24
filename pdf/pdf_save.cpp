// Saving a document: header, every object in number order, the cross-reference table and
// the trailer, in one forward pass through the output buffer.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "pdf/pdf_document.h"
#include "platform/streams/atomic_file.h"
#include "platform/streams/error_text.h"
#include "platform/streams/streams.h"

namespace {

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

}  // namespace

bool TPdfDocument::SaveToFile(const std::string& fileName) {
    lastSaveError_.clear();
    lastSaveErrno_ = 0;
    errno = 0;
    try {
        // Checked before the file is created, so an earlier file of that name stays intact.
        refuseSecondSave("SaveToFile");
        // The document goes into a new file beside the name and takes the name only once all
        // of it is on disk: a full disk or a kill leaves the earlier file whole and nothing
        // else behind. A link at the name is replaced, never written through.
        const TReplacedFileLock held(fileName);
        TAtomicFileWriter file(fileName, {.replaceLink = true, .inPlaceFallback = false});
        SaveToStream(file.Stream());
        // A full disk or a failed write on a network folder may show only when the data goes
        // to disk, and the caller deletes the pages' sources once this returns true.
        file.Commit(/*durable=*/true);
        return true;
    } catch (const EStreamError& error) {
        lastSaveErrno_ = error.SystemError() != 0 ? error.SystemError() : errno;
        lastSaveError_ = error.what();
    } catch (const std::exception& error) {
        lastSaveError_ = error.what();
    } catch (...) {
        lastSaveError_ = "Unknown error";
    }
    return false;
}

void TPdfDocument::refuseSecondSave(const char* operation) const {
    // Writing released every stream's data and left every object marked as written, so a
    // second file would lack its objects while looking complete.
    if (saveStarted_)
        throw EPdfInvalidOperation(std::string(operation) + ": the document was saved already");
}

void TPdfDocument::SaveToStream(TStream& destination, TDateTime date) {
    refuseSecondSave("SaveToStream");
    canvas_->GetPage();
    SaveToStreamDirectBegin(destination, date);
    SaveToStreamDirectEnd();
}

void TPdfDocument::writeHeader(TPdfWrite& writer) {
    writer.WriteText("%PDF-1.3\n");
}

void TPdfDocument::SaveToStreamDirectBegin(TStream& destination, TDateTime date) {
    if (saveWriter_) throw EPdfInvalidOperation("SaveToStreamDirectBegin called twice");
    info_.SetModDate(date != 0 ? date : LocalNow());
    catalog_.RefreshOpenAction();
    saveWriter_ = std::make_unique<TPdfWrite>(this, destination);
    saveStarted_ = true;
    writeHeader(*saveWriter_);
}

void TPdfDocument::SaveToStreamDirectPageFlush() {
    if (!saveWriter_ || pages_.empty()) throw EPdfInvalidOperation("SaveToStreamDirectPageFlush");
    for (int i = 1; i < xref_->EntryCount(); ++i) {
        TPdfXrefEntry& entry = xref_->EntryAt(i);
        if (entry.Offset > 0 || !entry.Target || entry.Target->SaveAtEnd()) continue;
        entry.Offset = saveWriter_->CurrentOffset();
        entry.Target->WriteValueTo(*saveWriter_);
    }
}

void TPdfDocument::SaveToStreamDirectEnd() {
    if (!saveWriter_) throw EPdfInvalidOperation("SaveToStreamDirectEnd");
    // However the save ends, the document is left without a save in progress.
    struct WriterReset {
        std::unique_ptr<TPdfWrite>& writer;
        ~WriterReset() { writer.reset(); }
    } guard{saveWriter_};
    TPdfWrite& writer = *saveWriter_;
    for (int i = 1; i < xref_->EntryCount(); ++i) {
        TPdfXrefEntry& entry = xref_->EntryAt(i);
        if (entry.Offset > 0 || !entry.Target) continue;
        entry.Offset = writer.CurrentOffset();
        entry.Target->WriteValueTo(writer);
    }
    trailer_->SetStartXref(writer.CurrentOffset());
    xref_->WriteTable(writer);
    trailer_->Dictionary().NumberByKey("Size")->Value = xref_->EntryCount();
    trailer_->WriteTrailer(writer);
    writer.Flush();
}
