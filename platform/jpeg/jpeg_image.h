#pragma once
// JPEG encoding on libjpeg-turbo: baseline, 24-bit colour, jpeg_set_quality(q, TRUE), the
// library's defaults otherwise. One encoder serves TJPEGImage (page saving) and the GDI+-style
// picture of the PDF writer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class TBitmap;
class TStream;

// Encodes top-down BGR rows (3 bytes a pixel, rows `stride` bytes apart) as a complete JFIF
// file into out. Quality is clamped to 1..100. Raises EWriteError when out refuses the bytes.
void EncodeJpegBgr(const uint8_t* firstRow, std::ptrdiff_t stride, int width, int height,
                   int quality, TStream& out);

class TJPEGImage {
public:
    TJPEGImage();
    ~TJPEGImage();
    TJPEGImage(const TJPEGImage&) = delete;
    TJPEGImage& operator=(const TJPEGImage&) = delete;

    // Takes the bitmap's pixels (pf24bit; other formats are converted); the pixel buffer is
    // shared, not copied, until the bitmap is written again.
    void Assign(const TBitmap& bitmap);
    int CompressionQuality() const { return quality_; }
    void SetCompressionQuality(int quality) { quality_ = quality; }
    // Threads a large image may be encoded on in strips (see EncodeJpegBgrToMemory): 0, the
    // default, every usable core; 1 on a worker beside other pages.
    void SetEncoderThreads(int threads) { threads_ = threads; }
    void Compress();
    int Width() const;
    int Height() const;
    // Replaces the file; raises EFCreateError / EWriteError.
    void SaveToFile(const std::string& path);
    void SaveToStream(TStream& stream);

private:
    std::unique_ptr<TBitmap> source_;
    std::string encoded_;
    bool compressed_ = false;
    int quality_ = 90;
    int threads_ = 0;
};
