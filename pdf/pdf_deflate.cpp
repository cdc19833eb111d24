#include "pdf/pdf_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <new>

#include "pdf/pdf_errors.h"

std::optional<std::vector<uint8_t>> DeflatePdfStreamDataWithin(const uint8_t* data,
                                                               std::size_t size,
                                                               std::size_t limit) {
    z_stream zs{};
    int rc = deflateInit2(&zs, 7, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    if (rc != Z_OK) throw EPdfDeflateError(rc);
    // zlib's state is released however this ends, a full output vector included.
    struct End {
        z_stream& zs;
        ~End() { deflateEnd(&zs); }
    } end{zs};

    // Under a limit the output is taken in small steps, so that the limit shows early; the
    // bytes are the same whatever the steps.
    constexpr std::size_t kStep = 64 * 1024, kLimitedStep = 4 * 1024;
    const std::size_t stepSize = limit == SIZE_MAX ? kStep : kLimitedStep;
    std::vector<uint8_t> out;
    out.reserve(std::min<std::size_t>(deflateBound(&zs, static_cast<uLong>(size)),
                                      limit == SIZE_MAX ? SIZE_MAX : limit + stepSize));
    uint8_t step[kStep];
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(size);
    do {
        zs.next_out = step;
        zs.avail_out = uInt(stepSize);
        rc = deflate(&zs, Z_FINISH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            if (rc == Z_MEM_ERROR) throw std::bad_alloc();
            throw EPdfDeflateError(rc);
        }
        out.insert(out.end(), step, step + (stepSize - zs.avail_out));
        if (out.size() > limit) return std::nullopt;
    } while (rc != Z_STREAM_END);
    return out;
}

std::vector<uint8_t> DeflatePdfStreamData(const uint8_t* data, std::size_t size) {
    return *DeflatePdfStreamDataWithin(data, size, SIZE_MAX);
}
