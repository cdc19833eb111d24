/*
 * Manages the pixel memory of bitmaps and every change of their size and format. Freed mappings go
 * into a small store guarded by a mutex, from which MapPixels serves later requests of the same
 * length. Assign lets bitmaps share one buffer, and the writable ScanLine separates them before it
 * hands out a pointer. Size and format changes all run through reallocate, which fills a new
 * buffer from the old one and only then replaces the members.
 */
#include "platform/gdi/bitmap.h"

#include <sys/mman.h>
#include <unistd.h>
#include <QCoreApplication>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

#include "platform/gdi/dib_header.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/pixel_codec.h"

using gdi_detail::BgrOf;
using gdi_detail::RowCodec;
using gdi_detail::StorageBits;

int BitsPerPixel(TPixelFormat format) {
    switch (format) {
        case pf1bit:
            return 1;
        case pf4bit:
            return 4;
        case pf8bit:
            return 8;
        case pf15bit:
            return 15;
        case pf16bit:
            return 16;
        case pf24bit:
            return 24;
        case pf32bit:
            return 32;
        default:
            // Formats without a depth of their own, such as pfDevice and pfCustom, give 0, which
            // BytesPerRow turns into an empty row. Code that sizes stored rows therefore asks
            // StorageBits instead.
            return 0;
    }
}

std::size_t BytesPerRow(int width, int bitsPerPixel) {
    if (width <= 0 || bitsPerPixel <= 0) return 0;
    // A 15-bit pixel fills two bytes, so the row is measured as 16-bit: 3 pixels need 6 bytes
    // before any padding.
    if (bitsPerPixel == 15) bitsPerPixel = 16;
    return std::size_t(DibStride(width, bitsPerPixel));
}

