#pragma once
// The 128-bit content fingerprint that lets identical page bitmaps share one image object.
// Four 32-bit lanes: an additive word checksum, a rotating byte checksum, CRC-32 and
// Adler-32 (zlib's values), each folded over every chunk of palette and rows.
#include <array>
#include <cstddef>
#include <cstdint>

class TBitmap;

struct TPdfFingerprint {
    std::array<uint32_t, 4> Lanes{};

    bool IsZero() const { return Lanes[0] == 0 && Lanes[1] == 0 && Lanes[2] == 0 && Lanes[3] == 0; }
    bool operator==(const TPdfFingerprint&) const = default;
};

// Every byte of the fingerprint set to fill.
TPdfFingerprint FingerprintSeed(uint8_t fill);
// Mixes one chunk into all four lanes in one pass.
void MixFingerprintChunk(TPdfFingerprint& fingerprint, const uint8_t* data, std::size_t size);
// Over the palette (when there is one) and the pixel bytes of every row (not the padding that
// rounds a row up to 4 bytes), top row first. A device or custom
// bitmap is first set to pf24bit.
TPdfFingerprint BitmapFingerprint(TBitmap& bitmap);
// The fingerprint of a 24-bit bitmap without a palette whose rows, top row first, are
// rowStride bytes apart (negative for rows stored bottom-up): the same value BitmapFingerprint
// gives the bitmap holding those rows.
TPdfFingerprint Bgr24RowsFingerprint(const uint8_t* topRow, std::ptrdiff_t rowStride, int width,
                                     int height);
