/*
 * Produces one page as a packed DIB, either drawn from the page number or loaded from an image
 * file, and crops it if asked. A drawn page passes through two stages: the Lay functions append
 * bands from top to bottom to a TPageLayout, then MakeDrawnPage converts the rows those bands name
 * and copies them into the block. Positions scale with the page size, and the random choices are
 * seeded from the page number, so equal input draws an equal page. The order of the Lay calls is
 * the order on the page, because each one starts where the last band ended.
 */
#include "dsm/page_generator.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dsm/image_pages.h"
#include "dsm/packed_dib.h"

namespace {

// Almost every row of a page repeats the row above it (white margins, the inside of a chart
// patch, one stroke of a text line), so the page is built as a short list of distinct rows in
// colour and a list of bands naming which of them each run of page rows shows. Only the
// distinct rows are converted to the output format; the page itself is filled by copying.
struct TColour {
    uint8_t r, g, b;
};

constexpr TColour kPaper{255, 255, 255};
constexpr TColour kInk{28, 28, 34};
constexpr TColour kHeading{36, 58, 118};

// Rows are three bytes a pixel, red first, and are named by index. Hold the index, not a pointer
// to the row, because Add() may move the list.
class TRowSet {
public:
    explicit TRowSet(int width) : width_(width) { Add(); }  // row 0: blank paper

    int Add() {
        rows_.emplace_back(std::size_t(width_) * 3, uint8_t(255));
        return int(rows_.size()) - 1;
    }
    // Fills columns x0 up to but not including x1, clipped to the page width; an empty range
    // changes nothing.
    void Fill(int row, int x0, int x1, TColour colour) {
        x0 = std::max(x0, 0);
        x1 = std::min(x1, width_);
        uint8_t* p = rows_[row].data() + std::size_t(x0) * 3;
        for (int x = x0; x < x1; ++x, p += 3) {
            p[0] = colour.r;
            p[1] = colour.g;
            p[2] = colour.b;
        }
    }
    void SetPixel(int row, int x, TColour colour) { Fill(row, x, x + 1, colour); }
    const std::vector<std::vector<uint8_t>>& Rows() const { return rows_; }
    int Width() const { return width_; }

private:
    int width_;
    std::vector<std::vector<uint8_t>> rows_;
};

// A band refers to its row without copying it, so the row can still be changed after the band is
// added.
struct TBand {
    int row;  // index into the row set
    int count;
};

// Keeps the sum of the band counts equal to used_ and never above the page height, so the bands
// can be written out without a bounds check.
class TPageLayout {
public:
    TPageLayout(int width, int height) : rows(width), height_(height) {}

    // Appends count page rows showing the given row, clipped at the foot of the page.
    void Band(int row, int count) {
        // With 5 rows left, a request for 20 adds 5 and later requests add nothing. Zero and
        // negative counts are dropped here, so callers need not test for them.
        count = std::min(count, height_ - used_);
        if (count <= 0) return;
        bands.push_back({row, count});
        used_ += count;
    }
    void Gap(int count) { Band(0, count); }
    int Used() const { return used_; }
    int Height() const { return height_; }

