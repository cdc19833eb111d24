// A 50-page document of the virtual scanner's distinct A4 300-dpi colour pages at JPEG quality
// 85, built and saved the way the scanning window does it, beside libjpeg-turbo alone encoding
// the same pages and memcpy of the same bytes: wall and CPU, on all cores and pinned to one
// (the document encodes on a helper thread while it takes the fingerprint, so only the one-core
// wall compares like with like). The memory baseline is taken before anything else has raised
// the peak, the yardstick measured last. Takes an optional page count and run count.
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "bench/bench_report.h"
#include "pdf/pdf_document.h"
#include "platform/gdi/bitmap.h"
#include "platform/jpeg/gdiplus.h"
#include "platform/streams/streams.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// ru_maxrss is in KiB on Linux, hence the single division. It is a high-water mark that never
// falls, so a difference of two calls shows only growth beyond the earlier peak, not what is in
// use now.
double peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

constexpr int kWidth = 2480, kHeight = 3508;

// The scanner's page `page` (from 0) into the bitmap, through one page block of the scanner's.
void fillPage(TBitmap& bitmap, int page) {
    ScannerColourRows(page + 1, [&](int y, const unsigned char* bgr) {
        std::memcpy(bitmap.ScanLine(y), bgr, std::size_t(kWidth) * 3);
    });
}

// Resident memory now, MiB.
double residentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// libjpeg-turbo with the settings of our encoder: defaults, quality 85, BGR rows in place.
std::size_t encodeAlone(const TBitmap& bitmap, int quality) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    // The error manager has to be in place before jpeg_create_compress, which already reports
    // through it. The standard one ends the process on a fatal error, so no call below returns a
    // failure to check.
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    // With a null buffer and zero size the library allocates and grows the output itself. The
    // buffer then belongs to this function, and size is final only after jpeg_finish_compress.
    jpeg_mem_dest(&cinfo, &data, &size);
    cinfo.image_width = bitmap.Width();
    cinfo.image_height = bitmap.Height();
    cinfo.input_components = 3;
    // Must come before jpeg_set_defaults, which chooses the file's colour space from this one.
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPROW> rows(bitmap.Height());
    // The library's row type is not const, but compression only reads the rows.
    for (int y = 0; y < bitmap.Height(); ++y) rows[y] = const_cast<JSAMPROW>(bitmap.ScanLine(y));
    // A call may take fewer rows than offered, so each pass continues from next_scanline.
    while (cinfo.next_scanline < cinfo.image_height)
        jpeg_write_scanlines(&cinfo, rows.data() + cinfo.next_scanline,
                             cinfo.image_height - cinfo.next_scanline);
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // jpeg_destroy_compress does not release the memory destination's buffer.
    std::free(data);
    return size;
}

struct RunFigures {
    double pdfSeconds = 0, saveSeconds = 0, syncSeconds = 0, jpegSeconds = 0;
    double pdfCpu = 0, jpegCpu = 0;
    std::size_t fileBytes = 0, jpegBytes = 0;
};

RunFigures runOnce(TBitmap& bitmap, int pages, int quality, const std::string& path) {
    // The document as the scanning window builds it, and libjpeg-turbo alone on the same page
    // right beside it, so both see the same load on a shared machine; which goes first
    // alternates. Filling the bitmap is not timed.
    RunFigures f;
    double& pdfSeconds = f.pdfSeconds;
    double& jpegSeconds = f.jpegSeconds;
    std::size_t& jpegBytes = f.jpegBytes;
    {
        TPdfDocument doc;
        doc.Info()->SetAuthor("Velorin.exe");
        doc.Info()->SetCreationDate(LocalNow());
        doc.SetPageFormat(0);
        auto addPage = [&] {
            const TBenchTimes start = BenchNow();
            doc.AddPage();
            doc.JpegQuality = quality;
            TPdfPage* page = doc.Canvas()->GetPage();
            const std::string name = doc.AddBitmapImage(bitmap);
            doc.Canvas()->DrawXObject(0, 0, page->PageWidth(), page->PageHeight(), name);
            const TBenchTimes spent = BenchSince(start);
            pdfSeconds += spent.wall;
            f.pdfCpu += spent.cpu;
        };
        auto encodePage = [&] {
            const TBenchTimes start = BenchNow();
            jpegBytes += encodeAlone(bitmap, quality);
            const TBenchTimes spent = BenchSince(start);
            jpegSeconds += spent.wall;
            f.jpegCpu += spent.cpu;
        };
        for (int i = 0; i < pages; ++i) {
            fillPage(bitmap, i);
            if (i % 2 == 0) {
                addPage();
                encodePage();
            } else {
                encodePage();
                addPage();
            }
        }
        // SaveToFile's own steps, timed apart: writing the file, then syncing it to disk.
        try {
            const TBenchTimes start = BenchNow();
            TFileStream file(path, fmCreate | fmShareExclusive);
            doc.SaveToStream(file);
            f.saveSeconds = BenchSince(start).wall;
            const auto synced = Clock::now();
            file.Flush();
            f.syncSeconds = seconds(synced);
            f.pdfCpu += BenchSince(start).cpu;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "save failed: %s\n", error.what());
            return f;
        }
        pdfSeconds += f.saveSeconds + f.syncSeconds;
        f.fileBytes = std::filesystem::file_size(path);
    }
    std::filesystem::remove(path);
    return f;
}

