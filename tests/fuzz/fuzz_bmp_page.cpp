// A cache file as the PDF window and the PDF writer use it: read, thumbnailed, previewed,
// turned and written back, and put into a PDF page as its JPEG image.
#include <cstring>
#include <memory>

#include "pdf/pdf_document.h"
#include "pdfscan/page_bitmaps.h"
#include "pdfscan/page_geometry.h"
#include "platform/gdi/bitmap.h"
#include "platform/jpeg/gdiplus.h"
#include "platform/streams/streams.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

bool SamePixels(const TBitmap& a, const TBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    const std::size_t used = std::size_t(a.Width()) * 3;
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), used) != 0) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool jpegStarted = GdiplusStartupLayer();
    FUZZ_CHECK(jpegStarted);

    TMemoryStream file;
    file.WriteBuffer(data, int64_t(size));
    file.SetPosition(0);
    TBitmap page;
    try {
        page.LoadFromStream(file);
    } catch (const EInvalidGraphic&) {
        return 0;
    } catch (const EStreamError&) {
        return 0;
    }
    // What loads is backed by bytes of the file: at most eight pixels a byte.
    FUZZ_CHECK(uint64_t(page.Width()) * uint64_t(page.Height()) <= 8 * uint64_t(size));

    const std::unique_ptr<TBitmap> thumbnail = MakeThumbnailBitmap(page, 150, 150);
    FUZZ_CHECK(thumbnail->Width() == 150 && thumbnail->Height() == 150);
    const TDrawSize drawn = PreviewDrawSize(page.Width(), page.Height(), 466, 487);
    const std::unique_ptr<TBitmap> preview = MakePreviewBitmap(page, drawn);

    // Turning twice gives back every pixel of the page in 24 bits, and the turned page is
    // written and read back as the turn button does with its cache file.
    TBitmap upright;
    upright.Assign(page);
    upright.SetPixelFormat(pf24bit);
    TBitmap turned;
    turned.Assign(page);
    Rotate180(turned);
    TMemoryStream written;
    turned.SaveToStream(written);
    written.SetPosition(0);
    TBitmap reread;
    reread.LoadFromStream(written);
    Rotate180(reread);
    FUZZ_CHECK(SamePixels(reread, upright));

    TPdfDocument document;
    document.SetPageFormat(0);
    document.AddPage();
    document.JpegQuality = int(size % 96) + 5;
    if (page.Width() == 0 || page.Height() == 0) {
        // A page of no pixels is refused by the writer, never stored as an empty image.
        bool refused = false;
        try {
            document.AddBitmapImage(page);
        } catch (const EPdfEmptyPage&) {
            refused = true;
        }
        FUZZ_CHECK(refused);
        return 0;
    }
    const std::string name = document.AddBitmapImage(page);
    TPdfPage* pdfPage = document.Canvas()->GetPage();
    document.Canvas()->DrawXObject(0, 0, float(pdfPage->PageWidth()), float(pdfPage->PageHeight()),
                                   name);
    TMemoryStream pdf;
    document.SaveToStream(pdf);
    FUZZ_CHECK(pdf.Size() > 0);
    return 0;
}
