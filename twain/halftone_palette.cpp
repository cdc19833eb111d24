// The 256-colour halftone palette for a DIB without a colour table: the twenty static colours
// at both ends, greys and a 6 x 6 x 6 colour cube between them.
#include <array>

#include "twain/twain.h"

namespace {

constexpr std::array<PALETTEENTRY, 256> makeHalftonePalette() {
    std::array<PALETTEENTRY, 256> p{};
    constexpr PALETTEENTRY low[10] = {
        {0x00, 0x00, 0x00, 0}, {0x80, 0x00, 0x00, 0}, {0x00, 0x80, 0x00, 0}, {0x80, 0x80, 0x00, 0},
        {0x00, 0x00, 0x80, 0}, {0x80, 0x00, 0x80, 0}, {0x00, 0x80, 0x80, 0}, {0xC0, 0xC0, 0xC0, 0},
        {0xC0, 0xDC, 0xC0, 0}, {0xA6, 0xCA, 0xF0, 0}};
    constexpr PALETTEENTRY high[10] = {
        {0xFF, 0xFB, 0xF0, 0}, {0xA0, 0xA0, 0xA4, 0}, {0x80, 0x80, 0x80, 0}, {0xFF, 0x00, 0x00, 0},
        {0x00, 0xFF, 0x00, 0}, {0xFF, 0xFF, 0x00, 0}, {0x00, 0x00, 0xFF, 0}, {0xFF, 0x00, 0xFF, 0},
        {0x00, 0xFF, 0xFF, 0}, {0xFF, 0xFF, 0xFF, 0}};
    for (int i = 0; i < 10; ++i) {
        p[i] = low[i];
        p[246 + i] = high[i];
    }
    int at = 10;
    // Twenty greys between the cube's own grey levels: 4, 8, 12, then every 12 from 16.
    constexpr uint8_t firstGreys[3] = {0x04, 0x08, 0x0C};
    for (uint8_t g : firstGreys) p[at++] = PALETTEENTRY{g, g, g, PC_NOCOLLAPSE};
    for (int k = 0; k < 17; ++k) {
        const auto g = uint8_t(0x10 + 12 * k);
        p[at++] = PALETTEENTRY{g, g, g, PC_NOCOLLAPSE};
    }
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                p[at++] = PALETTEENTRY{uint8_t(r * 0x33), uint8_t(g * 0x33), uint8_t(b * 0x33),
                                       PC_NOCOLLAPSE};
    return p;
}

static_assert(10 + 20 + 216 == 246);

}  // namespace

constinit const std::array<PALETTEENTRY, 256> HalftonePalette = makeHalftonePalette();
