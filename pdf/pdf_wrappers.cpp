/*
 * Gives typed access to the catalog and information dictionaries without owning them. SetData
 * attaches a dictionary, and the accessors work on it directly; with none attached, setters do
 * nothing and getters return an empty string or 0. The public date accessors all pass through
 * setDate and date, which convert to and from PDF date text.
 */
#include "pdf/pdf_wrappers.h"

#include "pdf/pdf_dictionary.h"
#include "pdf/pdf_text.h"

void TPdfDictionaryWrapper::SetData(TPdfDictionary* data) {
    data_ = data;
    // Marks only the newly attached dictionary; one attached earlier keeps its mark.
    if (data_) data_->SetSaveAtEnd(true);
}

void TPdfCatalog::SetPageLayout(int layout) {
    static const char* const kLayouts[] = {"SinglePage", "OneColumn", "TwoColumnLeft",
                                           "TwoColumnRight"};
    if (!Data() || layout < 0 || layout > 3) return;
    // An existing name object is changed in place, and a new one is added only when the key is
    // missing.
    if (TPdfName* present = Data()->NameByKey("PageLayout"))
        present->Value = kLayouts[layout];
    else
        Data()->PutName("PageLayout", kLayouts[layout]);
}

void TPdfCatalog::SetPages(TPdfDictionary* pages) {
    if (Data() && pages && pages->TypeName() == "Pages") Data()->PutItem("Pages", pages);
}

void TPdfCatalog::RefreshOpenAction() {
    if (Data()) Data()->DeleteItem("OpenAction");
}

void TPdfInfo::SetAuthor(std::string_view author) {
    if (Data()) Data()->PutTextString("Author", author);
}

std::string TPdfInfo::Author() const {
    return Data() ? Data()->TextValueByKey("Author") : "";
}

void TPdfInfo::setDate(const char* key, TDateTime value) {
    if (Data()) Data()->PutText(key, PdfDateText(value));
}

TDateTime TPdfInfo::date(const char* key) const {
    const TPdfText* text = Data() ? Data()->TextByKey(key) : nullptr;
    if (!text) return 0;
    // Dates may be malformed text, so a conversion error is turned into the same 0 as a missing
    // key.
    try {
        return ParsePdfDateText(text->Value);
    } catch (const EConvertError&) {
        return 0;
    }
}

void TPdfInfo::SetCreationDate(TDateTime value) {
    setDate("CreationDate", value);
}
TDateTime TPdfInfo::CreationDate() const {
    return date("CreationDate");
}
void TPdfInfo::SetModDate(TDateTime value) {
    setDate("ModDate", value);
}
TDateTime TPdfInfo::ModDate() const {
    return date("ModDate");
}
std::string TPdfInfo::Creator() const {
    return Data() ? Data()->TextValueByKey("Creator") : "";
}
std::string TPdfInfo::Title() const {
    return Data() ? Data()->TextValueByKey("Title") : "";
}
std::string TPdfInfo::Subject() const {
    return Data() ? Data()->TextValueByKey("Subject") : "";
}
std::string TPdfInfo::Keywords() const {
    return Data() ? Data()->TextValueByKey("Keywords") : "";
}
