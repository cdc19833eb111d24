#pragma once
// The pages the velorin-scan benchmarks and their cjpeg yardsticks share: the virtual scanner's
// A4 300-dpi colour pages, and the same pages written out as PPM files for cjpeg.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "twain/acquired_pages.h"
#include "twain/twain.h"

// velorin-scan is told its scanner, as a batch script tells it: looking for a default among the
// SANE devices (70 ms with none configured, seconds with the stock drivers) is no work the
// yardsticks do.
inline std::vector<std::string> VirtualScannerSource() {
    return {"--source", "Virtual scanner (test pages)"};
}

inline std::string A4ColourPages(int pages) {
    return "pages=" + std::to_string(pages) + ";width=2480;height=3508;dpi=300;mode=rgb";
}

// The same batch scanned in grey ("gray") or black and white ("bw").
inline std::string A4Pages(int pages, const std::string& mode) {
    return "pages=" + std::to_string(pages) + ";width=2480;height=3508;dpi=300;mode=" + mode;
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

// The virtual scanner's batch of `pages` pages in the given mode ("gray" or "bw") as PGM or PBM
// files (their names end .pgm or .pbm), for the yardsticks of the compact pages; none, once said
// why, when it gave another number.
inline std::vector<std::string> WritePnmPages(const std::string& folder, int pages,
                                              const std::string& mode) {
    const bool bilevel = mode == "bw";
    const char* saved = std::getenv("VELORIN_VIRTUAL_SCANNER");
    const std::string before = saved ? saved : "";
    setenv("VELORIN_VIRTUAL_SCANNER", A4Pages(pages, mode).c_str(), 1);
    std::vector<std::string> files;
    TWAIN_HideSourceUI(1);
    TBitmap page;
    AcquirePagesAsTheyArrive(nullptr, 0, [&](TAcquiredPage& arrived) {
        arrived.PaintInto(page);
        const std::string path =
            folder + "/" + mode + std::to_string(arrived.Number()) + (bilevel ? ".pbm" : ".pgm");
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out) return TPageVerdict::Stop;
        std::fprintf(out, "%s\n%d %d\n%s", bilevel ? "P4" : "P5", page.Width(), page.Height(),
                     bilevel ? "" : "255\n");
        const int width = page.Width();
        std::vector<uint8_t> row(bilevel ? std::size_t(width + 7) / 8 : std::size_t(width));
        for (int y = 0; y < page.Height(); ++y) {
            const uint8_t* bgr = page.ScanLine(y);
            std::fill(row.begin(), row.end(), uint8_t(0));
            for (int x = 0; x < width; ++x) {
                if (!bilevel)
                    row[std::size_t(x)] = bgr[3 * x];
                else if (bgr[3 * x] == 0)  // a PBM's 1 is black
                    row[std::size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
            }
            std::fwrite(row.data(), 1, row.size(), out);
        }
        std::fclose(out);
        files.push_back(path);
        return TPageVerdict::Kept;
    });
    setenv("VELORIN_VIRTUAL_SCANNER", before.c_str(), 1);
    if (int(files.size()) != pages) {
        std::fprintf(stderr, "the virtual scanner gave %zu %s pages, not %d\n", files.size(),
                     mode.c_str(), pages);
        return {};
    }
    gdi_detail::ReleaseKeptPixels();
    return files;
}
