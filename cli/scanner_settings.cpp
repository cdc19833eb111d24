#include "cli/scanner_settings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "cli/messages.h"
#include "cli/terminal.h"
#include "platform/codepage/decimal_text.h"
#include "twain/twain.h"
#include "twain/twain_records.h"

namespace {

const TScannerRequest* current = nullptr;
std::string lastRefusal;

uint16_t pixelTypeOf(TModeOption mode) {
    switch (mode) {
        case TModeOption::Gray:
            return TWPT_GRAY;
        case TModeOption::Bw:
            return TWPT_BW;
        case TModeOption::Color:
            break;
    }
    return TWPT_RGB;
}

// Null for a pixel type that --mode has no word for; the callers that list offers turn it into "",
// which offered() drops.
const char* modeWord(uint32_t pixelType) {
    switch (pixelType) {
        case TWPT_BW:
            return "bw";
        case TWPT_GRAY:
            return "gray";
        case TWPT_RGB:
            return "color";
        default:
            return nullptr;
    }
}

uint16_t supportedSizeOf(TPaperOption paper) {
    switch (paper) {
        case TPaperOption::A5:
            return TWSS_A5;
        case TPaperOption::Letter:
            return TWSS_USLETTER;
        case TPaperOption::Legal:
            return TWSS_USLEGAL;
        case TPaperOption::Max:
            return TWSS_MAXSIZE;
        case TPaperOption::A4:
            break;
    }
    return TWSS_A4;
}

// Must know every size supportedSizeOf returns: the refusal line builds a string from this result
// without testing for null.
const char* paperWord(uint32_t size) {
    switch (size) {
        case TWSS_A4:
            return "A4";
        case TWSS_A5:
            return "A5";
        case TWSS_USLETTER:
            return "Letter";
        case TWSS_USLEGAL:
            return "Legal";
        case TWSS_MAXSIZE:
            return "max";
        default:
            return nullptr;  // a paper the tool cannot ask for
    }
}

// A whole number of dots per inch as TWTY_FIX32 (whole part, then a zero fraction).
uint32_t fix32(int whole) {
    // The whole part fills the first two bytes, so 300 is stored as 2C 01 00 00 on a little-endian
    // machine. The caller keeps dpi within 32767, the most that 16 signed bits hold.
    const int16_t part = int16_t(whole);
    uint32_t packed = 0;
    std::memcpy(&packed, &part, 2);
    return packed;
}
int fix32Whole(uint32_t packed) {
    int16_t part;
    std::memcpy(&part, &packed, 2);
    uint16_t fraction;
    std::memcpy(&fraction, reinterpret_cast<const char*>(&packed) + 2, 2);
    // Rounds to the nearest whole number: 299 with a fraction of 0x8000 (one half) gives 300.
    return part + (fraction >= 0x8000 ? 1 : 0);
}

// The words of what the source offers for the capability, "a, b, c"; "" when it says nothing
// the tool can ask for.
std::string offered(uint16_t cap, const std::function<std::string(uint32_t)>& word) {
    std::array<uint32_t, 64> values{};
    const int count = TWAIN_FetchCapOffer(cap, values.data(), int(values.size()));
    std::vector<std::string> words;
    // Bounded by the array as well as by the count, so a count above 64 reads nothing past the end
    // and one of zero or less gives an empty list.
    for (int i = 0; i < count && i < int(values.size()); ++i) {
        const std::string w = word(values[std::size_t(i)]);
        // Different values can share a word, as 299.6 and 300 dpi do after rounding; the word is
        // listed once, in the source's order.
        if (!w.empty() && std::find(words.begin(), words.end(), w) == words.end())
            words.push_back(w);
    }
    std::string list;
    for (const std::string& w : words) list += (list.empty() ? "" : ", ") + w;
    return list;
}

// Says the refusal of an option and keeps it for the scan's exit status.
bool refuse(const std::string& option, const std::string& offer) {
    lastRefusal = offer.empty() ? ScanText::OptionNotOfferedNothingElse(option)
                                : ScanText::OptionNotOffered(option, offer);
    SayLine(lastRefusal);
    return false;
}

// Only a plain success counts: a source that took a value of its own instead (a nearer
// resolution) has not done what was asked.
bool put(uint16_t cap, uint16_t itemType, uint32_t value) {
    return TWAIN_PutCapValue(cap, itemType, int32_t(value)) != 0;
}

bool putMode(TModeOption mode) {
    if (put(ICAP_PIXELTYPE, TWTY_UINT16, pixelTypeOf(mode))) return true;
    return refuse(std::string("--mode ") + modeWord(pixelTypeOf(mode)),
                  offered(ICAP_PIXELTYPE, [](uint32_t v) {
                      const char* w = modeWord(v);
                      return std::string(w ? w : "");
                  }));
}

// The resolutions a source offers: its range, when it has one, else its list.
std::string offeredResolutions() {
    uint32_t lowest = 0, highest = 0, step = 0;
    if (TWAIN_FetchCapRange(ICAP_XRESOLUTION, &lowest, &highest, &step))
        return ScanText::ResolutionRangeOffer(std::to_string(fix32Whole(lowest)),
                                              std::to_string(fix32Whole(highest)),
                                              std::to_string(fix32Whole(step)));
    return offered(ICAP_XRESOLUTION, [](uint32_t v) { return std::to_string(fix32Whole(v)); });
}

bool putResolution(int dpi) {
    // Resolutions are given in the source's units: inches are asked for first.
    const bool inches = TWAIN_PutUnits(TWUN_INCHES) != 0;
    if (inches && dpi <= 32767 && put(ICAP_XRESOLUTION, TWTY_FIX32, fix32(dpi)) &&
        put(ICAP_YRESOLUTION, TWTY_FIX32, fix32(dpi)))
        return true;
    return refuse("--resolution " + std::to_string(dpi),
                  inches ? offeredResolutions() : std::string());
}

constexpr double kMmPerInch = 25.4;

TW_FIX32 inchesOf(double mm) {
    const long scaled = std::lround(mm / kMmPerInch * 65536.0);
    return TW_FIX32{int16_t(scaled >> 16), uint16_t(scaled & 0xFFFF)};
}

double mmOf(uint32_t packedInches) {
    TW_FIX32 fix;
    std::memcpy(&fix, &packedInches, sizeof fix);
    return (fix.Whole + fix.Frac / 65536.0) * kMmPerInch;
}

// The source's scan area, "площадь 216 x 356 мм"; "" when it does not say.
std::string offeredArea() {
    uint32_t width = 0, height = 0;
    if (!TWAIN_FetchCapValue(ICAP_PHYSICALWIDTH, TWTY_FIX32, &width) ||
        !TWAIN_FetchCapValue(ICAP_PHYSICALHEIGHT, TWTY_FIX32, &height) || mmOf(width) <= 0 ||
        mmOf(height) <= 0)
        return {};
    return ScanText::ScanAreaOffer(DecimalText(mmOf(width)), DecimalText(mmOf(height)));
}

// The part of the area goes as the frame of the image layout, in inches.
bool putArea(const TAreaOption& area) {
    const bool inches = TWAIN_PutUnits(TWUN_INCHES) != 0;
    TW_IMAGELAYOUT layout{};
    layout.Frame = {inchesOf(area.x), inchesOf(area.y), inchesOf(area.x + area.width),
                    inchesOf(area.y + area.height)};
    layout.DocumentNumber = layout.PageNumber = layout.FrameNumber = 1;
    const bool fits =
        area.x + area.width < 32767 * kMmPerInch && area.y + area.height < 32767 * kMmPerInch;
    if (inches && fits && TWAIN_SendToSource(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout))
        return true;
    return refuse(AreaOptionText(area), inches ? offeredArea() : std::string());
}

bool putFeeder(bool feeder) {
    if (put(CAP_FEEDERENABLED, TWTY_BOOL, feeder ? 1 : 0)) return true;
    return refuse(feeder ? "--feeder" : "--flatbed", offered(CAP_FEEDERENABLED, [](uint32_t v) {
                      return std::string(v ? "--feeder" : "--flatbed");
                  }));
}

// Both sides come from the feeder: a source without a duplex feeder is refused with the
// sources it has.
bool putDuplex() {
    if (put(CAP_DUPLEXENABLED, TWTY_BOOL, 1)) return true;
    return refuse("--duplex", offered(CAP_FEEDERENABLED, [](uint32_t v) {
                      return std::string(v ? "--feeder" : "--flatbed");
                  }));
}

bool putPaper(TPaperOption paper) {
    const uint16_t size = supportedSizeOf(paper);
    if (put(ICAP_SUPPORTEDSIZES, TWTY_UINT16, size)) return true;
    return refuse(std::string("--paper ") + paperWord(size),
                  offered(ICAP_SUPPORTEDSIZES, [](uint32_t v) {
                      const char* w = paperWord(v);
                      return std::string(w ? w : "");
                  }));
}

// The layer's hook before the source is enabled: the options in the order given in --help,
// stopping at the first refused.
int putRequest(void*) {
    const TScannerRequest& request = *current;
    lastRefusal.clear();
    const bool taken =
        (!request.mode || putMode(*request.mode)) &&
        (!request.resolution || putResolution(*request.resolution)) &&
        ((!request.feeder && !request.duplex) || putFeeder(request.feeder.value_or(true))) &&
        (!request.duplex || putDuplex()) && (!request.paper || putPaper(*request.paper)) &&
        (!request.area || putArea(*request.area));
    return taken ? 1 : 0;
}

}  // namespace

void PutScannerRequestBeforeEnable(const TScannerRequest* request) {
    current = request;
    lastRefusal.clear();
    TWAIN_SetBeforeEnable(request ? putRequest : nullptr, nullptr);
}

const std::string& ScannerSettingsRefusal() {
    return lastRefusal;
}
