// Saving listed pages as the PDF window does, against libjpeg-turbo encoding the same pages on
// one core and on all cores in the same run, and making a thumbnail against reading the page's
// cache file. Prints its figures, the yardsticks and each goal met or missed.
//
//   pdfscan_save_bench [pages] [scratch folder]     (default 50 pages, A4 at 300 dpi)
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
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

namespace {

constexpr int kWidth = 2480;
constexpr int kHeight = 3508;
constexpr int kQuality = 85;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A scanned-looking page: white paper, a colour band, lines of dark "words" that differ by seed.
void MakePage(TBitmap& page, unsigned seed) {
    page.SetPixelFormat(pf24bit);
    page.Canvas().SetBrushColor(clWhite);
    page.SetSize(kWidth, kHeight);
    // A small xorshift: making 50 pages should not take longer than saving them.
    uint32_t state = seed * 2654435761u + 1;
    auto random = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = page.ScanLine(y);
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t paper = static_cast<uint8_t>(246 + (random() & 7));
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = paper;
        }
    }
    for (int band = 0; band < 8; ++band)
        for (int y = 200; y < 320; ++y) {
            uint8_t* row = page.ScanLine(y);
            for (int x = 200 + band * 260; x < 420 + band * 260; ++x) {
                row[3 * x] = static_cast<uint8_t>(band * 31 + seed);
                row[3 * x + 1] = static_cast<uint8_t>(200 - band * 23);
                row[3 * x + 2] = static_cast<uint8_t>(90 + band * 19);
            }
        }
    for (int line = 450; line + 40 < kHeight - 200; line += 70) {
        int x = 200;
        while (x < kWidth - 300) {
            const int word = 40 + static_cast<int>(random() % 180);
            for (int y = line; y < line + 36; ++y) {
                uint8_t* row = page.ScanLine(y);
                for (int i = x; i < x + word; ++i)
                    if ((random() & 3) != 0) row[3 * i] = row[3 * i + 1] = row[3 * i + 2] = 30;
            }
            x += word + 30;
        }
    }
}

// libjpeg-turbo alone: the same page, the same quality, baseline, straight from BGR rows.
std::size_t EncodeWithLibjpeg(const TBitmap& page) {
    return EncodeWithLibjpegTurbo(page.ScanLine(0), std::ptrdiff_t(page.BytesPerScanLine()),
                                  page.Width(), page.Height(), kQuality);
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
        MakePage(page, static_cast<unsigned>(i + 1));
        paths.push_back(StorePageInCache(page, folder, i));
        const auto start = Clock::now();
        encodedBytes += EncodeWithLibjpeg(page);
        encodeSeconds += SecondsSince(start);
    }

    // libjpeg-turbo alone on all cores, each thread reading cache files and encoding them as
    // the save's workers do, and the save, taking turns a few times: the medians are compared,
    // so a busy moment of the machine (its disk above all, which the save waits for) decides
    // neither.
    const int cores = UsableCores();
    constexpr int kRuns = 3;
    std::vector<TBenchTimes> allCoresRuns, saveRuns;
    for (int run = 0; run < kRuns; ++run) {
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
        const TBenchTimes saveStart = BenchNow();
        const PdfExportResult result =
            WritePagesAsPdf(paths, folder + "out.pdf", [] { return kQuality; });
        saveRuns.push_back(BenchSince(saveStart));
        if (!result.saved) {
            std::fprintf(stderr, "save failed: %s\n", result.error.c_str());
            return 1;
        }
    }
    const TBenchTimes allCores = MedianTimes(allCoresRuns);
    const TBenchTimes save = MedianTimes(saveRuns);
    const double saveSeconds = save.wall;
    const double perPage = saveSeconds / pages;
    const double encodePerPage = encodeSeconds / pages;
    std::printf(
        "PDF of %d A4 300-dpi colour pages, quality %d (%.1f MB file), %d usable cores, median of "
        "%d runs:\n",
        pages, kQuality, std::filesystem::file_size(folder + "out.pdf") / 1e6, cores, kRuns);
    PrintBenchLine("the PDF window's save", save, BenchPeakMiB());
    PrintBenchLine("libjpeg-turbo, all cores, with reads", allCores, BenchPeakMiB());
    std::printf("  libjpeg-turbo on one core: %.1f ms a page (%.1f MB); the save: %.1f ms a page\n",
                encodePerPage * 1e3, encodedBytes / 1e6, perPage * 1e3);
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
            "libjpeg-turbo on all cores)\n",
            bytes.size() / 1e6, disk.wall, disk.wall / allCores.wall);
    }
    const bool met =
        BenchGoal("save wall time / libjpeg-turbo on all cores", save.wall / allCores.wall, 1.5);
    BenchGoal("save CPU time / libjpeg-turbo's on all cores", save.cpu / allCores.cpu, 1.2);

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
                met ? "the save's goal met" : "THE SAVE'S GOAL MISSED");
    return 0;
}
