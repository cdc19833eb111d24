// velorin-scan files at 100 % of 50 and of 200 A4 300-dpi colour pages from the virtual scanner,
// beside the same pages as PPM files through cjpeg -quality 85 one at a time and through
// xargs -P <cores> cjpeg, in one loop of interleaved rounds, first on every usable core, then
// with every command pinned to the same two cores; then the main window's automatic save of the
// large batch. Prints wall and CPU time (medians) and peak memory of each, the yardsticks, and
// each goal met or missed. Then the large batch in grey, in black and white and halved, beside
// colour at its own size.
//
// Where the tool's time goes (perf, 15 cores): four fifths of its CPU is libjpeg's encoding, the
// work cjpeg does; the rest is the virtual scanner making pages (a tenth), the kernel (faults,
// wake-ups) and about 25 ms of start-up, most of it the dynamic loader and Qt's libraries. On
// all cores the wall is bound by memory: within 300 MB nine raw pages are alive at once (seven
// with the workers, two made ahead), each for its encoding on one core, so the pool waits for
// room, not for work, and 15 processes of cjpeg, each reading its page in small pieces, keep
// more cores busy. Encoding a page in strips on several cores costs a quarter more CPU for the
// joins; giving an encoded page's rows back chunk by chunk (moved by mremap into the next pages)
// let more pages in, but each move stops every thread of the process for its TLB and the
// kernel's lock, and the wall did not shorten; nor did more pages made ahead.
//
//   cli_files_bench [small batch] [large batch] [rounds]     (default 50, 200 and 5)
#include <sched.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "bench/bench_report.h"
#include "bench/child_run.h"
#include "bench/ppm_pages.h"
#include "folderdlg/ac_combo_box.h"
#include "platform/gdi/bitmap.h"
#include "platform/jpeg/gdiplus.h"
#include "platform/ui/application.h"
#include "platform/ui/speed_button.h"
#include "platform/ui/spin_edit.h"
#include "twain/twain.h"

namespace {

constexpr int Quality = 85;
constexpr const char* MainWindowChild = "--main-window";

// An empty folder for one run's files, with the writes of the run before on the disk, so that
// no run pays for another's; none of it is timed.
std::string freshFolder(const std::string& work, const char* name) {
    const std::string folder = work + "/" + name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    sync();
    return folder;
}

// The command line of a run, after `pinned` (empty, or taskset and its cores).
std::vector<std::string> commandLine(const std::vector<std::string>& pinned,
                                     std::vector<std::string> argv) {
    argv.insert(argv.begin(), pinned.begin(), pinned.end());
    return argv;
}

// taskset pinning a command to the first two cores this process may use, or nothing when it
// may use fewer.
std::vector<std::string> twoCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return {};
    std::string cores;
    int found = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && found < 2; ++cpu) {
        if (!CPU_ISSET(cpu, &set)) continue;
        cores += (found++ ? "," : "") + std::to_string(cpu);
    }
    if (found < 2) return {};
    return {"taskset", "-c", cores};
}

TChildRun scan(const std::vector<std::string>& pinned, const std::string& bin,
               const std::string& work, int pages, const std::string& mode = "rgb",
               int percent = 100) {
    const std::string out = freshFolder(work, "out");
    std::vector<std::string> argv = {bin + "/velorin-scan", "--quiet"};
    for (const std::string& word : VirtualScannerSource()) argv.push_back(word);
    argv.insert(argv.end(), {"files", "--dir", out, "--name", "p", "--quality",
                             std::to_string(Quality), "--percent", std::to_string(percent)});
    return RunChild(commandLine(pinned, argv), "/dev/null",
                    {{"VELORIN_VIRTUAL_SCANNER", A4Pages(pages, mode)}});
}

// This benchmark again, as the main window scanning the pages with automatic save.
TChildRun mainWindowScan(const std::string& work, int pages) {
    const std::string out = freshFolder(work, "window");
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    return RunChild({self, MainWindowChild, out, work + "/velorin.ini"}, "/dev/null",
                    {{"VELORIN_VIRTUAL_SCANNER", A4ColourPages(pages)}});
}

