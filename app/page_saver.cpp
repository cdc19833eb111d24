#include "app/page_saver.h"

#include <cmath>
#include <memory>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi.h"
#include "platform/jpeg/jpeg_image.h"
#include "platform/streams/atomic_file.h"
#include "platform/streams/streams.h"

namespace {

// The scan's resolution in proportion to the size written, so the file keeps the paper's size.
TJpegDensity densityWritten(const PageSaveOptions& options, const ResizePlan& plan, int width,
                            int height) {
    if (options.scanDpiX <= 0 || options.scanDpiY <= 0 || width <= 0 || height <= 0) return {};
    return {int(std::lround(double(options.scanDpiX) * plan.width / width)),
            int(std::lround(double(options.scanDpiY) * plan.height / height))};
}

}  // namespace

TEncodedPageFile encodePageAsJpeg(TBitmap& page, const PageSaveOptions& options,
                                  int encoderThreads) {
    const ResizePlan plan = PlanPageSave(page.Width(), page.Height(), options);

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
    jpeg->SetDensity(densityWritten(options, plan, page.Width(), page.Height()));
    jpeg->SetEncoderThreads(encoderThreads);
    jpeg->Compress();
    TMemoryStream encoded;
    jpeg->SaveToStream(encoded);
    return {plan, std::string(encoded.Bytes().begin(), encoded.Bytes().end())};
}

TEncodedPageFile encodeRowsAsJpeg(const uint8_t* topRow, std::ptrdiff_t stride, int width,
                                  int height, const PageSaveOptions& options, int encoderThreads) {
    const ResizePlan plan = PlanPageSave(width, height, options);
    return {plan,
            EncodeJpegBgrToMemory(topRow, stride, width, height, options.quality, encoderThreads,
                                  densityWritten(options, plan, width, height))};
}

// The whole file is encoded before the target is touched, and it replaces the old file only
// once written completely: a failure leaves no half page behind.
void writeJpegFile(const std::string& path, const std::string& jpeg) {
    TAtomicFileWriter writer(path);
    writer.Stream().WriteBuffer(jpeg.data(), int64_t(jpeg.size()));
    writer.Commit();
}

void writeJpegFile(TAutomaticName& name, const std::string& jpeg, const TReservedNames& reserved) {
    TAtomicFileWriter writer(name.path, {.keepExisting = true});
    writer.Stream().WriteBuffer(jpeg.data(), int64_t(jpeg.size()));
    name.path = CommitUnderAutomaticName(writer, name, reserved);
}

ResizePlan savePageAsJpeg(TBitmap& page, const PageSaveOptions& options, const std::string& path,
                          int encoderThreads) {
    const TEncodedPageFile file = encodePageAsJpeg(page, options, encoderThreads);
    writeJpegFile(path, file.jpeg);
    return file.plan;
}

ResizePlan savePageAsJpeg(TBitmap& page, const PageSaveOptions& options, TAutomaticName& name,
                          int encoderThreads, const TReservedNames& reserved) {
    const TEncodedPageFile file = encodePageAsJpeg(page, options, encoderThreads);
    writeJpegFile(name, file.jpeg, reserved);
    return file.plan;
}
