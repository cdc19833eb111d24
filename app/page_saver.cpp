#include "app/page_saver.h"

#include <cmath>
#include <memory>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/stretch_engine.h"
#include "platform/jpeg/jpeg_image.h"
#include "platform/streams/atomic_file.h"
#include "platform/streams/streams.h"
#include "twain/plain_dib_rows.h"

namespace {

// The scan's resolution in proportion to the size written, so the file keeps the paper's size.
TJpegDensity densityWritten(const PageSaveOptions& options, const ResizePlan& plan, int width,
                            int height) {
    if (options.scanDpiX <= 0 || options.scanDpiY <= 0 || width <= 0 || height <= 0) return {};
    return {int(std::lround(double(options.scanDpiX) * plan.width / width)),
            int(std::lround(double(options.scanDpiY) * plan.height / height))};
}

// A DIB's rows as the source of a stretch, as the page drawn into a 24-bit bitmap holds them.
class DibSourceRows : public gdi_detail::SourceRows {
public:
    explicit DibSourceRows(const TPlainDibRows& rows) : rows_(rows) {}
    int Width() const override { return rows_.Width(); }
    int Height() const override { return rows_.Height(); }
    int Step() const override { return 3; }
    bool ConcurrentRows() const override { return true; }
    const uint8_t* Row(int y, std::vector<uint8_t>& scratch) const override {
        if (rows_.BitsPerPixel() == 24) return rows_.TopRow() + std::ptrdiff_t(y) * rows_.Stride();
        scratch.resize(3 * std::size_t(rows_.Width()));
        rows_.ColourRows(y, 1, scratch.data(), scratch.size());
        return scratch.data();
    }

private:
    const TPlainDibRows& rows_;
};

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

TEncodedPageFile encodeDibRowsAsJpeg(const TPlainDibRows& rows, const PageSaveOptions& options,
                                     int encoderThreads) {
    const int width = rows.Width(), height = rows.Height();
    const ResizePlan plan = PlanPageSave(width, height, options);
    const TJpegDensity density = densityWritten(options, plan, width, height);
    if (!plan.stretch && rows.BitsPerPixel() == 24) {
        return {plan, EncodeJpegBgrToMemory(rows.TopRow(), rows.Stride(), width, height,
                                            options.quality, encoderThreads, density)};
    }
    if (!plan.stretch) {
        const TJpegRowMaker colourRows = [&rows](int top, int count, uint8_t* out,
                                                 std::size_t stride) {
            rows.ColourRows(top, count, out, stride);
        };
        return {plan, EncodeJpegBgrRowsToMemory(colourRows, width, height, options.quality,
                                                encoderThreads, density)};
    }
    // The halftone stretch encodePageAsJpeg draws, row by row.
    const DibSourceRows source(rows);
    const gdi_detail::StretchedRows stretched(source, plan.width, plan.height, true);
    const TJpegRowMaker stretchedRows = [&stretched](int top, int count, uint8_t* out,
                                                     std::size_t stride) {
        stretched.Rows(top, count, out, stride);
    };
    return {plan, EncodeJpegBgrRowsToMemory(stretchedRows, plan.width, plan.height, options.quality,
                                            encoderThreads, density)};
}

std::size_t dibRowsEncodingBytes(const TPlainDibRows& rows, const ResizePlan& plan) {
    const auto across = std::size_t(rows.Width()), down = std::size_t(rows.Height());
    if (!plan.stretch) return rows.BitsPerPixel() == 24 ? 0 : JpegRowMakerBytes(rows.Width());
    // A stretch's sums and a source row per thread, and its taps: a few words for each pixel
    // of a side.
    const std::size_t sums = 3 * across * sizeof(uint32_t) + 3 * across;
    const std::size_t taps =
        64 * (across + down + std::size_t(plan.width) + std::size_t(plan.height));
    return JpegRowMakerBytes(plan.width, sums) + taps;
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
