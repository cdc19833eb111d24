/*
 * Assembles one page from the frames a device delivers, in pieces whose ends need not match line
 * ends. Each frame's parameters are checked before its data is read, then its lines go to a single
 * assembler that lives across the frames, until one is marked as the last. Progress counters are
 * raised along the way for a watching thread. Any failure returns at once with a status and no
 * DIB.
 */
#include "dsm/sane/sane_page_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The format is copied as raw bytes because the device may send a number that names no SANE_Frame;
// it stays an int until CheckFrameLayout has seen it.
TSaneFrameLayout layoutOf(const SANE_Parameters& p) {
    int format = 0;
    static_assert(sizeof(p.format) == sizeof(format));
    std::memcpy(&format, &p.format, sizeof format);
    return TSaneFrameLayout{format, p.depth, p.pixels_per_line, p.bytes_per_line, p.lines};
}

int channelOf(int format) {
    return format == SANE_FRAME_GREEN ? 1 : format == SANE_FRAME_BLUE ? 2 : 0;
}

}  // namespace

TSanePageResult ReadSanePage(TSaneDevice& device, TSanePixelType target, int dpi,
                             TSaneReadProgress& progress) {
    TSanePageResult result;
    std::vector<uint8_t> line;
    std::unique_ptr<TDibAssembler> assembler;
    // The caller has started the first frame, so Start is called from the second one on.
    for (bool first = true;; first = false) {
        if (!first) {
            result.status = device.Start();
            ++progress.heartbeat;
            if (result.status != SANE_STATUS_GOOD) return result;
        }
        SANE_Parameters params{};
        result.status = device.Parameters(&params);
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
            // Created from the first frame's layout and kept for the rest, which therefore must
            // have the same width.
            assembler =
                std::make_unique<TDibAssembler>(target, layout.pixelsPerLine, dpi, layout.lines);
        } else if (layout.pixelsPerLine != assembler->Width()) {
            result.status = SANE_STATUS_IO_ERROR;
            result.detail = "frames of one page differ in width";
            return result;
        }
        // Grows frame by frame: a three-pass page of 1000 lines at 2550 bytes expects 2550000 at
        // first and 7650000 once the third frame begins.
        if (layout.lines > 0)
            progress.bytesExpected += static_cast<int64_t>(layout.bytesPerLine) * layout.lines;
        line.assign(layout.bytesPerLine, 0);
        // Both counters restart with each frame, so y matches the same row in every colour pass.
        size_t filled = 0;
        int y = 0;
        const SANE_Status status = device.ReadFrame([&](const uint8_t* data, size_t got) {
            ++progress.heartbeat;
            progress.bytesRead += static_cast<int64_t>(got);
            auto add = [&](const uint8_t* whole) {
                if (threePass)
                    assembler->AddChannelLine(channelOf(layout.format), y, layout, whole);
                else
                    assembler->AddLine(layout, whole);
                ++y;
            };
            // Needs bytesPerLine above zero to advance. With 100-byte lines, a piece of 250 gives
            // two lines directly and leaves 50 bytes in the buffer; a next piece of 50 completes
            // the third.
            for (size_t at = 0; at < got;) {
                // Whole lines are converted where they arrived; only a line split between two
                // pieces is gathered first.
                if (filled == 0 && got - at >= line.size()) {
                    add(data + at);
                    at += line.size();
                    continue;
                }
                const size_t take = std::min(line.size() - filled, got - at);
                std::copy_n(data + at, take, line.data() + filled);
                filled += take;
                at += take;
                if (filled < line.size()) continue;
                filled = 0;
                add(line.data());
            }
        });
        ++progress.heartbeat;
        if (status != SANE_STATUS_EOF) {
            // A frame has to end with SANE_STATUS_EOF. SANE_STATUS_GOOD becomes an error here,
            // since returning it would promise a DIB that does not exist.
            result.status = status == SANE_STATUS_GOOD ? SANE_STATUS_IO_ERROR : status;
            return result;
        }
        if (params.last_frame) break;
    }
    if (assembler->Empty()) {
        result.status = SANE_STATUS_IO_ERROR;
        result.detail = "the device sent no image";
        return result;
    }
    result.status = SANE_STATUS_GOOD;
    result.dib = assembler->Finish();
    // An empty page was ruled out above, so a null block here means memory ran out.
    if (!result.dib) result.status = SANE_STATUS_NO_MEM;
    return result;
}
