#pragma once
// What every benchmark prints: its own wall and CPU time and peak memory, beside a one-core and
// an all-cores yardstick measured in the same run (libjpeg-turbo encoding the virtual scanner's
// A4 300-dpi colour page, on one thread and on one thread per usable core), and a plain line for
// each goal, met or missed. The machine may be shared: the yardsticks show what it gave this run.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

// After <cstdio>: the library's header needs size_t and FILE.
#include <jpeglib.h>

#include "bench/scanner_page.h"
#include "platform/threads/usable_cores.h"

struct TBenchTimes {
    double wall = 0;  // seconds
    double cpu = 0;   // seconds of this process and the children it waited for
};

inline double RusageSeconds(const rusage& usage) {
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline TBenchTimes BenchNow() {
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    TBenchTimes now;
    now.wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    now.cpu = RusageSeconds(self) + RusageSeconds(children);
    return now;
}

inline TBenchTimes BenchSince(const TBenchTimes& start) {
    const TBenchTimes now = BenchNow();
    return {now.wall - start.wall, now.cpu - start.cpu};
}

// The median wall and the median CPU time of several runs, each on its own.
inline TBenchTimes MedianTimes(std::vector<TBenchTimes> runs) {
    if (runs.empty()) return {};
    const std::size_t middle = runs.size() / 2;
    std::sort(runs.begin(), runs.end(), [](auto& a, auto& b) { return a.wall < b.wall; });
    const double wall = runs[middle].wall;
    std::sort(runs.begin(), runs.end(), [](auto& a, auto& b) { return a.cpu < b.cpu; });
    return {wall, runs[middle].cpu};
}

// Peak resident memory of this process so far, MiB.
inline double BenchPeakMiB() {
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    return double(self.ru_maxrss) / 1024.0;
}

// A line's own peak: the kernel's high-water mark of this process's resident memory is set back
// to what it holds now (Linux's clear_refs 5), and read again after the line's work. False
// when it cannot be set back: the peak read is then the process's so far.
inline bool BenchPeakReset() {
    FILE* refs = std::fopen("/proc/self/clear_refs", "w");
    if (!refs) return false;
    const bool reset = std::fputs("5", refs) >= 0;
    return std::fclose(refs) == 0 && reset;
}

// The high-water mark of resident memory since the last BenchPeakReset, MiB.
inline double BenchPeakSinceResetMiB() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return BenchPeakMiB();
    char line[256];
    double peak = BenchPeakMiB();
    while (std::fgets(line, sizeof line, status))
        if (std::string(line).rfind("VmHWM:", 0) == 0) peak = std::atof(line + 6) / 1024.0;
    std::fclose(status);
    return peak;
}

struct TYardstick {
    int cores = 1;
    double oneCoreMsPerPage = 0;   // wall per page on one thread
    double allCoresMsPerPage = 0;  // wall per page with one thread per core
    double cpuMsPerPage = 0;       // CPU per page
};

// libjpeg-turbo alone: baseline, quality q, straight from top-down BGR rows `stride` bytes
// apart, into memory. Returns the bytes of the file.
inline std::size_t EncodeWithLibjpegTurbo(const unsigned char* firstRow, std::ptrdiff_t stride,
                                          int width, int height, int quality) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(firstRow + std::ptrdiff_t(info.next_scanline) * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return size;
}

// A few pages on one thread, then a few per core on one thread per core: the scanner's own
// first page, as the benchmarks' pages are.
inline TYardstick MeasureYardstick(int pagesPerThread = 4) {
    const TScannerPage scanned = ScannerColourPage();
    const int width = scanned.width, height = scanned.height;
    const std::vector<unsigned char>& page = scanned.bgr;
    TYardstick y;
    y.cores = UsableCores();
    TBenchTimes start = BenchNow();
    for (int i = 0; i < pagesPerThread; ++i)
        EncodeWithLibjpegTurbo(page.data(), width * 3, width, height, 85);
    TBenchTimes one = BenchSince(start);
    y.oneCoreMsPerPage = 1000 * one.wall / pagesPerThread;
    start = BenchNow();
    std::vector<std::thread> threads;
    for (int t = 0; t < y.cores; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < pagesPerThread; ++i)
                EncodeWithLibjpegTurbo(page.data(), width * 3, width, height, 85);
        });
    for (std::thread& thread : threads) thread.join();
    const TBenchTimes all = BenchSince(start);
    const int pages = pagesPerThread * y.cores;
    y.allCoresMsPerPage = 1000 * all.wall / pages;
    y.cpuMsPerPage = 1000 * (one.cpu + all.cpu) / (pagesPerThread + pages);
    return y;
}

inline void PrintYardstick(const TYardstick& y) {
    std::printf(
        "yardstick (libjpeg-turbo, A4 300-dpi colour page, quality 85), %d usable cores:\n"
        "  one core   %7.1f ms/page wall\n"
        "  all cores  %7.1f ms/page wall (%.1f x one core), CPU %.1f ms/page\n",
        y.cores, y.oneCoreMsPerPage, y.allCoresMsPerPage,
        y.oneCoreMsPerPage / std::max(y.allCoresMsPerPage, 1e-9), y.cpuMsPerPage);
    std::fflush(stdout);
}

inline void PrintBenchLine(const char* label, const TBenchTimes& t, double peakMiB) {
    std::printf("  %-34s %8.3f s wall, %8.3f s CPU, peak %7.1f MiB\n", label, t.wall, t.cpu,
                peakMiB);
    std::fflush(stdout);
}

// "goal met" or "GOAL MISSED", plainly; returns whether it was met.
inline bool BenchGoal(const std::string& what, double value, double limit) {
    const bool met = value <= limit;
    std::printf("  %-60s %7.2f (at most %.2f): %s\n", what.c_str(), value, limit,
                met ? "goal met" : "GOAL MISSED");
    std::fflush(stdout);
    return met;
}
