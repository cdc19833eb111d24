#include "app/page_saver.h"

#include <cmath>
#include <memory>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi.h"
#include "platform/jpeg/jpeg_image.h"
#include "platform/streams/atomic_file.h"

namespace {

// The page resized and encoded as the options say, not yet written.
std::unique_ptr<TJPEGImage> encodePage(TBitmap& page, const PageSaveOptions& options,
                                       const ResizePlan& plan, int encoderThreads) {
    // Both are released on every way out, an exception from the encoder included.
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
    if (options.scanDpiX > 0 && options.scanDpiY > 0 && page.Width() > 0 && page.Height() > 0)
        jpeg->SetDensity(
            {int(std::lround(double(options.scanDpiX) * plan.width / page.Width())),
             int(std::lround(double(options.scanDpiY) * plan.height / page.Height()))});
    jpeg->SetEncoderThreads(encoderThreads);
    jpeg->Compress();
    return jpeg;
}

ResizePlan validPlan(const TBitmap& page, const PageSaveOptions& options) {
    const ResizePlan plan = PlanResize(page.Width(), page.Height(), options);
    if (!plan.Valid()) throw EInvalidPageSize(plan.width, plan.height);
    return plan;
}

}  // namespace

ResizePlan savePageAsJpeg(TBitmap& page, const PageSaveOptions& options, const std::string& path,
                          int encoderThreads) {
    const ResizePlan plan = validPlan(page, options);
    encodePage(page, options, plan, encoderThreads)->SaveToFile(path);
    return plan;
}

ResizePlan savePageAsJpeg(TBitmap& page, const PageSaveOptions& options, TAutomaticName& name,
                          int encoderThreads, const TReservedNames& reserved) {
    const ResizePlan plan = validPlan(page, options);
    const auto jpeg = encodePage(page, options, plan, encoderThreads);
    TAtomicFileWriter file(name.path, {.keepExisting = true});
    jpeg->SaveToStream(file.Stream());
    name.path = CommitUnderAutomaticName(file, name, reserved);
    return plan;
}
