/*
 * Stores the items of a PDF array and writes them between square brackets. Direct objects are
 * owned here, while an indirect one is kept as a virtual object that holds its number, which
 * ItemAt looks up in the registry.
 */
#include "pdf/pdf_array.h"

#include "pdf/pdf_errors.h"
#include "pdf/pdf_text.h"
#include "pdf/pdf_write.h"
#include "pdf/pdf_xref.h"

TPdfArray::TPdfArray(TPdfXref* xref, std::initializer_list<int> numbers) : xref_(xref) {
    for (const int n : numbers) AppendItem(std::make_unique<TPdfNumber>(n));
}

TPdfArray::TPdfArray(TPdfXref* xref, std::initializer_list<std::string_view> names) : xref_(xref) {
    for (const std::string_view n : names) AppendItem(std::make_unique<TPdfName>(std::string(n)));
}

TPdfArray::TPdfArray(TPdfXref* xref, std::initializer_list<double> reals) : xref_(xref) {
    for (const double r : reals) AppendItem(std::make_unique<TPdfReal>(r));
}

int TPdfArray::AppendItem(std::unique_ptr<TPdfObject> object) {
    if (!object) return -1;
    // The registry owns an indirect object; the array holds a reference to it.
    if (object->Kind() == TPdfObjectKind::Indirect) return AppendItem(object.release());
    items_.push_back(std::move(object));
    return ItemCount() - 1;
}

int TPdfArray::AppendItem(TPdfObject* object) {
    if (!object) return -1;
    // Searched before the kind check, so a direct object already held returns its index instead of
    // raising. The comparison is by address and a reference is a separate object, so an indirect
    // object appended twice gets two references.
    for (int i = 0; i < ItemCount(); ++i)
        if (items_[i].get() == object) return i;
    if (object->Kind() == TPdfObjectKind::Direct) throw EPdfInvalidOperation("AppendItem");
    items_.push_back(std::make_unique<TPdfVirtualObject>(object->ObjectNumber()));
    return ItemCount() - 1;
}

TPdfObject* TPdfArray::ItemAt(int index) const {
    // Raises std::out_of_range for a bad index, negative ones included.
    TPdfObject* item = items_.at(index).get();
    if (item->Kind() != TPdfObjectKind::Virtual) return item;
    return xref_ ? xref_->LookupObject(item->ObjectNumber()) : nullptr;
}

void TPdfArray::WriteValue(TPdfWrite& writer) {
    writer.WriteChar('[');
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // An item with its own delimiters needs no space before it, as with a nested array.
        if (i > 0 && !items_[i]->SelfDelimited()) writer.WriteChar(' ');
        items_[i]->WriteRefOrValue(writer);
    }
    writer.WriteChar(']');
}