// The run with the median ratio of several (the shared machine's load comes and goes), each
// run's ratio beside it.
RunFigures medianRun(TBitmap& bitmap, int pages, int quality, const std::string& path, int runs,
                     const char* title) {
    std::vector<RunFigures> results;
    for (int run = 0; run < runs; ++run) {
        results.push_back(runOnce(bitmap, pages, quality, path));
        if (results.back().fileBytes == 0) std::exit(1);
    }
    std::vector<RunFigures> sorted = results;
    std::sort(sorted.begin(), sorted.end(), [](const RunFigures& x, const RunFigures& y) {
        return x.pdfSeconds / x.jpegSeconds < y.pdfSeconds / y.jpegSeconds;
    });
    const RunFigures& median = sorted[sorted.size() / 2];
    std::printf("\n%s, %d usable cores:\n", title, UsableCores());
    std::printf("document build and save    %.3f s wall, %.3f s CPU, %.2f pages/s, file %.1f MiB\n",
                median.pdfSeconds, median.pdfCpu, pages / median.pdfSeconds,
                median.fileBytes / 1048576.0);
    std::printf("  of which writing         %.3f s, syncing to disk %.3f s\n", median.saveSeconds,
                median.syncSeconds);
    std::printf(
        "libjpeg-turbo alone        %.3f s wall, %.3f s CPU, %.2f pages/s, %.1f MiB of JPEG\n",
        median.jpegSeconds, median.jpegCpu, pages / median.jpegSeconds,
        median.jpegBytes / 1048576.0);
    std::printf("wall ratio, median of");
    for (const RunFigures& r : results) std::printf(" %.3f", r.pdfSeconds / r.jpegSeconds);
    std::printf("\n");
    return median;
}

}  // namespace

int main(int argc, char** argv) {
    const TBenchTimes runStart = BenchNow();
    const double baseline = residentMiB();
    const int pages = argc > 1 ? std::atoi(argv[1]) : 50;
    const int runs = argc > 2 ? std::max(5, std::atoi(argv[2])) : 5;
    const int quality = 85;
    GdiplusStartupLayer();
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("velorin_pdf_bench_" + std::to_string(getpid()) + ".pdf"))
                                 .string();

    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(kWidth, kHeight);
    const double rawMiB = double(bitmap.BytesPerScanLine()) * kHeight / (1024 * 1024);

    const RunFigures median = medianRun(bitmap, pages, quality, path, runs, "all cores");
    const double peak = peakMiB() - baseline;
    bool met = true;
    met &= BenchGoal("document / libjpeg-turbo alone, CPU", median.pdfCpu / median.jpegCpu, 1.10);
    BenchGoal("document / libjpeg-turbo alone, wall (the helper thread's)",
              median.pdfSeconds / median.jpegSeconds, 1.10);
    // The page the scanner's code makes for the benchmark is its own, beside the three.
    const double budget = median.jpegBytes / 1048576.0 + 4 * rawMiB;
    std::printf(
        "peak memory                %.1f MiB over start (goal <= %.1f MiB: %.1f MiB of JPEG "
        "+ 3 raw pages of %.1f MiB + the scanner's page being made)\n",
        peak, budget, median.jpegBytes / 1048576.0, rawMiB);
    met &= BenchGoal("peak memory over start, MiB", peak, budget);

    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    cpu_set_t all;
    sched_getaffinity(0, sizeof all, &all);
    if (sched_setaffinity(0, sizeof one, &one) == 0) {
        const RunFigures pinned =
            medianRun(bitmap, pages, quality, path, runs, "pinned to one core");
        met &= BenchGoal("document / libjpeg-turbo alone, wall",
                         pinned.pdfSeconds / pinned.jpegSeconds, 1.10);
        met &=
            BenchGoal("document / libjpeg-turbo alone, CPU", pinned.pdfCpu / pinned.jpegCpu, 1.10);
        sched_setaffinity(0, sizeof all, &all);
    }
    std::printf("\n");

    // The fingerprint against memcpy of the same stored bytes.
    const std::size_t bytes = bitmap.BytesPerScanLine() * kHeight;
    std::vector<uint8_t> copy(bytes);
    const int rounds = 20;
    const TBitmap& pixels = bitmap;
    std::memcpy(copy.data(), pixels.ScanLine(0), bytes);
    auto start = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        std::memcpy(copy.data(), pixels.ScanLine(0), bytes);
        copy[r] ^= 1;
    }
    const double memcpySeconds = seconds(start);
    uint32_t sink = 0;
    start = Clock::now();
    for (int r = 0; r < rounds; ++r) sink ^= BitmapFingerprint(bitmap).Lanes[r & 3];
    const double fingerprintSeconds = seconds(start);

    const double gb = double(bytes) * rounds / 1e9;
    std::printf("pages                      %d (%d x %d, 24-bit, quality %d)\n", pages, kWidth,
                kHeight, quality);
    std::printf("fingerprint                %.2f GB/s\n", gb / fingerprintSeconds);
    std::printf("memcpy                     %.2f GB/s\n", gb / memcpySeconds);
    std::printf("fingerprint / memcpy       %.3f (goal >= 0.5)\n",
                memcpySeconds / fingerprintSeconds);
    met &= BenchGoal("fingerprint time / memcpy time (at least 0.5 of its speed)",
                     fingerprintSeconds / memcpySeconds, 2.0);
    // Last, so its page and threads raise no figure above.
    PrintYardstick(MeasureYardstick());
    PrintBenchLine("the whole run", BenchSince(runStart), BenchPeakMiB());
    std::printf("%s\n", met ? "every goal met" : "SOME GOALS MISSED");
    std::printf("(checksum %08x)\n", sink);
    GdiplusShutdownLayer();
    return 0;
}
