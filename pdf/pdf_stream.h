#pragma once
// TPdfStream: a dictionary and data collected in memory until the stream is written. Data of
// 100 bytes or more is deflated when the filter is FlateDecode; writing releases the data.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "pdf/pdf_dictionary.h"
#include "pdf/pdf_object.h"

class TMemoryStream;
class TPdfDocument;
class TPdfWrite;
class TUnnamedFile;

class TPdfStream : public TPdfObject {
public:
    // Not registered: the caller enters it into the document's registry (TPdfXref::Add) when
    // it is to be an indirect object. With no document, streams compress and the dictionary
    // has no registry.
    explicit TPdfStream(TPdfDocument* document);
    ~TPdfStream() override;

    TPdfDictionary& Dictionary() { return *dictionary_; }
    const TPdfDictionary& Dictionary() const { return *dictionary_; }
    // Written inside this stream's dictionary after its own elements; not owned.
    void SetMergedDictionary(const TPdfDictionary* merged) { merged_ = merged; }
    const std::string& FilterName() const { return filterName_; }
    void SetFilterName(std::string name) { filterName_ = std::move(name); }
    TPdfWrite& ContentWriter() { return *contentWriter_; }
    TMemoryStream& ContentStream() { return *content_; }

    void WriteValue(TPdfWrite& writer) override;

    // Bytes of data collected so far.
    std::size_t ContentSize();
    // Moves the data of a stream that is written as it is (no FlateDecode: a JPEG image) into
    // the file, to be read back when the stream is written, so a document's images need not
    // all wait in memory. False, and the data kept in memory, when it cannot be moved.
    bool MoveContentTo(const std::shared_ptr<TUnnamedFile>& file);

    static constexpr int CompressionThreshold = 100;

private:
    void writeMovedContent(TPdfWrite& writer);

    std::unique_ptr<TPdfDictionary> dictionary_;
    const TPdfDictionary* merged_ = nullptr;
    std::string filterName_;
    std::unique_ptr<TMemoryStream> content_;
    std::unique_ptr<TPdfWrite> contentWriter_;
    std::shared_ptr<TUnnamedFile> movedTo_;  // set when the data waits in this file
    int64_t movedOffset_ = 0;
    std::size_t movedSize_ = 0;
};

// Base of image objects.
class TPdfXObject : public TPdfStream {
public:
    using TPdfStream::TPdfStream;
};
