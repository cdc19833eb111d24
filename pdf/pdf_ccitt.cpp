#include "pdf/pdf_ccitt.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>

#include "pdf/pdf_errors.h"

namespace {

// A TIFF file in memory: libtiff writes the file here, and the strip is read back from it.
struct TMemoryTiff {
    std::vector<uint8_t> bytes;
    toff_t position = 0;
};

// Reads short near the end and returns 0 at or past it: with 10 bytes and position 8, a request
// for 4 gives 2.
tsize_t readProc(thandle_t handle, tdata_t buffer, tsize_t size) {
    auto* file = static_cast<TMemoryTiff*>(handle);
    if (file->position >= file->bytes.size()) return 0;
    const std::size_t n =
        std::min<std::size_t>(std::size_t(size), file->bytes.size() - file->position);
    std::memcpy(buffer, file->bytes.data() + file->position, n);
    file->position += n;
    return tsize_t(n);
}

// Overwrites bytes inside the vector and grows it only when the write passes the end. After a seek
// beyond the end, resize fills the gap with zeros.
tsize_t writeProc(thandle_t handle, tdata_t buffer, tsize_t size) {
    auto* file = static_cast<TMemoryTiff*>(handle);
    const std::size_t end = std::size_t(file->position) + std::size_t(size);
    if (end > file->bytes.size()) file->bytes.resize(end);
    std::memcpy(file->bytes.data() + file->position, buffer, std::size_t(size));
    file->position = end;
    return size;
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<TMemoryTiff*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR) base = file->position;
    if (whence == SEEK_END) base = file->bytes.size();
    file->position = base + offset;
    return file->position;
}

// Nothing to release: the bytes must outlast TIFFClose, since the file is opened again for
// reading.
int closeProc(thandle_t) {
    return 0;
}

toff_t sizeProc(thandle_t handle) {
    return static_cast<TMemoryTiff*>(handle)->bytes.size();
}

int mapProc(thandle_t, tdata_t*, toff_t*) {
    return 0;
}

void unmapProc(thandle_t, tdata_t, toff_t) {}

TIFF* openMemory(TMemoryTiff& file, const char* mode) {
    file.position = 0;
    return TIFFClientOpen("page", mode, &file, readProc, writeProc, seekProc, closeProc, sizeProc,
                          mapProc, unmapProc);
}

constexpr std::size_t kTiffHeader = 8;
constexpr std::size_t kWriteBuffer = 4096;

// libtiff's warnings and errors would go to standard error; the result says enough.
void silent(const char*, const char*, va_list) {}

[[noreturn]] void encoderFailed() {
    throw EPdfInvalidOperation("CCITT G4: the page could not be encoded");
}

}  // namespace

std::optional<std::vector<uint8_t>> EncodeCcittG4Within(const uint8_t* rows, int width, int height,
                                                        std::size_t limit) {
    if (!rows || width <= 0 || height <= 0) encoderFailed();
    // Set once, whichever worker comes first: the handlers are the library's globals.
    static const bool quietLibrary = [] {
        TIFFSetErrorHandler(silent);
        TIFFSetWarningHandler(silent);
        return true;
    }();
    (void)quietLibrary;
    const std::size_t rowBytes = std::size_t(width + 7) / 8;
    TMemoryTiff file;
    if (TIFF* out = openMemory(file, "w")) {
        TIFFSetField(out, TIFFTAG_IMAGEWIDTH, uint32_t(width));
        TIFFSetField(out, TIFFTAG_IMAGELENGTH, uint32_t(height));
        TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(out, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
        TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
        // The coded strip goes to the file in small pieces, not whole at the end, so a limit
        // shows while the rows are coded.
        if (limit != SIZE_MAX) TIFFWriteBufferSetup(out, nullptr, tmsize_t(kWriteBuffer));
        bool written = true;
        std::vector<uint8_t> row(rowBytes);
        for (int y = 0; y < height && written; ++y) {
            std::memcpy(row.data(), rows + std::size_t(y) * rowBytes, rowBytes);
            written = TIFFWriteScanline(out, row.data(), uint32_t(y), 0) == 1;
            // Everything past the file's 8-byte header is the strip so far.
            if (file.bytes.size() > kTiffHeader && file.bytes.size() - kTiffHeader > limit) {
                TIFFClose(out);
                return std::nullopt;
            }
        }
        written = written && TIFFWriteDirectory(out) == 1;
        TIFFClose(out);
        if (!written) encoderFailed();
    } else {
        encoderFailed();
    }
    std::vector<uint8_t> data;
    if (TIFF* in = openMemory(file, "r")) {
        // The one strip, coded as it was written, is the stream's data.
        const tmsize_t size = TIFFRawStripSize(in, 0);
        if (size > 0) {
            data.resize(std::size_t(size));
            if (TIFFReadRawStrip(in, 0, data.data(), size) != size) data.clear();
        }
        TIFFClose(in);
    }
    if (data.empty()) encoderFailed();
    if (data.size() > limit) return std::nullopt;
    return data;
}

std::vector<uint8_t> EncodeCcittG4(const uint8_t* rows, int width, int height) {
    return *EncodeCcittG4Within(rows, width, height, SIZE_MAX);
}
