// The PDF window scanning 200 A4 300-dpi colour pages from the virtual scanner, its source
// window hidden: each page is stored in the cache, listed, selected and shown as it arrives.
// The window runs in a child process of its own (this program with --scan), so its peak memory
// is its own; wall, CPU and peak beside the yardstick, medians of interleaved rounds.
#include <QApplication>
#include <QPointer>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/child_run.h"
#include "pdfscan/pdf_frm.h"
#include "platform/jpeg/gdiplus.h"
#include "platform/ui/dialogs.h"
#include "twain/twain.h"

namespace {

constexpr int Pages = 200;
constexpr int Rounds = 3;
constexpr double PeakGoalMiB = 500;

// The child: one window, one scan; status 0 when every page was listed.
int scanInWindow(const std::string& cache) {
    int argc = 1;
    char name[] = "pdfscan_scan_bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    GdiplusStartupLayer();
    TWAIN_HideSourceUI(1);
    // "Закрыть окно?" with unsaved pages: "Да"; any other box would be a failure, said below.
    int boxes = 0;
    DialogSeam seam;
    seam.messageBox = [&](const MessageBoxRequest& request) {
        if (request.buttons == TMsgButtons::YesNo) return IDYES;
        ++boxes;
        std::fprintf(stderr, "%s\n", request.text.toUtf8().constData());
        return IDOK;
    };
    SetDialogSeam(&seam);
    QWidget owner;
    owner.show();
    QPointer<TPdfFrm> window = new TPdfFrm(
        &owner, [] { return 85; }, cache);
    window->show();
    window->PngSpeedButton1Click();
    const int listed = window->PageCount();
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetDialogSeam(nullptr);
    GdiplusShutdownLayer();
    return listed == Pages && boxes == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--scan") == 0) return scanInWindow(argv[2]);

    const auto [bin, work] = PrepareScanBench(
        "velorin-pdfscan-scan-bench",
        ("pages=" + std::to_string(Pages) + ";width=2480;height=3508;dpi=300;mode=rgb").c_str());
    const std::string cache = work + "/cash/";
    const std::string self = bin + "/pdfscan_scan_bench";

    // Alternated, so a busy moment of the machine falls on both alike.
    std::vector<TYardstick> yardsticks;
    std::vector<TChildRun> scans;
    for (int round = 0; round < Rounds; ++round) {
        yardsticks.push_back(MeasureYardstick(2));
        scans.push_back(RunChild({self, "--scan", cache}));
        if (scans.back().status != 0) {
            std::fprintf(stderr, "the window's scan failed (status %d)\n", scans.back().status);
            return 1;
        }
    }
    std::sort(yardsticks.begin(), yardsticks.end(), [](const TYardstick& a, const TYardstick& b) {
        return a.allCoresMsPerPage < b.allCoresMsPerPage;
    });
    PrintYardstick(yardsticks[yardsticks.size() / 2]);
    const TChildRun scan = MedianOf(scans);
    std::printf(
        "PDF window, scan of %d A4 300-dpi colour pages (virtual scanner, window hidden), "
        "median of %d:\n",
        Pages, Rounds);
    PrintBenchLine("scan, list and cache every page", {scan.seconds, scan.cpuSeconds},
                   scan.peakKiB / 1024.0);
    std::printf("  per page: %.1f ms wall, %.1f ms CPU\n", 1000 * scan.seconds / Pages,
                1000 * scan.cpuSeconds / Pages);
    BenchGoal("peak memory of the window's process, MiB", scan.peakKiB / 1024.0, PeakGoalMiB);
    std::filesystem::remove_all(work);
    return 0;
}
