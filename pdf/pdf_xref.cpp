/*
 * Keeps the document's indirect objects and writes the table that locates them. AddObject takes
 * ownership and gives the object its number, which is also its index in entries_, so lookups need
 * no search. Entry offsets must be filled in before WriteTable runs.
 */
#include "pdf/pdf_xref.h"

#include "pdf/pdf_errors.h"
#include "pdf/pdf_write.h"

TPdfXref::TPdfXref() {
    // Entry 0 is the head of the free list and holds no object, so real numbers start at 1.
    TPdfXrefEntry head;
    head.Status = "f";
    head.Offset = -1;
    head.GenerationNumber = 65535;
    entries_.push_back(std::move(head));
}

TPdfXref::~TPdfXref() {
    // Later objects go first, so nothing outlives what it was made for.
    while (entries_.size() > 1) entries_.pop_back();
}

TPdfObject* TPdfXref::AddObject(std::unique_ptr<TPdfObject> object) {
    if (!object || object->Kind() != TPdfObjectKind::Direct) {
        // An object that is already indirect belongs to a registry; it must not be freed here.
        if (object && object->Kind() == TPdfObjectKind::Indirect) object.release();
        throw EPdfInvalidOperation("AddObject");
    }
    TPdfObject* raw = object.get();
    TPdfXrefEntry entry;
    entry.Status = "n";
    entry.GenerationNumber = raw->GenerationNumber();
    entry.Target = std::move(object);
    entries_.push_back(std::move(entry));
    raw->objectNumber_ = EntryCount() - 1;
    raw->kind_ = TPdfObjectKind::Indirect;
    return raw;
}

TPdfObject* TPdfXref::LookupObject(int32_t number) const {
    // The unsigned comparison also rejects negative numbers, since -1 turns into 4294967295.
    if (static_cast<uint32_t>(number) >= static_cast<uint32_t>(EntryCount())) return nullptr;
    return entries_[number].Target.get();
}

void TPdfXref::WriteTable(TPdfWrite& writer) const {
    writer.WriteText("xref\n0 ").WriteInt(EntryCount()).WriteChar('\n');
    for (const TPdfXrefEntry& entry : entries_) {
        // Each row must be exactly 20 bytes: 10 digits, space, 5 digits, space, status letter,
        // space and newline. The head's offset of -1 comes out as ten zeros.
        writer.WritePaddedInt(entry.Offset, 10).WritePaddedInt(entry.GenerationNumber, 5);
        writer.WriteText(entry.Status).WriteText(" \n");
    }
}
