#include "pdf/pdf_file_writer.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "pdf/pdf_document.h"
#include "pdf/pdf_file_target.h"
#include "pdf/pdf_stream.h"
#include "platform/streams/atomic_file.h"
#include "platform/streams/streams.h"

namespace {

int digits(int64_t value) {
    int count = 1;
    while (value >= 10) {
        value /= 10;
        ++count;
    }
    return count;
}

void writeHeader(TPdfWrite& writer) {
    writer.WriteText("%PDF-1.3\n");
}

}  // namespace

// The file written as the pages come: complete wherever the writer is made or ended.
struct TPdfFileWriter::TFileAsPagesCome {
    std::string fileName;
    std::optional<TReplacedFileLock> held;
    bool began = false;                       // objects are being written as the pages come
    std::unique_ptr<TAtomicFileWriter> file;  // none when it could not be made or a write failed
    int64_t headRoom = 0;                     // bytes left for the head at the start of the file
    int firstBody = 0;                        // the first object after the head
    int written = 0;      // the objects below this one are written, or are the head's
    int64_t bodyEnd = 0;  // where the written objects end
};

TPdfFileWriter::TPdfFileWriter(TPdfDocument& document) : document_(document) {}

TPdfFileWriter::~TPdfFileWriter() = default;

std::unique_ptr<TPdfWrite> TPdfFileWriter::writerOver(TStream& destination) const {
    return std::make_unique<TPdfWrite>(destination, document_.CodePage());
}

void TPdfFileWriter::clearSaveError() {
    lastSaveError_.clear();
    lastSaveErrno_ = 0;
    errno = 0;
}

