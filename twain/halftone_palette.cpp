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
    // The 236 entries between the static colours are the 6 x 6 x 6 cube (216) and 20 greys,
    // greys first. The greys fill the gaps between the grey levels the cube and the static
    // colours already give (0, 0x33, 0x66, 0x80, 0x99, 0xC0, 0xCC, 0xFF). The darkest gap,
    // where the eye tells greys apart best, takes eight in steps growing from 4; the other
    // twelve are spread evenly over the other gaps, in proportion to their widths.
    constexpr uint8_t greys[20] = {0x04, 0x08, 0x0C, 0x11, 0x16, 0x1C, 0x22, 0x29, 0x40, 0x4D,
                                   0x59, 0x6F, 0x77, 0x8D, 0xA6, 0xB3, 0xC6, 0xD9, 0xE6, 0xF2};
    for (uint8_t g : greys) p[at++] = PALETTEENTRY{g, g, g, PC_NOCOLLAPSE};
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
