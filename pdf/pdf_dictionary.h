#pragma once
// TPdfDictionary: keys in the order they were put; putting a key again moves it to the end.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/pdf_object.h"
#include "pdf/pdf_text.h"

class TPdfXref;
class TPdfName;
class TPdfText;
class TPdfNumber;
class TPdfReal;
class TPdfArray;

struct TPdfDictionaryElement {
    std::unique_ptr<TPdfName> Key;
    std::unique_ptr<TPdfObject> Value;
};

class TPdfDictionary : public TPdfObject {
public:
    explicit TPdfDictionary(TPdfXref* xref = nullptr) : xref_(xref) {}
    ~TPdfDictionary() override;

    // Replaces any element of that key, then appends. A missing value leaves the key absent
    // and raises EPdfInvalidValue "TPdfDictionaryElement".
    void PutItem(std::string_view key, std::unique_ptr<TPdfObject> value);
    // A registered object, put as a new reference. A direct object owned elsewhere raises
    // EPdfInvalidOperation "PutItem".
    void PutItem(std::string_view key, TPdfObject* value);
    void PutName(std::string_view key, std::string_view name);
    void PutNumber(std::string_view key, int32_t value);
    void PutText(std::string_view key, std::string_view bytes);
    void PutTextString(std::string_view key, std::string_view ansiText);
    void DeleteItem(std::string_view key);
    bool HasKey(std::string_view key) const;

    // Lookups never fail: none for a missing key or a class that does not match.
    TPdfObject* ValueByKey(std::string_view key) const;
    TPdfNumber* NumberByKey(std::string_view key) const;
    TPdfText* TextByKey(std::string_view key) const;
    TPdfReal* RealByKey(std::string_view key) const;
    TPdfName* NameByKey(std::string_view key) const;
    TPdfDictionary* DictionaryByKey(std::string_view key) const;
    TPdfArray* ArrayByKey(std::string_view key) const;
    // The value's text read as UTF-8, in the system ANSI code page; empty when missing.
    std::string TextValueByKey(std::string_view key) const;
    std::string TypeName() const;

    int ItemCount() const { return static_cast<int>(elements_.size()); }
    const TPdfDictionaryElement& ElementAt(int index) const { return elements_[index]; }
    TPdfXref* Xref() const { return xref_; }
    void SetXref(TPdfXref* xref) { xref_ = xref; }

    void WriteMerged(TPdfWrite& writer, const TPdfDictionary* other);
    void WriteValue(TPdfWrite& writer) override { WriteMerged(writer, nullptr); }
    bool SelfDelimited() const override { return true; }

private:
    void writeElements(TPdfWrite& writer) const;

    TPdfXref* xref_;
    std::vector<TPdfDictionaryElement> elements_;
};
