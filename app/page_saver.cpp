#include "app/page_saver.h"

#include <memory>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi.h"
#include "platform/jpeg/jpeg_image.h"

ResizePlan savePageAsJpeg(TBitmap& page, const PageSaveOptions& options, const std::string& path,
                          int encoderThreads) {
    const ResizePlan plan = PlanResize(page.Width(), page.Height(), options);
    if (!plan.Valid()) throw EInvalidPageSize(plan.width, plan.height);

    // Both are released on every way out, an exception from the encoder or the file included.
    auto working = std::make_unique<TBitmap>();
    auto jpeg = std::make_unique<TJPEGImage>();
    if (!plan.stretch) {
        // Shares the page's pixels: at 100 % saving costs the encoding and nothing more.
        working->Assign(page);
    } else {
        working->SetPixelFormat(pf24bit);
        working->SetSize(plan.width, plan.height);
        SetStretchBltMode(working->Canvas().Handle(), HALFTONE);
        StretchBlt(working->Canvas().Handle(), 0, 0, plan.width, plan.height,
                   page.Canvas().Handle(), 0, 0, page.Width(), page.Height(), SRCCOPY);
    }
    jpeg->Assign(*working);
    jpeg->SetCompressionQuality(options.quality);
    jpeg->SetEncoderThreads(encoderThreads);
    jpeg->Compress();
    jpeg->SaveToFile(path);
    return plan;
}
