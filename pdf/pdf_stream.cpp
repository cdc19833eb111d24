#include "pdf/pdf_stream.h"

#include "pdf/pdf_deflate.h"
#include "pdf/pdf_document.h"
#include "pdf/pdf_write.h"
#include "platform/streams/streams.h"

TPdfStream::TPdfStream(TPdfDocument* document)
    : dictionary_(std::make_unique<TPdfDictionary>(document ? &document->Xref() : nullptr)),
      filterName_(!document || document->CompressStreams ? "FlateDecode" : ""),
      content_(std::make_unique<TMemoryStream>()),
      contentWriter_(std::make_unique<TPdfWrite>(document, *content_)) {
    dictionary_->PutNumber("Length", 0);
}

TPdfStream::~TPdfStream() = default;

void TPdfStream::WriteValue(TPdfWrite& writer) {
    contentWriter_->Flush();
    const uint8_t* data = content_->Memory();
    std::size_t size = static_cast<std::size_t>(contentWriter_->CurrentOffset());
    std::vector<uint8_t> compressed;
    if (filterName_ == "FlateDecode") {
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
