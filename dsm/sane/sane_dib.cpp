/*
 * Turns the sample lines of a scanner frame into DIB rows and collects them into one packed DIB
 * with 1, 8 or 24 bits per pixel. The converters do not test a layout themselves, so it has to
 * pass CheckFrameLayout first. TDibAssembler keeps finished rows top to bottom in rows_, while the
 * lines of a three-pass scan wait in channels_ as RGB until Finish sends them through AddLine.
 * Finish then writes header, colour table and reversed rows into a global block and leaves the
 * assembler without lines.
 */
#include "dsm/sane/sane_dib.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi/dib_header.h"
#include "platform/gdi/gdi_types.h"

namespace {

constexpr uint32_t kBiRgb = 0;

int channelsOf(int format) {
    return format == SANE_FRAME_RGB ? 3 : 1;
}

// Sample c of pixel x, scaled to 8 bits; for lineart 1 means black.
inline uint8_t sample8(const TSaneFrameLayout& layout, const uint8_t* line, int x, int c) {
    // Samples are counted along the line with the channels included: channel 2 of pixel 5 in an
    // RGB line is sample 17.
    const int index = x * channelsOf(layout.format) + c;
    switch (layout.depth) {
        case 1: {
            // The leftmost pixel sits in the top bit, so sample 10 is read from byte 1 after a
            // shift by 5.
            const bool set = (line[index >> 3] >> (7 - (index & 7))) & 1;
            return set ? 0 : 255;
        }
        case 16: {
            uint16_t value;
            // Copied rather than read through a cast pointer, because the line need not be aligned
            // for 16-bit access.
            std::memcpy(&value, line + 2 * index, 2);  // SANE sends 16-bit samples in host order
            return static_cast<uint8_t>(value >> 8);
        }
        default:
            return line[index];
    }
}

// The weights add up to 1000 and the 500 rounds to nearest, so white stays exactly 255 and pure
// red becomes 76.
inline uint8_t luminance(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

// Handles the pairings for which ConvertSaneLine has no shortcut by taking each pixel through
// 8-bit samples. The row must arrive zeroed, since black and white pixels only ever set bits.
void writeGenericRow(const TSaneFrameLayout& layout, const uint8_t* line, TSanePixelType target,
                     int width, uint8_t* row) {
    const bool colour = layout.format == SANE_FRAME_RGB;
    for (int x = 0; x < width; ++x) {
        uint8_t r, g, b;
        if (colour) {
            r = sample8(layout, line, x, 0);
            g = sample8(layout, line, x, 1);
            b = sample8(layout, line, x, 2);
        } else {
            r = g = b = sample8(layout, line, x, 0);
        }
        switch (target) {
            case TSanePixelType::Rgb:
                row[3 * x] = b;
                row[3 * x + 1] = g;
                row[3 * x + 2] = r;
                break;
            case TSanePixelType::Gray:
                row[x] = colour ? luminance(r, g, b) : r;
                break;
            case TSanePixelType::BlackWhite:
                // Level 128 is already white and 127 is black. A white pixel 10 sets 0x20 in byte
                // 1; a black one leaves its bit at 0, the black entry of the table.
                if ((colour ? luminance(r, g, b) : r) >= 128)
                    row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
                break;
        }
    }
}

}  // namespace

int DibBitCount(TSanePixelType type) {
    switch (type) {
        case TSanePixelType::BlackWhite:
            return 1;
        case TSanePixelType::Gray:
            return 8;
        case TSanePixelType::Rgb:
            break;
    }
    return 24;
}

int DibRowBytes(TSanePixelType type, int width) {
    return static_cast<int>(DibStride(width, DibBitCount(type)));
}

// 300 dpi gives 11811.02, stored as 11811.
int32_t PelsPerMeter(int dpi) {
    return static_cast<int32_t>(std::lround(dpi * 10000.0 / 254.0));
}

const char* CheckFrameLayout(const TSaneFrameLayout& layout) {
    switch (layout.format) {
        case SANE_FRAME_GRAY:
        case SANE_FRAME_RGB:
        case SANE_FRAME_RED:
        case SANE_FRAME_GREEN:
        case SANE_FRAME_BLUE:
            break;
        default:
            return "unknown frame format";
    }
    if (layout.depth != 1 && layout.depth != 8 && layout.depth != 16)
        return "unsupported sample depth";
    if (layout.format == SANE_FRAME_RGB && layout.depth == 1) return "unsupported colour lineart";
    if (layout.pixelsPerLine <= 0 || layout.pixelsPerLine > 200000) return "bad line width";
    // Bytes the samples fill, rounded up: 10 lineart pixels need 2 bytes.
    const int64_t needed =
        (static_cast<int64_t>(layout.pixelsPerLine) * channelsOf(layout.format) * layout.depth +
         7) /
        8;
    // A shorter line would make the converters read past its end. Up to 65536 bytes of padding are
    // accepted, and the converters ignore them.
    if (layout.bytesPerLine < needed || layout.bytesPerLine > needed + 65536)
        return "bad line length";
    if (layout.lines < -1 || layout.lines > 1000000) return "bad line count";
    return nullptr;
}

void ConvertSaneLine(const TSaneFrameLayout& layout, const uint8_t* line, TSanePixelType target,
                     uint8_t* row) {
    const int width = layout.pixelsPerLine;
    // Clears the row's padding as well as the bits that writeGenericRow sets one by one.
    std::memset(row, 0, DibRowBytes(target, width));
    // This pairing and the next two need no arithmetic per sample and give the same pixels as
    // writeGenericRow.
    if (target == TSanePixelType::Rgb && layout.format == SANE_FRAME_RGB && layout.depth == 8) {
        for (int x = 0; x < width; ++x) {
            row[3 * x] = line[3 * x + 2];
            row[3 * x + 1] = line[3 * x + 1];
            row[3 * x + 2] = line[3 * x];
        }
        return;
    }
    if (target == TSanePixelType::Gray && layout.format == SANE_FRAME_GRAY && layout.depth == 8) {
        std::memcpy(row, line, width);
        return;
    }
    if (target == TSanePixelType::BlackWhite && layout.format == SANE_FRAME_GRAY &&
        layout.depth == 1) {
        const int bytes = (width + 7) / 8;
        for (int i = 0; i < bytes; ++i) row[i] = static_cast<uint8_t>(~line[i]);
        // Bits past the last pixel stay 0, as a DIB row's padding should.
        if (width % 8) row[bytes - 1] &= static_cast<uint8_t>(0xFF00 >> (width % 8));
        return;
    }
    writeGenericRow(layout, line, target, width, row);
}

TDibAssembler::TDibAssembler(TSanePixelType target, int width, int dpi, int expectedLines)
    : target_(target), width_(width), dpi_(dpi), rowBytes_(DibRowBytes(target, width)) {
    // Only saves reallocations: with an unknown height rows_ simply grows line by line.
    if (expectedLines > 0) rows_.reserve(static_cast<size_t>(rowBytes_) * expectedLines);
}

// The row is sized by width_ but filled by layout.pixelsPerLine, so both must be the same here.
void TDibAssembler::AddLine(const TSaneFrameLayout& layout, const uint8_t* line) {
    rows_.resize(rows_.size() + rowBytes_);
    ConvertSaneLine(layout, line, target_, rows_.data() + rows_.size() - rowBytes_);
    ++lines_;
}

// The three passes meet in the same RGB line because y, not the order of calls, picks it. Bytes
// that no pass has written stay 0, so a missing channel adds nothing to the colour.
void TDibAssembler::AddChannelLine(int channel, int y, const TSaneFrameLayout& layout,
                                   const uint8_t* line) {
    const size_t stride = static_cast<size_t>(width_) * 3;
    if (y >= channelLines_) {
        channels_.resize(stride * (y + 1), 0);
        channelLines_ = y + 1;
    }
    // Taken after the resize, which may move the buffer.
    uint8_t* out = channels_.data() + stride * y;
    const int width = std::min(width_, layout.pixelsPerLine);
    // Channel 1 of pixel 4 goes to byte 13. The frame counts as single-channel, hence sample 0 of
    // each pixel.
    for (int x = 0; x < width; ++x) out[3 * x + channel] = sample8(layout, line, x, 0);
}

HGLOBAL TDibAssembler::Finish() {
    if (channelLines_ > 0) {
        // The gathered lines are plain 8-bit RGB without padding by now, whatever depth the device
        // sent.
        TSaneFrameLayout rgb{SANE_FRAME_RGB, 8, width_, width_ * 3, channelLines_};
        for (int y = 0; y < channelLines_; ++y)
            AddLine(rgb, channels_.data() + static_cast<size_t>(width_) * 3 * y);
        // Emptied before the allocation below, so a call repeated after a failure does not add
        // these lines twice; rows_ is still kept then.
        channels_ = {};
        channelLines_ = 0;
    }
    if (lines_ == 0 || width_ <= 0) return nullptr;
    const int colours =
        target_ == TSanePixelType::Rgb ? 0 : (target_ == TSanePixelType::Gray ? 256 : 2);
    const size_t imageBytes = static_cast<size_t>(rowBytes_) * lines_;
    const size_t total = sizeof(BITMAPINFOHEADER) + 4 * colours + imageBytes;
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, total);
    if (!dib) return nullptr;
    auto* bytes = static_cast<uint8_t*>(GlobalLock(dib));
    if (!bytes) {
        GlobalFree(dib);
        return nullptr;
    }
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width_;
    // A positive height marks the DIB as bottom-up, which is why the rows are copied in reverse
    // below.
    header.biHeight = lines_;
    header.biPlanes = 1;
    header.biBitCount = static_cast<uint16_t>(DibBitCount(target_));
    header.biCompression = kBiRgb;
    header.biSizeImage = static_cast<uint32_t>(imageBytes);
    header.biXPelsPerMeter = PelsPerMeter(dpi_);
    header.biYPelsPerMeter = PelsPerMeter(dpi_);
    header.biClrUsed = static_cast<uint32_t>(colours);
    std::memcpy(bytes, &header, sizeof header);
    auto* table = reinterpret_cast<RGBQUAD*>(bytes + sizeof header);
    for (int i = 0; i < colours; ++i) {
        // Grey ramp for 8 bits; black then white for 1 bit.
        const auto level = static_cast<uint8_t>(colours == 2 ? i * 255 : i);
        table[i] = RGBQUAD{level, level, level, 0};
    }
    uint8_t* pixels = bytes + sizeof header + 4 * colours;
    for (int y = 0; y < lines_; ++y)
        std::memcpy(pixels + static_cast<size_t>(lines_ - 1 - y) * rowBytes_,
                    rows_.data() + static_cast<size_t>(y) * rowBytes_, rowBytes_);
    GlobalUnlock(dib);
    rows_ = {};
    lines_ = 0;
    return dib;
}
