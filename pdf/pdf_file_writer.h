#pragma once
// TPdfFileWriter: writes a document out. The document holds the document (its objects, pages
// and images); the writer holds everything about where it goes: the output buffer over the
// destination while a save runs, the file being written as the pages come, and the error of
// the last save. Every way of saving lays the file out the same: the header, every registered
// object in number order, the cross-reference table and the trailer.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "pdf/pdf_date.h"

class TPdfDocument;
class TPdfWrite;
class TStream;

class TPdfFileWriter {
public:
    explicit TPdfFileWriter(TPdfDocument& document);
    ~TPdfFileWriter();
    TPdfFileWriter(const TPdfFileWriter&) = delete;
    TPdfFileWriter& operator=(const TPdfFileWriter&) = delete;

    // True when the whole file was written. It is written beside the name and renamed over it
    // once on disk, so any error gives false, leaves an earlier file of that name as it was
    // and no other file behind; LastSaveError then tells why. A link at the name is replaced.
    bool SaveToFile(const std::string& fileName);
    // The message of the error that ended the last failed save ("" after a success).
    const std::string& LastSaveError() const { return lastSaveError_; }
    // The system's error number when a file operation failed (ENOSPC for a full disk), else 0.
    int LastSaveErrno() const { return lastSaveErrno_; }

    // The whole save into an open stream; date 0 stands for now. A document is saved once: a
    // second save raises EPdfInvalidOperation (false from SaveToFile) instead of writing an
    // empty shell, since writing gave every stream's data away.
    void SaveToStream(TStream& destination, TDateTime date = 0);
    // The three steps SaveToStream is made of: the header, then (between pages, any number
    // of times) the objects finished so far, then the rest with the cross-reference.
    void SaveToStreamDirectBegin(TStream& destination, TDateTime date = 0);
    void SaveToStreamDirectPageFlush();
    void SaveToStreamDirectEnd();

    // Writing the file as the pages come, for a caller that knows how many are coming (the
    // PDF window's save): the file is on its way to the disk when the last page is in, and its
    // bytes are those SaveToFile writes. The head of the file (header, catalog, information,
    // page tree) changes with every page, so it is written last, into room left at the start
    // for it as it will be with `pages` pages of an image each; the objects after it go out
    // as soon as their page is complete.
    //
    // Begin once the first page is complete: the file is made then, and when it cannot be,
    // nothing is written as the pages come and End saves as SaveToFile does. True when the
    // pages are being written as they come.
    bool BeginAsPagesCome(const std::string& fileName, int pages);
    // Once each further page is complete (image drawn): writes the pages before it. False when
    // nothing is written as the pages come (any more: a write failed, and End reports it).
    bool PageCame();
    // Writes the rest, as SaveToFile: true when the whole file is in place, else false with
    // LastSaveError. Where the head came out longer or shorter than its room (pages left out,
    // pages sharing an image), the file is written once more, whole, from what was written.
    bool EndAsPagesCome();

private:
    struct TFileAsPagesCome;

    void refuseSecondSave(const char* operation) const;
    void noteSaveError(const std::exception_ptr& error);
    void clearSaveError();
    std::unique_ptr<TPdfWrite> writerOver(TStream& destination) const;
    void writeObjectsFrom(int first, int below, bool holdSaveAtEnd);
    void writeCrossReference(TPdfWrite& writer);
    int firstBodyObject() const;
    std::string headBytes(std::vector<int64_t>& offsets);
    int64_t predictedHeadLength(int pages);
    bool finishAsPagesCome();

    TPdfDocument& document_;
    // Before the output buffer: the buffer goes first, as it writes into the file's stream.
    std::unique_ptr<TFileAsPagesCome> coming_;
    std::unique_ptr<TPdfWrite> saveWriter_;
    bool saveStarted_ = false;
    std::string lastSaveError_;
    int lastSaveErrno_ = 0;
};