namespace gdi_detail {

namespace {
constexpr std::size_t kHugePage = std::size_t(2) << 20;
std::size_t mappedLength(std::size_t bytes) {
    const std::size_t pageSize = std::size_t(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages; the mask works because a page size is a power of two. With
    // 4096-byte pages, 5000 becomes 8192. A count close to SIZE_MAX wraps to a small value, which
    // MapPixels checks for.
    return (bytes + pageSize - 1) & ~(pageSize - 1);
}
}  // namespace

namespace {

// A page bitmap freed is mostly followed by one of the same size (the next page read, drawn or
// stored), so the last few freed mappings are kept for it: taking one costs no fault and no
// zero-fill by the kernel. Few enough that holding them costs little.
constexpr std::size_t kKeptMappings = 2;

// The mutex guards both other fields. Entries 0 to count - 1 are filled, the oldest first, each
// with its page-rounded length.
struct TKeptMappings {
    std::mutex mutex;
    std::size_t count = 0;
    std::pair<void*, std::size_t> kept[kKeptMappings];
};

TKeptMappings& keptMappings() {
    // Never destroyed: bitmaps in static storage may be freed after it would have been.
    static TKeptMappings* kept = new TKeptMappings;
    return *kept;
}

void* mapFresh(std::size_t length) {
    // Reserves one huge page too many so that a 2 MiB boundary is sure to lie inside, then gives
    // back both ends. With a start at 5 MiB and a length of 3 MiB, the mapping runs to 10 MiB: the
    // data begins at 6 MiB, and 1 MiB is unmapped before it and 1 MiB after it.
    void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const std::size_t tail = start + length + kHugePage - (aligned + length);
    if (tail) munmap(reinterpret_cast<void*>(aligned + length), tail);
    void* data = reinterpret_cast<void*>(aligned);
    // Whole huge pages only, so the last one does not hold memory the buffer never uses.
    madvise(data, length & ~(kHugePage - 1), MADV_HUGEPAGE);
    return data;
}

}  // namespace

// A kept mapping still holds the bytes of its last use, while a fresh one reads as zero, so the
// caller must write the memory before relying on its contents.
void* MapPixels(std::size_t bytes) {
    const std::size_t length = mappedLength(bytes);
    // A length below bytes means that the rounding wrapped; the second test keeps the addition in
    // mapFresh from overflowing.
    if (length < bytes || length > SIZE_MAX - kHugePage) throw std::bad_alloc();
    {
        TKeptMappings& kept = keptMappings();
        std::lock_guard lock(kept.mutex);
        for (std::size_t i = 0; i < kept.count; ++i) {
            if (kept.kept[i].second != length) continue;
            void* data = kept.kept[i].first;
            // The last entry fills the gap, so the filled entries stay together at the front.
            kept.kept[i] = kept.kept[--kept.count];
            return data;
        }
    }
    return mapFresh(length);
}

// bytes must be the count given to MapPixels, since the mapping's length is worked out from it
// again.
void UnmapPixels(void* data, std::size_t bytes) noexcept {
    std::pair<void*, std::size_t> released{data, mappedLength(bytes)};
    {
        // The most recently freed are kept; the oldest makes room.
        TKeptMappings& kept = keptMappings();
        std::lock_guard lock(kept.mutex);
        if (kept.count < kKeptMappings) {
            kept.kept[kept.count++] = released;
            return;
        }
        // With A and B kept and C freed, the swap takes A out and the rotation leaves B, C, so the
        // oldest is at index 0 again.
        std::swap(released, kept.kept[0]);
        std::rotate(kept.kept, kept.kept + 1, kept.kept + kKeptMappings);
    }
    // Runs after the lock is released, so other threads do not wait for the system call.
    munmap(released.first, released.second);
}

// Empties the store under the lock and unmaps afterwards. Mappings that another thread frees in
// the meantime may be kept again.
void ReleaseKeptPixels() noexcept {
    std::pair<void*, std::size_t> released[kKeptMappings];
    std::size_t count = 0;
    {
        TKeptMappings& kept = keptMappings();
        std::lock_guard lock(kept.mutex);
        count = kept.count;
        std::copy_n(kept.kept, count, released);
        kept.count = 0;
    }
    for (std::size_t i = 0; i < count; ++i) munmap(released[i].first, released[i].second);
}

}  // namespace gdi_detail

namespace {

bool isIndexed(TPixelFormat format) {
    return format == pf1bit || format == pf4bit || format == pf8bit;
}

// Only SetPixelFormat maps its argument this way; SetSize passes the current format on unchanged.
TPixelFormat storedFormat(TPixelFormat format) {
    return format == pfDevice || format == pfCustom ? pf24bit : format;
}

// Every size check in one place: a negative size or one whose bytes do not fit in memory's
// address range is refused before anything is allocated.
std::size_t checkedStride(int width, int height, TPixelFormat format) {
    if (width < 0 || height < 0)
        throw EInvalidGraphic(
            QCoreApplication::translate("Bitmap", "Неверный размер рисунка").toStdString());
    const std::size_t stride = BytesPerRow(width, StorageBits(format));
    constexpr std::size_t limit = std::size_t(std::numeric_limits<std::ptrdiff_t>::max()) / 2;
    // Divides instead of multiplying, because stride times height could itself overflow. A height
    // of 0 is let through first, as it cannot be a divisor.
    if (height != 0 && stride > limit / std::size_t(height)) {
        throw EInvalidGraphic(
            QCoreApplication::translate("Bitmap", "Рисунок слишком велик").toStdString());
    }
    return stride;
}

// Failures to get the buffer reach the caller as EInvalidGraphic, the same type checkedStride
// throws for a bad size.
std::shared_ptr<TPixelBuffer> allocatePixels(std::size_t bytes) {
    try {
        return std::make_shared<TPixelBuffer>(bytes);
    } catch (const std::bad_alloc&) {
        throw EInvalidGraphic(
            QCoreApplication::translate("Bitmap", "Недостаточно памяти для рисунка").toStdString());
    } catch (const std::length_error&) {
        throw EInvalidGraphic(
            QCoreApplication::translate("Bitmap", "Рисунок слишком велик").toStdString());
    }
}

}  // namespace

TCanvas::TCanvas(TBitmap& owner) : owner_(owner) {}
TCanvas::~TCanvas() = default;

HDC TCanvas::Handle() {
    if (!dc_) dc_ = std::make_unique<TDeviceContext>(&owner_);
    return dc_.get();
}

// The brush colour is encoded for row 0 only, and the other rows are byte copies of it. The first
// ScanLine call already separates a shared buffer, so the later calls do not move it and first
// stays valid.
void TCanvas::FillAll() {
    if (owner_.Empty()) return;
    RowCodec codec(owner_.PixelFormat(), owner_.Palette());
    const gdi_detail::Bgr colour = BgrOf(brushColor_);
    uint8_t* first = owner_.ScanLine(0);
    codec.Fill(first, 0, owner_.Width(), colour);
    for (int y = 1; y < owner_.Height(); ++y) {
        std::memcpy(owner_.ScanLine(y), first, owner_.BytesPerScanLine());
    }
}

TBitmap::TBitmap() : canvas_(*this) {}
TBitmap::~TBitmap() = default;

void TBitmap::SetWidth(int width) {
    SetSize(width, height_);
}
void TBitmap::SetHeight(int height) {
    SetSize(width_, height);
}
void TBitmap::SetSize(int width, int height) {
    reallocate(width, height, format_, true);
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    reallocate(width_, height_, storedFormat(format), true);
}

void TBitmap::reallocate(int width, int height, TPixelFormat format, bool keepPixels) {
    const std::size_t stride = checkedStride(width, height, format);
    if (width == width_ && height == height_ && pixels_ && !isIndexed(format) &&
        !isIndexed(format_) && StorageBits(format) == StorageBits(format_)) {
        // The device format is stored as 24 bits: naming it pf24bit moves no pixel.
        format_ = format;
        return;
    }
    // Both early returns require a buffer, so a bitmap that has none gets one even when its size
    // and format stay the same.
    if (width == width_ && height == height_ && format == format_ && pixels_) return;

    // From here the work is done on locals and the members are set at the end, so an exception
    // leaves the bitmap as it was.
    auto pixels = allocatePixels(stride * std::size_t(height));
    std::vector<PALETTEENTRY> palette;
    if (isIndexed(format)) {
        // A resize keeps the bitmap's own palette; a change to another indexed format starts from
        // the default one.
        palette = format == format_ ? palette_ : gdi_detail::DefaultPalette(format);
    }

    // Only the overlap of the old and new sizes is kept: going from 100 x 50 to 80 x 70 keeps 80 x
    // 50, and rows 50 to 69 get the brush colour.
    const int keepWidth = keepPixels && pixels_ ? std::min(width, width_) : 0;
    const int keepHeight = keepPixels && pixels_ ? std::min(height, height_) : 0;
    // Rows can be copied as bytes when a pixel has the same size in both formats and, for 8-bit
    // indices, the palette stays too. Below 8 bits the kept width may end inside a byte, so those
    // pixels are moved one by one.
    const bool sameLayout = StorageBits(format) == StorageBits(format_) &&
                            StorageBits(format) >= 8 && (!isIndexed(format) || format == format_);
    RowCodec oldCodec(format_, palette_);
    RowCodec newCodec(format, palette);
    const gdi_detail::Bgr brush = BgrOf(canvas_.BrushColor());
    const std::size_t keepBytes = std::size_t(keepWidth) * ((StorageBits(format) + 7) / 8);

    // The row starts zeroed, so padding that Fill leaves alone still has a defined value when the
    // whole stride is copied.
    std::vector<uint8_t> brushRow(stride);
    newCodec.Fill(brushRow.data(), 0, width, brush);
    for (int y = 0; stride != 0 && y < height; ++y) {
        uint8_t* row = pixels->data() + std::size_t(y) * stride;
        if (y >= keepHeight) {
            std::memcpy(row, brushRow.data(), stride);
            continue;
        }
        const uint8_t* old = pixels_->data() + std::size_t(y) * stride_;
        if (sameLayout) {
            std::memcpy(row, old, keepBytes);
            // Covers the new pixels to the right of the kept ones as well as the row's padding.
            std::memcpy(row + keepBytes, brushRow.data() + keepBytes, stride - keepBytes);
        } else {
            std::memcpy(row, brushRow.data(), stride);
            for (int x = 0; x < keepWidth; ++x) {
                if (isIndexed(format) && format == format_) {
                    // Copies the index itself: going through the colour would lose which of two
                    // equal palette entries the pixel used.
                    gdi_detail::CopyIndex(old, row, x, StorageBits(format));
                } else {
                    newCodec.Put(row, x, oldCodec.Get(old, x));
                }
            }
        }
    }

    width_ = width;
    height_ = height;
    format_ = format;
    stride_ = stride;
    pixels_ = std::move(pixels);
    palette_ = std::move(palette);
}

// Copies the buffer only when another owner holds it too. The other bitmaps keep the old one, and
// so do pointers taken from it earlier.
void TBitmap::detach() {
    if (pixels_ && pixels_.use_count() > 1) {
        try {
            pixels_ = std::make_shared<TPixelBuffer>(*pixels_);
        } catch (const std::bad_alloc&) {
            throw EInvalidGraphic(
                QCoreApplication::translate("Bitmap", "Недостаточно памяти для рисунка")
                    .toStdString());
        }
    }
}

// Ask for the pointer again after this bitmap has been assigned to another: the two then share the
// buffer, and only a new call separates them before writing.
uint8_t* TBitmap::ScanLine(int y) {
    if (y < 0 || y >= height_)
        throw EInvalidGraphic(
            QCoreApplication::translate("Bitmap", "Номер строки рисунка вне его размеров")
                .toStdString());
    detach();
    return pixels_->data() + std::size_t(y) * stride_;
}

const uint8_t* TBitmap::ScanLine(int y) const {
    if (y < 0 || y >= height_)
        throw EInvalidGraphic(
            QCoreApplication::translate("Bitmap", "Номер строки рисунка вне его размеров")
                .toStdString());
    // Does not detach, so reading leaves bitmaps sharing their buffer.
    return pixels_->data() + std::size_t(y) * stride_;
}

void TBitmap::SetPalette(std::vector<PALETTEENTRY> entries) {
    if (!isIndexed(format_)) return;
    // Cuts a list that is too long, to 16 entries for pf4bit, and leaves a shorter one short. The
    // pixels keep their indices, so they take on the new colours.
    entries.resize(std::min<std::size_t>(entries.size(), std::size_t(1) << BitsPerPixel(format_)));
    palette_ = std::move(entries);
}

int TBitmap::GetPaletteEntries(int start, int count, PALETTEENTRY* out) const {
    const int size = static_cast<int>(palette_.size());
    if (!out) return size;
    if (start < 0 || count <= 0 || start >= size) return 0;
    // With 16 entries, a start of 10 and a count of 20 copy 6.
    const int n = std::min(count, size - start);
    std::copy_n(palette_.begin() + start, n, out);
    return n;
}

void TBitmap::Assign(const TBitmap& source) {
    if (&source == this) return;
    width_ = source.width_;
    height_ = source.height_;
    format_ = source.format_;
    stride_ = source.stride_;
    // Shares the buffer instead of copying it, so the cost does not grow with the picture; size,
    // format and stride describe that buffer and must be copied with it. The canvas and its brush
    // stay this bitmap's own.
    pixels_ = source.pixels_;
    palette_ = source.palette_;
    transparent_ = source.transparent_;
    transparentColor_ = source.transparentColor_;
}
