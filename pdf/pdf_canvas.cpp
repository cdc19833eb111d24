/*
 * Turns drawing calls into PDF operators appended to the attached page's content stream.
 * AttachPage looks up the stream and the font resources once and keeps the pointers; the operator
 * methods write through that stream and do nothing while there is none. An XObject is entered in
 * the page's resources, then drawn between a saved and a restored graphics state.
 */
#include "pdf/pdf_canvas.h"

#include <string>

#include "pdf/pdf_document.h"
#include "pdf/pdf_errors.h"
#include "pdf/pdf_page.h"
#include "pdf/pdf_stream.h"
#include "pdf/pdf_write.h"

TPdfCanvas::TPdfCanvas(TPdfDocument& document)
    : document_(document), deviceToPoints_(72.0f / document.ScreenDpi()) {}

// A null page detaches the canvas, and GetPage then throws. The resolution is read again here; at
// 96 DPI the factor is 72 / 96 = 0.75.
void TPdfCanvas::AttachPage(TPdfPage* page) {
    page_ = page;
    TPdfDictionary* resources = page ? page->DictionaryByKey("Resources") : nullptr;
    pageFonts_ = resources ? resources->DictionaryByKey("Font") : nullptr;
    contentStream_ = page ? dynamic_cast<TPdfStream*>(page->ValueByKey("Contents")) : nullptr;
    deviceToPoints_ = 72.0f / document_.ScreenDpi();
}

TPdfPage* TPdfCanvas::GetPage() const {
    if (!page_) throw EPdfInvalidOperation("GetPage");
    return page_;
}

void TPdfCanvas::DrawXObject(float x, float y, float width, float height, std::string_view name) {
    TPdfXObject* object = document_.FindXObject(name);
    if (!object) throw EPdfInvalidValue("DrawXObject: unknown " + std::string(name));
    // The lookups throw before anything is written, so a failure leaves no unmatched q in the
    // stream.
    TPdfDictionary* resources = page_ ? page_->DictionaryByKey("Resources") : nullptr;
    TPdfDictionary* xobjects = resources ? resources->DictionaryByKey("XObject") : nullptr;
    if (!xobjects) throw EPdfInvalidValue("DrawXObject: no XObject");
    if (!xobjects->HasKey(name)) xobjects->PutItem(name, object);

    SaveGraphicsState();
    // With width 200, height 100, x 50 and y 60 the corner (1, 1) lands on (250, 160).
    ConcatMatrix(width, 0, 0, height, x, y, 6);
    PaintXObject(name);
    RestoreGraphicsState();
}

void TPdfCanvas::SaveGraphicsState() {
    if (contentStream_) contentStream_->ContentWriter().WriteText("q\n");
}

void TPdfCanvas::RestoreGraphicsState() {
    if (contentStream_) contentStream_->ContentWriter().WriteText("Q\n");
}

void TPdfCanvas::ConcatMatrix(float a, float b, float c, float d, float e, float f, int decimals) {
    if (!contentStream_) return;
    TPdfWrite& w = contentStream_->ContentWriter();
    w.WriteRealFixed(a, decimals).WriteRealFixed(b, decimals).WriteRealFixed(c, decimals);
    w.WriteRealFixed(d, decimals).WriteRealFixed(e, decimals).WriteRealFixed(f, decimals);
    w.WriteText("cm\n");
}

void TPdfCanvas::PaintXObject(std::string_view name) {
    if (!contentStream_) return;
    contentStream_->ContentWriter().WriteChar('/').WriteEscapedName(name).WriteText(" Do\n");
}
