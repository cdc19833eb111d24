#pragma once
// Width and height from the frame header of a JPEG file; 0 x 0 when there is none.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

inline std::pair<int, int> JpegFileSize(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), {}};
    for (std::size_t p = 2; p + 9 < b.size() && b[p] == 0xFF;) {
        const std::size_t length = (b[p + 2] << 8) | b[p + 3];
        if (b[p + 1] == 0xC0) return {(b[p + 7] << 8) | b[p + 8], (b[p + 5] << 8) | b[p + 6]};
        p += 2 + length;
    }
    return {0, 0};
}
