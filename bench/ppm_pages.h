#pragma once
// The pages the velorin-scan benchmarks and their cjpeg yardsticks share: the virtual scanner's
// A4 300-dpi colour pages, and the same pages written out as PPM files for cjpeg.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "twain/acquired_pages.h"
#include "twain/twain.h"

inline std::string A4ColourPages(int pages) {
    return "pages=" + std::to_string(pages) + ";width=2480;height=3508;dpi=300;mode=rgb";
}

// The virtual scanner's batch of `pages` pages as PPM files, each written as it arrives, so
// this process never holds the batch; none, once said why, when it gave another number.
inline std::vector<std::string> WritePpmPages(const std::string& folder, int pages) {
    std::vector<std::string> files;
    TWAIN_HideSourceUI(1);
    TBitmap page;
    AcquirePagesAsTheyArrive(nullptr, 0, [&](TAcquiredPage& arrived) {
        arrived.PaintInto(page);
        const std::string path = folder + "/page" + std::to_string(arrived.Number()) + ".ppm";
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out) return TPageVerdict::Stop;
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
        return TPageVerdict::Kept;
    });
    if (int(files.size()) != pages) {
        std::fprintf(stderr, "the virtual scanner gave %zu pages, not %d\n", files.size(), pages);
        return {};
    }
    // The page buffers this process kept for reuse would count in every child's peak as it
    // forks: given back first, so the children's figures are their own.
    gdi_detail::ReleaseKeptPixels();
    return files;
}

// The list of `pages` PPM files (the distinct ones repeated, each with its number) for the
// shell loops.
inline std::string WritePpmList(const std::string& work, const std::vector<std::string>& ppm,
                                int pages) {
    const std::string list = work + "/list.txt";
    std::ofstream out(list);
    for (int i = 0; i < pages; ++i) out << ppm[std::size_t(i) % ppm.size()] << ' ' << i << '\n';
    return list;
}
