// DIBs as a source delivers them and as BMP files bring them back: measured, checked, given a
// palette, drawn into a page bitmap as the windows draw every page, written as a BMP file and
// read again.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi.h"
#include "platform/system/velorin_system.h"
#include "tests/fuzz/fuzz_input.h"
#include "twain/twain.h"

namespace {

// A file in memory with a real descriptor, so the reader's size check sees a regular file.
std::FILE* MemoryFile(const void* data, std::size_t size) {
    const int fd = memfd_create("velorin-fuzz-dib", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    if (size > 0 && write(fd, data, size) != ssize_t(size)) {
        close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "w+b");
    if (!file) {
        close(fd);
        return nullptr;
    }
    std::rewind(file);
    return file;
}

void Exercise(HGLOBAL dib, int srcX, int srcY) {
    TWAIN_DibColorTableSize(dib);
    TWAIN_DibBitsPerPixel(dib);
    if (HPALETTE palette = TWAIN_BuildDibPalette(dib)) DeleteObject(palette);
    if (!TWAIN_DibIsDrawable(dib)) return;

    const int width = TWAIN_DibPixelWidth(dib);
    const int height = TWAIN_DibPixelHeight(dib);
    FUZZ_CHECK(width > 0 && height > 0);
    TBitmap page;
    page.SetPixelFormat(pf24bit);
    page.SetSize(width, height);
    TWAIN_PaintDib(page.Canvas().Handle(), 0, 0, width, height, dib, 0, 0);
    // Part of the page from anywhere, as the drawing's clipping must keep it inside the DIB.
    TWAIN_PaintDib(page.Canvas().Handle(), -srcX, srcY, width, height / 2 + 1, dib, srcX, -srcY);

    std::FILE* out = MemoryFile(nullptr, 0);
    if (!out) return;
    const std::size_t blockSize = GlobalSize(dib);
    if (auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib))) {
        const bool written = TWAIN_WriteBmpStream(header, blockSize, out);
        GlobalUnlock(dib);
        if (written && std::fflush(out) == 0) {
            std::rewind(out);
            HGLOBAL back = TWAIN_ReadBmpStream(out);
            FUZZ_CHECK(back != nullptr);
            FUZZ_CHECK(TWAIN_DibIsDrawable(back));
            FUZZ_CHECK(TWAIN_DibPixelWidth(back) == width);
            FUZZ_CHECK(TWAIN_DibPixelHeight(back) == height);
            GlobalFree(back);
        }
    }
    std::fclose(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int srcX = size > 0 ? int(int8_t(data[size - 1])) : 0;
    const int srcY = size > 1 ? int(int8_t(data[size - 2])) : 0;

    // The bytes as the block a native transfer hands over.
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size)) {
        if (void* bytes = GlobalLock(block)) {
            if (size > 0) std::memcpy(bytes, data, size);
            GlobalUnlock(block);
            Exercise(block, srcX, srcY);
        }
        GlobalFree(block);
    }

    // The bytes as a BMP file.
    if (std::FILE* file = MemoryFile(data, size)) {
        HGLOBAL dib = TWAIN_ReadBmpStream(file);
        std::fclose(file);
        if (dib) {
            Exercise(dib, srcX, srcY);
            GlobalFree(dib);
        }
    }
    return 0;
}
