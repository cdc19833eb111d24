/*
 * Takes the smaller of two limits on this process, its CPU affinity mask and the tightest cgroup
 * v2 quota, unless VELORIN_WORKERS holds a number from 1 to 4096; any other value there is
 * ignored. Nothing is cached, so each call looks again.
 */
#include "platform/threads/usable_cores.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/codepage/decimal_text.h"

namespace {

int affinityCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    return std::max(1, int(std::thread::hardware_concurrency()));
}

// The tightest cpu.max of this process's control group and its parents; 0 for none.
int groupCores() {
    std::ifstream groups("/proc/self/cgroup");
    std::string line, path;
    while (std::getline(groups, line))
        if (line.rfind("0::", 0) == 0) path = line.substr(3);
    int cores = 0;
    while (!path.empty() && path[0] == '/') {
        std::ifstream max("/sys/fs/cgroup" + (path == "/" ? std::string() : path) + "/cpu.max");
        std::string text;
        if (std::getline(max, text)) {
            const int allowed = CoresOfCpuMax(text.c_str());
            if (allowed > 0) cores = cores == 0 ? allowed : std::min(cores, allowed);
        }
        if (path == "/") break;
        // /a/b becomes /a, then /: the floor of 1 keeps the leading slash, so the root group is
        // read as well before the loop ends.
        path.resize(std::max<size_t>(path.rfind('/'), 1));
    }
    return cores;
}

}  // namespace

int CoresOfCpuMax(const char* text) {
    long long quota = 0, period = 0;
    if (!text || std::sscanf(text, "%lld %lld", &quota, &period) != 2) return 0;
    if (quota <= 0 || period <= 0) return 0;
    // Rounded up, so "150000 100000" gives 2 and half a core still gives 1; the cap of 65536 keeps
    // the quotient within int.
    return int(std::min<long long>((quota + period - 1) / period, 1 << 16));
}

int UsableCores() {
    if (const char* forced = std::getenv("VELORIN_WORKERS")) {
        const std::optional<int> value = ParseDecimal<int>(forced);
        if (value && *value >= 1 && *value <= 4096) return *value;
    }
    const int affinity = affinityCores();
    const int quota = groupCores();
    return quota > 0 ? std::min(affinity, quota) : affinity;
}
