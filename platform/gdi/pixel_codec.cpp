/*
 * Converts single pixels between packed row bytes and B, G, R values, picking the byte layout by
 * stored bit depth. RowCodec decodes indexed pixels by looking them up in the palette and encodes
 * them through its PaletteMatcher, which searches for the nearest entry and remembers the answer.
 * Both keep a reference to the caller's palette, so that vector must outlive them and stay
 * unchanged once colours have been cached. Writing indexed pixels updates the cache, so one codec
 * must not do that from several threads at once.
 */
#include "platform/gdi/pixel_codec.h"

#include <climits>
#include <cstring>

namespace gdi_detail {

int StorageBits(TPixelFormat format) {
    const int bits = BitsPerPixel(format);
    return bits == 0 ? 24 : bits;
}

std::vector<PALETTEENTRY> DefaultPalette(TPixelFormat format) {
    std::vector<PALETTEENTRY> palette;
    switch (format) {
        case pf1bit:
            palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
            break;
        case pf4bit:
            palette = {{0, 0, 0, 0},       {128, 0, 0, 0},   {0, 128, 0, 0},   {128, 128, 0, 0},
                       {0, 0, 128, 0},     {128, 0, 128, 0}, {0, 128, 128, 0}, {192, 192, 192, 0},
                       {128, 128, 128, 0}, {255, 0, 0, 0},   {0, 255, 0, 0},   {255, 255, 0, 0},
                       {0, 0, 255, 0},     {255, 0, 255, 0}, {0, 255, 255, 0}, {255, 255, 255, 0}};
            break;
        case pf8bit:
            // Blue runs fastest, so a cube colour sits at index 36 * r + 6 * g + b, from 0 to 215.
            for (int r = 0; r < 6; ++r)
                for (int g = 0; g < 6; ++g)
                    for (int b = 0; b < 6; ++b)
                        palette.push_back({uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51), 0});
            for (int i = 1; i <= 40; ++i) {
                // Rounded 41sts of 255: i = 1 gives 6 and i = 40 gives 249. Black and white are
                // left out because the cube has them, and 216 + 40 entries fill the byte range
                // exactly.
                const auto v = static_cast<uint8_t>((i * 255 + 20) / 41);
                palette.push_back({v, v, v, 0});
            }
            break;
        default:
            break;
    }
    return palette;
}

PaletteMatcher::PaletteMatcher(const std::vector<PALETTEENTRY>& palette) : palette_(palette) {}

uint8_t PaletteMatcher::Index(Bgr c) {
    if (palette_.empty()) return 0;
    // Keys take 24 bits, so the initial lastKey_ of 0xFFFFFFFF can't match a real colour.
    const uint32_t key = (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
    if (key == lastKey_) return lastIndex_;
    if (const auto hit = cache_.find(key); hit != cache_.end()) {
        lastKey_ = key;
        lastIndex_ = hit->second;
        return lastIndex_;
    }
    // An exact entry wins over any weighting, so indexed pixels survive a round trip.
    int best = 0;
    int bestDistance = INT_MAX;
    // The search ends at distance 0, and the strict comparison below lets the lowest index win a
    // tie. Entries past 255 are ignored because the result is one byte.
    for (std::size_t i = 0; i < palette_.size() && i < 256 && bestDistance > 0; ++i) {
        const int dr = palette_[i].peRed - c.r, dg = palette_[i].peGreen - c.g,
                  db = palette_[i].peBlue - c.b;
        // Green differences weigh most and blue least: being off by 10 costs 400 in green, 300 in
        // red, 200 in blue.
        const int distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    lastKey_ = key;
    lastIndex_ = static_cast<uint8_t>(best);
    cache_.emplace(key, lastIndex_);
    return lastIndex_;
}

RowCodec::RowCodec(TPixelFormat format, const std::vector<PALETTEENTRY>& palette)
    : format_(format), bits_(StorageBits(format)), palette_(palette), matcher_(palette) {}

Bgr RowCodec::Get(const uint8_t* row, int x) const {
    auto fromPalette = [this](unsigned index) {
        // An index beyond a short palette decodes as black instead of reading past its end.
        if (index >= palette_.size()) return Bgr{};
        const PALETTEENTRY& e = palette_[index];
        return Bgr{e.peBlue, e.peGreen, e.peRed};
    };
    switch (bits_) {
        case 1:
            return fromPalette(Index1(row, x));
        case 4:
            return fromPalette(Index4(row, x));
        case 8:
            return fromPalette(row[x]);
        case 15:
        case 16: {
            const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
            if (bits_ == 15) {
                // The top bits are repeated in the low ones so the full range is reached: 31
                // becomes 248 | 7 = 255, and 0 stays 0.
                const unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
                return {uint8_t((b << 3) | (b >> 2)), uint8_t((g << 3) | (g >> 2)),
                        uint8_t((r << 3) | (r >> 2))};
            }
            const unsigned r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
            return {uint8_t((b << 3) | (b >> 2)), uint8_t((g << 2) | (g >> 4)),
                    uint8_t((r << 3) | (r >> 2))};
        }
        case 24:
            return {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
        default:
            return {row[4 * x], row[4 * x + 1], row[4 * x + 2]};
    }
}

void RowCodec::Put(uint8_t* row, int x, Bgr c) {
    switch (bits_) {
        case 1: {
            // The leftmost pixel is the highest bit: x = 10 is byte 1, mask 0x20.
            const uint8_t bit = uint8_t(0x80 >> (x & 7));
            row[x >> 3] = matcher_.Index(c) ? row[x >> 3] | bit : row[x >> 3] & ~bit;
            break;
        }
        case 4: {
            const uint8_t index = matcher_.Index(c) & 0x0F;
            uint8_t& byte = row[x >> 1];
            // Even pixels take the high half of the byte; the neighbour's half is kept.
            byte = (x & 1) ? (byte & 0xF0) | index : uint8_t((byte & 0x0F) | (index << 4));
            break;
        }
        case 8:
            row[x] = matcher_.Index(c);
            break;
        case 15:
        case 16: {
            // Low bits are dropped, not rounded, so a value expanded by Get packs back to the same
            // bits.
            const unsigned v = bits_ == 15 ? ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3)
                                           : ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3);
            row[2 * x] = uint8_t(v);
            row[2 * x + 1] = uint8_t(v >> 8);
            break;
        }
        case 24:
            row[3 * x] = c.b;
            row[3 * x + 1] = c.g;
            row[3 * x + 2] = c.r;
            break;
        default:
            row[4 * x] = c.b;
            row[4 * x + 1] = c.g;
            row[4 * x + 2] = c.r;
            row[4 * x + 3] = 0;
            break;
    }
}

void RowCodec::Fill(uint8_t* row, int from, int to, Bgr c) {
    // Also keeps a reversed range from turning into a huge unsigned length in memset.
    if (from >= to) return;
    if (bits_ == 24) {
        uint8_t* p = row + 3 * std::size_t(from);
        for (int x = from; x < to; ++x, p += 3) {
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
        }
        return;
    }
    if (bits_ == 8) {
        std::memset(row + from, matcher_.Index(c), std::size_t(to - from));
        return;
    }
    // Pixels may share bytes here, so each goes through Put; for indexed formats the repeated
    // colour is answered from lastKey_.
    for (int x = from; x < to; ++x) Put(row, x, c);
}

}  // namespace gdi_detail
