/*
 * Compresses one buffer into a complete zlib stream, passing the output through a fixed stack
 * buffer into a vector.
 */
#include "pdf/pdf_deflate.h"

#include <zlib.h>

#include <new>

#include "pdf/pdf_errors.h"

std::vector<uint8_t> DeflatePdfStreamData(const uint8_t* data, std::size_t size) {
    z_stream zs{};
    int rc = deflateInit2(&zs, 7, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    if (rc != Z_OK) throw EPdfDeflateError(rc);
    // zlib's state is released however this ends, a full output vector included.
    struct End {
        z_stream& zs;
        ~End() { deflateEnd(&zs); }
    } end{zs};

    constexpr std::size_t kStep = 64 * 1024;
    std::vector<uint8_t> out;
    // Reserving zlib's estimate up front spares the vector from reallocating step by step.
    out.reserve(deflateBound(&zs, static_cast<uLong>(size)));
    uint8_t step[kStep];
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(size);
    // All input is supplied at once, so each call passes Z_FINISH. Z_OK means the step buffer
    // filled before the end; the loop empties it and calls again until Z_STREAM_END.
    do {
        zs.next_out = step;
        zs.avail_out = kStep;
        rc = deflate(&zs, Z_FINISH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            if (rc == Z_MEM_ERROR) throw std::bad_alloc();
            throw EPdfDeflateError(rc);
        }
        out.insert(out.end(), step, step + (kStep - zs.avail_out));
    } while (rc != Z_STREAM_END);
    return out;
}
