#pragma once
// A page image encoded as JPEG away from the document, on any thread: what AddBitmapImage would
// have stored for the page, ready for TPdfDocument::AddEncodedJpegImage to place it. Encoding
// touches only the page and this record, so pages encode on several workers at once.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pdf/pdf_fingerprint.h"

class TBitmap;

// How the data of an encoded page is to be read: a colour JPEG file, or the compact forms of
// a page of greys only (one-component JPEG) or of black and white only (1 bit a pixel, CCITT
// Group 4 or deflated rows, 1 for white).
enum class TEncodedForm { Jpeg, GreyJpeg, BilevelG4, BilevelFlate };

struct TEncodedJpegPage {
    int width = 0, height = 0;  // the page's size, which a shared image must match
    TEncodedForm form = TEncodedForm::Jpeg;
    // The PDF page's size in points; 0 gives the document's page size (A4).
    int pageWidth = 0, pageHeight = 0;
    bool empty = false;           // no pixels: an image of /Width 0 /Height 0 and no data
    bool encoded = false;         // false: the encoder refused the page
    TPdfFingerprint fingerprint;  // zero when the document shares no images
    std::string jpeg;             // the complete JPEG file, or the data of a compact form
};

struct TJpegPageSettings {
    int quality = 0;          // the document's JpegQuality when the page was added; not 0
    bool fingerprint = true;  // the document shares identical images
    int encoderThreads = 1;   // strips for a page alone; 1 on a busy pool
};

// Raises EPdfEmptyPage for a page 0 wide or 0 high. The encoders below check with it first.
void RefuseEmptyPage(int width, int height);

// The bitmap as AddBitmapImage stores it (a device or custom bitmap is made pf24bit first).
TEncodedJpegPage EncodeJpegPage(TBitmap& bitmap, const TJpegPageSettings& settings);
// Top-down BGR rows, 3 bytes a pixel, rowStride bytes apart (negative for rows stored
// bottom-up, as in a DIB): the bytes and fingerprint of the 24-bit bitmap holding those rows,
// without copying them into one.
TEncodedJpegPage EncodeJpegRows(const uint8_t* topRow, std::ptrdiff_t rowStride, int width,
                                int height, const TJpegPageSettings& settings);
