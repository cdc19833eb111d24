#include "platform/jpeg/jpeg_encoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "platform/gdi/bitmap.h"
#include "platform/jpeg/jpeg_image.h"
#include "platform/streams/streams.h"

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

// Only plain data lives in this frame, so leaving it by longjmp skips no destructor.
bool encode(ErrorTrap& trap, JSAMPROW* rows, int width, int height, int quality,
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
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        jpeg_write_scanlines(&cinfo, rows + cinfo.next_scanline,
                             cinfo.image_height - cinfo.next_scanline);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

std::string EncodeJpegBgrToMemory(const uint8_t* firstRow, std::ptrdiff_t stride, int width,
                                  int height, int quality) {
    if (width <= 0 || height <= 0 || !firstRow) {
        throw EInvalidGraphic("Cannot encode an empty image as JPEG");
    }
    quality = quality < 1 ? 1 : quality > 100 ? 100 : quality;
    // The library reads the bitmap's own rows; it never writes through these pointers.
    std::vector<JSAMPROW> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        rows[std::size_t(y)] = const_cast<JSAMPROW>(firstRow + std::ptrdiff_t(y) * stride);
    }
    ErrorTrap trap{};
    unsigned char* data = nullptr;
    unsigned long size = 0;
    const bool ok = encode(trap, rows.data(), width, height, quality, &data, &size);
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

void EncodeJpegBgr(const uint8_t* firstRow, std::ptrdiff_t stride, int width, int height,
                   int quality, TStream& out) {
    const std::string encoded = EncodeJpegBgrToMemory(firstRow, stride, width, height, quality);
    out.WriteBuffer(encoded.data(), int64_t(encoded.size()));
}