// One cjpeg after the other, as one shell loop.
TChildRun serialCjpeg(const std::vector<std::string>& pinned, const std::string& work,
                      const std::string& list) {
    const std::string jpg = freshFolder(work, "jpg");
    return RunChild(
        commandLine(pinned, {"sh", "-c",
                             "while read f n; do cjpeg -quality " + std::to_string(Quality) +
                                 " -baseline \"$f\" > \"" + jpg + "/$n.jpg\"; done < " + list}));
}

// xargs -P <parallel> cjpeg.
TChildRun parallelCjpeg(const std::vector<std::string>& pinned, const std::string& work,
                        const std::string& list, int parallel) {
    const std::string jpg = freshFolder(work, "jpg");
    return RunChild(commandLine(
        pinned,
        {"sh", "-c",
         "xargs -P " + std::to_string(parallel) + " -L 1 sh -c 'cjpeg -quality " +
             std::to_string(Quality) + " -baseline \"$0\" > \"" + jpg + "/$1.jpg\"' < " + list}));
}

// The machine's load average over the last minute, printed beside the figures: the machine is
// shared, and a figure taken under a heavy load says less.
std::string loadAverage() {
    std::ifstream loadavg("/proc/loadavg");
    std::string lastMinute;
    loadavg >> lastMinute;
    return lastMinute.empty() ? "unknown" : lastMinute;
}

TBenchTimes times(const TChildRun& run) {
    return {run.seconds, run.cpuSeconds};
}

std::size_t filesIn(const std::string& folder) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.is_regular_file() ? 1 : 0;
    return count;
}

