#pragma once
// Stream compression: zlib format, level 7, window bits 15, memory level 8, default strategy,
// output in 64 KiB steps.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Raises EPdfDeflateError for a zlib failure and std::bad_alloc when zlib runs out of memory.
std::vector<uint8_t> DeflatePdfStreamData(const uint8_t* data, std::size_t size);
// The same data, or nothing as soon as it is sure to come out longer than limit bytes (for a
// caller that keeps the shorter of two codings and need not finish the longer).
std::optional<std::vector<uint8_t>> DeflatePdfStreamDataWithin(const uint8_t* data,
                                                               std::size_t size, std::size_t limit);
