// Saving the virtual scanner's A4 300-dpi colour page as the main window does, at 100 % and at
// 50 %, beside libjpeg-turbo alone encoding the same pixels at the same quality, in interleaved
// rounds: wall and CPU of each. The page alone may be split into strips over the cores, so the
// all-cores figures compare CPU (the work) and show the wall; a second pass pinned to one core
// compares like with like, one thread each.
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/page_saver.h"
#include "bench/bench_report.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi.h"

namespace {

constexpr int kQuality = 85;
constexpr int kRounds = 11;

std::unique_ptr<TBitmap> scannerPage() {
    const TScannerPage scanned = ScannerColourPage();
    auto page = std::make_unique<TBitmap>();
    page->SetPixelFormat(pf24bit);
    page->SetSize(scanned.width, scanned.height);
    const std::size_t rowBytes = std::size_t(scanned.width) * 3;
    for (int y = 0; y < scanned.height; ++y)
        std::memcpy(page->ScanLine(y), scanned.bgr.data() + std::size_t(y) * rowBytes, rowBytes);
    return page;
}

// The encoder reaches row y at ScanLine(0) + y * stride, so the rows must lie top-down in one
// block, BytesPerScanLine() apart.
std::size_t encodeWithLibjpeg(const TBitmap& page) {
    return EncodeWithLibjpegTurbo(page.ScanLine(0), std::ptrdiff_t(page.BytesPerScanLine()),
                                  page.Width(), page.Height(), kQuality);
}

TBenchTimes timed(const std::function<void()>& run) {
    const TBenchTimes start = BenchNow();
    run();
    return BenchSince(start);
}

struct TSeries {
    std::vector<TBenchTimes> runs;
    TBenchTimes Median() const { return MedianTimes(runs); }
};

void printMs(const char* label, const TBenchTimes& t) {
    std::printf("  %-40s %7.1f ms wall, %7.1f ms CPU\n", label, 1000 * t.wall, 1000 * t.cpu);
}

// The rounds of one pass; true when its goals are met.
bool pass(TBitmap& page, const std::string& path, bool oneCore) {
    PageSaveOptions full;
    full.byPercent = true;
    full.percent = 100;
    full.quality = kQuality;
    PageSaveOptions half = full;
    half.percent = 50;
    TSeries libjpeg, fullSave, halfSave, stretch;
    TBitmap halfPage;
    halfPage.SetPixelFormat(pf24bit);
    halfPage.SetSize(page.Width() / 2, page.Height() / 2);
    // The runs alternate within every round, so a busy machine slows all of them alike.
    for (int round = 0; round < kRounds; ++round) {
        libjpeg.runs.push_back(timed([&] { encodeWithLibjpeg(page); }));
        fullSave.runs.push_back(timed([&] { savePageAsJpeg(page, full, path); }));
        halfSave.runs.push_back(timed([&] { savePageAsJpeg(page, half, path); }));
        stretch.runs.push_back(timed([&] {
            SetStretchBltMode(halfPage.Canvas().Handle(), HALFTONE);
            StretchBlt(halfPage.Canvas().Handle(), 0, 0, halfPage.Width(), halfPage.Height(),
                       page.Canvas().Handle(), 0, 0, page.Width(), page.Height(), SRCCOPY);
        }));
    }
    std::printf("\n%s, %d usable cores, medians of %d interleaved rounds:\n",
                oneCore ? "pinned to one core" : "all cores", UsableCores(), kRounds);
    const TBenchTimes base = libjpeg.Median();
    printMs("libjpeg-turbo alone, one thread", base);
    printMs("savePageAsJpeg 100 % (to file)", fullSave.Median());
    printMs("savePageAsJpeg 50 % (to file)", halfSave.Median());
    printMs("of which the halftone stretch to 50 %", stretch.Median());
    bool met = true;
    if (oneCore)
        met &= BenchGoal("100 % save / libjpeg-turbo alone, wall",
                         fullSave.Median().wall / base.wall, 1.10);
    met &=
        BenchGoal("100 % save / libjpeg-turbo alone, CPU", fullSave.Median().cpu / base.cpu, 1.10);
    met &= BenchGoal("50 % save / libjpeg-turbo alone at 100 %, CPU",
                     halfSave.Median().cpu / base.cpu, 1.00);
    return met;
}

}  // namespace

int main() {
    PrintYardstick(MeasureYardstick());
    const TBenchTimes start = BenchNow();
    const auto page = scannerPage();
    const std::string path =
        (std::filesystem::temp_directory_path() / "velorin_app_save_bench.jpg").string();
    std::printf("the scanner's page %d x %d, quality %d\n", page->Width(), page->Height(),
                kQuality);
    bool met = pass(*page, path, false);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    if (sched_setaffinity(0, sizeof one, &one) == 0)
        met &= pass(*page, path, true);
    else
        std::printf("\nthe one-core pass could not be pinned: left out\n");
    std::filesystem::remove(path);
    std::printf("\n");
    PrintBenchLine("the whole run", BenchSince(start), BenchPeakMiB());
    std::printf("%s\n", met ? "every goal met" : "SOME GOALS MISSED");
    return 0;
}