void TPdfFileWriter::noteSaveError(const std::exception_ptr& error) {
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

void TPdfFileWriter::refuseSecondSave(const char* operation) const {
    // Writing released every stream's data and left every object marked as written, so a
    // second file would lack its objects while looking complete.
    if (saveStarted_)
        throw EPdfInvalidOperation(std::string(operation) + ": the document was saved already");
}

bool TPdfFileWriter::SaveToFile(const std::string& fileName) {
    clearSaveError();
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

void TPdfFileWriter::SaveToStream(TStream& destination, TDateTime date) {
    refuseSecondSave("SaveToStream");
    document_.Canvas()->GetPage();
    SaveToStreamDirectBegin(destination, date);
    SaveToStreamDirectEnd();
}

void TPdfFileWriter::SaveToStreamDirectBegin(TStream& destination, TDateTime date) {
    if (saveWriter_) throw EPdfInvalidOperation("SaveToStreamDirectBegin called twice");
    document_.Info()->SetModDate(date != 0 ? date : LocalNow());
    document_.Catalog()->RefreshOpenAction();
    saveWriter_ = writerOver(destination);
    saveStarted_ = true;
    writeHeader(*saveWriter_);
}

void TPdfFileWriter::writeObjectsFrom(int first, int below, bool holdSaveAtEnd) {
    TPdfXref& xref = document_.Xref();
    for (int i = first; i < below && i < xref.EntryCount(); ++i) {
        TPdfXrefEntry& entry = xref.EntryAt(i);
        if (entry.Offset > 0 || !entry.Target) continue;
        if (holdSaveAtEnd && entry.Target->SaveAtEnd()) continue;
        entry.Offset = saveWriter_->CurrentOffset();
        entry.Target->WriteValueTo(*saveWriter_);
    }
}

void TPdfFileWriter::SaveToStreamDirectPageFlush() {
    if (!saveWriter_ || document_.PageList().empty())
        throw EPdfInvalidOperation("SaveToStreamDirectPageFlush");
    // Page tree nodes, pages, the XObject list, catalog and information wait for the end.
    writeObjectsFrom(1, document_.Xref().EntryCount(), /*holdSaveAtEnd=*/true);
}

void TPdfFileWriter::SaveToStreamDirectEnd() {
    if (!saveWriter_) throw EPdfInvalidOperation("SaveToStreamDirectEnd");
    // However the save ends, the document is left without a save in progress.
    struct WriterReset {
        std::unique_ptr<TPdfWrite>& writer;
        ~WriterReset() { writer.reset(); }
    } guard{saveWriter_};
    writeObjectsFrom(1, document_.Xref().EntryCount(), /*holdSaveAtEnd=*/false);
    writeCrossReference(*saveWriter_);
}

void TPdfFileWriter::writeCrossReference(TPdfWrite& writer) {
    TPdfTrailer& trailer = document_.Trailer();
    trailer.SetStartXref(writer.CurrentOffset());
    document_.Xref().WriteTable(writer);
    trailer.Dictionary().NumberByKey("Size")->Value = document_.Xref().EntryCount();
    trailer.WriteTrailer(writer);
    writer.Flush();
}

int TPdfFileWriter::firstBodyObject() const {
    const std::vector<TPdfPage*>& pages = document_.PageList();
    return pages.empty() ? document_.Xref().EntryCount() : pages.front()->ObjectNumber();
}

std::string TPdfFileWriter::headBytes(std::vector<int64_t>& offsets) {
    TMemoryStream memory;
    const std::unique_ptr<TPdfWrite> writer = writerOver(memory);
    writeHeader(*writer);
    offsets.assign(std::size_t(firstBodyObject()), 0);
    for (int i = 1; i < firstBodyObject(); ++i) {
        TPdfXrefEntry& entry = document_.Xref().EntryAt(i);
        if (!entry.Target) continue;
        offsets[std::size_t(i)] = writer->CurrentOffset();
        entry.Target->WriteValueTo(*writer);
    }
    writer->Flush();
    return std::string(reinterpret_cast<const char*>(memory.Memory()), std::size_t(memory.Size()));
}

int64_t TPdfFileWriter::predictedHeadLength(int pages) {
    std::vector<int64_t> offsets;
    const int64_t now = int64_t(headBytes(offsets).size());
    // Each page to come: one more " n 0 R" in the page tree's /Kids, its objects numbered as
    // the pages so far were (a page, its contents and its image), and a longer /Count.
    const int placed = int(document_.PageList().size());
    const int perPage = (document_.Xref().EntryCount() - firstBodyObject()) / placed;
    int64_t more = 0;
    for (int page = placed; page < pages; ++page)
        more += 1 + digits(firstBodyObject() + int64_t(page) * perPage) + 4;
    return now + more + digits(pages) - digits(placed);
}

bool TPdfFileWriter::BeginAsPagesCome(const std::string& fileName, int pages) {
    coming_ = std::make_unique<TFileAsPagesCome>();
    coming_->fileName = fileName;
    // Whatever stops the file here leaves it to EndAsPagesCome, which saves as SaveToFile
    // does and so says why in its words.
    if (saveStarted_ || document_.PageList().empty()) return false;
    // The head is written from objects that hold no stream: writing one gives its data away.
    for (int i = 1; i < firstBodyObject(); ++i)
        if (dynamic_cast<TPdfStream*>(document_.Xref().EntryAt(i).Target.get())) return false;
    try {
        coming_->held.emplace(fileName);
        coming_->file = std::make_unique<TAtomicFileWriter>(fileName, PdfFileOptions());
        document_.Info()->SetModDate(LocalNow());
        document_.Catalog()->RefreshOpenAction();
        coming_->firstBody = firstBodyObject();
        coming_->written = coming_->firstBody;
        coming_->headRoom = predictedHeadLength(std::max(pages, int(document_.PageList().size())));
        TStream& stream = coming_->file->Stream();
        stream.SetPosition(coming_->headRoom);
        if (stream.Position() != coming_->headRoom) throw EWriteError("seek", EIO);
        saveWriter_ = writerOver(stream);
        saveStarted_ = true;
        coming_->began = true;
    } catch (...) {
        saveWriter_.reset();
        coming_->file.reset();
        coming_->held.reset();
    }
    return coming_->began;
}

bool TPdfFileWriter::PageCame() {
    if (!coming_ || !coming_->file || !saveWriter_) return false;
    try {
        // The page just added may still change; the ones before it are complete.
        const int below = document_.PageList().back()->ObjectNumber();
        writeObjectsFrom(coming_->written, below, /*holdSaveAtEnd=*/false);
        coming_->written = std::max(coming_->written, below);
        return true;
    } catch (...) {
        // Nothing more is written; the end reports why.
        noteSaveError(std::current_exception());
        saveWriter_.reset();
        coming_->file.reset();
    }
    return false;
}

bool TPdfFileWriter::EndAsPagesCome() {
    if (!coming_) throw EPdfInvalidOperation("EndAsPagesCome");
    // Never begun: saved as ever, from the document as it stands (or refused as SaveToFile
    // refuses it).
    if (!coming_->began) return SaveToFile(coming_->fileName);
    // A write on the way failed and said why.
    if (!coming_->file) return false;
    bool done = false;
    try {
        done = finishAsPagesCome();
    } catch (...) {
        noteSaveError(std::current_exception());
    }
    saveWriter_.reset();
    coming_.reset();
    return done;
}

bool TPdfFileWriter::finishAsPagesCome() {
    clearSaveError();
    TPdfXref& xref = document_.Xref();
    writeObjectsFrom(coming_->written, xref.EntryCount(), /*holdSaveAtEnd=*/false);
    coming_->written = std::max(coming_->written, xref.EntryCount());
    saveWriter_->Flush();
    coming_->bodyEnd = saveWriter_->CurrentOffset();
    std::vector<int64_t> headOffsets;
    const std::string head = headBytes(headOffsets);
    for (int i = 1; i < coming_->firstBody; ++i)
        if (xref.EntryAt(i).Target) xref.EntryAt(i).Offset = headOffsets[std::size_t(i)];
    TStream& written = coming_->file->Stream();

    if (int64_t(head.size()) == coming_->headRoom) {
        writeCrossReference(*saveWriter_);
        written.SetPosition(0);
        written.WriteBuffer(head.data(), int64_t(head.size()));
        coming_->file->Commit(/*durable=*/true);
        return true;
    }

    // The head did not fit its room: the file again, whole, with the objects already written
    // read back from the first one and moved to their place.
    const int64_t shift = int64_t(head.size()) - coming_->headRoom;
    TAtomicFileWriter whole(coming_->fileName, PdfFileOptions());
    TStream& out = whole.Stream();
    out.WriteBuffer(head.data(), int64_t(head.size()));
    written.SetPosition(coming_->headRoom);
    std::vector<char> piece(std::size_t(1) << 20);
    for (int64_t at = coming_->headRoom; at < coming_->bodyEnd;) {
        const int64_t length = std::min(int64_t(piece.size()), coming_->bodyEnd - at);
        written.ReadBuffer(piece.data(), length);
        out.WriteBuffer(piece.data(), length);
        at += length;
    }
    for (int i = coming_->firstBody; i < xref.EntryCount(); ++i) {
        TPdfXrefEntry& entry = xref.EntryAt(i);
        if (entry.Target && entry.Offset > 0) entry.Offset += shift;
    }
    saveWriter_ = writerOver(out);
    writeCrossReference(*saveWriter_);
    saveWriter_.reset();
    whole.Commit(/*durable=*/true);
    return true;
}
