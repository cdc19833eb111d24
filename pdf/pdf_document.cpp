/*
 * Builds the object skeleton of a PDF document and adds pages to it. The constructor settles the
 * defaults, then reset() creates the cross-reference table, trailer, catalog, info dictionary and
 * root of the page tree. Objects are handed to xref_ by unique_ptr, while the document keeps plain
 * pointers such as pagesNode_ and pages_ into it. AddPage() hangs a new page under that root and
 * passes it to the one canvas, so drawing goes to the page added last.
 */
#include "pdf/pdf_document.h"

#include "pdf/pdf_stream.h"
#include "pdf/screen_dpi.h"
#include "platform/codepage/codepage.h"

namespace {

struct PageSize {
    int width, height;
};
constexpr PageSize kPageFormats[] = {
    {595, 842},   // A4
    {419, 595},   // A5
    {842, 1190},  // A3
    {612, 792},   // Letter
    {612, 1008},  // Legal
};
// Equal to the number of rows in kPageFormats, as it is also the bound that keeps SetPageFormat
// inside the table.
constexpr uint8_t kCustomFormat = 5;

}  // namespace

TPdfDocument::TPdfDocument(bool useOutlines, int codePage, bool pdfA1, const void* encryption) {
    // Tested before the general refusal below, so that this pair gets its own message.
    if (pdfA1 && encryption)
        throw EPdfInvalidOperation("PDF/A-1 not allowed when encryption is enabled");
    if (useOutlines || pdfA1 || encryption)
        throw EPdfInvalidOperation("TPdfDocument: outlines, PDF/A-1 and encryption are not built");
    DefaultPageClass = [](TPdfDocument& document) { return std::make_unique<TPdfPage>(document); };
    // Code page 0 selects the system's ANSI code page.
    codePage_ = codePage != 0 ? codePage : SystemAnsiCodePage();
    charset_ = CharsetOfCodePage(codePage_);
    SetPageFormat(0);
    screenDpi_ = ScreenLogicalDpi();
    canvas_ = std::make_unique<TPdfCanvas>(*this);
    CompressStreams = true;
    fileWriter_ = std::make_unique<TPdfFileWriter>(*this);
    reset();
}

TPdfDocument::~TPdfDocument() = default;

void TPdfDocument::reset() {
    // These pointers lead into the old xref_, so they go before it is replaced.
    pages_.clear();
    pagesNode_ = nullptr;
    xref_ = std::make_unique<TPdfXref>();
    trailer_ = std::make_unique<TPdfTrailer>(xref_.get());
    xobjectList_ = std::make_unique<TPdfArray>(xref_.get());
    xobjectList_->SetSaveAtEnd(true);

    TPdfDictionary* catalog = xref_->Add(std::make_unique<TPdfDictionary>(xref_.get()));
    catalog->PutName("Type", "Catalog");
    trailer_->Dictionary().PutItem("Root", catalog);
    catalog_.SetData(catalog);
    catalog_.SetPageLayout(0);

    TPdfDictionary* info = xref_->Add(std::make_unique<TPdfDictionary>(xref_.get()));
    info->PutText("Producer", "Plorvex PDF engine 1.18");
    trailer_->Dictionary().PutItem("Info", info);
    info_.SetData(info);
    info_.SetCreationDate(LocalNow());

    TPdfDictionary* pages = xref_->Add(std::make_unique<TPdfDictionary>(xref_.get()));
    pages->PutName("Type", "Pages");
    pages->PutItem("Kids", std::make_unique<TPdfArray>(xref_.get()));
    pages->PutNumber("Count", 0);
    // The tree changes with every page, so a direct save writes it last.
    pages->SetSaveAtEnd(true);
    pagesNode_ = pages;
    catalog_.SetPages(pages);
}

// Sizes are in points: format 1 gives 419 x 595, while format 5 leaves the current width and
// height alone.
void TPdfDocument::SetPageFormat(uint8_t format) {
    pageFormat_ = format;
    // Indices past the table keep the sizes, as the custom format does.
    if (format < kCustomFormat) {
        defaultPageWidth_ = kPageFormats[format].width;
        defaultPageHeight_ = kPageFormats[format].height;
    }
}

TPdfPage* TPdfDocument::AddPage() {
    if (!pagesNode_) throw EPdfInvalidOperation("AddPage");
    TPdfPage* page = xref_->Add(DefaultPageClass(*this));
    pages_.push_back(page);

    TPdfArray* kids = pagesNode_->ArrayByKey("Kids");
    kids->AppendItem(static_cast<TPdfObject*>(page));
    // Taken from Kids itself, so the two agree: the third page makes it 3.
    pagesNode_->PutNumber("Count", kids->ItemCount());

    page->PutName("Type", "Page");
    // A reference to the registered node, so the page does not own its parent.
    page->PutItem("Parent", static_cast<TPdfObject*>(pagesNode_));
    auto resources = std::make_unique<TPdfDictionary>(xref_.get());
    resources->PutItem("Font", std::make_unique<TPdfDictionary>(xref_.get()));
    resources->PutItem("XObject", std::make_unique<TPdfDictionary>(xref_.get()));
    resources->PutItem(
        "ProcSet", std::make_unique<TPdfArray>(xref_.get(), std::initializer_list<std::string_view>{
                                                                "PDF", "Text", "ImageC"}));
    page->PutItem("Resources", std::move(resources));
    // Registered on its own because PDF requires streams to be indirect objects.
    TPdfStream* contents = xref_->Add(std::make_unique<TPdfStream>(this));
    page->PutItem("Contents", static_cast<TPdfObject*>(contents));

    // Comes last, once the page has the Resources and Contents that drawing relies on.
    canvas_->AttachPage(page);
    return page;
}
