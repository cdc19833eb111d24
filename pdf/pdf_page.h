#pragma once
// TPdfPage: a page dictionary whose first key is its MediaBox [0 0 width height].
#include <functional>
#include <memory>

#include "pdf/pdf_dictionary.h"

class TPdfDocument;
class TPdfArray;

class TPdfPage : public TPdfDictionary {
public:
    explicit TPdfPage(TPdfDocument& document);

    virtual void SetPageWidth(int width);
    virtual void SetPageHeight(int height);
    int PageWidth() const;
    int PageHeight() const;

    TPdfArray* MediaBox() const { return mediaBox_; }
    TPdfDocument& Document() const { return document_; }

private:
    TPdfDocument& document_;
    TPdfArray* mediaBox_;
};

// What the document makes its new pages with.
using TPdfPageClass = std::function<std::unique_ptr<TPdfPage>(TPdfDocument&)>;
