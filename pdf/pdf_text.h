#pragma once
// String-like objects: literal and hexadecimal strings, names and prepared raw syntax.
#include <string>
#include <string_view>

#include "pdf/pdf_object.h"

// Bytes in the document's code page.
class TPdfText : public TPdfObject {
public:
    explicit TPdfText(std::string value = {}) : Value(std::move(value)) {}
    void WriteValue(TPdfWrite& writer) override;
    bool SelfDelimited() const override { return true; }
    std::string Value;
};

// A name without its slash.
class TPdfName : public TPdfText {
public:
    using TPdfText::TPdfText;
    void WriteValue(TPdfWrite& writer) override;
};

// PDF syntax prepared by the caller, written unchanged.
class TPdfRawText : public TPdfText {
public:
    using TPdfText::TPdfText;
    void WriteValue(TPdfWrite& writer) override;
    bool SelfDelimited() const override { return false; }
};

// UTF-8 text: a literal string when code page 1252 holds it unchanged, else UTF-16 hex.
class TPdfTextUTF8 : public TPdfObject {
public:
    explicit TPdfTextUTF8(std::string utf8 = {}) : Value(std::move(utf8)) {}
    void WriteValue(TPdfWrite& writer) override;
    bool SelfDelimited() const override { return true; }
    std::string Value;
};

// Made from text in the system ANSI code page, kept as UTF-8.
class TPdfTextString : public TPdfTextUTF8 {
public:
    explicit TPdfTextString(std::string_view ansiText);
};
