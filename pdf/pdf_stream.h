#pragma once
// TPdfStream: a dictionary and data collected in memory until the stream is written. Data of
// 100 bytes or more is deflated when the filter is FlateDecode; writing releases the data.
#include <memory>
#include <string>

#include "pdf/pdf_dictionary.h"
#include "pdf/pdf_object.h"

class TMemoryStream;
class TPdfDocument;
class TPdfWrite;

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

    static constexpr int CompressionThreshold = 100;

private:
    std::unique_ptr<TPdfDictionary> dictionary_;
    const TPdfDictionary* merged_ = nullptr;
    std::string filterName_;
    std::unique_ptr<TMemoryStream> content_;
    std::unique_ptr<TPdfWrite> contentWriter_;
};

// Base of image objects.
class TPdfXObject : public TPdfStream {
public:
    using TPdfStream::TPdfStream;
};
