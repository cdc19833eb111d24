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

// Rows handed to the library at a time when someone is told of them, or when they are made for
// it: one MCU row of its colour sampling, about 120 KB of an A4 300-dpi page, which the cache
// still holds when it is told.
constexpr JDIMENSION kRowsAtATime = 16;

// Where an encoding takes its rows: from the image in memory, or made by a maker a few at a
// time into a buffer of its own.
struct RowsIn {
    const uint8_t* firstRow = nullptr;
    std::ptrdiff_t stride = 0;
    const TJpegRowMaker* make = nullptr;
    int top = 0;  // the maker's row of this encoding's first row
};

struct RowFeed {
    const TJpegRowMaker* make = nullptr;
    int top = 0;
    uint8_t* buffer = nullptr;
    std::size_t stride = 0;
    JSAMPROW rows[kRowsAtATime] = {};
    std::exception_ptr error;
};

// The maker's exception is kept for the caller: it must not pass through the library's frames.
bool fillRows(RowFeed& feed, int top, int count) noexcept {
    try {
        (*feed.make)(feed.top + top, count, feed.buffer, feed.stride);
        return true;
    } catch (...) {
        feed.error = std::current_exception();
        return false;
    }
}

// Only plain data lives in this frame, so leaving it by longjmp skips no destructor.
// components: 3 for BGR rows, 1 for grey ones; dpi > 0 is written as the JFIF density. Rows
// come from rows, or from feed when it is given.
bool encode(ErrorTrap& trap, JSAMPROW* rows, RowFeed* feed, int width, int height, int quality,
            int components, TJpegDensity density, const TJpegRowsRead* rowsRead,
            unsigned char** data, unsigned long* size) {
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
        const JDIMENSION count = rowsRead || feed ? std::min(left, kRowsAtATime) : left;
        JSAMPROW* given = rows + top;
        if (feed) {
            if (!fillRows(*feed, int(top), int(count))) {
                jpeg_destroy_compress(&cinfo);
                return false;
            }
            given = feed->rows;
        }
        jpeg_write_scanlines(&cinfo, given, count);
        if (rowsRead && cinfo.next_scanline > top)
            (*rowsRead)(int(top), int(cinfo.next_scanline - top));
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// The whole image in one call of the library.
std::string encodeWhole(const RowsIn& in, int width, int height, int quality, int components,
                        TJpegDensity density, const TJpegRowsRead* rowsRead = nullptr) {
    // The library reads the bitmap's own rows; it never writes through these pointers.
    std::vector<JSAMPROW> rows;
    std::vector<uint8_t> made;
    RowFeed feed;
    if (in.make) {
        feed.make = in.make;
        feed.top = in.top;
        feed.stride = std::size_t(width) * std::size_t(components);
        made.resize(feed.stride * kRowsAtATime);
        feed.buffer = made.data();
        for (std::size_t y = 0; y < kRowsAtATime; ++y) feed.rows[y] = made.data() + y * feed.stride;
    } else {
        rows.resize(static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            rows[std::size_t(y)] =
                const_cast<JSAMPROW>(in.firstRow + std::ptrdiff_t(y) * in.stride);
        }
    }
    ErrorTrap trap{};
    unsigned char* data = nullptr;
    unsigned long size = 0;
    const bool ok = encode(trap, rows.data(), in.make ? &feed : nullptr, width, height, quality,
                           components, density, rowsRead, &data, &size);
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
    if (feed.error) std::rethrow_exception(feed.error);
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
bool encodeInStrips(const RowsIn& in, int width, int height, int quality, int maxThreads,
                    TJpegDensity density, std::string& out) {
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
            RowsIn strip = in;
            if (in.make)
                strip.top = in.top + top;
            else
                strip.firstRow = in.firstRow + std::ptrdiff_t(top) * in.stride;
            files[i] = encodeWhole(strip, width, bottom - top, quality, 3, density);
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

std::string encodeBgr(const RowsIn& in, int width, int height, int quality, int threads,
                      TJpegDensity density, const TJpegRowsRead& rowsRead) {
    if (width <= 0 || height <= 0 || (!in.firstRow && !in.make)) {
        throw EInvalidGraphic("Cannot encode an empty image as JPEG");
    }
    quality = std::clamp(quality, 1, 100);
    std::string out;
    if (threads == 0) threads = UsableCores();
    if (threads > 1 && encodeInStrips(in, width, height, quality, threads, density, out)) {
        if (rowsRead) rowsRead(0, height);
        return out;
    }
    return encodeWhole(in, width, height, quality, 3, density, rowsRead ? &rowsRead : nullptr);
}

}  // namespace

std::string EncodeJpegBgrToMemory(const uint8_t* firstRow, std::ptrdiff_t stride, int width,
                                  int height, int quality, int threads, TJpegDensity density,
                                  const TJpegRowsRead& rowsRead) {
    return encodeBgr({.firstRow = firstRow, .stride = stride}, width, height, quality, threads,
                     density, rowsRead);
}

std::string EncodeJpegBgrRowsToMemory(const TJpegRowMaker& makeRows, int width, int height,
                                      int quality, int threads, TJpegDensity density) {
    return encodeBgr({.make = makeRows ? &makeRows : nullptr}, width, height, quality, threads,
                     density, {});
}

std::size_t JpegRowMakerBytes(int width, std::size_t makerBytes) {
    return std::size_t(kMaxStrips) *
           (kRowsAtATime * 3 * std::size_t(std::max(width, 0)) + makerBytes);
}

std::string EncodeJpegGrayToMemory(const uint8_t* firstRow, std::ptrdiff_t stride, int width,
                                   int height, int quality, const TJpegRowsRead& rowsRead) {
    if (width <= 0 || height <= 0 || !firstRow) {
        throw EInvalidGraphic("Cannot encode an empty image as JPEG");
    }
    return encodeWhole({.firstRow = firstRow, .stride = stride}, width, height,
                       std::clamp(quality, 1, 100), 1, {}, rowsRead ? &rowsRead : nullptr);
}

void EncodeJpegBgr(const uint8_t* firstRow, std::ptrdiff_t stride, int width, int height,
                   int quality, TStream& out) {
    const std::string encoded = EncodeJpegBgrToMemory(firstRow, stride, width, height, quality);
    out.WriteBuffer(encoded.data(), int64_t(encoded.size()));
}
