#pragma once
// TPdfDocument: the in-memory PDF with its catalog (object 1), information dictionary
// (object 2) and page tree (object 3), the pages, the named image objects and the one page
// canvas; it owns every object through its registry and writes them out on saving.
//
// The scanning window's use, in order:
//   TPdfDocument doc;
//   doc.Info()->SetAuthor("Velorin.exe"); doc.Info()->SetCreationDate(LocalNow());
//   doc.SetPageFormat(0);
//   per page: doc.AddPage(); doc.JpegQuality = q;
//             name = doc.AddBitmapImage(bitmap);
//             page = doc.Canvas()->GetPage();
//             doc.Canvas()->DrawXObject(0, 0, page->PageWidth(), page->PageHeight(), name);
//   if (!doc.SaveToFile(path)) show doc.LastSaveError();
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/pdf_array.h"
#include "pdf/pdf_canvas.h"
#include "pdf/pdf_date.h"
#include "pdf/pdf_dictionary.h"
#include "pdf/pdf_encoded_page.h"
#include "pdf/pdf_errors.h"
#include "pdf/pdf_file_writer.h"
#include "pdf/pdf_fingerprint.h"
#include "pdf/pdf_image.h"
#include "pdf/pdf_page.h"
#include "pdf/pdf_trailer.h"
#include "pdf/pdf_wrappers.h"
#include "pdf/pdf_write.h"
#include "pdf/pdf_xref.h"

class TBitmap;
class TStream;

struct TPdfRect {
    float X = 0, Y = 0, Width = 0, Height = 0;
};

class TPdfDocument {
public:
    // The writer builds neither outlines, PDF/A-1 nor encryption: asking for one raises
    // EPdfInvalidOperation. codePage 0 takes the system's ANSI code page.
    explicit TPdfDocument(bool useOutlines = false, int codePage = 0, bool pdfA1 = false,
                          const void* encryption = nullptr);
    virtual ~TPdfDocument();
    TPdfDocument(const TPdfDocument&) = delete;
    TPdfDocument& operator=(const TPdfDocument&) = delete;

    TPdfInfo* Info() { return &info_; }
    TPdfCatalog* Catalog() { return &catalog_; }
    TPdfCanvas* Canvas() { return canvas_.get(); }

    // 0 A4, 1 A5, 2 A3, 3 Letter, 4 Legal, 5 custom (sizes unchanged); for later pages.
    void SetPageFormat(uint8_t format);
    uint8_t PageFormat() const { return pageFormat_; }
    int DefaultPageWidth() const { return defaultPageWidth_; }
    int DefaultPageHeight() const { return defaultPageHeight_; }
    void SetDefaultPageWidth(int points) { defaultPageWidth_ = points; }
    void SetDefaultPageHeight(int points) { defaultPageHeight_ = points; }

    // Appends a page of the default size and makes it the canvas's page.
    virtual TPdfPage* AddPage();
    const std::vector<TPdfPage*>& PageList() const { return pages_; }
    TPdfDictionary* PagesNode() const { return pagesNode_; }

    // 0: images are stored without loss; otherwise JPEG at this quality.
    int JpegQuality = 0;
    // Streams made while this is on are deflated (from 100 bytes on).
    bool CompressStreams = true;
    // Off: identical bitmaps share one image object.
    bool NoImageFingerprint = false;
    TPdfPageClass DefaultPageClass;

    // The name of an image of the bitmap, reusing an identical earlier one; empty for no
    // bitmap. With a target the image is also drawn there on the current page.
    std::string AddBitmapImage(TBitmap* bitmap);
    std::string AddBitmapImage(TBitmap& bitmap) { return AddBitmapImage(&bitmap); }
    std::string AddBitmapImage(TBitmap& bitmap, const TPdfRect& target);
    // As AddBitmapImage, but a page of greys only or of black and white only is stored in its
    // compact form (EncodeCompactPage); colour pages, and every page without a JPEG quality,
    // as AddBitmapImage stores them.
    std::string AddCompactBitmapImage(TBitmap& bitmap);
    // The name of the image of a page encoded elsewhere (EncodeJpegPage), reusing an identical
    // earlier one: the name, object and bytes AddBitmapImage gives the same page at the same
    // quality.
    std::string AddEncodedJpegImage(const TEncodedJpegPage& page);
    std::string FindImageByFingerprint(const TPdfFingerprint& fingerprint, int width,
                                       int height) const;
    // The index in the XObject list, or -1 when the object already has a name. Errors:
    // EPdfInvalidValue "RegisterXObject: no AObject", "...: no XObject", "...: dup name %s".
    int RegisterXObject(TPdfXObject* object, std::string_view name);
    int RegisterXObject(std::unique_ptr<TPdfXObject> object, std::string_view name);
    // Enters the image into the registry and registers it; "AddXObject: dup name %s",
    // "AddXObject: invalid TPdfImage %s".
    int AddXObject(std::string_view name, std::unique_ptr<TPdfXObject> image);
    TPdfXObject* FindXObject(std::string_view name) const;
    TPdfArray& XObjectList() { return *xobjectList_; }

    // Saving goes through the document's file writer (pdf/pdf_file_writer.h), which holds
    // everything about where the document goes; these are its calls.
    bool SaveToFile(const std::string& fileName) { return fileWriter_->SaveToFile(fileName); }
    // The message of the error that ended the last failed save ("" after a success).
    const std::string& LastSaveError() const { return fileWriter_->LastSaveError(); }
    // The system's error number when a file operation failed (ENOSPC for a full disk), else 0.
    int LastSaveErrno() const { return fileWriter_->LastSaveErrno(); }
    // date 0 stands for now. A document is saved once: a second SaveToStream or SaveToFile
    // raises EPdfInvalidOperation (false from SaveToFile) instead of writing an empty shell.
    void SaveToStream(TStream& destination, TDateTime date = 0) {
        fileWriter_->SaveToStream(destination, date);
    }
    void SaveToStreamDirectBegin(TStream& destination, TDateTime date = 0) {
        fileWriter_->SaveToStreamDirectBegin(destination, date);
    }
    void SaveToStreamDirectPageFlush() { fileWriter_->SaveToStreamDirectPageFlush(); }
    void SaveToStreamDirectEnd() { fileWriter_->SaveToStreamDirectEnd(); }
    // The writer itself, for writing the file as the pages come.
    TPdfFileWriter& FileWriter() { return *fileWriter_; }

    TPdfXref& Xref() { return *xref_; }
    TPdfTrailer& Trailer() { return *trailer_; }
    int CodePage() const { return codePage_; }
    int Charset() const { return charset_; }
    int ScreenDpi() const { return screenDpi_; }
    uint8_t FileVersion() const { return 0; }

private:
    void reset();

    std::unique_ptr<TPdfXref> xref_;
    std::unique_ptr<TPdfTrailer> trailer_;
    std::unique_ptr<TPdfArray> xobjectList_;
    TPdfCatalog catalog_;
    TPdfInfo info_;
    TPdfDictionary* pagesNode_ = nullptr;
    std::unique_ptr<TPdfCanvas> canvas_;
    std::vector<TPdfPage*> pages_;
    int defaultPageWidth_ = 595;
    int defaultPageHeight_ = 842;
    uint8_t pageFormat_ = 0;
    int codePage_ = 0;
    int charset_ = 0;
    int screenDpi_ = 96;
    std::unique_ptr<TPdfFileWriter> fileWriter_;
};
