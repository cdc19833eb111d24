/*
 * Writes objects as PDF text: WriteValueTo frames what WriteValue produces as a numbered
 * definition, while WriteRefOrValue writes a direct object's value in place and a reference for
 * any other kind.
 */
#include "pdf/pdf_object.h"

#include "pdf/pdf_errors.h"
#include "pdf/pdf_write.h"

void TPdfObject::WriteValue(TPdfWrite&) {}

void TPdfObject::WriteRefOrValue(TPdfWrite& writer) {
    if (kind_ == TPdfObjectKind::Direct) {
        WriteValue(writer);
        return;
    }
    writer.WriteIntSpace(objectNumber_).WriteIntSpace(generationNumber_).WriteChar('R');
}

void TPdfObject::WriteValueTo(TPdfWrite& writer) {
    if (kind_ != TPdfObjectKind::Indirect) throw EPdfInvalidOperation("WriteValueTo");
    writer.WriteIntSpace(objectNumber_).WriteIntSpace(generationNumber_).WriteText("obj\n");
    WriteValue(writer);
    writer.WriteText("\nendobj\n");
}

// Only the number is needed: with generation left at 0, object 12 is referred to as "12 0 R".
TPdfVirtualObject::TPdfVirtualObject(int32_t objectNumber) {
    kind_ = TPdfObjectKind::Virtual;
    objectNumber_ = objectNumber;
}

void TPdfNull::WriteValue(TPdfWrite& writer) {
    writer.WriteText("null");
}

void TPdfNumber::WriteValue(TPdfWrite& writer) {
    writer.WriteInt(Value);
}

void TPdfReal::WriteValue(TPdfWrite& writer) {
    writer.WriteReal(Value);
}
