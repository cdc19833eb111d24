// A4 at 300 dpi, 24-bit: the page the scan-to-files mode saves. Each figure sits beside the
// bare library encoding the same rows, the yardstick.
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_report.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi.h"
#include "platform/jpeg/jpeg_image.h"
#include "platform/streams/streams.h"

namespace {

// The page is 2480 by 3508 pixels; at three bytes a pixel a row holds 7440 bytes and the whole
// page about 26.1 MB.
constexpr int kWidth = 2480, kHeight = 3508;

// Fills the bitmap on the first call only; later calls find it non-empty and hand back the same
// pixels, so the cases below work on identical input.
const TBitmap& page() {
    static TBitmap bitmap;
    if (bitmap.Empty()) {
        bitmap.SetPixelFormat(pf24bit);
        bitmap.SetSize(kWidth, kHeight);
        // Text-like content: mostly white with dark strokes, as a scanned letter.
        uint32_t seed = 12345;
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* row = bitmap.ScanLine(y);
            for (int x = 0; x < kWidth * 3; ++x) {
                // The unsigned arithmetic wraps at 32 bits, and the seed starts from a constant,
                // so every run of the program encodes the same noise and its figures stay
                // comparable.
                seed = seed * 1103515245 + 12345;
                // x counts bytes, so x / 3 is the pixel column. The first term draws diagonal
                // strokes three pixels wide: in row 0 columns 0 to 2 are ink, then 97 to 99. The
                // second darkens about one byte in 211 by itself, which leaves coloured specks.
                const bool ink = ((x / 3 + y) % 97 < 3) || ((seed >> 16) % 211 == 0);
                row[x] = ink ? uint8_t(20 + (seed >> 24) % 40) : uint8_t(235 + (seed >> 27));
            }
        }
    }
    return bitmap;
}

std::string scratch(const char* name) {
    const auto dir = std::filesystem::temp_directory_path() / "velorin-platform-bench";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// Encodes straight from the page's rows with no image object between. Opening and closing the file
// are inside the loop, since the case it is compared with also writes a file each time.
void BareLibjpegToFile(benchmark::State& state) {
    const TBitmap& bitmap = page();
    const std::string path = scratch("bare.jpg");
    for (auto _ : state) {
        FILE* out = std::fopen(path.c_str(), "wb");
        jpeg_compress_struct cinfo;
        jpeg_error_mgr err;
        // The error manager has to be in place before jpeg_create_compress, which may already
        // report an error through it.
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_compress(&cinfo);
        jpeg_stdio_dest(&cinfo, out);
        cinfo.image_width = kWidth;
        cinfo.image_height = kHeight;
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_EXT_BGR;
        // Needs in_color_space set beforehand, as it picks the file's colour space from it; it
        // also resets the quality, so jpeg_set_quality has to follow.
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, int(state.range(0)), TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
            // jpeg_write_scanlines moves next_scanline on, which ends the loop. The cast is there
            // because JSAMPROW is not const; the encoder only reads the row.
            JSAMPROW row = const_cast<JSAMPROW>(bitmap.ScanLine(int(cinfo.next_scanline)));
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        // Writes out what is still buffered, so it must come before fclose.
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        std::fclose(out);
    }
}
BENCHMARK(BareLibjpegToFile)->Arg(85)->Unit(benchmark::kMillisecond);

// Times the whole chain of assigning, compressing and saving, with a new image object per pass so
// that nothing is left over from the one before. It takes the same quality argument as the bare
// case.
void JpegImageSaveToFile(benchmark::State& state) {
    const std::string path = scratch("page.jpg");
    for (auto _ : state) {
        TJPEGImage jpeg;
        jpeg.Assign(page());
        jpeg.SetCompressionQuality(int(state.range(0)));
        jpeg.Compress();
        jpeg.SaveToFile(path);
    }
}
BENCHMARK(JpegImageSaveToFile)->Arg(85)->Unit(benchmark::kMillisecond);

void HalftoneHalfSize(benchmark::State& state) {
    TBitmap source;
    source.Assign(page());
    TBitmap half;
    half.SetPixelFormat(pf24bit);
    half.SetSize(kWidth / 2, kHeight / 2);
    // Set once before the loop, on the canvas that receives the pixels, as the mode belongs to the
    // destination.
    SetStretchBltMode(half.Canvas().Handle(), HALFTONE);
    for (auto _ : state) {
        StretchBlt(half.Canvas().Handle(), 0, 0, kWidth / 2, kHeight / 2, source.Canvas().Handle(),
                   0, 0, kWidth, kHeight, SRCCOPY);
    }
}
BENCHMARK(HalftoneHalfSize)->Unit(benchmark::kMillisecond);

void HalftoneThumbnail(benchmark::State& state) {
    TBitmap source;
    source.Assign(page());
    TBitmap thumb;
    thumb.SetPixelFormat(pf24bit);
    thumb.SetSize(150, 150);
    SetStretchBltMode(thumb.Canvas().Handle(), HALFTONE);
    for (auto _ : state) {
        // Keeps the page's proportions in the 150-pixel square: 150 * 2480 / 3508 is about 106
        // wide, and (150 - 106) / 2 = 22 centres it.
        StretchBlt(thumb.Canvas().Handle(), 22, 0, 106, 150, source.Canvas().Handle(), 0, 0, kWidth,
                   kHeight, SRCCOPY);
    }
}
BENCHMARK(HalftoneThumbnail)->Unit(benchmark::kMillisecond);

void BmpSave(benchmark::State& state) {
    const std::string path = scratch("page.bmp");
    for (auto _ : state) page().SaveToFile(path);
}
BENCHMARK(BmpSave)->Unit(benchmark::kMillisecond);

void BmpLoad(benchmark::State& state) {
    const std::string path = scratch("page.bmp");
    // Written here, outside the timing, so that this case also works when BmpSave is filtered out.
    page().SaveToFile(path);
    for (auto _ : state) {
        TBitmap back;
        back.LoadFromFile(path);
        // Uses the loaded pixels, so the compiler cannot drop the work as unused.
        benchmark::DoNotOptimize(back.ScanLine(0));
    }
}
BENCHMARK(BmpLoad)->Unit(benchmark::kMillisecond);

}  // namespace

// The yardsticks first; the library prints wall ("Time") and CPU time of each case.
int main(int argc, char** argv) {
    PrintYardstick(MeasureYardstick());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("peak memory %.1f MiB (no goal set)\n", BenchPeakMiB());
    return 0;
}
