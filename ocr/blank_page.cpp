#include "ocr/blank_page.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/gdi/bitmap.h"

namespace {

constexpr double kMillimetresPerInch = 25.4;
constexpr double kA4WidthInches = 210 / kMillimetresPerInch;
// Ink is this much darker than the paper: a light stamp or pencil counts, the scanner's own
// grain on white does not.
constexpr int kInkContrast = 48;
// A block counts as marked when this share of its pixels is ink: 1 % of pixels flipped at random
// marks about one block in two thousand, and those stand alone.
constexpr int kInkPixelsPerBlockShare = 12;  // one in twelve
constexpr double kBlockMillimetres = 0.7;
constexpr int kLeastBlockPixels = 8;
constexpr double kMarkMillimetres = 2.0;
constexpr double kBorderMillimetres = 3.0;

uint8_t greyAt(const uint8_t* row, int x, int bytesPerPixel) {
    if (bytesPerPixel == 1) return row[x];
    const uint8_t* p = row + 3 * x;
    return BlankTestGrey(p[0], p[1], p[2]);
}

// The paper's tone: the brightness that nine pixels in ten of a sample reach or pass below.
int paperTone(const TBlankPageRow& rowAt, int width, int height, int bytesPerPixel) {
    std::array<long, 256> counts{};
    long sampled = 0;
    const int step = std::max(1, std::min(width, height) / 200);
    for (int y = 0; y < height; y += step) {
        const uint8_t* row = rowAt(y);
        for (int x = 0; x < width; x += step, ++sampled) ++counts[greyAt(row, x, bytesPerPixel)];
    }
    long below = 0;
    for (int tone = 0; tone < 256; ++tone) {
        below += counts[std::size_t(tone)];
        if (below * 10 >= sampled * 9) return tone;
    }
    return 255;
}

}  // namespace

bool IsBlankPage(const uint8_t* topRow, std::ptrdiff_t rowStride, int width, int height,
                 int bytesPerPixel, int dpi) {
    if (!topRow) return true;
    return IsBlankPage([&](int y) { return topRow + std::ptrdiff_t(y) * rowStride; }, width, height,
                       bytesPerPixel, dpi);
}

bool IsBlankPage(const TBlankPageRow& rowAt, int width, int height, int bytesPerPixel, int dpi) {
    if (!rowAt || width <= 0 || height <= 0) return true;
    const double pixelsPerMillimetre =
        (dpi > 0 ? dpi : width / kA4WidthInches) / kMillimetresPerInch;
    // Blocks of fewer pixels would count one pixel of noise as a mark.
    const int block =
        std::max(kLeastBlockPixels, int(std::lround(kBlockMillimetres * pixelsPerMillimetre)));
    const int border = int(std::lround(kBorderMillimetres * pixelsPerMillimetre));
    const int markBlocks =
        std::max(2, int(std::ceil(kMarkMillimetres * pixelsPerMillimetre / block)));
    const int left = std::min(border, width / 4), top = std::min(border, height / 4);
    const int columns = (width - 2 * left + block - 1) / block;
    const int rows = (height - 2 * top + block - 1) / block;
    if (columns <= 0 || rows <= 0) return true;

    const int ink = paperTone(rowAt, width, height, bytesPerPixel) - kInkContrast;
    std::vector<int> inkPixels(std::size_t(columns) * std::size_t(rows));
    for (int y = top; y < height - top; ++y) {
        const uint8_t* row = rowAt(y);
        int* counts = inkPixels.data() + std::size_t((y - top) / block) * std::size_t(columns);
        for (int x = left; x < width - left; ++x)
            if (greyAt(row, x, bytesPerPixel) < ink) ++counts[(x - left) / block];
    }
    const int marked = std::max(1, block * block / kInkPixelsPerBlockShare);
    std::vector<uint8_t> seen(inkPixels.size());
    std::vector<int> pending;
    // Each group of touching marked blocks is one mark; one as wide or tall as a letter is
    // content.
    for (std::size_t start = 0; start < inkPixels.size(); ++start) {
        if (seen[start] || inkPixels[start] < marked) continue;
        int minColumn = columns, maxColumn = -1, minRow = rows, maxRow = -1;
        seen[start] = 1;
        pending.assign(1, int(start));
        while (!pending.empty()) {
            const int at = pending.back();
            pending.pop_back();
            const int column = at % columns, row = at / columns;
            minColumn = std::min(minColumn, column);
            maxColumn = std::max(maxColumn, column);
            minRow = std::min(minRow, row);
            maxRow = std::max(maxRow, row);
            if (maxColumn - minColumn + 1 >= markBlocks || maxRow - minRow + 1 >= markBlocks)
                return false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int c = column + dx, r = row + dy;
                    if (c < 0 || r < 0 || c >= columns || r >= rows) continue;
                    const std::size_t next = std::size_t(r) * std::size_t(columns) + std::size_t(c);
                    if (seen[next] || inkPixels[next] < marked) continue;
                    seen[next] = 1;
                    pending.push_back(int(next));
                }
        }
    }
    return true;
}

bool IsBlankPage(const TBitmap& page, int dpi) {
    if (page.PixelFormat() == pf24bit && page.Height() > 0)
        return IsBlankPage(page.ScanLine(0), std::ptrdiff_t(page.BytesPerScanLine()), page.Width(),
                           page.Height(), 3, dpi);
    TBitmap colour;
    colour.Assign(page);
    colour.SetPixelFormat(pf24bit);
    if (colour.Height() <= 0) return true;
    const TBitmap& rows = colour;
    return IsBlankPage(rows.ScanLine(0), std::ptrdiff_t(rows.BytesPerScanLine()), rows.Width(),
                       rows.Height(), 3, dpi);
}
