#pragma once
// Small fixtures shared by the PDF window's tests: scratch folders and patterned pages.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/gdi/bitmap.h"
#include "tests/support/scratch_folder.h"

namespace pdfscan_test {

// A fresh, empty folder under the test's scratch folder, with a trailing "/".
inline std::string ScratchFolder(const std::string& name = RunningTestName()) {
    return WithTrailingSlash(FreshScratchFolder(name));
}

// A pf24bit page whose every pixel differs from its neighbours, seeded so pages differ.
inline void FillPattern(TBitmap& bitmap, int width, int height, int seed = 0) {
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x + 0] = static_cast<uint8_t>(x * 7 + seed);
            row[3 * x + 1] = static_cast<uint8_t>(y * 13 + seed * 3);
            row[3 * x + 2] = static_cast<uint8_t>((x ^ y) + seed * 5);
        }
    }
}

// A pf24bit page of one colour.
inline void FillSolid(TBitmap& bitmap, int width, int height, uint8_t blue, uint8_t green,
                      uint8_t red) {
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x + 0] = blue;
            row[3 * x + 1] = green;
            row[3 * x + 2] = red;
        }
    }
}

inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace pdfscan_test
