/*
 * Keeps a page's size in its MediaBox array alone, so setters and getters work on the very numbers
 * that get written.
 */
#include "pdf/pdf_page.h"

#include "pdf/pdf_array.h"
#include "pdf/pdf_document.h"

TPdfPage::TPdfPage(TPdfDocument& document) : TPdfDictionary(&document.Xref()), document_(document) {
    auto box = std::make_unique<TPdfArray>(
        &document.Xref(), std::initializer_list<int>{0, 0, document.DefaultPageWidth(),
                                                     document.DefaultPageHeight()});
    // Taken before the move, which hands the array to the dictionary; the pointer is good only
    // while that entry stays.
    mediaBox_ = box.get();
    PutItem("MediaBox", std::move(box));
    // SaveToStreamDirectPageFlush skips the page, leaving it to SaveToStreamDirectEnd.
    SetSaveAtEnd(true);
}

void TPdfPage::SetPageWidth(int width) {
    static_cast<TPdfNumber*>(mediaBox_->ItemAt(2))->Value = width;
}

void TPdfPage::SetPageHeight(int height) {
    static_cast<TPdfNumber*>(mediaBox_->ItemAt(3))->Value = height;
}

int TPdfPage::PageWidth() const {
    return static_cast<TPdfNumber*>(mediaBox_->ItemAt(2))->Value;
}

int TPdfPage::PageHeight() const {
    return static_cast<TPdfNumber*>(mediaBox_->ItemAt(3))->Value;
}
