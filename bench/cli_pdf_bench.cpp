// velorin-scan pdf of 50 and of 200 A4 300-dpi colour pages from the virtual scanner, beside the
// same pages as PPM files through cjpeg -quality 85 one at a time and through
// xargs -P <cores> cjpeg, then img2pdf, all in the same run; and the same pinned to 2 cores.
// Prints wall and CPU time (medians of three runs) and peak memory of each, the yardsticks, and
// each goal met or missed.
//
//   cli_pdf_bench [small batch] [large batch]     (default 50 and 200)
#include <sched.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/child_run.h"
#include "bench/ppm_pages.h"
#include "platform/gdi/bitmap.h"
#include "twain/twain.h"

namespace {

constexpr int Quality = 85;
constexpr int Runs = 3;

std::vector<std::string> pinned(const std::string& cpus, std::vector<std::string> argv) {
    if (cpus.empty()) return argv;
    argv.insert(argv.begin(), {"taskset", "-c", cpus});
    return argv;
}

TChildRun scan(const std::string& bin, const std::string& work, int pages,
               const std::string& cpus = {}) {
    return RunChild(pinned(cpus, {bin + "/velorin-scan", "--quiet", "pdf", "--out",
                                  work + "/scan.pdf", "--quality", std::to_string(Quality)}),
                    "/dev/null", {{"VELORIN_VIRTUAL_SCANNER", A4ColourPages(pages)}});
}

// One cjpeg after the other, as one shell loop; then img2pdf.
TChildRun serialPipeline(const std::string& work, const std::string& list) {
    const std::string script = "while read f n; do cjpeg -quality " + std::to_string(Quality) +
                               " -baseline \"$f\" > \"" + work + "/jpg/$n.jpg\"; done < " + list;
    return RunChild({"sh", "-c", "mkdir -p " + work + "/jpg && " + script});
}

// xargs -P <parallel> cjpeg, then img2pdf of the files in page order.
TChildRun parallelPipeline(const std::string& work, const std::string& list, int pages,
                           int parallel, const std::string& cpus = {}) {
    std::string files;
    for (int i = 0; i < pages; ++i) files += " " + work + "/jpg/" + std::to_string(i) + ".jpg";
    const std::string script = "mkdir -p " + work + "/jpg && xargs -P " + std::to_string(parallel) +
                               " -L 1 sh -c 'cjpeg -quality " + std::to_string(Quality) +
                               " -baseline \"$0\" > \"" + work + "/jpg/$1.jpg\"' < " + list +
                               " && img2pdf -o " + work + "/ref.pdf" + files;
    return RunChild(pinned(cpus, {"sh", "-c", script}));
}

TBenchTimes times(const TChildRun& run) {
    return {run.seconds, run.cpuSeconds};
}

}  // namespace

int main(int argc, char** argv) {
    const int small = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    const int large = argc > 2 ? std::max(small, std::atoi(argv[2])) : 200;
    const auto [bin, work] = PrepareScanBench("velorin-cli-bench", A4ColourPages(small).c_str());
    QApplication application(argc, argv);

    const TYardstick yardstick = MeasureYardstick();
    PrintYardstick(yardstick);
    const int cores = yardstick.cores;

    const std::vector<std::string> ppm = WritePpmPages(work, small);
    if (ppm.empty()) return 1;

    // Each figure is the median of a few runs, the three commands taking turns, so that a busy
    // moment of the machine falls on all of them alike and decides none.
    bool allMet = true;
    double scanSeconds[2] = {0, 0};
    for (int round = 0; round < 2; ++round) {
        const int pages = round == 0 ? small : large;
        const std::string list = WritePpmList(work, ppm, pages);
        std::vector<TChildRun> tools, serials, parallels;
        for (int run = 0; run < Runs; ++run) {
            tools.push_back(scan(bin, work, pages));
            serials.push_back(serialPipeline(work, list));
            parallels.push_back(parallelPipeline(work, list, pages, cores));
        }
        const TChildRun tool = MedianOf(tools);
        if (tool.status != 0) {
            std::fprintf(stderr, "velorin-scan failed with status %d\n", tool.status);
            return 1;
        }
        scanSeconds[round] = tool.seconds;
        const TChildRun serial = MedianOf(serials);
        const TChildRun parallel = MedianOf(parallels);
        std::printf("\n%d pages, %d workers, median of %d runs:\n", pages, cores, Runs);
        PrintBenchLine("velorin-scan pdf", times(tool), tool.peakKiB / 1024.0);
        PrintBenchLine("cjpeg one at a time", times(serial), serial.peakKiB / 1024.0);
        PrintBenchLine(("xargs -P " + std::to_string(cores) + " cjpeg + img2pdf").c_str(),
                       times(parallel), parallel.peakKiB / 1024.0);
        std::printf("  PDF %.1f MiB, img2pdf's %.1f MiB\n",
                    std::filesystem::file_size(work + "/scan.pdf") / 1048576.0,
                    std::filesystem::file_size(work + "/ref.pdf") / 1048576.0);
        allMet &=
            BenchGoal("wall time / the parallel pipeline's", tool.seconds / parallel.seconds, 1.5);
        allMet &=
            BenchGoal("CPU time / cjpeg one at a time", tool.cpuSeconds / serial.cpuSeconds, 1.2);
        if (round == 1) allMet &= BenchGoal("peak memory, MiB", tool.peakKiB / 1024.0, 300);
        std::filesystem::remove_all(work + "/jpg");
    }
    std::printf("\n");
    allMet &= BenchGoal(
        std::to_string(large) + " pages' time / " + std::to_string(small) +
            " pages' (linear: " + std::to_string(large / double(small)).substr(0, 4) + ")",
        scanSeconds[1] / scanSeconds[0], 4.3 / 4.0 * large / small);

    // Two cores: velorin-scan sees two usable cores through its affinity and starts two workers.
    {
        const std::string cpus = "0,1";
        const std::string list = WritePpmList(work, ppm, small);
        std::vector<TChildRun> tools, parallels;
        for (int run = 0; run < Runs; ++run) {
            tools.push_back(scan(bin, work, small, cpus));
            parallels.push_back(parallelPipeline(work, list, small, 2, cpus));
        }
        const TChildRun tool = MedianOf(tools);
        const TChildRun parallel = MedianOf(parallels);
        std::printf("\n%d pages pinned to cores %s, median of %d runs:\n", small, cpus.c_str(),
                    Runs);
        PrintBenchLine("velorin-scan pdf", times(tool), tool.peakKiB / 1024.0);
        PrintBenchLine("xargs -P 2 cjpeg + img2pdf", times(parallel), parallel.peakKiB / 1024.0);
        allMet &= BenchGoal("wall time / xargs -P 2's", tool.seconds / parallel.seconds, 1.1);
    }
    std::printf("\nthis benchmark: peak %.1f MiB of its own; %s\n", BenchPeakMiB(),
                allMet ? "every goal met" : "SOME GOALS MISSED");
    std::filesystem::remove_all(work);
    return 0;
}
