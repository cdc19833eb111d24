// Saving a document to a file while its pages are still being added: the objects after the
// head go out page by page behind room left for the head, which is written last.
#include "pdf/pdf_save_ahead.h"

#include <algorithm>
#include <cerrno>
#include <vector>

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

}  // namespace

int TPdfDocument::firstBodyObject() const {
    return pages_.empty() ? xref_->EntryCount() : pages_.front()->ObjectNumber();
}

std::string TPdfDocument::headBytes(std::vector<int64_t>& offsets) {
    TMemoryStream memory;
    TPdfWrite writer(this, memory);
    writeHeader(writer);
    offsets.assign(std::size_t(firstBodyObject()), 0);
    for (int i = 1; i < firstBodyObject(); ++i) {
        TPdfXrefEntry& entry = xref_->EntryAt(i);
        if (!entry.Target) continue;
        offsets[std::size_t(i)] = writer.CurrentOffset();
        entry.Target->WriteValueTo(writer);
    }
    writer.Flush();
    return std::string(reinterpret_cast<const char*>(memory.Memory()), std::size_t(memory.Size()));
}

int64_t TPdfDocument::predictedHeadLength(int pages) {
    std::vector<int64_t> offsets;
    const int64_t now = int64_t(headBytes(offsets).size());
    // Each page to come: one more " n 0 R" in the page tree's /Kids, its objects numbered as
    // the pages so far were (a page, its contents and its image), and a longer /Count.
    const int placed = int(pages_.size());
    const int perPage = (xref_->EntryCount() - firstBodyObject()) / placed;
    int64_t more = 0;
    for (int page = placed; page < pages; ++page)
        more += 1 + digits(firstBodyObject() + int64_t(page) * perPage) + 4;
    return now + more + digits(pages) - digits(placed);
}

bool TPdfDocument::SaveToFileAheadBegin(const std::string& fileName, int pages) {
    ahead_ = std::make_unique<TAheadFile>();
    ahead_->fileName = fileName;
    // Whatever stops the file here leaves it to SaveToFileAheadEnd, which saves as SaveToFile
    // does and so says why in its words.
    if (saveStarted_ || pages_.empty()) return false;
    // The head is written from objects that hold no stream: writing one gives its data away.
    for (int i = 1; i < firstBodyObject(); ++i)
        if (dynamic_cast<TPdfStream*>(xref_->EntryAt(i).Target.get())) return false;
    try {
        ahead_->held.emplace(fileName);
        ahead_->file = std::make_unique<TAtomicFileWriter>(fileName, PdfFileOptions());
        info_.SetModDate(LocalNow());
        catalog_.RefreshOpenAction();
        ahead_->firstBody = firstBodyObject();
        ahead_->written = ahead_->firstBody;
        ahead_->headRoom = predictedHeadLength(std::max(pages, int(pages_.size())));
        TStream& stream = ahead_->file->Stream();
        stream.SetPosition(ahead_->headRoom);
        if (stream.Position() != ahead_->headRoom) throw EWriteError("seek", EIO);
        saveWriter_ = std::make_unique<TPdfWrite>(this, stream);
        saveStarted_ = true;
        ahead_->began = true;
    } catch (...) {
        saveWriter_.reset();
        ahead_->file.reset();
        ahead_->held.reset();
    }
    return ahead_->began;
}

void TPdfDocument::writeBodyBelow(int objectNumber) {
    TPdfWrite& writer = *saveWriter_;
    for (int i = ahead_->written; i < objectNumber && i < xref_->EntryCount(); ++i) {
        TPdfXrefEntry& entry = xref_->EntryAt(i);
        if (entry.Offset > 0 || !entry.Target) continue;
        entry.Offset = writer.CurrentOffset();
        entry.Target->WriteValueTo(writer);
    }
    ahead_->written = std::max(ahead_->written, objectNumber);
}

bool TPdfDocument::SaveToFileAheadPage() {
    if (!ahead_ || !ahead_->file || !saveWriter_) return false;
    try {
        // The page just added may still change; the ones before it are complete.
        writeBodyBelow(pages_.back()->ObjectNumber());
        return true;
    } catch (...) {
        // Nothing more is written; the end reports why.
        noteSaveError(std::current_exception());
        saveWriter_.reset();
        ahead_->file.reset();
    }
    return false;
}

bool TPdfDocument::SaveToFileAheadEnd() {
    if (!ahead_) throw EPdfInvalidOperation("SaveToFileAheadEnd");
    // Never begun: saved as ever, from the document as it stands (or refused as SaveToFile
    // refuses it).
    if (!ahead_->began) return SaveToFile(ahead_->fileName);
    // A write ahead failed and said why.
    if (!ahead_->file) return false;
    bool done = false;
    try {
        done = finishAhead();
    } catch (...) {
        noteSaveError(std::current_exception());
    }
    saveWriter_.reset();
    ahead_.reset();
    return done;
}

bool TPdfDocument::finishAhead() {
    lastSaveError_.clear();
    lastSaveErrno_ = 0;
    errno = 0;
    writeBodyBelow(xref_->EntryCount());
    saveWriter_->Flush();
    ahead_->bodyEnd = saveWriter_->CurrentOffset();
    std::vector<int64_t> headOffsets;
    const std::string head = headBytes(headOffsets);
    for (int i = 1; i < ahead_->firstBody; ++i)
        if (xref_->EntryAt(i).Target) xref_->EntryAt(i).Offset = headOffsets[std::size_t(i)];
    TStream& ahead = ahead_->file->Stream();

    if (int64_t(head.size()) == ahead_->headRoom) {
        writeCrossReference(*saveWriter_);
        ahead.SetPosition(0);
        ahead.WriteBuffer(head.data(), int64_t(head.size()));
        ahead_->file->Commit(/*durable=*/true);
        return true;
    }

    // The head did not fit its room: the file again, whole, with the objects written ahead
    // read back from the first one and moved to their place.
    const int64_t shift = int64_t(head.size()) - ahead_->headRoom;
    TAtomicFileWriter whole(ahead_->fileName, PdfFileOptions());
    TStream& out = whole.Stream();
    out.WriteBuffer(head.data(), int64_t(head.size()));
    ahead.SetPosition(ahead_->headRoom);
    std::vector<char> piece(std::size_t(1) << 20);
    for (int64_t at = ahead_->headRoom; at < ahead_->bodyEnd;) {
        const int64_t length = std::min(int64_t(piece.size()), ahead_->bodyEnd - at);
        ahead.ReadBuffer(piece.data(), length);
        out.WriteBuffer(piece.data(), length);
        at += length;
    }
    for (int i = ahead_->firstBody; i < xref_->EntryCount(); ++i) {
        TPdfXrefEntry& entry = xref_->EntryAt(i);
        if (entry.Target && entry.Offset > 0) entry.Offset += shift;
    }
    saveWriter_ = std::make_unique<TPdfWrite>(this, out);
    writeCrossReference(*saveWriter_);
    saveWriter_.reset();
    whole.Commit(/*durable=*/true);
    return true;
}
