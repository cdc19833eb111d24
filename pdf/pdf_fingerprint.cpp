/*
 * Hashes page pixels into a 128-bit XXH3 fingerprint, by which equal images are recognised.
 * BitmapFingerprint walks a whole bitmap, while TPdfRowsFingerprint follows an encoder through the
 * rows and catches up in Finish; both feed a TPdfFingerprintMixer row by row from the top, without
 * padding. Width and height are not mixed in: 24-bit pages of 2 by 3 and 3 by 2 pixels both give
 * 18 bytes, so a lookup must compare sizes as well.
 */
#include "pdf/pdf_fingerprint.h"

#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>
#if defined(__x86_64__) || defined(__i386__)
// The update taken from the widest vector unit the processor has; the value is the same.
#include <xxh_x86dispatch.h>
#endif

#include <algorithm>
#include <vector>

#include "platform/gdi/bitmap.h"

struct TPdfFingerprintMixer::TState {
    XXH3_state_t hash;
};

TPdfFingerprintMixer::TPdfFingerprintMixer(int bitsPerPixel) : state_(std::make_unique<TState>()) {
    // The depth is the seed, so equal bytes at 8 and at 24 bits a pixel hash differently.
    XXH3_128bits_reset_withSeed(&state_->hash, XXH64_hash_t(bitsPerPixel));
}

TPdfFingerprintMixer::~TPdfFingerprintMixer() = default;

void TPdfFingerprintMixer::Mix(const uint8_t* data, std::size_t size) {
    XXH3_128bits_update(&state_->hash, data, size);
}

TPdfFingerprint TPdfFingerprintMixer::Result() const {
    const XXH128_hash_t digest = XXH3_128bits_digest(&state_->hash);
    TPdfFingerprint fingerprint;
    fingerprint.Lanes = {uint32_t(digest.low64), uint32_t(digest.low64 >> 32),
                         uint32_t(digest.high64), uint32_t(digest.high64 >> 32)};
    return fingerprint;
}

TPdfRowsFingerprint::TPdfRowsFingerprint(int bitsPerPixel, const uint8_t* topRow,
                                         std::ptrdiff_t rowStride, std::size_t rowBytes, int height)
    : mixer_(bitsPerPixel),
      topRow_(topRow),
      rowStride_(rowStride),
      rowBytes_(rowBytes),
      height_(height) {}

void TPdfRowsFingerprint::RowsRead(int first, int count) {
    // The hash depends on row order, so only a batch that continues it counts: with 16 rows mixed,
    // a report from row 32 is dropped and Finish resumes at 16.
    if (first != rowsMixed_) return;
    for (int y = first; y < first + count && y < height_; ++y)
        mixer_.Mix(topRow_ + std::ptrdiff_t(y) * rowStride_, rowBytes_);
    rowsMixed_ = std::min(first + count, height_);
}

TPdfFingerprint TPdfRowsFingerprint::Finish() {
    RowsRead(rowsMixed_, height_ - rowsMixed_);
    return mixer_.Result();
}

TPdfFingerprint BitmapFingerprint(TBitmap& bitmap) {
    if (bitmap.PixelFormat() == pfDevice || bitmap.PixelFormat() == pfCustom)
        bitmap.SetPixelFormat(pf24bit);
    const int bpp = BitsPerPixel(bitmap.PixelFormat());
    TPdfFingerprintMixer mixer(bpp);

    // The palette goes in before the pixels, since equal indices into different colours are
    // different images.
    const int entries = static_cast<int>(bitmap.Palette().size());
    if (entries > 0) {
        std::vector<PALETTEENTRY> palette(entries);
        if (bitmap.GetPaletteEntries(0, entries, palette.data()) == entries)
            mixer.Mix(reinterpret_cast<const uint8_t*>(palette.data()),
                      palette.size() * sizeof(PALETTEENTRY));
    }
    // The pixels of a row, not its padding: what a row's padding holds is nobody's pixels, and
    // rows read straight from a DIB must give the value of the same rows in a bitmap.
    const std::size_t rowBytes =
        (std::size_t(std::max(bitmap.Width(), 0)) * std::size_t(bpp) + 7) / 8;
    const TBitmap& pixels = bitmap;
    for (int y = 0; y < bitmap.Height(); ++y) mixer.Mix(pixels.ScanLine(y), rowBytes);
    return mixer.Result();
}
