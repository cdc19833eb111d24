#include "dsm/sane/sane_page_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kReadChunk = 256 * 1024;

TSaneFrameLayout layoutOf(const SANE_Parameters& p) {
    // A driver may send a frame number outside the enumeration: read it as the number it is.
    int format = 0;
    static_assert(sizeof(p.format) == sizeof(format));
    std::memcpy(&format, &p.format, sizeof format);
    return TSaneFrameLayout{format, p.depth, p.pixels_per_line, p.bytes_per_line, p.lines};
}

int channelOf(int format) {
    return format == SANE_FRAME_GREEN ? 1 : format == SANE_FRAME_BLUE ? 2 : 0;
}

}  // namespace

TSanePageResult ReadSanePage(SANE_Handle handle, TSanePixelType target, int dpi,
                             TSaneReadProgress& progress) {
    TSanePageResult result;
    std::vector<uint8_t> chunk(kReadChunk);
    std::vector<uint8_t> line;
    std::unique_ptr<TDibAssembler> assembler;
    for (bool first = true;; first = false) {
        if (!first) {
            result.status = sane_start(handle);
            ++progress.heartbeat;
            if (result.status != SANE_STATUS_GOOD) return result;
        }
        SANE_Parameters params{};
        result.status = sane_get_parameters(handle, &params);
        if (result.status != SANE_STATUS_GOOD) return result;
        const TSaneFrameLayout layout = layoutOf(params);
        if (const char* wrong = CheckFrameLayout(layout)) {
            result.status = SANE_STATUS_IO_ERROR;
            result.detail = wrong;
            return result;
        }
        const bool threePass = layout.format == SANE_FRAME_RED ||
                               layout.format == SANE_FRAME_GREEN ||
                               layout.format == SANE_FRAME_BLUE;
        if (!assembler) {
            assembler =
                std::make_unique<TDibAssembler>(target, layout.pixelsPerLine, dpi, layout.lines);
        } else if (layout.pixelsPerLine != assembler->Width()) {
            result.status = SANE_STATUS_IO_ERROR;
            result.detail = "frames of one page differ in width";
            return result;
        }
        if (layout.lines > 0)
            progress.bytesExpected += static_cast<int64_t>(layout.bytesPerLine) * layout.lines;
        line.assign(layout.bytesPerLine, 0);
        size_t filled = 0;
        int y = 0;
        for (;;) {
            SANE_Int got = 0;
            const SANE_Status status = sane_read(handle, chunk.data(), kReadChunk, &got);
            ++progress.heartbeat;
            if (status == SANE_STATUS_EOF) break;
            if (status != SANE_STATUS_GOOD) {
                result.status = status;
                return result;
            }
            progress.bytesRead += got;
            for (SANE_Int at = 0; at < got;) {
                const size_t take = std::min<size_t>(line.size() - filled, got - at);
                std::copy_n(chunk.data() + at, take, line.data() + filled);
                filled += take;
                at += static_cast<SANE_Int>(take);
                if (filled < line.size()) continue;
                filled = 0;
                if (threePass)
                    assembler->AddChannelLine(channelOf(layout.format), y, layout, line.data());
                else
                    assembler->AddLine(layout, line.data());
                ++y;
            }
        }
        if (params.last_frame) break;
    }
    if (assembler->Empty()) {
        result.status = SANE_STATUS_IO_ERROR;
        result.detail = "the device sent no image";
        return result;
    }
    result.dib = assembler->Finish();
    if (!result.dib) result.status = SANE_STATUS_NO_MEM;
    return result;
}
