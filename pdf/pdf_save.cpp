// Saving a document: header, every object in number order, the cross-reference table and
// the trailer, in one forward pass through the output buffer.
#include <cerrno>

#include "pdf/pdf_document.h"
#include "pdf/pdf_file_target.h"
#include "platform/streams/atomic_file.h"
#include "platform/streams/streams.h"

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
        TAtomicFileWriter file(fileName, PdfFileOptions());
        SaveToStream(file.Stream());
        // A full disk or a failed write on a network folder may show only when the data goes
        // to disk, and the caller deletes the pages' sources once this returns true.
        file.Commit(/*durable=*/true);
        return true;
    } catch (...) {
        noteSaveError(std::current_exception());
    }
    return false;
}

void TPdfDocument::noteSaveError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const EStreamError& failure) {
        lastSaveErrno_ = failure.SystemError() != 0 ? failure.SystemError() : errno;
        lastSaveError_ = failure.what();
    } catch (const std::exception& failure) {
        lastSaveError_ = failure.what();
    } catch (...) {
        lastSaveError_ = "Unknown error";
    }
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
    writeCrossReference(writer);
}

void TPdfDocument::writeCrossReference(TPdfWrite& writer) {
    trailer_->SetStartXref(writer.CurrentOffset());
    xref_->WriteTable(writer);
    trailer_->Dictionary().NumberByKey("Size")->Value = xref_->EntryCount();
    trailer_->WriteTrailer(writer);
    writer.Flush();
}
