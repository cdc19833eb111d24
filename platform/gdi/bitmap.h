#pragma once
// TBitmap: a device-independent bitmap with the form library's pixel formats, scan-line
// access, a palette for the indexed formats, a canvas and BMP files.
//
// Rows are kept top-down, each padded to a multiple of 4 bytes, in the pixel layout of a DIB
// (pf24bit: B, G, R; pf32bit: B, G, R, x). Assign shares the pixel buffer; the first write
// through a non-const ScanLine (or any change of size or format) gives the bitmap its own copy,
// so handing a page to the JPEG encoder or the PDF writer costs no copy.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/gdi_types.h"

class TStream;
class TBitmap;

namespace gdi_detail {
// Page-sized pixel buffers get their own mapping on a huge-page boundary: a page is touched
// with a few hundred faults instead of thousands, and given back at once when freed.
// Under AddressSanitizer every buffer stays with the allocator, which checks its bounds.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kOwnMappingFrom = SIZE_MAX;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t kOwnMappingFrom = SIZE_MAX;
#else
constexpr std::size_t kOwnMappingFrom = std::size_t(8) << 20;
#endif
#else
constexpr std::size_t kOwnMappingFrom = std::size_t(8) << 20;
#endif
void* MapPixels(std::size_t bytes);  // raises std::bad_alloc
void UnmapPixels(void* data, std::size_t bytes) noexcept;
// Gives back the freed buffers kept for reuse (before a long idle spell or a fork).
void ReleaseKeptPixels() noexcept;
}  // namespace gdi_detail

// Pixel storage that is not cleared on allocation: every byte is written (brush fill, file
// rows, copy) before it can be read, and a page is 26 MB.
template <typename T>
struct TUninitializedAllocator : std::allocator<T> {
    using value_type = T;
    T* allocate(std::size_t n) {
        if (n >= gdi_detail::kOwnMappingFrom / sizeof(T))
            return static_cast<T*>(gdi_detail::MapPixels(n * sizeof(T)));
        return std::allocator<T>::allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n >= gdi_detail::kOwnMappingFrom / sizeof(T)) {
            gdi_detail::UnmapPixels(p, n * sizeof(T));
        } else {
            std::allocator<T>::deallocate(p, n);
        }
    }
    template <typename U>
    struct rebind {
        using other = TUninitializedAllocator<U>;
    };
    TUninitializedAllocator() = default;
    template <typename U>
    TUninitializedAllocator(const TUninitializedAllocator<U>&) {}
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        if constexpr (sizeof...(Args) == 0) {
            ::new (static_cast<void*>(p)) U;
        } else {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    }
};
using TPixelBuffer = std::vector<uint8_t, TUninitializedAllocator<uint8_t>>;

enum TPixelFormat {
    pfDevice,
    pf1bit,
    pf4bit,
    pf8bit,
    pf15bit,
    pf16bit,
    pf24bit,
    pf32bit,
    pfCustom
};

// Bits per pixel of a format: 1, 4, 8, 15, 16, 24, 32; 0 for pfDevice and pfCustom.
int BitsPerPixel(TPixelFormat format);
// Bytes of one stored row, as a DIB stores it (DibStride); 15 bits a pixel are stored as 16.
std::size_t BytesPerRow(int width, int bitsPerPixel);

// Raised for a BMP that cannot be read or a size or format that cannot be held.
class EInvalidGraphic : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TCanvas {
public:
    explicit TCanvas(TBitmap& owner);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TColor BrushColor() const { return brushColor_; }
    void SetBrushColor(TColor color) { brushColor_ = color; }
    // The device context that draws into the owning bitmap; valid as long as the bitmap.
    HDC Handle();
    // Fills the whole bitmap with the brush colour.
    void FillAll();

private:
    TBitmap& owner_;
    TColor brushColor_ = clWhite;
    std::unique_ptr<TDeviceContext> dc_;
};

class TBitmap {
public:
    TBitmap();
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }
    // Resizing keeps the overlapping pixels and fills new area with the canvas brush colour.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetSize(int width, int height);

    TPixelFormat PixelFormat() const { return format_; }
    // Converts the pixels (pfDevice and pfCustom become pf24bit).
    void SetPixelFormat(TPixelFormat format);

    // Row y counted from the top. The non-const form unshares the pixels first.
    uint8_t* ScanLine(int y);
    const uint8_t* ScanLine(int y) const;
    std::size_t BytesPerScanLine() const { return stride_; }

    // Palette of the indexed formats (pf1bit, pf4bit, pf8bit); empty for the others.
    const std::vector<PALETTEENTRY>& Palette() const { return palette_; }
    void SetPalette(std::vector<PALETTEENTRY> entries);
    // Copies up to count entries from start; the number copied.
    int GetPaletteEntries(int start, int count, PALETTEENTRY* out) const;

    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent) { transparent_ = transparent; }
    TColor TransparentColor() const { return transparentColor_; }
    void SetTransparentColor(TColor color) { transparentColor_ = color; }

    TCanvas& Canvas() { return canvas_; }

    // Becomes a copy of source (size, format, palette, pixels); the pixels are shared until
    // either bitmap is written.
    void Assign(const TBitmap& source);

    // BMP files as the form library writes them: BITMAPFILEHEADER, BITMAPINFOHEADER,
    // colour table, rows bottom-up. Errors raise EInvalidGraphic or the stream errors.
    void LoadFromFile(const std::string& path);
    void SaveToFile(const std::string& path) const;
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const;

private:
    void reallocate(int width, int height, TPixelFormat format, bool keepPixels);
    void detach();

    int width_ = 0;
    int height_ = 0;
    TPixelFormat format_ = pfDevice;
    std::size_t stride_ = 0;
    std::shared_ptr<TPixelBuffer> pixels_;
    std::vector<PALETTEENTRY> palette_;
    bool transparent_ = false;
    TColor transparentColor_ = clWhite;
    TCanvas canvas_;
};