// The child: the main window, offscreen, scanning once into folder with automatic save.
int runMainWindow(int argc, char** argv) {
    const std::string folder = argv[2];
    std::ofstream(argv[3]) << "[Scanner]\nHideUI=1\n";
    GdiplusStartupLayer();
    int status = 0;
    {
        TApplication application(argc, argv);
        TForm1Files files;
        files.settings = argv[3];
        files.help = folder + "/help.html";
        TForm1 form(nullptr, files);
        form.show();
        if (!form.cbAutoSave->isChecked()) form.cbAutoSave->click();
        form.cb->SetText(QString::fromStdString(folder));
        form.Edit2->setText(QStringLiteral("p"));
        form.SpinEdit2->SetValue(Quality);
        form.PngSpeedButton1->click();
        status = filesIn(folder) > 0 ? 0 : 1;
    }
    GdiplusShutdownLayer();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 3 && std::strcmp(argv[1], MainWindowChild) == 0) return runMainWindow(argc, argv);
    const int small = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    const int large = argc > 2 ? std::max(small, std::atoi(argv[2])) : 200;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const auto [bin, work] = PrepareScanBench("velorin-files-bench", A4ColourPages(large).c_str());
    QApplication application(argc, argv);

    const TYardstick yardstick = MeasureYardstick();
    PrintYardstick(yardstick);
    const int cores = yardstick.cores;

    // Every page the tool scans, as PPM: the yardsticks encode the very same pages.
    const std::vector<std::string> ppm = WritePpmPages(work, large);
    if (ppm.empty()) return 1;

    // Each figure is the median of several runs, the commands taking turns, so that a busy
    // moment of the machine falls on all of them alike and decides none. Pinned to two cores,
    // every command shares the same two, so the comparison is one of the work alone.
    struct TCoreSet {
        std::vector<std::string> pinned;
        int cores;
        double wallGoal;
    };
    std::vector<TCoreSet> coreSets{{{}, cores, 0.6}};
    if (const std::vector<std::string> pinned = twoCores(); !pinned.empty() && cores > 2)
        coreSets.push_back({pinned, 2, 1.0});
    bool allMet = true;
    for (const TCoreSet& coreSet : coreSets) {
        for (const int pages : {small, large}) {
            const std::string list = WritePpmList(work, ppm, pages);
            std::vector<TChildRun> tools, serials, parallels;
            for (int run = 0; run < rounds; ++run) {
                tools.push_back(scan(coreSet.pinned, bin, work, pages));
                serials.push_back(serialCjpeg(coreSet.pinned, work, list));
                parallels.push_back(parallelCjpeg(coreSet.pinned, work, list, coreSet.cores));
            }
            const TChildRun tool = MedianOf(tools);
            if (tool.status != 0 || int(filesIn(work + "/out")) != pages) {
                std::fprintf(stderr, "velorin-scan failed with status %d\n", tool.status);
                return 1;
            }
            const TChildRun serial = MedianOf(serials);
            const TChildRun parallel = MedianOf(parallels);
            std::printf("\n%d pages, %d %s cores, median of %d rounds, load %s:\n", pages,
                        coreSet.cores, coreSet.pinned.empty() ? "usable" : "pinned", rounds,
                        loadAverage().c_str());
            PrintBenchLine("velorin-scan files", times(tool), tool.peakKiB / 1024.0);
            PrintBenchLine("cjpeg one at a time", times(serial), serial.peakKiB / 1024.0);
            PrintBenchLine(("xargs -P " + std::to_string(coreSet.cores) + " cjpeg").c_str(),
                           times(parallel), parallel.peakKiB / 1024.0);
            allMet &= BenchGoal("wall time / xargs -P cjpeg's", tool.seconds / parallel.seconds,
                                coreSet.wallGoal);
            allMet &= BenchGoal("CPU time / cjpeg one at a time",
                                tool.cpuSeconds / serial.cpuSeconds, 1.1);
            if (pages == large) allMet &= BenchGoal("peak memory, MiB", tool.peakKiB / 1024.0, 300);
        }
    }

    // The other pages files mode makes from the DIB's rows: grey, black and white, and colour
    // halved, beside colour at its own size, each within the same memory.
    {
        struct TMode {
            const char* label;
            const char* mode;
            int percent;
        };
        const TMode modes[] = {{"colour, 100 %", "rgb", 100},
                               {"colour, 50 %", "rgb", 50},
                               {"grey, 100 %", "gray", 100},
                               {"black and white, 100 %", "bw", 100}};
        std::vector<std::vector<TChildRun>> runs(std::size(modes));
        for (int run = 0; run < rounds; ++run) {
            for (std::size_t m = 0; m < std::size(modes); ++m) {
                runs[m].push_back(scan({}, bin, work, large, modes[m].mode, modes[m].percent));
                if (int(filesIn(work + "/out")) != large) runs[m].back().status = -1;
            }
        }
        std::printf("\n%d pages in each mode, %d usable cores, median of %d rounds, load %s:\n",
                    large, cores, rounds, loadAverage().c_str());
        for (std::size_t m = 0; m < std::size(modes); ++m) {
            const TChildRun tool = MedianOf(runs[m]);
            if (tool.status != 0) {
                std::fprintf(stderr, "velorin-scan failed with status %d\n", tool.status);
                return 1;
            }
            PrintBenchLine(("files, " + std::string(modes[m].label)).c_str(), times(tool),
                           tool.peakKiB / 1024.0);
            allMet &= BenchGoal("peak memory, MiB", tool.peakKiB / 1024.0, 300);
        }
    }

    // The main window: one figure is enough for its memory, the time beside it for the record.
    {
        std::vector<TChildRun> windows;
        for (int run = 0; run < 3; ++run) windows.push_back(mainWindowScan(work, large));
        const TChildRun window = MedianOf(windows);
        if (window.status != 0 || int(filesIn(work + "/window")) != large) {
            std::fprintf(stderr, "the main window's scan failed with status %d\n", window.status);
            return 1;
        }
        std::printf("\n%d pages, the main window's automatic save, median of 3 runs, load %s:\n",
                    large, loadAverage().c_str());
        PrintBenchLine("velorin, automatic save", times(window), window.peakKiB / 1024.0);
        allMet &= BenchGoal("peak memory, MiB", window.peakKiB / 1024.0, 500);
    }
    std::printf("\nthis benchmark: peak %.1f MiB of its own; %s\n", BenchPeakMiB(),
                allMet ? "every goal met" : "SOME GOALS MISSED");
    std::filesystem::remove_all(work);
    return 0;
}
