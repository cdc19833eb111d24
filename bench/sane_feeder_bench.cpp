// Ten feeder pages at 150 dpi from SANE's test backend: velorin-scan pdf, whose driver runs in
// the SANE worker process, beside scanimage --batch piped into img2pdf, and our acquisition
// alone beside scanimage writing raw pages, all in the same run. Prints the best of a few runs
// of each with its CPU time and peak memory; the goal is velorin-scan pdf in at most 0.85 of the
// time of scanimage and img2pdf.
#include <sys/resource.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "bench/bench_report.h"
#include "bench/child_run.h"
#include "dsm/sane/sane_source.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 7;
constexpr double kGoal = 0.85;

// A run that fails (or hangs past its timeout) is counted and left out of the best time.
struct Figure {
    TChildRun best{-1, 0, 0, 0};
    int failed = 0;
};

void keep(Figure& figure, const TChildRun& run) {
    if (run.status != 0)
        ++figure.failed;
    else if (figure.best.seconds < 0 || run.seconds < figure.best.seconds)
        figure.best = run;
}

Figure bestOf(const std::function<TChildRun()>& run) {
    Figure figure;
    for (int i = 0; i < kRuns; ++i) keep(figure, run());
    return figure;
}

void print(const char* what, const Figure& figure) {
    std::printf("  %-38s %7.3f s wall %7.3f s CPU", what, figure.best.seconds,
                figure.best.cpuSeconds);
    if (figure.best.peakKiB > 0)
        std::printf("  peak %6.1f MiB", figure.best.peakKiB / 1024.0);
    else
        std::printf("  peak      -    ");
    if (figure.failed) std::printf("   (%d of %d runs failed or hung)", figure.failed, kRuns);
    std::printf("\n");
}

TChildRun shell(const std::string& command) {
    return RunChild({"sh", "-c", command});
}

double cpuSecondsSoFar() {
    double seconds = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        seconds += usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                   usage.ru_stime.tv_usec / 1e6;
    }
    return seconds;
}

void writeConfig(const fs::path& root) {
    const fs::path sane = root / "sane.d";
    fs::create_directories(sane);
    std::ofstream(sane / "dll.conf") << "test\n";
    std::ifstream stock("/etc/sane.d/test.conf");
    std::stringstream read;
    read << stock.rdbuf();
    std::string conf = read.str();
    auto set = [&](const std::string& from, const std::string& to) {
        const auto at = conf.find(from);
        if (at != std::string::npos) conf.replace(at, from.size(), to);
    };
    set("geometry_max 200.0", "geometry_max 300.0");
    set("br_x 80.0", "br_x 210.0");
    set("br_y 100.0", "br_y 297.0");
    set("test-picture \"Solid black\"", "test-picture \"Grid\"");
    std::ofstream(sane / "test.conf") << conf;
    setenv("SANE_CONFIG_DIR", sane.c_str(), 1);

    const fs::path config = root / "config" / "velorin";
    fs::create_directories(config);
    std::ofstream(config / "twain.ini") << "[SANE test:0]\nSource=Automatic Document Feeder\n"
                                           "Mode=color\nResolution=150\nSize=A4\n";
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
}

// Our own path: the source reads the batch into DIBs, as the manager hands them on; the worker
// starts and ends with the connection, as in every acquisition.
TChildRun acquireWithOurSource() {
    TChildRun run;
    const double cpuBefore = cpuSecondsSoFar();
    const auto start = std::chrono::steady_clock::now();
    SaneConnect();
    TW_UINT16 condition = 0;
    auto source = TSaneSource::Open({"test:0", "Noname", "frontend-tester", ""}, &condition);
    int pages = 0;
    if (source) {
        TW_USERINTERFACE ui{0, 0, nullptr};
        source->Entry(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
        MSG msg{source->MessageWindow(), kSaneXferReadyMessage, 0, 0, 0, 0, 0};
        TW_EVENT event{&msg, MSG_NULL};
        source->Entry(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
        for (TW_UINT16 pending = 0xFFFF; pending != 0;) {
            HGLOBAL dib = nullptr;
            if (source->Entry(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib) != TWRC_XFERDONE) break;
            GlobalFree(dib);
            ++pages;
            TW_PENDINGXFERS end{};
            source->Entry(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &end);
            pending = end.Count;
        }
        source->Entry(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
        source.reset();
    }
    SaneDisconnect();
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = cpuSecondsSoFar() - cpuBefore;
    run.status = pages == 10 ? 0 : 1;
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    PrintYardstick(MeasureYardstick());
    const TBenchTimes runStart = BenchNow();
    const fs::path root = fs::temp_directory_path() / "velorin-sane-bench";
    fs::remove_all(root);
    writeConfig(root);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const fs::path pages = root / "pages";
    const std::string bin = VELORIN_BIN_DIR;
    const std::string scanimage =
        "scanimage -d test:0 --source 'Automatic Document Feeder' --mode Color --resolution 150 "
        "-x 210 -y 297 ";
    auto clean = [&] {
        fs::remove_all(pages);
        fs::create_directories(pages);
    };

    // Taken in turns, so that a busy moment of the machine costs both alike.
    Figure velorin, yardstick;
    for (int i = 0; i < kRuns; ++i) {
        keep(velorin, RunChild({"timeout", "30", bin + "/velorin-scan", "--quiet", "--source",
                                "Noname frontend-tester", "pdf", "--quality", "75", "--out",
                                (root / "velorin.pdf").string()}));
        clean();
        keep(yardstick,
             shell("timeout 30 " + scanimage + "--format=jpeg --batch='" +
                   (pages / "p%03d.jpg").string() + "' 2>/dev/null && img2pdf '" + pages.string() +
                   "'/p*.jpg -o '" + (root / "scanimage.pdf").string() + "'"));
    }

    QApplication app(argc, argv);  // as the program runs its source
    const Figure ours = bestOf(acquireWithOurSource);
    const Figure raw = bestOf([&] {
        clean();
        return shell("timeout 30 " + scanimage + "--format=pnm --batch='" +
                     (pages / "p%03d.pnm").string() + "' 2>/dev/null");
    });

    std::printf("10 feeder pages, A4 colour at 150 dpi, SANE test backend (best of %d)\n", kRuns);
    print("velorin-scan pdf", velorin);
    print("scanimage --batch | img2pdf (JPEG)", yardstick);
    print("our source, pages into DIBs", ours);
    print("scanimage --batch, raw PNM files", raw);
    std::printf("  (no goal set: the figures are for comparison)\n");
    PrintBenchLine("the whole run, children included", BenchSince(runStart), BenchPeakMiB());
    fs::remove_all(root);
    if (velorin.best.seconds < 0 || yardstick.best.seconds < 0 || ours.best.seconds < 0 ||
        raw.best.seconds < 0)
        return 1;
    const double ratio = velorin.best.seconds / yardstick.best.seconds;
    std::printf("  velorin-scan pdf / scanimage and img2pdf: %.2f (goal: at most %.2f)%s\n", ratio,
                kGoal, ratio <= kGoal ? "" : "  GOAL MISSED");
    return ratio <= kGoal ? 0 : 2;
}
