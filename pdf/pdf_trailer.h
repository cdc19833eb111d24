#pragma once
// TPdfTrailer: the trailer dictionary and the offset of the cross-reference section.
#include <cstdint>
#include <memory>

#include "pdf/pdf_dictionary.h"

class TPdfWrite;
class TPdfXref;

class TPdfTrailer {
public:
    explicit TPdfTrailer(TPdfXref* xref);

    TPdfDictionary& Dictionary() { return dictionary_; }
    int64_t StartXref() const { return startXref_; }
    void SetStartXref(int64_t offset) { startXref_ = offset; }

    // "trailer\n" dictionary "\nstartxref\n" offset "\n%%EOF\n".
    void WriteTrailer(TPdfWrite& writer);

private:
    TPdfDictionary dictionary_;
    int64_t startXref_ = 0;
};
