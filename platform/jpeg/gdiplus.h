#pragma once
// The imaging library's start-up and shut-down, kept as a small pair with an availability
// flag, and the JPEG picture the PDF writer asks of it.
#include <memory>

class TBitmap;
class TStream;

// Once when the program starts, before any window; once when it ends.
bool GdiplusStartupLayer();
void GdiplusShutdownLayer();
bool GdiplusAvailable();

class TGdipJpegPicture {
public:
    TGdipJpegPicture();
    ~TGdipJpegPicture();
    TGdipJpegPicture(const TGdipJpegPicture&) = delete;
    TGdipJpegPicture& operator=(const TGdipJpegPicture&) = delete;

    // Empty when the imaging library is not available or the bitmap has no pixels.
    void Assign(const TBitmap& bitmap);
    bool Empty() const;
    int Width() const;
    int Height() const;
    int Quality() const { return quality_; }
    void SetQuality(int quality) { quality_ = quality; }
    // Threads a large picture may be encoded on in strips (see EncodeJpegBgrToMemory); 0, the
    // default, every usable core; 1 when the caller runs on a worker beside other pages.
    void SetEncoderThreads(int threads) { threads_ = threads; }
    // Writes a complete JPEG file in one write; false, and nothing written, on failure.
    bool SaveToStream(TStream& stream) const;

private:
    std::unique_ptr<TBitmap> image_;
    int quality_ = 80;
    int threads_ = 0;
};
