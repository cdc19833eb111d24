/*
 * Turns one page's pixels into a TEncodedJpegPage: size, JPEG bytes, outcome flags and, on
 * request, a fingerprint. EncodeJpegPage sends 24-bit bitmaps on to EncodeJpegRows, which hashes
 * the rows while the encoder reads them; other formats go through a TGdipJpegPicture and are
 * hashed afterwards. A page without pixels throws, whereas an encoder's refusal comes back as
 * encoded == false with no bytes.
 */
#include "pdf/pdf_encoded_page.h"

#include <exception>

#include "pdf/pdf_errors.h"
#include "platform/gdi/bitmap.h"
#include "platform/jpeg/gdiplus.h"
#include "platform/jpeg/jpeg_encoder.h"
#include "platform/streams/streams.h"

void RefuseEmptyPage(int width, int height) {
    if (width <= 0 || height <= 0) throw EPdfEmptyPage();
}

TEncodedJpegPage EncodeJpegPage(TBitmap& bitmap, const TJpegPageSettings& settings) {
    RefuseEmptyPage(bitmap.Width(), bitmap.Height());
    // The conversion is made in the caller's own bitmap, which then takes the 24-bit path below.
    if (bitmap.PixelFormat() == pfDevice || bitmap.PixelFormat() == pfCustom)
        bitmap.SetPixelFormat(pf24bit);
    // A 24-bit page is encoded from its rows as they stand, its fingerprint mixed on the way.
    if (bitmap.PixelFormat() == pf24bit) {
        const TBitmap& rows = bitmap;
        return EncodeJpegRows(rows.ScanLine(0), std::ptrdiff_t(rows.BytesPerScanLine()),
                              rows.Width(), rows.Height(), settings);
    }
    TEncodedJpegPage page;
    page.width = bitmap.Width();
    page.height = bitmap.Height();
    TGdipJpegPicture picture;
    picture.Assign(bitmap);
    picture.SetQuality(settings.quality);
    picture.SetEncoderThreads(settings.encoderThreads);
    page.empty = picture.Empty();
    // Nothing to encode counts as encoded, so that false is left to mean a refusal.
    if (page.empty) {
        page.encoded = true;
    } else {
        TMemoryStream stream;
        page.encoded = picture.SaveToStream(stream);
        if (page.encoded)
            page.jpeg.assign(reinterpret_cast<const char*>(stream.Memory()),
                             std::size_t(stream.Size()));
    }
    if (settings.fingerprint) page.fingerprint = BitmapFingerprint(bitmap);
    return page;
}

TEncodedJpegPage EncodeJpegRows(const uint8_t* topRow, std::ptrdiff_t rowStride, int width,
                                int height, const TJpegPageSettings& settings) {
    RefuseEmptyPage(width, height);
    TEncodedJpegPage page;
    page.width = width;
    page.height = height;
    const bool fingerprint = settings.fingerprint;
    // Seed 24 and 3 bytes a pixel match BitmapFingerprint: 100 pixels give 300 bytes there too,
    // (100 * 24 + 7) / 8.
    TPdfRowsFingerprint mixed(24, topRow, rowStride, std::size_t(width) * 3, height);
    const TJpegRowsRead mixRows = [&](int top, int count) { mixed.RowsRead(top, count); };
    // As the picture of a bitmap when the imaging library is unavailable: nothing to encode.
    page.empty = !GdiplusAvailable();
    if (page.empty) {
        page.encoded = true;
    } else {
        try {
            page.jpeg = EncodeJpegBgrToMemory(topRow, rowStride, width, height, settings.quality,
                                              settings.encoderThreads, {},
                                              fingerprint ? mixRows : TJpegRowsRead());
            page.encoded = true;
        } catch (const std::exception&) {
            page.encoded = false;
        }
    }
    // Finish mixes the rows the encoder never reported, so an empty or failed page still gets the
    // fingerprint of all its rows.
    if (fingerprint) page.fingerprint = mixed.Finish();
    return page;
}
