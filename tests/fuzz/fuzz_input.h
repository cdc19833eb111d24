#pragma once
// Helpers shared by the fuzz targets: splitting one input into parts, and a check that aborts
// with a message, so libFuzzer keeps the input that broke a rule.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The input cut at every NUL byte into at most maxParts parts; the last part keeps the rest.
inline std::vector<std::string> SplitFuzzInput(const uint8_t* data, std::size_t size,
                                               std::size_t maxParts) {
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && parts.size() < maxParts) {
            parts.emplace_back();
        } else {
            parts.back() += char(data[i]);
        }
    }
    return parts;
}

#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)
