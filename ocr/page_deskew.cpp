/*
 * Measures the skew of a page's text lines with Leptonica and turns the pixels back by that angle.
 * Both entry points bring the bitmap to 24-bit BGR rows, reduce them to an 8-bit grey image and
 * take the angle from a black-and-white form of it. DeskewPage then rotates either that grey image
 * or a 32-bit colour one built from the rows, and writes the result over the rows. Every early
 * return gives 0 and comes before the first pixel is written.
 */
#include "ocr/page_deskew.h"

#include <leptonica/allheaders.h>

#include <cmath>
#include <memory>
#include <utility>

#include "platform/gdi/bitmap.h"

namespace {

// Below this the turn would move the page's pixels for nothing a reader sees.
constexpr float kLeastSkewDegrees = 0.1f;
// The engine's confidence below which its angle is a guess: too few lines of text.
constexpr float kLeastConfidence = 3.0f;
// Searched to either side of upright, so the sweep covers -7 to +7 degrees.
constexpr float kSweepDegrees = 7.0f;
// Grey tones below this become ink in the one-bit image the skew is measured on.
constexpr int kInkThreshold = 130;

struct TPixFree {
    void operator()(PIX* pix) const { pixDestroy(&pix); }
};
using TPix = std::unique_ptr<PIX, TPixFree>;

// The page as 8-bit grey, and whether it was grey already (every pixel B = G = R): such a page
// is turned in grey, a third of the work, and a black-and-white one without new tones.
struct TGreyOfPage {
    TPix pix;
    bool grey = true;
    // Holds while every tone is 0 or 255; it is consulted only when grey also holds.
    bool twoTone = true;
};

// Needs 24-bit rows, as it steps three bytes a pixel. A null pix means the image could not be
// allocated.
TGreyOfPage greyOf(const TBitmap& page) {
    TGreyOfPage result;
    const int width = page.Width(), height = page.Height();
    result.pix.reset(pixCreate(width, height, 8));
    if (!result.pix) return result;
    l_uint32* data = pixGetData(result.pix.get());
    const int wpl = pixGetWpl(result.pix.get());
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = page.ScanLine(y);
        l_uint32* line = data + std::ptrdiff_t(y) * wpl;
        for (int x = 0; x < width; ++x, row += 3) {
            // The weights add up to 256, so a pixel with B = G = R = v gives exactly v and a grey
            // page loses nothing here.
            const uint8_t tone = uint8_t((row[0] * 29u + row[1] * 150u + row[2] * 77u) >> 8);
            if (row[0] != row[1] || row[1] != row[2]) result.grey = false;
            if (tone != 0 && tone != 255) result.twoTone = false;
            // Leptonica packs pixels into 32-bit words, so the macro, not a plain byte pointer,
            // finds byte x on either byte order.
            SET_DATA_BYTE(line, x, tone);
        }
    }
    return result;
}

float skewOf(PIX* grey) {
    const TPix binary(pixConvertTo1(grey, kInkThreshold));
    if (!binary) return 0;
    l_float32 angle = 0, confidence = 0;
    // Sweeps at a quarter of the size in 1 degree steps, then refines at half size down to 0.01
    // degree. The angle is the clockwise turn that straightens the page.
    if (pixFindSkewSweepAndSearch(binary.get(), &angle, &confidence, 4, 2, kSweepDegrees, 1.0f,
                                  0.01f) != 0)
        return 0;
    if (confidence < kLeastConfidence || std::fabs(angle) < kLeastSkewDegrees) return 0;
    return angle;
}

// The result points at one of the two arguments, so both must outlive it; colour is filled only
// when page is not 24-bit.
TBitmap* asColour(TBitmap& page, TBitmap& colour) {
    if (page.PixelFormat() == pf24bit) return &page;
    colour.Assign(page);
    colour.SetPixelFormat(pf24bit);
    return &colour;
}

void quietLibrary() {
    // The library's own notes on standard error are not the operator's business.
    static const bool quiet = (setMsgSeverity(L_SEVERITY_NONE), true);
    (void)quiet;
}

}  // namespace

double MeasuredSkew(const TBitmap& page) {
    quietLibrary();
    TBitmap colour;
    TBitmap copy;
    copy.Assign(page);
    const TBitmap* rows = asColour(copy, colour);
    if (rows->Width() <= 0 || rows->Height() <= 0) return 0;
    const TGreyOfPage grey = greyOf(*rows);
    return grey.pix ? skewOf(grey.pix.get()) : 0;
}

double DeskewPage(TBitmap& page) {
    quietLibrary();
    TBitmap colour;
    TBitmap* rows = asColour(page, colour);
    const int width = rows->Width(), height = rows->Height();
    if (width <= 0 || height <= 0) return 0;
    const TGreyOfPage grey = greyOf(std::as_const(*rows));
    if (!grey.pix) return 0;
    const float angle = skewOf(grey.pix.get());
    if (angle == 0) return 0;
    const float radians = angle * float(M_PI / 180);
    if (grey.grey) {
        // Sampling only picks existing pixels, so two tones stay two; the other call blends
        // neighbours for smoother edges.
        const TPix turned(grey.twoTone ? pixRotate(grey.pix.get(), radians, L_ROTATE_SAMPLING,
                                                   L_BRING_IN_WHITE, 0, 0)
                                       : pixRotateAMGray(grey.pix.get(), radians, 255));
        if (!turned) return 0;
        const l_uint32* data = pixGetData(turned.get());
        const int wpl = pixGetWpl(turned.get());
        for (int y = 0; y < height; ++y) {
            const l_uint32* line = data + std::ptrdiff_t(y) * wpl;
            uint8_t* row = rows->ScanLine(y);
            for (int x = 0; x < width; ++x, row += 3)
                row[0] = row[1] = row[2] = uint8_t(GET_DATA_BYTE(line, x));
        }
    } else {
        const TPix source(pixCreate(width, height, 32));
        if (!source) return 0;
        l_uint32* data = pixGetData(source.get());
        const int wpl = pixGetWpl(source.get());
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = std::as_const(*rows).ScanLine(y);
            l_uint32* line = data + std::ptrdiff_t(y) * wpl;
            for (int x = 0; x < width; ++x, row += 3)
                line[x] = (l_uint32(row[2]) << L_RED_SHIFT) | (l_uint32(row[1]) << L_GREEN_SHIFT) |
                          (l_uint32(row[0]) << L_BLUE_SHIFT);
        }
        // The fill is white with red in the top byte; the low byte is not a colour.
        const TPix turned(pixRotateAMColor(source.get(), radians, 0xffffff00));
        if (!turned) return 0;
        const l_uint32* out = pixGetData(turned.get());
        const int outWpl = pixGetWpl(turned.get());
        for (int y = 0; y < height; ++y) {
            const l_uint32* line = out + std::ptrdiff_t(y) * outWpl;
            uint8_t* row = rows->ScanLine(y);
            for (int x = 0; x < width; ++x, row += 3) {
                row[0] = uint8_t(line[x] >> L_BLUE_SHIFT);
                row[1] = uint8_t(line[x] >> L_GREEN_SHIFT);
                row[2] = uint8_t(line[x] >> L_RED_SHIFT);
            }
        }
    }
    // A page of another format was turned in the colour bitmap and takes the result, now 24-bit,
    // only here.
    if (rows != &page) page.Assign(*rows);
    return angle;
}
