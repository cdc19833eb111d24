#include "pdf/pdf_fingerprint.h"

#include <emmintrin.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#ifdef VELORIN_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include "platform/gdi/bitmap.h"

namespace {

uint32_t crcLane(uint32_t previous, const uint8_t* data, std::size_t size) {
#ifdef VELORIN_HAVE_LIBDEFLATE
    return libdeflate_crc32(previous, data, size);
#else
    return static_cast<uint32_t>(crc32_z(previous, data, size));
#endif
}

uint32_t adlerLane(uint32_t previous, const uint8_t* data, std::size_t size) {
#ifdef VELORIN_HAVE_LIBDEFLATE
    return libdeflate_adler32(previous, data, size);
#else
    return static_cast<uint32_t>(adler32_z(previous, data, size));
#endif
}

uint32_t rotl(uint32_t value, unsigned by) {
    return (value << by) | (value >> ((32 - by) & 31));
}

uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;  // little-endian machine
}

// The additive and rotating checksums of one chunk, carried across the pieces it is cut into.
// Pieces other than the last are a multiple of 16 bytes long.
struct ChecksumState {
    uint32_t s1 = 0, s2 = 0, rotating = 0;

    void addWholeBlocks(const uint8_t* data, std::size_t blocks) {
        if (blocks == 0) return;
        // Four word lanes: lane l adds the words 4t + l. The prefix sums of the scalar
        // definition come back as 4 * v2[l] - l * v1[l]. The rotation comes round every 16
        // bytes, so the rotating sum of the blocks is the rotating sum of their XOR.
        __m128i v1 = _mm_setzero_si128(), v2 = _mm_setzero_si128(), x = _mm_setzero_si128();
        for (std::size_t t = 0; t < blocks; ++t) {
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * t));
            v1 = _mm_add_epi32(v1, w);
            v2 = _mm_add_epi32(v2, v1);
            x = _mm_xor_si128(x, w);
        }
        uint32_t a[4], b[4];
        uint8_t folded[16];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a), v1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(b), v2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(folded), x);
        const uint32_t words = static_cast<uint32_t>(blocks * 4);
        const uint32_t blockS1 = a[0] + a[1] + a[2] + a[3];
        const uint32_t blockS2 = 4 * (b[0] + b[1] + b[2] + b[3]) - (a[1] + 2 * a[2] + 3 * a[3]);
        s2 += words * s1 + blockS2;
        s1 += blockS1;
        uint32_t r = 0;
        for (const uint8_t byte : folded) r = rotl(r, 2) ^ byte;
        rotating ^= r;
    }

    void addTail(const uint8_t* data, std::size_t size) {
        std::size_t i = 0;
        for (; i + 4 <= size; i += 4) {
            s1 += load32(data + i);
            s2 += s1;
        }
        uint32_t rest = 0;
        for (std::size_t k = 0; i + k < size; ++k) rest |= uint32_t(data[i + k]) << (8 * k);
        s1 += rest;
        for (std::size_t k = 0; k < size; ++k) rotating = rotl(rotating, 2) ^ data[k];
    }

    uint32_t additive() const {
        const uint32_t finalS2 = s2 + s1;
        return s1 ^ (finalS2 << 16);
    }
};

// Cache-sized pieces: all four lanes read a piece while it is still in the first-level cache.
constexpr std::size_t kPiece = 8192;

}  // namespace

TPdfFingerprint FingerprintSeed(uint8_t fill) {
    TPdfFingerprint f;
    f.Lanes.fill(uint32_t(fill) * 0x01010101u);
    return f;
}

void MixFingerprintChunk(TPdfFingerprint& fingerprint, const uint8_t* data, std::size_t size) {
    ChecksumState state;
    uint32_t crc = fingerprint.Lanes[2];
    uint32_t adler = fingerprint.Lanes[3];
    for (std::size_t at = 0; at < size; at += kPiece) {
        const std::size_t length = std::min(kPiece, size - at);
        const uint8_t* piece = data + at;
        const std::size_t blocks = length / 16;
        state.addWholeBlocks(piece, blocks);
        state.addTail(piece + blocks * 16, length - blocks * 16);
        crc = crcLane(crc, piece, length);
        adler = adlerLane(adler, piece, length);
    }
    fingerprint.Lanes[0] ^= state.additive();
    fingerprint.Lanes[1] ^= state.rotating;
    fingerprint.Lanes[2] = crc;
    fingerprint.Lanes[3] = adler;
}

TPdfFingerprint BitmapFingerprint(TBitmap& bitmap) {
    if (bitmap.PixelFormat() == pfDevice || bitmap.PixelFormat() == pfCustom)
        bitmap.SetPixelFormat(pf24bit);
    const int bpp = BitsPerPixel(bitmap.PixelFormat());
    TPdfFingerprint fingerprint = FingerprintSeed(static_cast<uint8_t>(bpp));

    const int entries = static_cast<int>(bitmap.Palette().size());
    if (entries > 0) {
        std::vector<PALETTEENTRY> palette(entries);
        if (bitmap.GetPaletteEntries(0, entries, palette.data()) == entries)
            MixFingerprintChunk(fingerprint, reinterpret_cast<const uint8_t*>(palette.data()),
                                palette.size() * sizeof(PALETTEENTRY));
    }
    // The pixels of a row, not its padding: what a row's padding holds is nobody's pixels, and
    // rows read straight from a DIB must give the value of the same rows in a bitmap.
    const std::size_t rowBytes =
        (std::size_t(std::max(bitmap.Width(), 0)) * std::size_t(bpp) + 7) / 8;
    const TBitmap& pixels = bitmap;
    for (int y = 0; y < bitmap.Height(); ++y)
        MixFingerprintChunk(fingerprint, pixels.ScanLine(y), rowBytes);
    return fingerprint;
}

TPdfFingerprint Bgr24RowsFingerprint(const uint8_t* topRow, std::ptrdiff_t rowStride, int width,
                                     int height) {
    TPdfFingerprint fingerprint = FingerprintSeed(24);
    const std::size_t rowBytes = std::size_t(std::max(width, 0)) * 3;
    for (int y = 0; y < height; ++y)
        MixFingerprintChunk(fingerprint, topRow + std::ptrdiff_t(y) * rowStride, rowBytes);
    return fingerprint;
}
