/*
 * Holds a 24-bit copy of a bitmap and the JPEG bytes made from it. Saving encodes on first need
 * and reuses those bytes until the next Assign or Compress, so quality and thread count must be
 * set before the first save.
 */
#include "platform/jpeg/jpeg_image.h"

#include "platform/gdi/bitmap.h"
#include "platform/jpeg/jpeg_encoder.h"
#include "platform/streams/atomic_file.h"
#include "platform/streams/streams.h"

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::Assign(const TBitmap& bitmap) {
    auto source = std::make_unique<TBitmap>();
    source->Assign(bitmap);
    if (source->PixelFormat() != pf24bit) source->SetPixelFormat(pf24bit);
    // Replaced only after copying and converting succeed, so an exception there leaves the earlier
    // picture and its bytes intact.
    source_ = std::move(source);
    encoded_.clear();
    // Without this the next save would skip Compress and write the emptied buffer.
    compressed_ = false;
}

int TJPEGImage::Width() const {
    return source_ ? source_->Width() : 0;
}
int TJPEGImage::Height() const {
    return source_ ? source_->Height() : 0;
}

void TJPEGImage::Compress() {
    if (!source_ || source_->Empty()) throw EInvalidGraphic("Cannot encode an empty image as JPEG");
    const TBitmap& source = *source_;
    encoded_ = EncodeJpegBgrToMemory(source.ScanLine(0), std::ptrdiff_t(source.BytesPerScanLine()),
                                     source.Width(), source.Height(), quality_, threads_);
    // Set only once the encoder has returned, so a first attempt that throws is retried by the
    // next save.
    compressed_ = true;
}

// The whole file is encoded before the target is touched, and it replaces the old file only
// once written completely: a failure leaves no half page behind.
void TJPEGImage::SaveToFile(const std::string& path) {
    if (!compressed_) Compress();
    TAtomicFileWriter writer(path);
    writer.Stream().WriteBuffer(encoded_.data(), int64_t(encoded_.size()));
    writer.Commit();
}

void TJPEGImage::SaveToStream(TStream& stream) {
    if (!compressed_) Compress();
    stream.WriteBuffer(encoded_.data(), int64_t(encoded_.size()));
}
