/*
 * Serialises the string-like PDF objects, each choosing its syntax from its content. Text that
 * can't stand as single bytes becomes a hexadecimal UTF-16 string, and the rest becomes an escaped
 * literal in parentheses.
 */
#include "pdf/pdf_text.h"

#include "pdf/pdf_write.h"
#include "platform/codepage/codepage.h"

namespace {

bool holdsLeadByte(std::string_view text, int codePage) {
    if (!IsMultiByteCodePage(codePage)) return false;
    for (const char c : text)
        if (IsLeadByte(codePage, static_cast<uint8_t>(c))) return true;
    return false;
}

}  // namespace

void TPdfText::WriteValue(TPdfWrite& writer) {
    // The lead-byte test uses the code page the text is in: the document's.
    if (holdsLeadByte(Value, writer.CodePage())) {
        // FEFF is the byte order mark that tells a reader the hex digits are big-endian UTF-16.
        writer.WriteText("<FEFF").WriteAnsiAsUtf16Hex(Value).WriteChar('>');
        return;
    }
    writer.WriteChar('(').WriteEscapedText(Value).WriteChar(')');
}

void TPdfName::WriteValue(TPdfWrite& writer) {
    writer.WriteChar('/').WriteEscapedName(Value);
}

void TPdfRawText::WriteValue(TPdfWrite& writer) {
    writer.WriteText(Value);
}

void TPdfTextUTF8::WriteValue(TPdfWrite& writer) {
    const std::u16string units = Utf8ToUtf16(Value);
    bool latin = true;
    for (const char16_t unit : units)
        if (!Cp1252KeepsCodePoint(unit)) {
            // One character outside the code page sends the whole text to the hex form, since a
            // string can't mix both.
            latin = false;
            break;
        }
    if (latin) {
        // Every character is its own byte in code page 1252.
        std::string bytes(units.size(), '\0');
        for (std::size_t i = 0; i < units.size(); ++i) bytes[i] = static_cast<char>(units[i]);
        writer.WriteChar('(').WriteEscapedText(bytes).WriteChar(')');
        return;
    }
    writer.WriteText("<FEFF").WriteUtf16Hex(units.data(), units.size()).WriteChar('>');
}

// The conversion runs before the base is built, so Value holds UTF-8 from the start.
TPdfTextString::TPdfTextString(std::string_view ansiText)
    : TPdfTextUTF8(ConvertCodePage(ansiText, SystemAnsiCodePage(), CP_UTF8)) {}
