// velorin-scan pdf of 50 A4 300-dpi colour pages from the virtual scanner, once with every page
// in memory and once with a budget for page memory below what the scan holds at once, so the
// pages past it go to files: wall and CPU time and peak resident memory side by side, medians of
// interleaved rounds, and what the budgeted run wrote beyond the PDF, which shows the pages did
// go to files.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/child_run.h"

namespace {

constexpr int Pages = 50;
constexpr int Runs = 5;
constexpr double PageMiB = 2480.0 * 3 * 3508 / 1048576;

struct Run {
    double seconds = 0;
    double cpuSeconds = 0;
    double peakMiB = 0;
    double writtenMiB = 0;
    int status = -1;
};

Run scan(const std::string& bin, const std::string& out, const std::string& budgetMiB) {
    const TChildRun child =
        RunChild({bin + "/velorin-scan", "--quiet", "pdf", "--out", out, "--quality", "85"},
                 "/dev/null", {{"VELORIN_PAGE_MEMORY_MB", budgetMiB}});
    return {child.seconds, child.cpuSeconds, child.peakKiB / 1024.0, child.writtenKiB / 1024.0,
            child.status};
}

// The file without its dates, which differ from run to run.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (const std::string key : {"/CreationDate(", "/ModDate("}) {
        const size_t at = text.find(key);
        const size_t end = at == std::string::npos ? at : text.find(')', at);
        if (end != std::string::npos) text.erase(at, end - at);
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    PrintYardstick(MeasureYardstick());
    const auto [bin, work] = PrepareScanBench("velorin-page-memory-bench",
                                              "pages=50;width=2480;height=3508;dpi=300;mode=rgb");
    setenv("XDG_CACHE_HOME", (work + "/cache").c_str(), 1);
    // The scan holds up to about six pages (165 MiB) at once: a budget below spills.
    const std::string budget = argc > 1 ? argv[1] : "48";

    // Alternated, so a busy moment of the machine falls on both sides alike.
    std::vector<Run> inMemory, budgeted;
    for (int i = 0; i < Runs; ++i) {
        inMemory.push_back(scan(bin, work + "/memory.pdf", "0"));
        budgeted.push_back(scan(bin, work + "/budget.pdf", budget));
        if (inMemory.back().status != 0 || budgeted.back().status != 0) {
            std::fprintf(stderr, "velorin-scan failed with status %d / %d\n",
                         inMemory.back().status, budgeted.back().status);
            return 1;
        }
    }
    auto median = [](std::vector<Run> runs, double Run::*field) {
        std::sort(runs.begin(), runs.end(),
                  [field](const Run& a, const Run& b) { return a.*field < b.*field; });
        return runs[runs.size() / 2].*field;
    };
    const double memorySeconds = median(inMemory, &Run::seconds);
    const double budgetSeconds = median(budgeted, &Run::seconds);
    const bool samePdf = contents(work + "/memory.pdf") == contents(work + "/budget.pdf");
    const std::string pages = work + "/cache/velorin/pages";
    const bool leftOver = std::filesystem::exists(pages) && !std::filesystem::is_empty(pages);

    std::printf("velorin-scan pdf, %d A4 300-dpi colour pages (%.1f MiB each), median of %d:\n",
                Pages, PageMiB, Runs);
    PrintBenchLine("all pages in memory", {memorySeconds, median(inMemory, &Run::cpuSeconds)},
                   median(inMemory, &Run::peakMiB));
    PrintBenchLine(("budget " + budget + " MiB").c_str(),
                   {budgetSeconds, median(budgeted, &Run::cpuSeconds)},
                   median(budgeted, &Run::peakMiB));
    const double spilledMiB =
        median(budgeted, &Run::writtenMiB) - median(inMemory, &Run::writtenMiB);
    const bool spilled = spilledMiB > PageMiB;
    std::printf("  written beyond the PDF with the budget: %.1f MiB (%s)\n", spilledMiB,
                spilled ? "pages went to files"
                        : "NO PAGE WENT TO A FILE: the spill path was "
                          "not measured; give a smaller budget");
    const bool met =
        BenchGoal("wall time with the budget / without", budgetSeconds / memorySeconds, 1.10);
    std::printf("  same PDF: %s; files left: %s\n", samePdf ? "yes" : "NO",
                leftOver ? "YES" : "none");
    std::printf("%s\n", met && spilled ? "every goal met" : "SOME GOALS MISSED");
    std::filesystem::remove_all(work);
    return samePdf && !leftOver && spilled ? 0 : 1;
}
