/*
 * Collects a stream object's bytes in memory through a buffered writer and puts them out behind
 * their dictionary. Data that needs no deflating can first move to an unnamed file, from which
 * writing reads it back. Length and Filter are settled only while writing, when the final size is
 * known. Writing gives the data away, so the content can be written only once.
 */
#include "pdf/pdf_stream.h"

#include <algorithm>
#include <vector>

#include "pdf/pdf_deflate.h"
#include "pdf/pdf_document.h"
#include "pdf/pdf_errors.h"
#include "pdf/pdf_write.h"
#include "platform/codepage/codepage.h"
#include "platform/streams/streams.h"
#include "platform/system/unnamed_file.h"

TPdfStream::TPdfStream(TPdfDocument* document)
    : dictionary_(std::make_unique<TPdfDictionary>(document ? &document->Xref() : nullptr)),
      filterName_(!document || document->CompressStreams ? "FlateDecode" : ""),
      content_(std::make_unique<TMemoryStream>()),
      contentWriter_(std::make_unique<TPdfWrite>(
          *content_, document ? document->CodePage() : SystemAnsiCodePage())) {
    // A placeholder: both write paths look this entry up and overwrite its number.
    dictionary_->PutNumber("Length", 0);
}

TPdfStream::~TPdfStream() = default;

std::size_t TPdfStream::ContentSize() {
    if (movedTo_) return movedSize_;
    contentWriter_->Flush();
    return static_cast<std::size_t>(contentWriter_->CurrentOffset());
}

bool TPdfStream::MoveContentTo(const std::shared_ptr<TUnnamedFile>& file) {
    // Data still to be deflated stays, because WriteValue compresses it from memory, while moved
    // data goes out byte for byte.
    if (!file || movedTo_ || filterName_ == "FlateDecode") return false;
    const std::size_t size = ContentSize();
    int64_t offset = 0;
    // The moved fields are still unset here, so a failed append leaves the data to be written from
    // memory.
    if (size == 0 || !file->Append(content_->Memory(), size, &offset)) return false;
    movedTo_ = file;
    movedOffset_ = offset;
    movedSize_ = size;
    // Swapping with an empty vector frees the memory; clearing would keep its capacity.
    std::vector<uint8_t>().swap(content_->Bytes());
    content_->SetPosition(0);
    return true;
}

void TPdfStream::WriteValue(TPdfWrite& writer) {
    if (movedTo_) {
        writeMovedContent(writer);
        return;
    }
    contentWriter_->Flush();
    const uint8_t* data = content_->Memory();
    std::size_t size = static_cast<std::size_t>(contentWriter_->CurrentOffset());
    std::vector<uint8_t> compressed;
    if (filterName_ == "FlateDecode") {
        // 99 bytes go out raw with the filter name cleared, so no Filter entry is put in; 100
        // bytes are deflated.
        if (size >= CompressionThreshold) {
            compressed = DeflatePdfStreamData(data, size);
            data = compressed.data();
            size = compressed.size();
        } else {
            filterName_.clear();
        }
    }
    dictionary_->NumberByKey("Length")->Value = static_cast<int32_t>(size);
    if (!filterName_.empty()) dictionary_->PutName("Filter", filterName_);
    dictionary_->WriteMerged(writer, merged_);
    writer.WriteText("\nstream\n").WriteBytes(data, size).WriteText("endstream");
    // The data has been written once; its memory goes now, not with the document.
    std::vector<uint8_t>().swap(content_->Bytes());
    content_->SetPosition(0);
}

void TPdfStream::writeMovedContent(TPdfWrite& writer) {
    dictionary_->NumberByKey("Length")->Value = static_cast<int32_t>(movedSize_);
    if (!filterName_.empty()) dictionary_->PutName("Filter", filterName_);
    dictionary_->WriteMerged(writer, merged_);
    writer.WriteText("\nstream\n");
    // Read back in pieces: the whole image need not be in memory again at once.
    constexpr std::size_t kPiece = std::size_t(1) << 20;
    // 2.5 MiB is read as 1, 1 and 0.5 MiB. Empty data is never moved, so the piece holds at least
    // one byte and the loop advances.
    std::vector<uint8_t> piece(std::min(kPiece, movedSize_));
    for (std::size_t at = 0; at < movedSize_; at += piece.size()) {
        const std::size_t length = std::min(piece.size(), movedSize_ - at);
        if (!movedTo_->ReadAt(movedOffset_ + int64_t(at), piece.data(), length))
            throw EPdfInvalidOperation("an image could not be read back from its unnamed file");
        writer.WriteBytes(piece.data(), length);
    }
    writer.WriteText("endstream");
    movedTo_.reset();
}
