#pragma once
// Reading and writing single pixels of every stored format, for the conversions and the
// drawing calls; the hot paths (24 and 32 bits) bypass it.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/gdi/bitmap.h"

namespace gdi_detail {

struct Bgr {
    uint8_t b = 0, g = 0, r = 0;
};

inline Bgr BgrOf(TColor c) {
    return {GetBValue(c), GetGValue(c), GetRValue(c)};
}

// Bits a stored pixel takes; the device and custom formats are kept as 24-bit pixels.
int StorageBits(TPixelFormat format);

// The palette a fresh indexed bitmap gets: black and white, the 16 VGA colours, or for 8 bits
// a colour cube of 6 x 6 x 6 with 40 greys.
std::vector<PALETTEENTRY> DefaultPalette(TPixelFormat format);

// Nearest palette entry, remembered per colour since images hold few distinct ones.
class PaletteMatcher {
public:
    explicit PaletteMatcher(const std::vector<PALETTEENTRY>& palette);
    uint8_t Index(Bgr colour);

private:
    const std::vector<PALETTEENTRY>& palette_;
    std::unordered_map<uint32_t, uint8_t> cache_;
    uint32_t lastKey_ = 0xFFFFFFFF;
    uint8_t lastIndex_ = 0;
};

inline uint8_t Index1(const uint8_t* row, int x) {
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}
inline uint8_t Index4(const uint8_t* row, int x) {
    return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
}

// Copies the palette index of pixel x between two rows of 1, 4 or 8 bits a pixel.
inline void CopyIndex(const uint8_t* from, uint8_t* to, int x, int bits) {
    if (bits == 8) {
        to[x] = from[x];
    } else if (bits == 4) {
        const uint8_t mask = (x & 1) ? 0x0F : 0xF0;
        to[x >> 1] = uint8_t((to[x >> 1] & ~mask) | (from[x >> 1] & mask));
    } else {
        const uint8_t mask = uint8_t(0x80 >> (x & 7));
        to[x >> 3] = uint8_t((to[x >> 3] & ~mask) | (from[x >> 3] & mask));
    }
}

// One row's pixels decoded to BGR, or encoded from it.
class RowCodec {
public:
    RowCodec(TPixelFormat format, const std::vector<PALETTEENTRY>& palette);
    Bgr Get(const uint8_t* row, int x) const;
    void Put(uint8_t* row, int x, Bgr colour);
    // Fills pixels [from, to) of a row with one colour.
    void Fill(uint8_t* row, int from, int to, Bgr colour);

private:
    TPixelFormat format_;
    int bits_;
    const std::vector<PALETTEENTRY>& palette_;
    PaletteMatcher matcher_;
};

}  // namespace gdi_detail
