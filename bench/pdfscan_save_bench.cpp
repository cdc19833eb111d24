// Saving listed pages (the virtual scanner's own) as the PDF window does, against libjpeg-turbo
// reading and encoding the same pages, in interleaved rounds on all cores and pinned to one,
// each line with its own peak memory; and making a thumbnail against reading the page's cache
// file. Prints its figures, the yardsticks and each goal met or missed.
//
//   pdfscan_save_bench [pages] [scratch folder]     (default 50 pages, A4 at 300 dpi)
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "bench/bench_report.h"
#include "pdf/pdf_document.h"
#include "pdf/pdf_fingerprint.h"
#include "pdfscan/page_bitmaps.h"
#include "pdfscan/page_cache.h"
#include "pdfscan/pdf_export.h"
#include "platform/gdi/bitmap.h"
#include "platform/jpeg/gdiplus.h"
#include "platform/jpeg/jpeg_image.h"
#include "platform/streams/streams.h"
#include "platform/threads/work_pool.h"

namespace {

constexpr int kWidth = 2480;
constexpr int kHeight = 3508;
constexpr int kQuality = 85;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The scanner's page `number` (from 1).
void MakePage(TBitmap& page, int number) {
    page.SetPixelFormat(pf24bit);
    page.SetSize(kWidth, kHeight);
    ScannerColourRows(number, [&](int y, const unsigned char* bgr) {
        std::memcpy(page.ScanLine(y), bgr, std::size_t(kWidth) * 3);
    });
}

// libjpeg-turbo alone: the same page, the same quality, baseline, straight from BGR rows.
std::size_t EncodeWithLibjpeg(const TBitmap& page) {
    return EncodeWithLibjpegTurbo(page.ScanLine(0), std::ptrdiff_t(page.BytesPerScanLine()),
                                  page.Width(), page.Height(), kQuality);
}

// libjpeg-turbo alone on the pool's cores, each thread reading cache files and encoding them
// as the save's workers do, and the save, taking turns: the medians are compared, so a busy
// moment of the machine (its disk above all, which the save waits for) decides neither. Each
// line's peak is its own. True when the goals are met.
bool comparePass(const std::vector<std::string>& paths, const std::string& folder, TWorkPool& pool,
                 bool oneCore) {
    const int cores = pool.Workers();
    constexpr int kRuns = 5;
    std::vector<TBenchTimes> allCoresRuns, saveRuns;
    double allCoresPeak = 0, savePeak = 0;
    const bool ownPeaks = BenchPeakReset();
    for (int run = 0; run < kRuns; ++run) {
        BenchPeakReset();
        const TBenchTimes allStart = BenchNow();
        {
            std::atomic<std::size_t> next{0};
            std::vector<std::thread> threads;
            for (int t = 0; t < cores; ++t)
                threads.emplace_back([&] {
                    TBitmap loaded;
                    for (std::size_t i = next++; i < paths.size(); i = next++) {
                        loaded.LoadFromFile(paths[i]);
                        EncodeWithLibjpeg(loaded);
                    }
                });
            for (std::thread& thread : threads) thread.join();
        }
        allCoresRuns.push_back(BenchSince(allStart));
        allCoresPeak = std::max(allCoresPeak, BenchPeakSinceResetMiB());
        BenchPeakReset();
        const TBenchTimes saveStart = BenchNow();
        const PdfExportResult result = WritePagesAsPdf(
            paths, folder + "out.pdf", [] { return kQuality; }, {}, pool);
        saveRuns.push_back(BenchSince(saveStart));
        savePeak = std::max(savePeak, BenchPeakSinceResetMiB());
        if (!result.saved) {
            std::fprintf(stderr, "save failed: %s\n", result.error.c_str());
            std::exit(1);
        }
    }
    const TBenchTimes allCores = MedianTimes(allCoresRuns);
    const TBenchTimes save = MedianTimes(saveRuns);
    const int pages = int(paths.size());
    std::printf(
        "\nPDF of %d A4 300-dpi colour pages, quality %d (%.1f MB file), %s, %d workers, "
        "medians of %d interleaved rounds%s:\n",
        pages, kQuality, std::filesystem::file_size(folder + "out.pdf") / 1e6,
        oneCore ? "pinned to one core" : "all cores", cores, kRuns,
        ownPeaks ? "" : " (peaks: the process's so far)");
    const std::string yardstick =
        oneCore ? "libjpeg-turbo, one thread, with reads" : "libjpeg-turbo, all cores, with reads";
    PrintBenchLine("the PDF window's save", save, savePeak);
    PrintBenchLine(yardstick.c_str(), allCores, allCoresPeak);
    std::printf("  the save: %.1f ms a page\n", save.wall / pages * 1e3);
    // The disk alone: the file's bytes, already in memory, written and synced as the save must.
    // No save can end before this does, whatever its encoding costs.
    {
        std::ifstream in(folder + "out.pdf", std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        std::vector<TBenchTimes> writes;
        for (int run = 0; run < kRuns; ++run) {
            const std::string copy = folder + "disk-alone.pdf";
            const TBenchTimes start = BenchNow();
            const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            const bool written = fd >= 0 &&
                                 ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) &&
                                 ::fdatasync(fd) == 0;
            if (fd >= 0) ::close(fd);
            writes.push_back(BenchSince(start));
            std::filesystem::remove(copy);
            if (!written) std::printf("  (the disk's own write failed)\n");
        }
        const TBenchTimes disk = MedianTimes(writes);
        std::printf(
            "  the disk alone, writing the %.1f MB and syncing them: %.3f s wall (%.2f x "
            "the yardstick)\n",
            bytes.size() / 1e6, disk.wall, disk.wall / allCores.wall);
    }
    bool met = true;
    met &=
        BenchGoal("save wall time / " + yardstick, save.wall / allCores.wall, oneCore ? 1.1 : 1.5);
    met &= BenchGoal("save CPU time / " + yardstick, save.cpu / allCores.cpu, 1.2);
    return met;
}

}  // namespace

