// A 50-page document of distinct A4 300-dpi colour pages at JPEG quality 85, built and saved
// the way the scanning window does it, beside libjpeg-turbo alone encoding the same pages and
// memcpy of the same bytes. Prints its figures; takes an optional page count and run count.
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>

#ifdef VELORIN_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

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

// A scanned office page: paper with a little sensor noise, lines of dark "words", a colour
// chart and a photo-like gradient, all placed by the page number so every page differs.
void fillPage(TBitmap& bitmap, int page) {
    // The seed depends on the page number alone, so page i has the same pixels in each run and the
    // runs can be compared.
    uint32_t noise = 0x9E3779B9u * (page + 1);
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        const int line = (y - 300 - page * 7) / 60;
        const bool textRow = y > 300 && y < 2600 && (y - 300 - page * 7) % 60 < 28;
        for (int x = 0; x < kWidth; ++x) {
            noise = noise * 1664525u + 1013904223u;
            // The shifts keep the top bits, the better mixed ones of a generator like this. noise
            // >> 29 is 0 to 7, so blue stays within 236 to 243 and the paper is never flat.
            int b = 236 + (noise >> 29), g = 238 + (noise >> 29), r = 240 + (noise >> 29);
            if (textRow && x > 200 && x < 2280 && ((x + line * 37 + page * 13) / 23) % 7 != 0 &&
                ((x * 7 + line * 11) / 5) % 3 != 0) {
                b = g = r = 30 + (noise >> 28);
            } else if (y >= 2700 && y < 3300) {
                if (x >= 200 && x < 1200) {
                    // Eight columns of 125 pixels by four rows of 150 number the cells 0 to 31. x
                    // = 460, y = 2860 gives 2 + 8 * 1 = cell 10, whose green is 970 & 255 = 202.
                    const int cell = (x - 200) / 125 + 8 * ((y - 2700) / 150);
                    b = (cell * 53 + page * 9) & 255;
                    g = (cell * 97) & 255;
                    r = (cell * 29 + 128) & 255;
                } else if (x >= 1300 && x < 2280) {
                    // x - 1300 reaches 979, so blue reaches 244 + page. From page 12 on it passes
                    // 255 and wraps in the uint8_t cast below.
                    b = (x - 1300) / 4 + page;
                    g = (y - 2700) / 3;
                    r = 255 - (x - 1300) / 5;
                }
            }
            row[3 * x] = uint8_t(b);
            row[3 * x + 1] = uint8_t(g);
            row[3 * x + 2] = uint8_t(r);
        }
    }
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

// Totals over all pages of one run. pdfSeconds includes saveSeconds and syncSeconds, and fileBytes
// stays 0 when the save failed.
struct RunFigures {
    double pdfSeconds = 0, saveSeconds = 0, syncSeconds = 0, jpegSeconds = 0;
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
            const auto start = Clock::now();
            doc.AddPage();
            doc.JpegQuality = quality;
            TPdfPage* page = doc.Canvas()->GetPage();
            const std::string name = doc.AddBitmapImage(bitmap);
            doc.Canvas()->DrawXObject(0, 0, page->PageWidth(), page->PageHeight(), name);
            pdfSeconds += seconds(start);
        };
        auto encodePage = [&] {
            const auto start = Clock::now();
            jpegBytes += encodeAlone(bitmap, quality);
            jpegSeconds += seconds(start);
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
            // The clock starts before the file is created, so creating it counts as writing.
            // Closing it happens at the end of the try block, after both timings.
            auto start = Clock::now();
            TFileStream file(path, fmCreate | fmShareExclusive);
            doc.SaveToStream(file);
            f.saveSeconds = seconds(start);
            start = Clock::now();
            file.Flush();
            f.syncSeconds = seconds(start);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "save failed: %s\n", error.what());
            // fileBytes is still 0 here, which main takes as a failed run.
            return f;
        }
        pdfSeconds += f.saveSeconds + f.syncSeconds;
        f.fileBytes = std::filesystem::file_size(path);
    }
    std::filesystem::remove(path);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    PrintYardstick(MeasureYardstick());
    // Taken after the yardstick, so the whole-run time leaves that measurement out.
    const TBenchTimes runStart = BenchNow();
    const int pages = argc > 1 ? std::atoi(argv[1]) : 50;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const int quality = 85;
    GdiplusStartupLayer();
    // The process id keeps two benchmarks running at once from writing the same file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("velorin_pdf_bench_" + std::to_string(getpid()) + ".pdf"))
                                 .string();
    // Read before the bitmap gets its size, so the page's own pixels count towards the peak.
    const double baseline = peakMiB();

    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(kWidth, kHeight);
    // 2480 * 3 bytes by 3508 rows is 26,099,520 bytes, about 24.9 MiB.
    const double rawMiB = double(bitmap.BytesPerScanLine()) * kHeight / (1024 * 1024);

    // The shared machine's load comes and goes: the whole comparison runs several times and
    // the run with the median ratio is reported, each run's ratio beside it.
    std::vector<RunFigures> results;
    for (int run = 0; run < runs; ++run) {
        results.push_back(runOnce(bitmap, pages, quality, path));
        if (results.back().fileBytes == 0) return 1;
    }
    // Sorting a copy leaves results in run order for the list of ratios printed below.
    std::vector<RunFigures> sorted = results;
    std::sort(sorted.begin(), sorted.end(), [](const RunFigures& x, const RunFigures& y) {
        return x.pdfSeconds / x.jpegSeconds < y.pdfSeconds / y.jpegSeconds;
    });
    // Every figure comes from this one run, so they belong together. Five runs give index 2, the
    // middle; an even count gives the slower of the two middle ones.
    const RunFigures& median = sorted[sorted.size() / 2];
    const double pdfSeconds = median.pdfSeconds, saveSeconds = median.saveSeconds,
                 syncSeconds = median.syncSeconds, jpegSeconds = median.jpegSeconds;
    const std::size_t fileBytes = median.fileBytes, jpegBytes = median.jpegBytes;
    // Read before the copy buffer below adds another raw page. It covers all the runs, not just
    // the median one.
    const double peak = peakMiB() - baseline;

    // The fingerprint against memcpy of the same stored bytes.
    const std::size_t bytes = bitmap.BytesPerScanLine() * kHeight;
    std::vector<uint8_t> copy(bytes);
    const int rounds = 20;
    const TBitmap& pixels = bitmap;
    // One untimed copy first, so the timed rounds do not pay for first touches of the memory.
    std::memcpy(copy.data(), pixels.ScanLine(0), bytes);
    auto start = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        std::memcpy(copy.data(), pixels.ScanLine(0), bytes);
        // The flipped bit makes the buffer change between rounds. The last flip stays, so the
        // checksums below run over bytes one bit off the bitmap, which does not matter for their
        // speed.
        copy[r] ^= 1;
    }
    const double memcpySeconds = seconds(start);
    // Collects a result from each checksum loop and is printed at the end, so an optimizer cannot
    // drop the work as unused.
    uint32_t sink = 0;
    start = Clock::now();
    for (int r = 0; r < rounds; ++r) sink ^= BitmapFingerprint(bitmap).Lanes[r & 3];
    const double fingerprintSeconds = seconds(start);
    start = Clock::now();
    // Starting from r makes each round a different calculation. The values are not the data's
    // usual checksums, only work to time.
    for (int r = 0; r < rounds; ++r)
        sink ^= uint32_t(crc32_z(r, copy.data(), bytes) ^ adler32_z(r, copy.data(), bytes));
    const double zlibLanesSeconds = seconds(start);
