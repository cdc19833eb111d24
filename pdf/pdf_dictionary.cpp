/*
 * Keeps a PDF dictionary as a list of key and value elements, searched linearly and written in
 * order. Direct values are owned by their element; registered objects are held as references by
 * object number and looked up in the registry when read. The other Put methods go through PutItem
 * and the typed lookups through ValueByKey, so replacement and reference handling each live in one
 * place.
 */
#include "pdf/pdf_dictionary.h"

#include <algorithm>

#include "pdf/pdf_array.h"
#include "pdf/pdf_errors.h"
#include "pdf/pdf_text.h"
#include "pdf/pdf_write.h"
#include "pdf/pdf_xref.h"
#include "platform/codepage/codepage.h"

TPdfDictionary::~TPdfDictionary() = default;

// An indirect object must be registered already: release gives up this pointer, and the dictionary
// does not delete the object.
void TPdfDictionary::PutItem(std::string_view key, std::unique_ptr<TPdfObject> value) {
    // The registry owns an indirect object; the dictionary holds a reference to it.
    if (value && value->Kind() == TPdfObjectKind::Indirect) return PutItem(key, value.release());
    DeleteItem(key);
    if (!value) throw EPdfInvalidValue("TPdfDictionaryElement");
    elements_.push_back({std::make_unique<TPdfName>(std::string(key)), std::move(value)});
}

void TPdfDictionary::PutItem(std::string_view key, TPdfObject* value) {
    // Tested before DeleteItem, so a refused direct object leaves the old element in place.
    if (value && value->Kind() == TPdfObjectKind::Direct) throw EPdfInvalidOperation("PutItem");
    DeleteItem(key);
    if (!value) throw EPdfInvalidValue("TPdfDictionaryElement");
    elements_.push_back({std::make_unique<TPdfName>(std::string(key)),
                         std::make_unique<TPdfVirtualObject>(value->ObjectNumber())});
}

void TPdfDictionary::PutName(std::string_view key, std::string_view name) {
    PutItem(key, std::make_unique<TPdfName>(std::string(name)));
}

void TPdfDictionary::PutNumber(std::string_view key, int32_t value) {
    PutItem(key, std::make_unique<TPdfNumber>(value));
}

void TPdfDictionary::PutText(std::string_view key, std::string_view bytes) {
    PutItem(key, std::make_unique<TPdfText>(std::string(bytes)));
}

void TPdfDictionary::PutTextString(std::string_view key, std::string_view ansiText) {
    PutItem(key, std::make_unique<TPdfTextString>(ansiText));
}

void TPdfDictionary::DeleteItem(std::string_view key) {
    // Erasing the first match is enough, because PutItem deletes before it appends and a key
    // occurs at most once.
    const auto it =
        std::find_if(elements_.begin(), elements_.end(),
                     [&](const TPdfDictionaryElement& e) { return e.Key->Value == key; });
    if (it != elements_.end()) elements_.erase(it);
}

bool TPdfDictionary::HasKey(std::string_view key) const {
    for (const TPdfDictionaryElement& element : elements_)
        if (element.Key->Value == key) return true;
    return false;
}

// A reference is resolved, so callers get the registered object itself. Without a registry the
// result is null, even though HasKey is true for the same key.
TPdfObject* TPdfDictionary::ValueByKey(std::string_view key) const {
    for (const TPdfDictionaryElement& element : elements_) {
        if (element.Key->Value != key) continue;
        TPdfObject* value = element.Value.get();
        if (value->Kind() != TPdfObjectKind::Virtual) return value;
        return xref_ ? xref_->LookupObject(value->ObjectNumber()) : nullptr;
    }
    return nullptr;
}

// The cast applies to the resolved object, and dynamic_cast passes null through, so a missing key
// and a wrong class look the same to the caller. The typed lookups below work alike.
TPdfNumber* TPdfDictionary::NumberByKey(std::string_view key) const {
    return dynamic_cast<TPdfNumber*>(ValueByKey(key));
}
TPdfText* TPdfDictionary::TextByKey(std::string_view key) const {
    return dynamic_cast<TPdfText*>(ValueByKey(key));
}
TPdfReal* TPdfDictionary::RealByKey(std::string_view key) const {
    return dynamic_cast<TPdfReal*>(ValueByKey(key));
}
TPdfName* TPdfDictionary::NameByKey(std::string_view key) const {
    return dynamic_cast<TPdfName*>(ValueByKey(key));
}
TPdfDictionary* TPdfDictionary::DictionaryByKey(std::string_view key) const {
    return dynamic_cast<TPdfDictionary*>(ValueByKey(key));
}
TPdfArray* TPdfDictionary::ArrayByKey(std::string_view key) const {
    return dynamic_cast<TPdfArray*>(ValueByKey(key));
}

// A value that is neither kind of text gives an empty string, the same as a missing key.
std::string TPdfDictionary::TextValueByKey(std::string_view key) const {
    const TPdfObject* value = ValueByKey(key);
    std::string utf8;
    if (const auto* text = dynamic_cast<const TPdfText*>(value))
        utf8 = text->Value;
    else if (const auto* wide = dynamic_cast<const TPdfTextUTF8*>(value))
        utf8 = wide->Value;
    else
        return {};
    return ConvertCodePage(utf8, CP_UTF8, SystemAnsiCodePage());
}

std::string TPdfDictionary::TypeName() const {
    const TPdfName* type = NameByKey("Type");
    return type ? type->Value : std::string();
}

void TPdfDictionary::writeElements(TPdfWrite& writer) const {
    for (const TPdfDictionaryElement& element : elements_) {
        element.Key->WriteRefOrValue(writer);
        // Without the space a key Count and a number 3 would read as the single name Count3.
        if (!element.Value->SelfDelimited()) writer.WriteChar(' ');
        element.Value->WriteRefOrValue(writer);
    }
}

// The other dictionary's elements follow inside the same brackets. Keys are not compared across
// the two, so a key present in both is written twice.
void TPdfDictionary::WriteMerged(TPdfWrite& writer, const TPdfDictionary* other) {
    writer.WriteText("<<");
    writeElements(writer);
    if (other) other->writeElements(writer);
    writer.WriteText(">>");
}
