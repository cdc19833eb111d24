/*
 * Writes the closing part of a PDF; Size and the startxref offset must be set before WriteTrailer
 * runs.
 */
#include "pdf/pdf_trailer.h"

#include "pdf/pdf_write.h"

TPdfTrailer::TPdfTrailer(TPdfXref* xref) : dictionary_(xref) {
    dictionary_.PutNumber("Size", 0);
}

void TPdfTrailer::WriteTrailer(TPdfWrite& writer) {
    writer.WriteText("trailer\n");
    dictionary_.WriteRefOrValue(writer);
    writer.WriteText("\nstartxref\n").WriteInt64(startXref_).WriteText("\n%%EOF\n");
}
