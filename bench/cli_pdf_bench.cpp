// velorin-scan pdf of 50, 200 and 999 A4 300-dpi colour pages from the virtual scanner, and of
// 200 grey and 200 black-and-white pages with --compact (and with --skip-blank), each beside the
// same encoding of the scanner's own pages written out as PPM, PGM and PBM files: cjpeg -quality 85
// one at a time and through xargs -P <cores> then img2pdf (colour), cjpeg -grayscale one at a time
// (grey), ppm2tiff -c g4 one at a time (black and white); then the same pinned to two cores. Every
// command runs once a round, the rounds interleaved; each line is the median wall and CPU time
// of the rounds and the highest peak memory of its own process.
//
//   cli_pdf_bench [rounds] [largest batch]     (default 5 and 999)
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/child_run.h"
#include "bench/ppm_pages.h"
#include "platform/gdi/bitmap.h"
#include "twain/twain.h"

namespace {

constexpr int Quality = 85;
// The scanner's pages written out for the yardsticks: every page of the batches up to this many,
// so that the yardsticks encode the very pages the tool scans. A longer batch's list repeats
// them: its 26 GB of PPM would not stay in memory, and read from the disk the yardstick would do
// other work, not the same.
constexpr int WrittenPages = 200;
constexpr int CompactPages = 200;
constexpr int PinnedPages = 50;
const std::string TwoCores = "0,1";

std::vector<std::string> pinned(const std::string& cpus, std::vector<std::string> argv) {
    if (cpus.empty()) return argv;
    argv.insert(argv.begin(), {"taskset", "-c", cpus});
    return argv;
}

TChildRun scan(const std::string& bin, const std::string& work, int pages, const std::string& mode,
               const std::string& cpus = {}, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> argv = {bin + "/velorin-scan", "--quiet"};
    for (const std::string& word : VirtualScannerSource()) argv.push_back(word);
    argv.insert(argv.end(),
                {"pdf", "--out", work + "/scan.pdf", "--quality", std::to_string(Quality)});
    if (mode != "rgb") argv.push_back("--compact");
    argv.insert(argv.end(), extra.begin(), extra.end());
    return RunChild(pinned(cpus, argv), "/dev/null",
                    {{"VELORIN_VIRTUAL_SCANNER", A4Pages(pages, mode)}});
}

// The command that encodes one page: "$0" is the page's file, "$1" its number.
std::string encodeOne(const std::string& work, const std::string& mode) {
    const std::string q = std::to_string(Quality);
    if (mode == "rgb")
        return "cjpeg -quality " + q + " -baseline \"$0\" > \"" + work + "/out/$1.jpg\"";
    if (mode == "gray")
        return "cjpeg -grayscale -quality " + q + " -baseline \"$0\" > \"" + work + "/out/$1.jpg\"";
    return "ppm2tiff -c g4 \"$0\" \"" + work + "/out/$1.tif\"";
}

// One page after the other, as one shell loop.
TChildRun serialPipeline(const std::string& work, const std::string& list, const std::string& mode,
                         const std::string& cpus = {}) {
    const std::string script = "mkdir -p " + work + "/out && while read f n; do sh -c '" +
                               encodeOne(work, mode) + "' \"$f\" \"$n\"; done < " + list;
    return RunChild(pinned(cpus, {"sh", "-c", script}));
}

// xargs -P <parallel>; colour pages then go into one PDF with img2pdf, in page order.
TChildRun parallelPipeline(const std::string& work, const std::string& list, int pages,
                           const std::string& mode, int parallel, const std::string& cpus = {}) {
    std::string script = "mkdir -p " + work + "/out && xargs -P " + std::to_string(parallel) +
                         " -L 1 sh -c '" + encodeOne(work, mode) + "' < " + list;
    if (mode == "rgb") {
        std::string files;
        for (int i = 0; i < pages; ++i) files += " " + work + "/out/" + std::to_string(i) + ".jpg";
        script += " && img2pdf -o " + work + "/ref.pdf" + files;
    }
    return RunChild(pinned(cpus, {"sh", "-c", script}));
}

// The runs of one command, a run each round.
struct TSeries {
    std::vector<TChildRun> runs;
    TChildRun Median() const { return MedianOf(runs); }
};

void printLine(const std::string& label, const TChildRun& run) {
    PrintBenchLine(label.c_str(), {run.seconds, run.cpuSeconds}, run.peakKiB / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 5;
    const int largest = argc > 2 ? std::max(201, std::atoi(argv[2])) : 999;
    const auto [bin, work] =
        PrepareScanBench("velorin-cli-bench", A4ColourPages(WrittenPages).c_str());
    QApplication application(argc, argv);

    const TYardstick yardstick = MeasureYardstick();
    PrintYardstick(yardstick);
    const int cores = yardstick.cores;

    std::map<std::string, std::vector<std::string>> files;
    files["rgb"] = WritePpmPages(work, WrittenPages);
    files["gray"] = WritePnmPages(work, CompactPages, "gray");
    files["bw"] = WritePnmPages(work, CompactPages, "bw");
    for (const auto& [mode, list] : files)
        if (list.empty()) return 1;
    const auto listOf = [&](const std::string& mode, int pages) {
        const std::string list = WritePpmList(work, files[mode], pages);
        const std::string own = work + "/" + mode + "-" + std::to_string(pages) + ".txt";
        std::filesystem::rename(list, own);
        return own;
    };
    const int colourCounts[] = {50, 200, largest};
    const std::string modes[] = {"gray", "bw"};

    // Everything once a round, so that a busy moment of the machine falls on all alike.
    std::map<std::string, TSeries> series;
    std::printf("\n%d rounds of %d pages to %d...\n", rounds, 50, largest);
    std::fflush(stdout);
    for (int round = 0; round < rounds; ++round) {
        for (const int pages : colourCounts) {
            const std::string n = std::to_string(pages);
            series["scan rgb " + n].runs.push_back(scan(bin, work, pages, "rgb"));
            series["xargs rgb " + n].runs.push_back(
                parallelPipeline(work, listOf("rgb", pages), pages, "rgb", cores));
            series["serial rgb " + n].runs.push_back(
                serialPipeline(work, listOf("rgb", pages), "rgb"));
            std::filesystem::remove_all(work + "/out");
        }
        for (const std::string& mode : modes) {
            const std::string n = std::to_string(CompactPages);
            series["scan " + mode + " " + n].runs.push_back(scan(bin, work, CompactPages, mode));
            series["scan " + mode + " " + n + " blank"].runs.push_back(
                scan(bin, work, CompactPages, mode, {}, {"--skip-blank"}));
            series["serial " + mode + " " + n].runs.push_back(
                serialPipeline(work, listOf(mode, CompactPages), mode));
            std::filesystem::remove_all(work + "/out");
        }
        for (const std::string mode : {"rgb", "gray", "bw"}) {
            const std::string list = listOf(mode, PinnedPages);
            series["pinned scan " + mode].runs.push_back(
                scan(bin, work, PinnedPages, mode, TwoCores));
            series["pinned xargs " + mode].runs.push_back(
                parallelPipeline(work, list, PinnedPages, mode, 2, TwoCores));
            series["pinned serial " + mode].runs.push_back(
                serialPipeline(work, list, mode, TwoCores));
            std::filesystem::remove_all(work + "/out");
        }
    }
    for (const auto& [name, runs] : series)
        if (name.rfind("scan", 0) == 0 || name.rfind("pinned scan", 0) == 0)
            if (runs.Median().status != 0) {
                std::fprintf(stderr, "%s: velorin-scan failed with status %d\n", name.c_str(),
                             runs.Median().status);
                return 1;
            }

    bool allMet = true;
    const std::string xargsLabel = "xargs -P " + std::to_string(cores) + " cjpeg + img2pdf";
    double colourSeconds[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const int pages = colourCounts[i];
        const std::string n = std::to_string(pages);
        const TChildRun tool = series["scan rgb " + n].Median();
        const TChildRun parallel = series["xargs rgb " + n].Median();
        const TChildRun serial = series["serial rgb " + n].Median();
        // Past the pages written out, the yardsticks go round them again; the output says so.
        const std::string repeated =
            pages > WrittenPages ? " (the " + std::to_string(WrittenPages) + " pages again)" : "";
        const std::string serialLabel = "cjpeg one at a time" + repeated;
        colourSeconds[i] = tool.seconds;
        std::printf("\n%d colour pages, %d workers, medians of %d rounds:\n", pages, cores, rounds);
        printLine("velorin-scan pdf", tool);
        printLine(serialLabel, serial);
        printLine(xargsLabel + repeated, parallel);
        allMet &= BenchGoal("wall / " + xargsLabel, tool.seconds / parallel.seconds, 0.5);
        allMet &= BenchGoal("CPU / cjpeg one at a time", tool.cpuSeconds / serial.cpuSeconds, 1.05);
        allMet &= BenchGoal("peak memory, MiB", tool.peakKiB / 1024.0, 300);
    }
    std::printf("\n");
    allMet &= BenchGoal(std::to_string(largest) + " pages' wall / 200 pages'",
                        colourSeconds[2] / colourSeconds[1], 5.2 * largest / 999.0);

    const std::map<std::string, std::string> yardsticks = {
        {"gray", "cjpeg -grayscale one at a time"}, {"bw", "ppm2tiff -c g4 one at a time"}};
    for (const std::string& mode : modes) {
        const std::string n = std::to_string(CompactPages);
        const TChildRun tool = series["scan " + mode + " " + n].Median();
        const TChildRun serial = series["serial " + mode + " " + n].Median();
        std::printf("\n%d %s pages, --compact, medians of %d rounds:\n", CompactPages,
                    mode == "bw" ? "black-and-white" : "grey", rounds);
        printLine("velorin-scan pdf --compact", tool);
        printLine(yardsticks.at(mode), serial);
        allMet &=
            BenchGoal("CPU / " + yardsticks.at(mode), tool.cpuSeconds / serial.cpuSeconds, 1.3);
        allMet &= BenchGoal("peak memory, MiB", tool.peakKiB / 1024.0, 300);
        // The blank test looks at every page too: within the same memory. A peak goal only: no
        // yardstick looks for blank pages, so its time is shown, not set against one.
        const TChildRun blank = series["scan " + mode + " " + n + " blank"].Median();
        printLine("velorin-scan pdf --compact --skip-blank", blank);
        allMet &= BenchGoal("peak memory, MiB", blank.peakKiB / 1024.0, 300);
    }

    // Two cores: velorin-scan sees two usable cores through its affinity and starts two workers.
    for (const std::string mode : {"rgb", "gray", "bw"}) {
        const TChildRun tool = series["pinned scan " + mode].Median();
        const TChildRun parallel = series["pinned xargs " + mode].Median();
        const TChildRun serial = series["pinned serial " + mode].Median();
        const std::string one = mode == "rgb" ? "cjpeg one at a time" : yardsticks.at(mode);
        const std::string two = mode == "rgb"    ? "xargs -P 2 cjpeg + img2pdf"
                                : mode == "gray" ? "xargs -P 2 cjpeg -grayscale"
                                                 : "xargs -P 2 ppm2tiff -c g4";
        std::printf("\n%d %s pages pinned to cores %s, medians of %d rounds:\n", PinnedPages,
                    mode == "rgb"    ? "colour"
                    : mode == "gray" ? "grey"
                                     : "black-and-white",
                    TwoCores.c_str(), rounds);
        printLine(mode == "rgb" ? "velorin-scan pdf" : "velorin-scan pdf --compact", tool);
        printLine(one, serial);
        printLine(two, parallel);
        allMet &= BenchGoal("wall / " + two, tool.seconds / parallel.seconds, 1.0);
        allMet &= BenchGoal("CPU / " + one, tool.cpuSeconds / serial.cpuSeconds, 1.0);
    }
    std::printf("\nload average now: ");
    if (std::ifstream load("/proc/loadavg"); load) {
        std::string text;
        std::getline(load, text);
        std::printf("%s", text.c_str());
    }
    std::printf("\nthis benchmark: peak %.1f MiB of its own; %s\n", BenchPeakMiB(),
                allMet ? "every goal met" : "SOME GOALS MISSED");
    std::filesystem::remove_all(work);
    return 0;
}