int main(int argc, char** argv) {
    PrintYardstick(MeasureYardstick());
    const int pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    const std::string folder =
        (argc > 2 ? std::string(argv[2])
                  : (std::filesystem::temp_directory_path() / "velorin-pdfscan-bench").string()) +
        "/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    GdiplusStartupLayer();

    // The cache as the window leaves it, and the yardstick on the very same pixels.
    std::vector<std::string> paths;
    double encodeSeconds = 0;
    size_t encodedBytes = 0;
    TBitmap page;
    for (int i = 0; i < pages; ++i) {
        MakePage(page, i + 1);
        paths.push_back(StorePageInCache(page, folder, i));
        const auto start = Clock::now();
        encodedBytes += EncodeWithLibjpeg(page);
        encodeSeconds += SecondsSince(start);
    }

    bool met = comparePass(paths, folder, TWorkPool::Shared(), false);
    {
        cpu_set_t one, all;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        sched_getaffinity(0, sizeof all, &all);
        if (sched_setaffinity(0, sizeof one, &one) == 0) {
            TWorkPool single(1);
            met &= comparePass(paths, folder, single, true);
            sched_setaffinity(0, sizeof all, &all);
        }
    }
    std::printf("  libjpeg-turbo on one core, in memory: %.1f ms a page (%.1f MB)\n",
                encodeSeconds / pages * 1e3, encodedBytes / 1e6);

    // Where a page's time goes: reading it back, its fingerprint, the platform's encoder.
    double loadSeconds = 0, fingerprintSeconds = 0, platformEncodeSeconds = 0;
    for (const std::string& path : paths) {
        TBitmap loaded;
        auto start = Clock::now();
        loaded.LoadFromFile(path);
        loadSeconds += SecondsSince(start);
        start = Clock::now();
        (void)BitmapFingerprint(loaded);
        fingerprintSeconds += SecondsSince(start);
        TMemoryStream out;
        start = Clock::now();
        EncodeJpegBgr(loaded.ScanLine(0), static_cast<std::ptrdiff_t>(loaded.BytesPerScanLine()),
                      loaded.Width(), loaded.Height(), kQuality, out);
        platformEncodeSeconds += SecondsSince(start);
    }
    std::printf(
        "of which: reading the BMP %.1f ms, fingerprint %.1f ms, platform encoder %.1f ms\n",
        loadSeconds / pages * 1e3, fingerprintSeconds / pages * 1e3,
        platformEncodeSeconds / pages * 1e3);

    // The same assembly step by step, to show which call the time of a page goes to.
    {
        double load = 0, image = 0;
        TPdfDocument document;
        document.Info()->SetAuthor("Velorin.exe");
        document.SetPageFormat(0);
        TBitmap loaded;
        for (const std::string& path : paths) {
            auto start = Clock::now();
            loaded.LoadFromFile(path);
            load += SecondsSince(start);
            start = Clock::now();
            document.AddPage();
            document.JpegQuality = kQuality;
            const std::string name = document.AddBitmapImage(loaded);
            document.Canvas()->DrawXObject(0, 0, 595, 842, name);
            image += SecondsSince(start);
        }
        const auto start = Clock::now();
        document.SaveToFile(folder + "steps.pdf");
        const double save = SecondsSince(start);
        std::printf(
            "by call: LoadFromFile %.1f ms, AddPage..DrawXObject %.1f ms, SaveToFile %.1f ms"
            " a page\n",
            load / pages * 1e3, image / pages * 1e3, save / pages * 1e3);
    }

    // One thumbnail against reading its page back from the cache.
    constexpr int kRounds = 10;
    double readSeconds = 0, thumbSeconds = 0;
    for (int i = 0; i < kRounds; ++i) {
        TBitmap loaded;
        auto start = Clock::now();
        loaded.LoadFromFile(paths[i % paths.size()]);
        readSeconds += SecondsSince(start);
        start = Clock::now();
        const auto thumbnail = MakeThumbnailBitmap(loaded, 150, 150);
        thumbSeconds += SecondsSince(start);
    }
    std::printf("thumbnail of one page: %.1f ms; reading its BMP file: %.1f ms; ratio %.2f\n",
                thumbSeconds / kRounds * 1e3, readSeconds / kRounds * 1e3,
                thumbSeconds / readSeconds);

    GdiplusShutdownLayer();
    std::filesystem::remove_all(folder);
    std::printf("peak memory %.1f MiB; %s\n", BenchPeakMiB(),
                met ? "every goal met" : "SOME GOALS MISSED");
    return 0;
}
