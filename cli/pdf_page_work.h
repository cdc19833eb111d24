#pragma once
// What a worker of velorin-scan pdf does with a delivered page before the document takes it:
// the page is read from its DIB's own rows where they are plain (24, 8 or 1 bits a pixel) and
// painted into a 24-bit bitmap only where they are not, and it counts the memory it holds.
#include <cstddef>
#include <string>

#include "cli/options.h"
#include "ocr/page_recognizer.h"
#include "pdf/pdf_encoded_page.h"
#include "platform/system/velorin_system.h"
#include "twain/twain.h"

// A page taken from the layer, freed when its last owner lets go of it (a job that never ran
// included).
struct TOwnedDib {
    int number = 0;
    HGLOBAL dib = nullptr;
    TOwnedDib(int pageNumber, HGLOBAL handle) : number(pageNumber), dib(handle) {}
    ~TOwnedDib() { Free(); }
    TOwnedDib(const TOwnedDib&) = delete;
    TOwnedDib& operator=(const TOwnedDib&) = delete;
    void Free() {
        TWAIN_FreeDib(dib);
        dib = nullptr;
    }
};

// The page as the PDF's colour image, the DIB freed as soon as it has been read. A 24-bit page
// is encoded straight from its bottom-up rows: the same bytes and fingerprint as the page
// painted into a bitmap, without the copy. Raises EPageTooLarge as painting does.
TEncodedJpegPage EncodeDibAsJpeg(TOwnedDib& owned, const TJpegPageSettings& settings);
// The page in the compact form of its colours (grey, black and white) or as colour JPEG.
TEncodedJpegPage EncodeDibCompactly(TOwnedDib& owned, const TJpegPageSettings& settings);
// The page's words, read while its DIB is still there.
TOcrResult RecognizeDib(TOwnedDib& owned, int dpi, const std::string& languages);
// Whether a delivered page is blank, looked at from its DIB's own rows where they are plain,
// row by row as it paints: no 24-bit copy of the page is made for it.
bool IsBlankDib(HGLOBAL dib, int dpi);
// What a page holds while a worker makes it into its image: its DIB, and the 24-bit bitmap it
// is painted into first where it cannot be read from its own rows (deskewed, recognised or
// encoded from another depth), so the pages let in keep within their memory.
std::size_t PdfPageWorkBytes(const TScanOptions& options, HGLOBAL dib);
