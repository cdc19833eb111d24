#pragma once
// Stream compression: zlib format, level 7, window bits 15, memory level 8, default strategy,
// output in 64 KiB steps.
#include <cstddef>
#include <cstdint>
#include <vector>

// Raises EPdfDeflateError for a zlib failure and std::bad_alloc when zlib runs out of memory.
std::vector<uint8_t> DeflatePdfStreamData(const uint8_t* data, std::size_t size);
