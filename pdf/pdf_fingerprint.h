#pragma once
// The 128-bit content fingerprint that lets identical page bitmaps share one image object.
// Pages are shared on an equal fingerprint alone (their pixels are gone by then), so it is a
// well-mixed 128-bit hash of the bytes (XXH3-128), seeded with the bits a pixel: any two
// different pages collide with a chance of about 2^-128.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

class TBitmap;

struct TPdfFingerprint {
    std::array<uint32_t, 4> Lanes{};

    bool IsZero() const { return Lanes[0] == 0 && Lanes[1] == 0 && Lanes[2] == 0 && Lanes[3] == 0; }
    bool operator==(const TPdfFingerprint&) const = default;
};

// Takes a page's bytes chunk after chunk, as its rows are read: the same bytes in the same order
// give the same fingerprint however they are cut into chunks.
class TPdfFingerprintMixer {
public:
    explicit TPdfFingerprintMixer(int bitsPerPixel);
    ~TPdfFingerprintMixer();
    TPdfFingerprintMixer(const TPdfFingerprintMixer&) = delete;
    TPdfFingerprintMixer& operator=(const TPdfFingerprintMixer&) = delete;

    void Mix(const uint8_t* data, std::size_t size);
    TPdfFingerprint Result() const;

private:
    struct TState;
    std::unique_ptr<TState> state_;
};

// A page's rows mixed as an encoder reads them, while they are still in the cache instead of in
// a pass of its own afterwards. Rows not read next in order are mixed by Finish.
class TPdfRowsFingerprint {
public:
    TPdfRowsFingerprint(int bitsPerPixel, const uint8_t* topRow, std::ptrdiff_t rowStride,
                        std::size_t rowBytes, int height);
    // The encoder has read rows first .. first + count - 1.
    void RowsRead(int first, int count);
    TPdfFingerprint Finish();

private:
    TPdfFingerprintMixer mixer_;
    const uint8_t* topRow_;
    std::ptrdiff_t rowStride_;
    std::size_t rowBytes_;
    int height_;
    int rowsMixed_ = 0;  // the rows from the top mixed in, in order
};

// Over the palette (when there is one) and the pixel bytes of every row (not the padding that
// rounds a row up to 4 bytes), top row first. A device or custom
// bitmap is first set to pf24bit.
TPdfFingerprint BitmapFingerprint(TBitmap& bitmap);
