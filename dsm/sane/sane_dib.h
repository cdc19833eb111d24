#pragma once
// Packed DIBs from SANE frames: each line the device sends is turned into a DIB row at once, so a
// page needs only its own memory once more while it is assembled.
#include <sane/sane.h>

#include <cstdint>
#include <vector>

#include "platform/system/velorin_system.h"

// The values are the TWAIN pixel types, so a capability can carry them as they are.
enum class TSanePixelType : uint16_t { BlackWhite = 0, Gray = 1, Rgb = 2 };

int DibBitCount(TSanePixelType type);
int DibRowBytes(TSanePixelType type, int width);
// 10000 / 254 pixels per metre for every dot per inch, rounded.
int32_t PelsPerMeter(int dpi);

// One frame as sane_get_parameters describes it, checked before any byte is read.
struct TSaneFrameLayout {
    int format = SANE_FRAME_GRAY;  // a SANE_Frame, kept as a number until it is checked
    int depth = 8;
    int pixelsPerLine = 0;
    int bytesPerLine = 0;
    int lines = -1;  // -1: the device does not know the height beforehand
};

// Empty when the layout can be read; otherwise why not.
const char* CheckFrameLayout(const TSaneFrameLayout& layout);

// Converts one device line of a single-pass frame (grey or interleaved colour) into a DIB row of
// the target type: colour to BGR, 16-bit samples to their high byte, SANE's lineart (1 = black)
// to DIB bits (1 = white, the second entry of the table), grey from colour by luminance, and
// black and white from grey at half intensity.
void ConvertSaneLine(const TSaneFrameLayout& layout, const uint8_t* line, TSanePixelType target,
                     uint8_t* row);

// Collects the rows of one page, top to bottom, and hands them over as a bottom-up DIB.
class TDibAssembler {
public:
    TDibAssembler(TSanePixelType target, int width, int dpi, int expectedLines);

    TSanePixelType Target() const { return target_; }
    int Width() const { return width_; }
    int Lines() const { return lines_; }
    bool Empty() const { return lines_ == 0 && channelLines_ == 0; }

    // A line of a grey or interleaved colour frame.
    void AddLine(const TSaneFrameLayout& layout, const uint8_t* line);
    // A line of one colour channel of a three-pass scan (channel 0 red, 1 green, 2 blue).
    void AddChannelLine(int channel, int y, const TSaneFrameLayout& layout, const uint8_t* line);

    // A movable global block holding the packed DIB; null when no line came or memory ran out.
    HGLOBAL Finish();

private:
    TSanePixelType target_;
    int width_;
    int dpi_;
    int rowBytes_;
    int lines_ = 0;
    std::vector<uint8_t> rows_;
    // Three-pass scans gather interleaved 8-bit RGB first; it is converted in Finish.
    std::vector<uint8_t> channels_;
    int channelLines_ = 0;
};
