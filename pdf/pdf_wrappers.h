#pragma once
// The catalog and information dictionaries seen through small wrappers with named accessors.
#include <string>
#include <string_view>

#include "pdf/pdf_date.h"

class TPdfDictionary;

class TPdfDictionaryWrapper {
public:
    virtual ~TPdfDictionaryWrapper() = default;
    TPdfDictionary* Data() const { return data_; }
    // Wrapped dictionaries wait for the end of a direct save.
    void SetData(TPdfDictionary* data);

private:
    TPdfDictionary* data_ = nullptr;
};

class TPdfCatalog : public TPdfDictionaryWrapper {
public:
    // 0 /SinglePage, 1 /OneColumn, 2 /TwoColumnLeft, 3 /TwoColumnRight.
    void SetPageLayout(int layout);
    // Only a dictionary whose /Type is /Pages is taken.
    void SetPages(TPdfDictionary* pages);
    // No open action is ever set, so saving removes the key.
    void RefreshOpenAction();
};

class TPdfInfo : public TPdfDictionaryWrapper {
public:
    // Text in the system ANSI code page.
    void SetAuthor(std::string_view author);
    std::string Author() const;
    // Dates read back as 0 when missing or malformed.
    void SetCreationDate(TDateTime value);
    TDateTime CreationDate() const;
    void SetModDate(TDateTime value);
    TDateTime ModDate() const;
    std::string Creator() const;
    std::string Title() const;
    std::string Subject() const;
    std::string Keywords() const;

private:
    void setDate(const char* key, TDateTime value);
    TDateTime date(const char* key) const;
};
