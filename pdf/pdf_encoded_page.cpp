#include "pdf/pdf_encoded_page.h"

#include <exception>

#include "platform/gdi/bitmap.h"
#include "platform/jpeg/gdiplus.h"
#include "platform/jpeg/jpeg_encoder.h"
#include "platform/streams/streams.h"

TEncodedJpegPage EncodeJpegPage(TBitmap& bitmap, const TJpegPageSettings& settings) {
    if (bitmap.PixelFormat() == pfDevice || bitmap.PixelFormat() == pfCustom)
        bitmap.SetPixelFormat(pf24bit);
    TEncodedJpegPage page;
    page.width = bitmap.Width();
    page.height = bitmap.Height();
    TGdipJpegPicture picture;
    picture.Assign(bitmap);
    picture.SetQuality(settings.quality);
    picture.SetEncoderThreads(settings.encoderThreads);
    page.empty = picture.Empty();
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
    TEncodedJpegPage page;
    page.width = width;
    page.height = height;
    // As the picture of an empty bitmap: nothing to encode, and the same when unavailable.
    page.empty = width <= 0 || height <= 0 || !GdiplusAvailable();
    if (page.empty) {
        page.encoded = true;
    } else {
        try {
            page.jpeg = EncodeJpegBgrToMemory(topRow, rowStride, width, height, settings.quality,
                                              settings.encoderThreads);
            page.encoded = true;
        } catch (const std::exception&) {
            page.encoded = false;
        }
    }
    if (settings.fingerprint && width > 0 && height > 0)
        page.fingerprint = Bgr24RowsFingerprint(topRow, rowStride, width, height);
    return page;
}