    TRowSet rows;
    std::vector<TBand> bands;

private:
    int height_;
    int used_ = 0;
};

// Deterministic from its seed, so a page number always gives the same page.
class TRandom {
public:
    // The multiplication spreads neighbouring seeds apart, so consecutive pages do not start from
    // similar states.
    explicit TRandom(uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {}
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Gives 0 to n - 1. When n is not positive it returns 0 without advancing the state, so later
    // draws do not shift.
    int Below(int n) { return n <= 0 ? 0 : int(Next() % uint32_t(n)); }

private:
    uint32_t state_;
};

// Digits 0-9 on a 5 x 7 grid, one byte per grid row, bit 4 the leftmost cell.
constexpr std::array<std::array<uint8_t, 7>, 10> kDigitGlyphs{{
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
}};

struct TMetrics {
    int margin;
    int contentWidth;
};

// The heading: a title bar of word-like blocks on the left and the page number on the right,
// drawn from the digit grid with cells of cell x cell pixels.
void LayHeading(TPageLayout& page, const TMetrics& m, int pageNumber) {
    const int width = page.rows.Width();
    // The seven grid rows take about 8% of the height: 3508 rows give 280, so a cell is 40 pixels.
    const int cell = std::max(1, page.Height() * 8 / 100 / 7);
    const std::string digits = std::to_string(pageNumber);
    // Each digit takes five cells and a gap of one, and the last gap is dropped: "12" with
    // 40-pixel cells is 2 * 240 - 40 = 440 wide.
    const int numberWidth = int(digits.size()) * 6 * cell - cell;
    const int numberLeft = width - m.margin - numberWidth;
    // The title stops three cells before the number or at 55% of the content width, whichever
    // comes first, so a long number shortens the title.
    const int titleRight = std::min(numberLeft - 3 * cell, m.margin + m.contentWidth * 55 / 100);

    TRandom random(uint32_t(pageNumber) * 31u + 7u);
    std::vector<std::pair<int, int>> titleWords;
    // Words are 3 to 8 cells wide with one cell between them; the last is cut at the title's right
    // edge.
    for (int x = m.margin; x < titleRight;) {
        const int wordWidth = cell * (3 + random.Below(6));
        titleWords.push_back({x, std::min(x + wordWidth, titleRight)});
        x += wordWidth + cell;
    }

    // One distinct row serves a whole grid row and is shown cell times, which makes the cells
    // square.
    for (int gridRow = 0; gridRow < 7; ++gridRow) {
        const int row = page.rows.Add();
        for (std::size_t d = 0; d < digits.size(); ++d) {
            // The second grid row of "1" is 0x0C, so cells 1 and 2 are inked, counting from 0 at
            // the left.
            const uint8_t bits = kDigitGlyphs[std::size_t(digits[d] - '0')][std::size_t(gridRow)];
            const int left = numberLeft + int(d) * 6 * cell;
            for (int c = 0; c < 5; ++c)
                if (bits & (0x10 >> c))
                    page.rows.Fill(row, left + c * cell, left + (c + 1) * cell, kInk);
        }
        // The title fills only the middle three grid rows, so it is lower than the digits beside
        // it.
        if (gridRow >= 2 && gridRow <= 4)
            for (auto [x0, x1] : titleWords) page.rows.Fill(row, x0, x1, kHeading);
        page.Band(row, cell);
    }
}

void LayColourChart(TPageLayout& page, const TMetrics& m) {
    static constexpr TColour kPatches[2][8] = {
        {{220, 30, 30},
         {30, 170, 60},
         {30, 60, 200},
         {0, 190, 210},
         {200, 40, 170},
         {245, 215, 0},
         {0, 0, 0},
         {255, 255, 255}},
        {{240, 130, 20},
         {120, 50, 160},
         {130, 80, 40},
         {20, 30, 90},
         {130, 130, 20},
         {20, 120, 120},
         {240, 160, 190},
         {128, 128, 128}},
    };
    const int patchHeight = std::max(1, page.Height() * 3 / 100);
    // Integer division can leave up to 7 columns unused at the right of the chart.
    const int patchWidth = m.contentWidth / 8;
    const int inset = patchWidth / 20;
    for (int line = 0; line < 2; ++line) {
        const int row = page.rows.Add();
        for (int i = 0; i < 8; ++i) {
            const int x = m.margin + i * patchWidth;
            page.rows.Fill(row, x + inset, x + patchWidth - inset, kPatches[line][i]);
        }
        // A white patch is told from the paper by a thin frame.
        const int frame = page.rows.Add();
        page.rows.Fill(frame, m.margin, m.margin + 8 * patchWidth, kPaper);
        const int x = m.margin + 7 * patchWidth;
        page.rows.Fill(frame, x + inset, x + patchWidth - inset, kInk);
        // The patch's own row gets the left and right edges of the frame, and the frame row above
        // and below closes it. This must follow the patch fill, which would paint over the edges.
        page.rows.SetPixel(row, x + inset, kInk);
        page.rows.SetPixel(row, x + patchWidth - inset - 1, kInk);
        page.Band(frame, 1);
        // The two frame rows count towards the patch height: of 105 rows, 103 show the patch
        // itself.
        page.Band(row, std::max(0, patchHeight - 2));
        page.Band(frame, 1);
        page.Gap(std::max(1, page.Height() / 200));
    }
}

void LayGreyRamp(TPageLayout& page, const TMetrics& m) {
    const int row = page.rows.Add();
    // Dividing by the width less one lets the last column reach 255; the minimum of 1 avoids a
    // division by zero. For 2068 columns, column 1034 gets 1034 * 255 / 2067 = 127.
    const int span = std::max(1, m.contentWidth - 1);
    for (int x = 0; x < m.contentWidth; ++x) {
        const uint8_t level = uint8_t(x * 255 / span);
        page.rows.SetPixel(row, m.margin + x, TColour{level, level, level});
    }
    page.Band(row, std::max(1, page.Height() * 25 / 1000));
}

// One line of text-like marks: letters built from stems and strokes in seven horizontal zones
// (ascender, x-height top stroke, upper middle, middle stroke, lower middle, bottom stroke,
// descender), so the marks read as print, not as bars.
void LayTextLine(TPageLayout& page, const TMetrics& m, int pitch, int lineRight, TRandom& random) {
    // With a pitch of 59 the ascender is 11, the x-height 21, a stroke 3 and the descender 8. The
    // zones are then 11, 3, 6, 3, 6, 3 and 8, which is 40 rows, and the gap at the end adds the
    // other 19.
    const int ascender = std::max(1, pitch * 20 / 100);
    const int xHeight = std::max(3, pitch * 36 / 100);
    const int stroke = std::max(1, xHeight / 6);
    const int middle = std::max(0, xHeight - 3 * stroke);
    const int upper = middle / 2;
    const int descender = std::max(1, pitch * 15 / 100);
    // The lower middle takes what the upper one leaves, so an odd remainder is not lost to
    // rounding.
    const int zoneHeights[7] = {ascender, stroke, upper, stroke, middle - upper, stroke, descender};

    int zones[7];
    for (int& zone : zones) zone = page.rows.Add();
    // Bit z of the mask selects zone z, so one call can draw a stem through several zones at once.
    // The constants below must keep the order of zoneHeights.
    auto mark = [&](int zoneMask, int x0, int x1) {
        for (int z = 0; z < 7; ++z)
            if (zoneMask & (1 << z)) page.rows.Fill(zones[z], x0, x1, kInk);
    };
    constexpr int kAsc = 1, kTop = 2, kUp = 4, kMid = 8, kLow = 16, kBottom = 32, kDesc = 64;
    constexpr int kBody = kTop | kUp | kMid | kLow | kBottom;

    const int letterWidth = std::max(2, pitch * 28 / 100);
    const int letterGap = std::max(1, letterWidth / 4);
    // Every letter moves x on by at least its gap, so the loop ends even for the narrowest
    // letters. Both loops test the right edge, so a word can be cut short there.
    for (int x = m.margin; x < lineRight;) {
        const int letters = 1 + random.Below(9);
        for (int i = 0; i < letters && x < lineRight; ++i) {
            // Widths vary by one pixel either way; letterWidth is at least 2, so a letter is never
            // empty.
            const int w = letterWidth + random.Below(3) - 1;
            int r = std::min(x + w, lineRight);
            switch (random.Below(8)) {
                case 0:  // o
                    mark(kTop | kBottom, x, r);
                    mark(kBody, x, x + stroke);
                    mark(kBody, r - stroke, r);
                    break;
                case 1:  // n
                    mark(kTop, x, r);
                    mark(kBody, x, x + stroke);
                    mark(kBody, r - stroke, r);
                    break;
                case 2:  // u
                    mark(kBottom, x, r);
                    mark(kBody, x, x + stroke);
                    mark(kBody, r - stroke, r);
                    break;
                case 3:  // l
                    // The letter is one stem wide, and r is narrowed so that the next letter
                    // follows the stem closely.
                    r = std::min(x + stroke, lineRight);
                    mark(kAsc | kBody, x, r);
                    break;
                case 4:  // p
                    mark(kTop | kBottom, x, r);
                    mark(kBody | kDesc, x, x + stroke);
                    mark(kBody, r - stroke, r);
                    break;
                case 5:  // e
                    mark(kTop | kMid | kBottom, x, r);
                    mark(kBody, x, x + stroke);
                    mark(kTop | kUp, r - stroke, r);
                    break;
                case 6:  // d
                    mark(kTop | kBottom, x, r);
                    mark(kBody, x, x + stroke);
                    mark(kAsc | kBody, r - stroke, r);
                    break;
                default:  // s
                    mark(kTop | kMid | kBottom, x, r);
                    mark(kUp, x, x + stroke);
                    mark(kLow, r - stroke, r);
                    break;
            }
            x = r + letterGap;
        }
        // Added to the letter gap already passed, this makes the space between words.
        x += letterWidth;
    }
    // Measured from the bands really added, the rest of the pitch becomes white space, so each
    // line takes exactly one pitch unless the page ends first.
    const int used = page.Used();
    for (int z = 0; z < 7; ++z) page.Band(zones[z], zoneHeights[z]);
    page.Gap(pitch - (page.Used() - used));
}

// Draws paragraphs of 3 to 8 lines until the next whole line would enter the bottom 5% of the
// page. All lines share one random sequence, so an added or removed draw changes everything after
// it.
void LayText(TPageLayout& page, const TMetrics& m, int pageNumber) {
    const int pitch = std::max(8, page.Height() * 17 / 1000);
    const int foot = page.Height() - page.Height() * 5 / 100;
    TRandom random(uint32_t(pageNumber) * 7919u + 13u);
    int lineInParagraph = 0;
    int paragraphLength = 3 + random.Below(6);
    while (page.Used() + pitch <= foot) {
        const bool last = ++lineInParagraph == paragraphLength;
        // A paragraph's last line covers 20 to 79% of the width. The others fall short by at most
        // a fortieth, which gives a slightly ragged edge: up to 51 pixels of 2068.
        const int right =
            m.margin + (last ? m.contentWidth * (20 + random.Below(60)) / 100
                             : m.contentWidth - random.Below(m.contentWidth / 40 + 1));
        LayTextLine(page, m, pitch, right, random);
        if (last) {
            page.Gap(pitch);
            lineInParagraph = 0;
            paragraphLength = 3 + random.Below(6);
        }
    }
}

// A back side leaves out the colour chart and the ramp, so its text starts higher and holds more
// lines.
TPageLayout LayOutPage(int width, int height, int pageNumber, bool back) {
    TPageLayout page(width, height);
    const TMetrics m{width / 12, width - 2 * (width / 12)};
    page.Gap(height * 5 / 100);
    LayHeading(page, m, pageNumber);
    page.Gap(height * 3 / 100);
    if (!back) {
        LayColourChart(page, m);
        page.Gap(height * 15 / 1000);
        LayGreyRamp(page, m);
        page.Gap(height * 3 / 100);
    }
    LayText(page, m, pageNumber);
    // Asks for more than can be left and relies on the clipping in Band(), so the bands add up to
    // exactly the page height. Without it the last rows of the block would never be written.
    page.Gap(height);
    return page;
}

// The weights add up to 256 and 128 rounds the result, so white stays 255 and the sum cannot leave
// the byte.
uint8_t Luminance(const uint8_t* rgb) {
    return uint8_t((77 * rgb[0] + 150 * rgb[1] + 29 * rgb[2] + 128) >> 8);
}

// For 1 bit, dark ink stays solid black and paper solid white; only the tones between them
// are dithered.
struct TBilevelTable {
    uint8_t level[256];
    TBilevelTable() {
        // Levels up to 40 become 0 and levels from 216 become 255, with a straight line between:
        // 128 gives 127. The ink colour has luminance 29 and so turns solid black.
        for (int l = 0; l < 256; ++l) level[l] = uint8_t(std::clamp((l - 40) * 255 / 176, 0, 255));
    }
};
const TBilevelTable kBilevel;

// Must use the same table as ConvertRow. A row with only 0 and 255 gives the same bits at any
// height, because the thresholds run from 8 to 248.
bool HasMidTones(const std::vector<uint8_t>& rgb, int width) {
    for (int x = 0; x < width; ++x) {
        const uint8_t level = kBilevel.level[Luminance(&rgb[3 * std::size_t(x)])];
        if (level != 0 && level != 255) return true;
    }
    return false;
}

// Writes the pixels but not the padding, which the caller has to clear. Only the 1-bit mode uses
// y, and only its value modulo 4.
void ConvertRow(const std::vector<uint8_t>& rgb, int width, TScanMode mode, int y, uint8_t* out) {
    switch (mode) {
        case TScanMode::Rgb:
            for (int x = 0; x < width; ++x) {
                out[3 * x] = rgb[3 * x + 2];
                out[3 * x + 1] = rgb[3 * x + 1];
                out[3 * x + 2] = rgb[3 * x];
            }
            break;
        case TScanMode::Gray:
            for (int x = 0; x < width; ++x) out[x] = Luminance(&rgb[3 * std::size_t(x)]);
            break;
        case TScanMode::BlackWhite: {
            // Ordered dithering keeps the grey ramp and the colour patches visible in 1 bit.
            static constexpr uint8_t kBayer[4][4] = {
                {8, 136, 40, 168}, {200, 72, 232, 104}, {56, 184, 24, 152}, {248, 120, 216, 88}};
            const uint8_t* threshold = kBayer[y & 3];
            std::memset(out, 0, (std::size_t(width) + 7) / 8);
            // A pixel turns white when its level is above the threshold. Level 127 passes 8 of the
            // 16 thresholds, so mid grey comes out as half white dots.
            for (int x = 0; x < width; ++x)
                if (kBilevel.level[Luminance(&rgb[3 * std::size_t(x)])] > threshold[x & 3])
                    out[x >> 3] |= uint8_t(0x80 >> (x & 7));
            break;
        }
    }
}

}  // namespace

// The value must be one that PackedDibLayout accepts. A mode without a case of its own would be
// treated as 24-bit colour.
int BitCountOfMode(TScanMode mode) {
    switch (mode) {
        case TScanMode::Gray:
            return 8;
        case TScanMode::BlackWhite:
            return 1;
        case TScanMode::Rgb:
            break;
    }
    return 24;
}

namespace {

HGLOBAL MakeDrawnPage(const TPageFormat& format, int pageNumber) {
    const auto layout = PackedDibLayout(format.width, format.height, BitCountOfMode(format.mode));
    if (!layout) return nullptr;
    TPackedDibWriter dib(*layout, format.dpi);
    if (!dib.Valid()) return nullptr;

    const TPageLayout page = LayOutPage(format.width, format.height, pageNumber, format.back);
    const auto& rows = page.rows.Rows();
    // A dithered row depends on its place modulo 4, so a 1-bit row with tones between black
    // and white is converted once per phase; every other row once.
    const int phases = format.mode == TScanMode::BlackWhite ? 4 : 1;
    // In the other modes the flags stay false and each row has a single slot.
    std::vector<bool> phased(rows.size(), false);
    if (phases > 1)
        for (std::size_t r = 0; r < rows.size(); ++r)
            phased[r] = HasMidTones(rows[r], format.width);
    // Slot r * phases + phase holds a converted row. An empty slot means not converted yet, which
    // works because the stride is never zero.
    std::vector<std::vector<uint8_t>> converted(rows.size() * std::size_t(phases));
    int y = 0;
    for (const TBand& band : page.bands) {
        const std::size_t r = std::size_t(band.row);
        for (int i = 0; i < band.count; ++i, ++y) {
            // A toned row 5 shown at y = 6 has phase 2 and uses slot 5 * 4 + 2 = 22; a row without
            // tones uses phase 0 at every height.
            const int phase = phased[r] ? y % phases : 0;
            auto& row = converted[r * std::size_t(phases) + std::size_t(phase)];
            if (row.empty()) {
                row.assign(layout->stride, 0);
                // Passing the phase in place of y gives the same bits, since only y modulo 4
                // counts.
                ConvertRow(rows[r], format.width, format.mode, phase, row.data());
            }
            std::memcpy(dib.Row(y), row.data(), layout->stride);
        }
    }
    return dib.Release();
}

}  // namespace

// A crop width of zero or less means the whole page. Otherwise CropPackedDib takes over the page
// and frees it, so it must not be used afterwards, and a failed crop gives null instead of the
// uncropped page.
HGLOBAL MakeVirtualPage(const TPageFormat& format, int pageNumber) {
    HGLOBAL page = format.images.empty() ? MakeDrawnPage(format, pageNumber)
                                         : MakeImagePage(format, pageNumber);
    if (!page || format.crop.width <= 0) return page;
    return CropPackedDib(page, format.crop);
}
