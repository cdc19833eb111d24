/*
 * Keeps a private 24-bit copy of a bitmap and encodes it as JPEG each time it is saved. A
 * process-wide flag, set at start-up and cleared at shut-down, decides whether a picture is
 * accepted; saving looks only at whether one is held.
 */
#include "platform/jpeg/gdiplus.h"

#include <exception>

#include "platform/gdi/bitmap.h"
#include "platform/jpeg/jpeg_encoder.h"
#include "platform/streams/streams.h"

namespace {

bool available = false;

// Saving without a quality parameter takes the encoder's own default.
constexpr int kDefaultQuality = 75;

}  // namespace

bool GdiplusStartupLayer() {
    available = true;
    return available;
}

void GdiplusShutdownLayer() {
    available = false;
}

bool GdiplusAvailable() {
    return available;
}

// Defined here, where TBitmap is complete, because the unique_ptr member must be able to delete
// it.
TGdipJpegPicture::TGdipJpegPicture() = default;
TGdipJpegPicture::~TGdipJpegPicture() = default;

void TGdipJpegPicture::Assign(const TBitmap& bitmap) {
    // Dropped first, so a refused bitmap leaves the picture empty rather than holding the previous
    // one.
    image_.reset();
    if (!GdiplusAvailable() || bitmap.Empty()) return;
    auto image = std::make_unique<TBitmap>();
    image->Assign(bitmap);
    // The encoder reads three bytes a pixel; converting the copy leaves the caller's bitmap in its
    // own format.
    if (image->PixelFormat() != pf24bit) image->SetPixelFormat(pf24bit);
    image_ = std::move(image);
}

bool TGdipJpegPicture::Empty() const {
    return !image_;
}
int TGdipJpegPicture::Width() const {
    return image_ ? image_->Width() : 0;
}
int TGdipJpegPicture::Height() const {
    return image_ ? image_->Height() : 0;
}

bool TGdipJpegPicture::SaveToStream(TStream& stream) const {
    if (!image_) return false;
    std::string encoded;
    try {
        const TBitmap& image = *image_;
        encoded = EncodeJpegBgrToMemory(image.ScanLine(0), std::ptrdiff_t(image.BytesPerScanLine()),
                                        image.Width(), image.Height(),
                                        quality_ >= 0 ? quality_ : kDefaultQuality, threads_);
    } catch (const std::exception&) {
        return false;
    }
    try {
        return stream.Write(encoded.data(), int64_t(encoded.size())) == int64_t(encoded.size());
    } catch (const std::exception&) {
        return false;
    }
}
