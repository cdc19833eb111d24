#include "platform/jpeg/jpeg_encoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include "platform/gdi/bitmap.h"
#include "platform/jpeg/jpeg_image.h"
#include "platform/jpeg/jpeg_stitch.h"
#include "platform/streams/streams.h"
#include "platform/threads/usable_cores.h"

namespace {

struct ErrorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void trapError(j_common_ptr cinfo) {
    auto* trap = reinterpret_cast<ErrorTrap*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, trap->message);
    std::longjmp(trap->jump, 1);
}

void quiet(j_common_ptr, int) {}

// Rows handed to the library at a time when someone is told of them: one MCU row of its colour
// sampling, about 120 KB of an A4 300-dpi page, which the cache still holds when it is told.
constexpr JDIMENSION kRowsReadAtATime = 16;

// Only plain data lives in this frame, so leaving it by longjmp skips no destructor.
// components: 3 for BGR rows, 1 for grey ones; dpi > 0 is written as the JFIF density.
bool encode(ErrorTrap& trap, JSAMPROW* rows, int width, int height, int quality, int components,
            TJpegDensity density, const TJpegRowsRead* rowsRead, unsigned char** data,
            unsigned long* size) {
    jpeg_compress_struct cinfo;
    cinfo.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = trapError;
    trap.manager.emit_message = quiet;
    if (setjmp(trap.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, data, size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (density.Given()) {
        cinfo.density_unit = 1;  // dots per inch
        cinfo.X_density = UINT16(density.x);
        cinfo.Y_density = UINT16(density.y);
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const JDIMENSION top = cinfo.next_scanline;
        const JDIMENSION left = cinfo.image_height - top;
        jpeg_write_scanlines(&cinfo, rows + top,
                             rowsRead ? std::min(left, kRowsReadAtATime) : left);
        if (rowsRead && cinfo.next_scanline > top)
            (*rowsRead)(int(top), int(cinfo.next_scanline - top));
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// The whole image in one call of the library.
std::string encodeWhole(const uint8_t* firstRow, std::ptrdiff_t stride, int width, int height,
                        int quality, int components, TJpegDensity density,
                        const TJpegRowsRead* rowsRead = nullptr) {
    // The library reads the bitmap's own rows; it never writes through these pointers.
    std::vector<JSAMPROW> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        rows[std::size_t(y)] = const_cast<JSAMPROW>(firstRow + std::ptrdiff_t(y) * stride);
    }
    ErrorTrap trap{};
    unsigned char* data = nullptr;
    unsigned long size = 0;
    const bool ok = encode(trap, rows.data(), width, height, quality, components, density, rowsRead,
                           &data, &size);
    std::string out;
    if (ok) {
        try {
            out.assign(reinterpret_cast<const char*>(data), size);
        } catch (...) {
            std::free(data);
            throw;
        }
    }
    std::free(data);
    if (!ok) throw EInvalidGraphic(std::string("JPEG error: ") + trap.message);
    return out;
}

// Rows per strip: whole MCU rows (16 for the library's colour sampling), enough that a strip
// is worth a thread.
constexpr int kMcuRows = 16;
constexpr int kMinStripRows = 16 * kMcuRows;
constexpr int kMaxStrips = 8;

// A page encoded as strips on several threads and joined into the very file a single call
// writes; false when that cannot be done here (small image, no threads), and the caller
// encodes the whole image instead.
bool encodeInStrips(const uint8_t* firstRow, std::ptrdiff_t stride, int width, int height,
                    int quality, int maxThreads, TJpegDensity density, std::string& out) {
    const int strips = std::min({kMaxStrips, maxThreads, height / kMinStripRows});
    if (strips < 2) return false;
    const int mcuRowsPerStrip = (height + kMcuRows - 1) / kMcuRows / strips + 1;
    std::vector<int> starts;
    for (int y = 0; y < height; y += mcuRowsPerStrip * kMcuRows) starts.push_back(y);
    const std::size_t count = starts.size();
    std::vector<std::string> files(count);
    std::vector<TJpegStripScan> scans(count);
    std::vector<char> scanned(count, 0);
    std::vector<std::exception_ptr> errors(count);
    auto work = [&](std::size_t i) {
        try {
            const int top = starts[i];
            const int bottom = i + 1 < count ? starts[i + 1] : height;
            files[i] = encodeWhole(firstRow + std::ptrdiff_t(top) * stride, stride, width,
                                   bottom - top, quality, 3, density);
            scanned[i] = ScanJpegStrip(files[i], scans[i]) ? 1 : 0;
        } catch (...) {
            errors[i] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    try {
        for (std::size_t i = 1; i < count; ++i) threads.emplace_back(work, i);
    } catch (const std::system_error&) {
        for (std::thread& thread : threads) thread.join();
        return false;
    }
    work(0);
    for (std::thread& thread : threads) thread.join();
    for (std::size_t i = 0; i < count; ++i) {
        // A strip the library refused is refused for the whole image too: encoded whole, the
        // error is the one a single call reports.
        if (errors[i] || !scanned[i]) return false;
    }
    return JoinJpegStrips(files, scans, height, out);
}

}  // namespace

std::string EncodeJpegBgrToMemory(const uint8_t* firstRow, std::ptrdiff_t stride, int width,
                                  int height, int quality, int threads, TJpegDensity density,
                                  const TJpegRowsRead& rowsRead) {
    if (width <= 0 || height <= 0 || !firstRow) {
        throw EInvalidGraphic("Cannot encode an empty image as JPEG");
    }
    quality = std::clamp(quality, 1, 100);
    std::string out;
    if (threads == 0) threads = UsableCores();
    if (threads > 1 &&
        encodeInStrips(firstRow, stride, width, height, quality, threads, density, out)) {
        if (rowsRead) rowsRead(0, height);
        return out;
    }
    return encodeWhole(firstRow, stride, width, height, quality, 3, density,
                       rowsRead ? &rowsRead : nullptr);
}

std::string EncodeJpegGrayToMemory(const uint8_t* firstRow, std::ptrdiff_t stride, int width,
                                   int height, int quality, const TJpegRowsRead& rowsRead) {
    if (width <= 0 || height <= 0 || !firstRow) {
        throw EInvalidGraphic("Cannot encode an empty image as JPEG");
    }
    return encodeWhole(firstRow, stride, width, height, std::clamp(quality, 1, 100), 1, {},
                       rowsRead ? &rowsRead : nullptr);
}

void EncodeJpegBgr(const uint8_t* firstRow, std::ptrdiff_t stride, int width, int height,
                   int quality, TStream& out) {
    const std::string encoded = EncodeJpegBgrToMemory(firstRow, stride, width, height, quality);
    out.WriteBuffer(encoded.data(), int64_t(encoded.size()));
}
