#pragma once
// What the benchmarks that run velorin-scan share: a private work folder for the tool's settings
// and cache, and one child process timed with its peak resident memory.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_report.h"

struct TChildRun {
    double seconds = 0;
    double cpuSeconds = 0;  // user and system time of the child and the children it waited for
    long peakKiB = 0;
    long writtenKiB = 0;  // what the child and its children wrote to storage (ru_oublock)
    int status = -1;      // the exit status; -1 when it did not exit by itself
};

// Runs argv with its standard output to stdoutFile and its errors thrown away, after setting the
// given environment variables in the child only.
inline TChildRun RunChild(const std::vector<std::string>& argv,
                          const std::string& stdoutFile = "/dev/null",
                          const std::vector<std::pair<std::string, std::string>>& env = {}) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        if (!freopen(stdoutFile.c_str(), "w", stdout)) _exit(127);
        if (!freopen("/dev/null", "w", stderr)) _exit(127);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    TChildRun result;
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 +
                        usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    result.peakKiB = usage.ru_maxrss;
    result.writtenKiB = usage.ru_oublock / 2;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Runs of one command as one figure: the median wall and CPU time (each on its own, so one busy
// moment of the machine does not decide either), the highest peak and the first failure.
inline TChildRun MedianOf(const std::vector<TChildRun>& runs) {
    std::vector<TBenchTimes> times;
    for (const TChildRun& run : runs) times.push_back({run.seconds, run.cpuSeconds});
    const TBenchTimes median = MedianTimes(times);
    TChildRun result;
    result.seconds = median.wall;
    result.cpuSeconds = median.cpu;
    result.status = runs.empty() ? -1 : 0;
    for (const TChildRun& run : runs) {
        result.peakKiB = std::max(result.peakKiB, run.peakKiB);
        if (run.status != 0 && result.status == 0) result.status = run.status;
    }
    return result;
}

struct TScanBenchFolders {
    std::string bin;   // where this benchmark and velorin-scan were built
    std::string work;  // emptied, with a "config" folder the tool's settings go to
};

// The virtual scanner set for the run, Qt without a display, settings in the work folder. SANE
// gets no backends: with nothing chosen the first scanner found would be the default, and the
// search for it would be timed with the scan.
inline TScanBenchFolders PrepareScanBench(const char* name, const char* scanner) {
    TScanBenchFolders folders;
    folders.bin = std::filesystem::canonical("/proc/self/exe").parent_path().string();
    folders.work = (std::filesystem::temp_directory_path() / name).string();
    std::filesystem::remove_all(folders.work);
    std::filesystem::create_directories(folders.work + "/config");
    std::filesystem::create_directories(folders.work + "/sane.d");
    std::ofstream(folders.work + "/sane.d/dll.conf").flush();
    setenv("VELORIN_VIRTUAL_SCANNER", scanner, 1);
    setenv("XDG_CONFIG_HOME", (folders.work + "/config").c_str(), 1);
    setenv("SANE_CONFIG_DIR", (folders.work + "/sane.d").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return folders;
}