#ifdef VELORIN_HAVE_LIBDEFLATE
    start = Clock::now();
    for (int r = 0; r < rounds; ++r)
        sink ^= libdeflate_crc32(r, copy.data(), bytes) ^ libdeflate_adler32(r, copy.data(), bytes);
    const double fastLanesSeconds = seconds(start);
#endif

    // Decimal gigabytes, about 0.52 for 20 rounds. Each byte counts once, also where two checksums
    // read it.
    const double gb = double(bytes) * rounds / 1e9;
    std::printf("pages                      %d (%d x %d, 24-bit, quality %d)\n", pages, kWidth,
                kHeight, quality);
    std::printf("document build and save    %.3f s, %.2f pages/s, file %.1f MiB\n", pdfSeconds,
                pages / pdfSeconds, fileBytes / 1048576.0);
    std::printf("  of which writing         %.3f s, syncing to disk %.3f s\n", saveSeconds,
                syncSeconds);
    std::printf("libjpeg-turbo alone        %.3f s, %.2f pages/s, %.1f MiB of JPEG\n", jpegSeconds,
                pages / jpegSeconds, jpegBytes / 1048576.0);
    std::printf("ratio to libjpeg-turbo     %.3f (goal <= 1.10), median of",
                pdfSeconds / jpegSeconds);
    for (const RunFigures& r : results) std::printf(" %.3f", r.pdfSeconds / r.jpegSeconds);
    std::printf("\n");
    // Only the document's side loses its sync time, since the encoder alone never writes to disk.
    std::printf("  without the disk sync    %.3f\n", (pdfSeconds - syncSeconds) / jpegSeconds);
    std::printf("fingerprint                %.2f GB/s\n", gb / fingerprintSeconds);
    std::printf("memcpy                     %.2f GB/s\n", gb / memcpySeconds);
    // A ratio of speeds, so the times are turned over: 0.10 s for memcpy and 0.16 s for the
    // fingerprint print 0.625. The goal line below uses the time ratio, 1.6 there, against 2.0.
    std::printf("fingerprint / memcpy       %.3f (goal >= 0.5)\n",
                memcpySeconds / fingerprintSeconds);
    std::printf("zlib crc32 + adler32       %.2f GB/s\n", gb / zlibLanesSeconds);
#ifdef VELORIN_HAVE_LIBDEFLATE
    std::printf("libdeflate crc32 + adler32 %.2f GB/s\n", gb / fastLanesSeconds);
#endif
    // Allows for the JPEG data of all pages held at once plus three raw pages, the bitmap being
    // filled among them. With 50 MiB of JPEG that is about 124.7 MiB.
    const double budget = jpegBytes / 1048576.0 + 3 * rawMiB;
    std::printf(
        "peak memory                %.1f MiB over start (goal <= %.1f MiB: %.1f MiB of JPEG "
        "+ 3 raw pages of %.1f MiB)\n",
        peak, budget, jpegBytes / 1048576.0, rawMiB);
    BenchGoal("document build and save / libjpeg-turbo alone", pdfSeconds / jpegSeconds, 1.10);
    BenchGoal("fingerprint time / memcpy time (at least 0.5 of its speed)",
              fingerprintSeconds / memcpySeconds, 2.0);
    BenchGoal("peak memory over start, MiB", peak, budget);
    PrintBenchLine("the whole run", BenchSince(runStart), BenchPeakMiB());
    std::printf("(checksum %08x)\n", sink);
    GdiplusShutdownLayer();
    // A missed goal is only printed; the exit status is 1 just for a failed save.
    return 0;
}
