// Saving one A4 300-dpi colour page (2480 x 3508) as the main window does, at 100 % and at
// 50 %, beside libjpeg-turbo alone encoding the same pixels at the same quality, measured in
// the same run. Prints the median of several rounds and the ratios.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// After <cstdio>: the library's header needs size_t and FILE.
#include <jpeglib.h>

#include "app/page_saver.h"
#include "bench/bench_report.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi.h"

namespace {

constexpr int kWidth = 2480;
constexpr int kHeight = 3508;
constexpr int kQuality = 85;
// Odd, so that the sorted times have a true middle: times[7] of 15.
constexpr int kRounds = 15;

// A document-like page: white paper, dark text-like strokes, a colour chart at the top.
std::unique_ptr<TBitmap> makePage() {
    auto page = std::make_unique<TBitmap>();
    page->SetPixelFormat(pf24bit);
    page->SetSize(kWidth, kHeight);
    // The fixed seed draws the same page in every run. The generator's product wraps at 32 bits,
    // and its users below take the top bits, since the low bits of such a generator repeat after
    // short periods.
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = page->ScanLine(y);
        // Bands of 80 rows, of which 31 carry text: from y = 480, rows 489 to 519 may be inked and
        // 520 to 559 stay blank.
        const bool textLine = y > 400 && (y / 40) % 2 == 0 && (y % 40) > 8;
        for (int x = 0; x < kWidth; ++x) {
            uint8_t b = 250, g = 248, r = 245;
            if (y < 300 && x > 200 && x < 2280) {
                // x runs from 201 to 2279, so patch is 0 to 7 and each channel fits a byte: red
                // ends at 252, green at 45, and blue keeps its low 8 bits, 291 giving 35 for patch
                // 3.
                const int patch = (x - 200) / 260;
                r = uint8_t(patch * 36);
                g = uint8_t(255 - patch * 30);
                b = uint8_t((patch * 97) & 255);
            } else if (textLine && x > 200 && x < 2280 && (next() >> 28) < 5) {
                // The test above inks about 5 pixels in 16; the top five bits of a second draw
                // give a grey of 20 to 51.
                r = g = b = uint8_t(20 + (next() >> 27));
            }
            row[x * 3] = b;
            row[x * 3 + 1] = g;
            row[x * 3 + 2] = r;
        }
    }
    return page;
}

// The encoder reaches row y at ScanLine(0) + y * stride, so the rows must lie top-down in one
// block, BytesPerScanLine() apart.
std::size_t encodeWithLibjpeg(const TBitmap& page) {
    return EncodeWithLibjpegTurbo(page.ScanLine(0), std::ptrdiff_t(page.BytesPerScanLine()),
                                  page.Width(), page.Height(), kQuality);
}

double elapsedMs(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Both results need at least one time. median sorts times in place, losing the order of the
// rounds; best does not depend on that order, so the two can share one printf argument list,
// whichever is evaluated first.
struct Timing {
    std::vector<double> times;
    double median() {
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }
    double best() { return *std::min_element(times.begin(), times.end()); }
};

}  // namespace

int main() {
    PrintYardstick(MeasureYardstick());
    // Taken after the yardstick, so the closing line's times leave it out; the peak memory is the
    // whole process's and still includes it.
    const TBenchTimes start = BenchNow();
    const auto page = makePage();
    const std::string path =
        (std::filesystem::temp_directory_path() / "velorin_app_save_bench.jpg").string();
    PageSaveOptions full;
    full.byPercent = true;
    full.percent = 100;
    full.quality = kQuality;
    PageSaveOptions half = full;
    half.percent = 50;

    // The three runs alternate within every round, so a busy machine slows all of them alike.
    std::size_t encodedBytes = 0, fullBytes = 0, halfBytes = 0;
    Timing libjpeg, fullSave, halfSave, stretch;
    // Allocated once, at 1240 x 1754, outside the timed calls, so the stretch figure counts
    // neither allocation nor encoding.
    TBitmap halfPage;
    halfPage.SetPixelFormat(pf24bit);
    halfPage.SetSize(kWidth / 2, kHeight / 2);
    for (int round = 0; round < kRounds; ++round) {
        libjpeg.times.push_back(elapsedMs([&] { encodedBytes = encodeWithLibjpeg(*page); }));
        fullSave.times.push_back(elapsedMs([&] { savePageAsJpeg(*page, full, path); }));
        // Read outside the timed call and before the next save, which replaces the same file.
        fullBytes = std::filesystem::file_size(path);
        halfSave.times.push_back(elapsedMs([&] { savePageAsJpeg(*page, half, path); }));
        halfBytes = std::filesystem::file_size(path);
        stretch.times.push_back(elapsedMs([&] {
            SetStretchBltMode(halfPage.Canvas().Handle(), HALFTONE);
            StretchBlt(halfPage.Canvas().Handle(), 0, 0, kWidth / 2, kHeight / 2,
                       page->Canvas().Handle(), 0, 0, kWidth, kHeight, SRCCOPY);
        }));
    }
    std::filesystem::remove(path);

    std::printf("page %d x %d, quality %d, %d interleaved rounds (median / best)\n", kWidth,
                kHeight, kQuality, kRounds);
    const double base = libjpeg.median(), baseBest = libjpeg.best();
    std::printf("libjpeg-turbo alone (to memory): %6.1f / %6.1f ms  %zu bytes\n", base, baseBest,
                encodedBytes);
    std::printf("savePageAsJpeg 100 %% (to file): %6.1f / %6.1f ms  %zu bytes\n", fullSave.median(),
                fullSave.best(), fullBytes);
    std::printf("savePageAsJpeg  50 %% (to file): %6.1f / %6.1f ms  %zu bytes\n", halfSave.median(),
                halfSave.best(), halfBytes);
    // A missed goal is printed and nothing more: main returns 0 either way. The limit of 1.10 lets
    // a full-size save take a tenth longer than the bare encoder.
    BenchGoal("100 % save / libjpeg-turbo alone (medians)", fullSave.median() / base, 1.10);
    BenchGoal("50 % save / libjpeg-turbo alone at 100 % (medians)", halfSave.median() / base, 1.00);
    std::printf("of which the halftone stretch to 50 %%: %6.1f / %6.1f ms\n", stretch.median(),
                stretch.best());
    PrintBenchLine("the whole run", BenchSince(start), BenchPeakMiB());
    return 0;
}
