// velorin-scan pdf of 50 A4 300-dpi colour pages from the virtual scanner, wall time and peak
// memory, beside cjpeg encoding the same 50 pages from PPM files in the same run.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/child_run.h"
#include "platform/gdi/bitmap.h"
#include "twain/twain.h"

namespace {

constexpr int Pages = 50;
constexpr int Quality = 85;
const char* const Scanner = "pages=50;width=2480;height=3508;dpi=300;mode=rgb";

// The same pages as PPM files, taken from the virtual scanner through the TWAIN layer.
std::vector<std::string> writePpmPages(const std::string& folder) {
    std::vector<std::string> files;
    TWAIN_HideSourceUI(1);
    if (!TWAIN_AcquireImages(nullptr, 0)) return files;
    TBitmap page;
    page.SetPixelFormat(pf24bit);
    for (int i = 0; i < TWAIN_ImageCount(); ++i) {
        const HGLOBAL dib = TWAIN_ImageAt(i);
        page.SetSize(TWAIN_DibPixelWidth(dib), TWAIN_DibPixelHeight(dib));
        TWAIN_PaintDib(page.Canvas().Handle(), 0, 0, page.Width(), page.Height(), dib, 0, 0);
        TWAIN_FreeDib(dib);
        const std::string path = folder + "/page" + std::to_string(i + 1) + ".ppm";
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out) continue;
        std::fprintf(out, "P6\n%d %d\n255\n", page.Width(), page.Height());
        std::vector<uint8_t> rgb(static_cast<std::size_t>(page.Width()) * 3);
        for (int y = 0; y < page.Height(); ++y) {
            const uint8_t* bgr = page.ScanLine(y);
            for (int x = 0; x < page.Width(); ++x) {
                rgb[3 * x] = bgr[3 * x + 2];
                rgb[3 * x + 1] = bgr[3 * x + 1];
                rgb[3 * x + 2] = bgr[3 * x];
            }
            std::fwrite(rgb.data(), 1, rgb.size(), out);
        }
        std::fclose(out);
        files.push_back(path);
    }
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    const auto [bin, work] = PrepareScanBench("velorin-cli-bench", Scanner);
    QApplication application(argc, argv);

    const std::vector<std::string> ppm = writePpmPages(work);
    if (ppm.size() != Pages) {
        std::fprintf(stderr, "the virtual scanner gave %zu pages, not %d\n", ppm.size(), Pages);
        return 1;
    }

    // The page buffers this process kept for reuse would count in every child's peak as
    // it forks: given back first, so the children's figures are their own.
    gdi_detail::ReleaseKeptPixels();
    const TChildRun tool = RunChild({bin + "/velorin-scan", "--quiet", "pdf", "--out",
                                     work + "/scan.pdf", "--quality", std::to_string(Quality)});
    if (tool.status != 0) {
        std::fprintf(stderr, "velorin-scan failed with status %d\n", tool.status);
        return 1;
    }
    TChildRun encoder;
    for (const std::string& file : ppm) {
        const TChildRun one = RunChild(
            {"cjpeg", "-quality", std::to_string(Quality), "-baseline", file}, work + "/out.jpg");
        encoder.seconds += one.seconds;
        encoder.peakKiB = std::max(encoder.peakKiB, one.peakKiB);
    }

    const auto pdfBytes = std::filesystem::file_size(work + "/scan.pdf");
    std::printf("velorin-scan pdf, %d A4 300-dpi colour pages at quality %d:\n", Pages, Quality);
    std::printf("  velorin-scan:   %7.2f s wall, %7.1f ms/page, peak %6.1f MiB, PDF %.1f MiB\n",
                tool.seconds, 1000 * tool.seconds / Pages, tool.peakKiB / 1024.0,
                pdfBytes / 1048576.0);
    std::printf("  cjpeg alone:    %7.2f s wall, %7.1f ms/page, peak %6.1f MiB\n", encoder.seconds,
                1000 * encoder.seconds / Pages, encoder.peakKiB / 1024.0);
    std::printf("  ratio: %.2f (goal: at most 1.30)\n", tool.seconds / encoder.seconds);
    std::filesystem::remove_all(work);
    return 0;
}
