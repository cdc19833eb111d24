/*
 * Turns the loosely named options of a SANE driver into a short offer of sources, pixel types,
 * resolutions and scan area, and turns chosen settings back into option values. Requests travel as
 * messages to a worker process, and replies are read field by field in a fixed order. Option
 * descriptions are cached on first use and dropped when a value is set, because a set may change
 * the rest. A scan therefore begins with Apply, which fits the settings to the offer and sets
 * source, mode, depth, resolution and geometry in that order, reading the descriptions again
 * between steps. Start, Parameters and ReadFrame then follow.
 */
#include "dsm/sane/sane_device.h"

#include <sane/saneopts.h>

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "dsm/sane/sane_session.h"

namespace {

// Option words are ASCII: folded as ASCII, since tolower follows the locale's character set.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The search is case-sensitive: callers pass text already folded by lower and a part written in
// small letters.
bool has(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// The best of several modes of one kind: the standard name first, halftone last.
int modeRank(const std::string& value) {
    // The smaller rank wins in modeFor: "Gray" gives 0, "True Gray" 1 and "Halftone" 2.
    const std::string m = lower(value);
    if (m == "color" || m == "gray" || m == "lineart") return 0;
    if (has(m, "halftone")) return 2;
    return 1;
}

// Candidates for devices that describe resolution as a range; Offer keeps those that the range and
// its step allow.
constexpr int kCommonResolutions[] = {75, 100, 150, 200, 240, 300, 400, 600, 1200};

}  // namespace

// Backends name their modes freely ("Color", "24bit Color", "True Gray", "Binary"...).
std::optional<TSanePixelType> ClassifySaneMode(const std::string& mode) {
    // The black and white words are tested before grey and colour. "Color Lineart" therefore stops
    // here and gives nothing, where the colour test further down would have taken it for Rgb. The
    // part "colo" covers both spellings, and "bw" must be the whole name, since two letters could
    // turn up inside another word.
    const std::string m = lower(mode);
    if (has(m, "lineart") || has(m, "binary") || has(m, "halftone") || has(m, "black") ||
        has(m, "mono") || m == "bw")
        return has(m, "colo") ? std::nullopt : std::optional(TSanePixelType::BlackWhite);
    if (has(m, "gray") || has(m, "grey")) return TSanePixelType::Gray;
    if (has(m, "color") || has(m, "colour")) return TSanePixelType::Rgb;
    return std::nullopt;
}

// "duplex" counts by itself, so a source called just "Duplex" is a feeder although it names
// neither an ADF nor a feeder.
bool IsFeederSource(const std::string& source) {
    const std::string s = lower(source);
    return has(s, "adf") || has(s, "feeder") || has(s, "duplex") || has(s, "automatic document");
}

bool IsDuplexSource(const std::string& source) {
    return has(lower(source), "duplex");
}

bool IsFlatbedSource(const std::string& source) {
    const std::string s = lower(source);
    return has(s, "flatbed") || s == "normal";
}

// "ADF Front" passes; "ADF Duplex" and "ADF Back" are feeders too but are turned away by the
// second and third tests.
bool IsPlainFeederSource(const std::string& source) {
    return IsFeederSource(source) && !IsDuplexSource(source) && !has(lower(source), "back");
}

std::string SourceTitle(const std::string& source) {
    // The texts reach translate through a variable, where Qt's string extraction cannot see them,
    // so each literal is marked with QT_TRANSLATE_NOOP at its call.
    const auto shown = [](const char* text) {
        return QCoreApplication::translate("SaneSource", text).toStdString();
    };
    // The narrower kinds come first: "ADF Duplex" also satisfies IsFeederSource and would
    // otherwise get the plain feeder title.
    const std::string s = lower(source);
    if (has(s, "duplex"))
        return shown(QT_TRANSLATE_NOOP("SaneSource", "Автоподатчик, с двух сторон"));
    if (has(s, "back"))
        return shown(QT_TRANSLATE_NOOP("SaneSource", "Автоподатчик, обратная сторона"));
    if (IsFeederSource(source)) return shown(QT_TRANSLATE_NOOP("SaneSource", "Автоподатчик"));
    if (IsFlatbedSource(source)) return shown(QT_TRANSLATE_NOOP("SaneSource", "Планшет"));
    // The device's own name stays in the title, so that two film sources of one scanner can still
    // be told apart.
    if (has(s, "transparen") || has(s, "film") || has(s, "slide") || has(s, "negative"))
        return QCoreApplication::translate("SaneSource", "Слайд-адаптер (%1)")
            .arg(QString::fromStdString(source))
            .toStdString();
    return source;
}

// Half a millimetre of slack absorbs rounding in the driver's limits: paper 210 mm wide fits an
// area of 209.6 mm but not one of 209.4 mm. A width of zero on either side means there is no limit
// to compare with.
bool PaperFits(const TPaperSize& paper, const TSaneOffer& offer) {
    return paper.widthMm <= 0 || offer.maxWidthMm <= 0 ||
           (paper.widthMm <= offer.maxWidthMm + 0.5 && paper.heightMm <= offer.maxHeightMm + 0.5);
}

bool ResolutionOffered(int dpi, const TSaneOffer& offer) {
    if (std::find(offer.resolutions.begin(), offer.resolutions.end(), dpi) !=
        offer.resolutions.end())
        return true;
    // From here the range decides. With 50 to 1200 in steps of 50, 150 lies 2 whole steps up and
    // is offered, while 175 lies 2.5 steps up and is not. The small tolerances allow for limits
    // and steps that come from fixed-point fractions.
    if (!offer.resolutionRange) return false;
    const TSaneOffer::TRange& range = *offer.resolutionRange;
    if (dpi < range.min - 1e-6 || dpi > range.max + 1e-6) return false;
    // A step of zero means the range is continuous, and it must be caught before the division
    // below.
    if (range.step <= 0) return true;
    const double steps = (dpi - range.min) / range.step;
    return std::abs(steps - std::round(steps)) < 1e-6;
}

TSaneScanSettings FitSettings(TSaneScanSettings settings, const TSaneOffer& offer) {
    // An empty source makes Apply leave the source option alone.
    if (offer.sources.empty())
        settings.source.clear();
    else if (std::find(offer.sources.begin(), offer.sources.end(), settings.source) ==
             offer.sources.end())
        settings.source = offer.sources.front();
    // Offer lists the types in ascending order and each type brings the lesser ones with it, so a
    // missing type lies above the last entry and the last is the nearest. Rgb asked of a device
    // with black and white and grey becomes Gray.
    if (!offer.pixelTypes.empty() && std::find(offer.pixelTypes.begin(), offer.pixelTypes.end(),
                                               settings.pixelType) == offer.pixelTypes.end())
        settings.pixelType = offer.pixelTypes.back();
    if (!offer.resolutions.empty() && !ResolutionOffered(settings.resolution, offer)) {
        int best = offer.resolutions.front();
        // The comparison is strict, so the earlier entry wins a tie: 250 between 200 and 300
        // becomes 200 in an ascending list.
        for (int r : offer.resolutions)
            if (std::abs(r - settings.resolution) < std::abs(best - settings.resolution)) best = r;
        settings.resolution = best;
    }
    // Paper larger than the scan area is not replaced here; Apply trims it when it sets the
    // geometry.
    settings.paper = PaperSizeByKey(settings.paper).key;
    return settings;
}

// The status is preset to an I/O error, so a return before the reply is read reports a failure.
// The status pointer is required, while loss may be null.
std::unique_ptr<TSaneDevice> TSaneDevice::Open(const std::string& name, SANE_Status* status,
                                               TSaneLoss* loss) {
    *status = SANE_STATUS_IO_ERROR;
    if (loss) *loss = TSaneLoss::None;
    std::shared_ptr<TSaneWorkerLink> worker = SaneWorker();
    TWireMessage answer;
    if (!worker || !worker->Call(TSaneRequest::Open, TWireWriter().Text(name), &answer)) {
        // Without a worker there is no link to ask for a reason, so the loss is given as a crash.
        if (loss) *loss = worker ? worker->Loss() : TSaneLoss::Crashed;
        return nullptr;
    }
    TWireReader in = answer.Reader();
    *status = static_cast<SANE_Status>(in.Int());
    const int32_t handle = in.Int();
    if (*status != SANE_STATUS_GOOD) return nullptr;
    // Paired with SaneDeviceClosed in the destructor. It is reached after a successful open, so a
    // failed one leaves nothing to balance.
    SaneDeviceOpened();
    return std::unique_ptr<TSaneDevice>(new TSaneDevice(name, std::move(worker), handle));
}

TSaneDevice::~TSaneDevice() {
    // Close still needs the worker link, so it has to run before the link is released.
    Close();
    // The worker goes with the last device that needs it.
    worker_.reset();
    SaneDeviceClosed();
}

void TSaneDevice::Close() {
    // A lost worker took the handle with it, so there is nothing left to close.
    if (closed_ || Lost()) return;
    // Set before the calls, so that a close that fails is not tried again by the destructor.
    closed_ = true;
    Cancel();
    TWireMessage answer;
    worker_->Call(TSaneRequest::Close, TWireWriter().Int(handle_), &answer);
}

const std::vector<TSaneOptionInfo>& TSaneDevice::options() const {
    if (options_) return *options_;
    // The empty list is stored before the call. A failed fetch therefore stays cached as "no
    // options" until the next setValue, instead of asking the worker again at each lookup; Apply
    // recognises the failure by that emptiness.
    options_.emplace();
    TWireMessage answer;
    if (!worker_->Call(TSaneRequest::Options, TWireWriter().Int(handle_), &answer))
        return *options_;
    TWireReader in = answer.Reader();
    if (in.Int() != SANE_STATUS_GOOD) return *options_;
    const int32_t count = in.Int();
    // A reply that ends early stops the loop, whatever count it announced.
    for (int32_t i = 0; i < count && in.Ok(); ++i) {
        TSaneOptionInfo o;
        o.index = in.Int();
        o.name = in.Text();
        o.type = static_cast<SANE_Value_Type>(in.Int());
        o.unit = static_cast<SANE_Unit>(in.Int());
        o.size = in.Int();
        o.cap = in.Int();
        o.constraintType = static_cast<SANE_Constraint_Type>(in.Int());
        // Both lists are read whatever the constraint type is, each led by its own count; skipping
        // one would shift the fields after it.
        for (int32_t n = in.Int(); n > 0 && in.Ok(); --n) o.strings.push_back(in.Text());
        for (int32_t n = in.Int(); n > 0 && in.Ok(); --n) o.words.push_back(in.Int());
        const bool ranged = in.Int() != 0;  // the range's fields come either way
        o.range.min = in.Int();
        o.range.max = in.Int();
        o.range.quant = in.Int();
        // A range constraint that came without a range becomes no constraint. Otherwise
        // numberRange would report limits of 0 to 0 and setGeometry would clamp its values to
        // zero.
        if (!ranged && o.constraintType == SANE_CONSTRAINT_RANGE)
            o.constraintType = SANE_CONSTRAINT_NONE;
        // An option cut off in the middle is dropped, while those read before it are kept.
        if (in.Ok()) options_->push_back(std::move(o));
    }
    return *options_;
}

// An inactive option is treated as absent, so callers test the descriptor alone. The pointer leads
// into the cached list and the index is the driver's number for the option, not a position in that
// list.
TSaneDevice::Found TSaneDevice::find(const char* option) const {
    for (const TSaneOptionInfo& o : options())
        if (o.name == option && SANE_OPTION_IS_ACTIVE(o.cap)) return {o.index, &o};
    return {};
}

std::optional<std::vector<uint8_t>> TSaneDevice::getValue(const Found& f) const {
    TWireMessage answer;
    if (!worker_->Call(TSaneRequest::GetValue, TWireWriter().Int(handle_).Int(f.index), &answer))
        return std::nullopt;
    TWireReader in = answer.Reader();
    const auto status = static_cast<SANE_Status>(in.Int());
    // This number is not needed here, but it has to be read to reach the bytes behind it.
    in.Int();
    std::vector<uint8_t> value = in.Bytes();
    if (status != SANE_STATUS_GOOD || !in.Ok()) return std::nullopt;
    return value;
}

// The cache is dropped before the outcome is known, so a refused value also leads to a fresh
// fetch. The value must not point into the cached descriptions.
bool TSaneDevice::setValue(const Found& f, const void* value, size_t size) {
    TWireMessage answer;
    // A value set may change what other options offer.
    options_.reset();
    if (!worker_->Call(TSaneRequest::SetValue,
                       TWireWriter().Int(handle_).Int(f.index).Bytes(value, size), &answer))
        return false;
    return answer.Reader().Int() == SANE_STATUS_GOOD;
}

// A missing option, one of another type and one without a list all give an empty list. Offer takes
// that as "no choice to make", not as an error.
std::vector<std::string> TSaneDevice::stringList(const char* option) const {
    const Found f = find(option);
    if (!f.descriptor || f.descriptor->type != SANE_TYPE_STRING ||
        f.descriptor->constraintType != SANE_CONSTRAINT_STRING_LIST)
        return {};
    return f.descriptor->strings;
}

std::vector<double> TSaneDevice::numberList(const char* option) const {
    std::vector<double> values;
    const Found f = find(option);
    if (!f.descriptor || f.descriptor->constraintType != SANE_CONSTRAINT_WORD_LIST) return values;
    // Fixed-point words carry 16 fractional bits: 9830400 stands for 150.0.
    for (SANE_Word w : f.descriptor->words)
        values.push_back(f.descriptor->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : w);
    return values;
}

// The limits are in the option's own unit, which for the scan corners may be millimetres or
// pixels.
std::optional<std::pair<double, double>> TSaneDevice::numberRange(const char* option) const {
    const Found f = find(option);
    if (!f.descriptor || f.descriptor->constraintType != SANE_CONSTRAINT_RANGE) return std::nullopt;
    const SANE_Range& r = f.descriptor->range;
    if (f.descriptor->type == SANE_TYPE_FIXED)
        return std::pair(SANE_UNFIX(r.min), SANE_UNFIX(r.max));
    return std::pair<double, double>(r.min, r.max);
}

double TSaneDevice::resolutionStep() const {
    const Found f = find(SANE_NAME_SCAN_RESOLUTION);
    if (!f.descriptor || f.descriptor->constraintType != SANE_CONSTRAINT_RANGE) return 0;
    const SANE_Word quant = f.descriptor->range.quant;
    return f.descriptor->type == SANE_TYPE_FIXED ? SANE_UNFIX(quant) : quant;
}

bool TSaneDevice::SetString(const char* option, const std::string& value) {
    const Found f = find(option);
    if (!f.descriptor || f.descriptor->type != SANE_TYPE_STRING ||
        !SANE_OPTION_IS_SETTABLE(f.descriptor->cap) || f.descriptor->size <= 0)
        return false;
    // The buffer has the full size the option declares, and its last byte is kept for the
    // terminator. With a size of 6, "Lineart" would go out as "Linea" and a zero.
    std::vector<char> buffer(f.descriptor->size, '\0');
    std::memcpy(buffer.data(), value.data(), std::min<size_t>(value.size(), buffer.size() - 1));
    return setValue(f, buffer.data(), buffer.size());
}

// The value is not checked against the option's list or range here: setGeometry clamps beforehand,
// and otherwise the driver's answer decides. Requiring room for one word keeps the array below
// from being empty.
bool TSaneDevice::SetNumber(const char* option, double value) {
    const Found f = find(option);
    if (!f.descriptor || !SANE_OPTION_IS_SETTABLE(f.descriptor->cap) ||
        f.descriptor->size < static_cast<SANE_Int>(sizeof(SANE_Word)))
        return false;
    SANE_Word word;
    if (f.descriptor->type == SANE_TYPE_FIXED)
        word = SANE_FIX(value);
    else if (f.descriptor->type == SANE_TYPE_INT)
        word = static_cast<SANE_Word>(std::lround(value));
    else
        return false;
    // Array options take the value in every element.
    std::vector<SANE_Word> words(f.descriptor->size / sizeof(SANE_Word), word);
    return setValue(f, words.data(), words.size() * sizeof(SANE_Word));
}

bool TSaneDevice::SetBool(const char* option, bool value) {
    const Found f = find(option);
    if (!f.descriptor || f.descriptor->type != SANE_TYPE_BOOL ||
        !SANE_OPTION_IS_SETTABLE(f.descriptor->cap))
        return false;
    SANE_Bool word = value ? SANE_TRUE : SANE_FALSE;
    return setValue(f, &word, sizeof word);
}

std::optional<std::string> TSaneDevice::GetString(const char* option) const {
    const Found f = find(option);
    if (!f.descriptor || f.descriptor->type != SANE_TYPE_STRING || f.descriptor->size <= 0)
        return std::nullopt;
    const auto value = getValue(f);
    if (!value) return std::nullopt;
    // The text ends at the first zero byte, or at the end of the buffer when the driver wrote
    // none.
    const auto end = std::find(value->begin(), value->end(), '\0');
    return std::string(value->begin(), end);
}

std::optional<double> TSaneDevice::GetNumber(const char* option) const {
    const Found f = find(option);
    if (!f.descriptor || f.descriptor->size < static_cast<SANE_Int>(sizeof(SANE_Word)) ||
        (f.descriptor->type != SANE_TYPE_INT && f.descriptor->type != SANE_TYPE_FIXED))
        return std::nullopt;
    const auto value = getValue(f);
    if (!value || value->size() < sizeof(SANE_Word)) return std::nullopt;
    // For an array option this is the first element. The bytes are copied out because a byte
    // buffer promises no alignment for a word.
    SANE_Word word;
    std::memcpy(&word, value->data(), sizeof word);
    return f.descriptor->type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : word;
}

SANE_Status TSaneDevice::Start() {
    TWireMessage answer;
    if (!worker_->Call(TSaneRequest::Start, TWireWriter().Int(handle_), &answer))
        return SANE_STATUS_IO_ERROR;
    return static_cast<SANE_Status>(answer.Reader().Int());
}

SANE_Status TSaneDevice::Parameters(SANE_Parameters* p) {
    *p = SANE_Parameters{};
    TWireMessage answer;
    if (!worker_->Call(TSaneRequest::Parameters, TWireWriter().Int(handle_), &answer))
        return SANE_STATUS_IO_ERROR;
    TWireReader in = answer.Reader();
    const auto status = static_cast<SANE_Status>(in.Int());
    // A driver may send a frame number outside the enumeration: it travels as the number it is.
    const int32_t format = in.Int();
    // The copy below writes straight over the enumeration, so both must have the same size.
    static_assert(sizeof(p->format) == sizeof(format));
    std::memcpy(&p->format, &format, sizeof format);
    p->last_frame = in.Int();
    p->bytes_per_line = in.Int();
    p->pixels_per_line = in.Int();
    p->lines = in.Int();
    p->depth = in.Int();
    // The fields are filled in even when the driver reports an error, so a caller has to look at
    // the status before using them.
    return in.Ok() ? status : SANE_STATUS_IO_ERROR;
}

SANE_Status TSaneDevice::ReadFrame(const std::function<void(const uint8_t*, size_t)>& onData) {
    SANE_Status status = SANE_STATUS_IO_ERROR;
    if (!worker_->ReadFrame(handle_, onData, &status)) return SANE_STATUS_IO_ERROR;
    return status;
}

void TSaneDevice::Cancel() {
    TWireMessage answer;
    worker_->Call(TSaneRequest::Cancel, TWireWriter().Int(handle_), &answer);
}

void TSaneDevice::Interrupt() {
    worker_->Interrupt(handle_);
}

// The answer describes the device as it is set now: another source or mode may change it, which is
// why Apply asks twice.
TSaneOffer TSaneDevice::Offer() const {
    TSaneOffer offer;
    offer.sources = stringList(SANE_NAME_SCAN_SOURCE);
    const std::vector<std::string> modes = stringList(SANE_NAME_SCAN_MODE);
    // A device without a mode list is credited with all three types. One whose modes are all
    // unrecognised ends up with none, and FitSettings then leaves the pixel type as it was.
    bool colour = modes.empty(), grey = modes.empty(), bw = modes.empty();
    for (const std::string& mode : modes) {
        const auto type = ClassifySaneMode(mode);
        colour |= type == TSanePixelType::Rgb;
        grey |= type == TSanePixelType::Gray;
        bw |= type == TSanePixelType::BlackWhite;
    }
    // Grey comes from colour by luminance, black and white from either by a threshold.
    if (bw || grey || colour) offer.pixelTypes.push_back(TSanePixelType::BlackWhite);
    if (grey || colour) offer.pixelTypes.push_back(TSanePixelType::Gray);
    if (colour) offer.pixelTypes.push_back(TSanePixelType::Rgb);

    for (double r : numberList(SANE_NAME_SCAN_RESOLUTION))
        if (r >= 1) offer.resolutions.push_back(static_cast<int>(std::lround(r)));
    if (const auto range = numberRange(SANE_NAME_SCAN_RESOLUTION)) {
        // The usual steps the device can take, for the window's list; any value of the range is
        // taken all the same.
        const double step = resolutionStep();
        offer.resolutionRange = TSaneOffer::TRange{range->first, range->second, step};
        // With 50 to 600 in steps of 50, the values 100, 150, 200, 300, 400 and 600 remain: 75 and
        // 240 fall between steps and 1200 lies beyond the end.
        for (int r : kCommonResolutions)
            if (r >= range->first && r <= range->second &&
                (step <= 0 || std::fmod(r - range->first, step) < 1e-6))
                offer.resolutions.push_back(r);
        // When no usual value fits, the lower end stands in: a range of 1300 to 2400 offers 1300.
        if (offer.resolutions.empty())
            offer.resolutions.push_back(static_cast<int>(std::lround(std::max(1.0, range->first))));
    }
    // With neither a list nor a range, the value the device holds now becomes the single choice,
    // and FitSettings moves any request to it.
    if (offer.resolutions.empty())
        if (const auto current = GetNumber(SANE_NAME_SCAN_RESOLUTION))
            offer.resolutions.push_back(static_cast<int>(std::lround(*current)));
    // Sorting brings equal values together, which unique needs, and gives the ascending order the
    // offer promises.
    std::sort(offer.resolutions.begin(), offer.resolutions.end());
    offer.resolutions.erase(std::unique(offer.resolutions.begin(), offer.resolutions.end()),
                            offer.resolutions.end());

    const Found brX = find(SANE_NAME_SCAN_BR_X);
    const Found brY = find(SANE_NAME_SCAN_BR_Y);
    // Limits in pixels would mean nothing as a paper size, so such a device keeps 0, "no area
    // given", and setGeometry does the limiting.
    if (brX.descriptor && brY.descriptor && brX.descriptor->unit == SANE_UNIT_MM &&
        brY.descriptor->unit == SANE_UNIT_MM) {
        const auto x = numberRange(SANE_NAME_SCAN_BR_X);
        const auto y = numberRange(SANE_NAME_SCAN_BR_Y);
        const auto left = numberRange(SANE_NAME_SCAN_TL_X);
        const auto top = numberRange(SANE_NAME_SCAN_TL_Y);
        if (x && y) {
            // The size is measured from the smallest left edge to the largest right edge: 5 and
            // 215 give 210 mm. setGeometry adds the same smallest edge back as its origin.
            offer.maxWidthMm = x->second - (left ? left->first : 0.0);
            offer.maxHeightMm = y->second - (top ? top->first : 0.0);
        }
    }
    return offer;
}

std::string TSaneDevice::modeFor(TSanePixelType type, bool* needsDepth1) const {
    *needsDepth1 = false;
    const std::vector<std::string> modes = stringList(SANE_NAME_SCAN_MODE);
    // Picks the lowest rank, and among equals the first one listed: from "24bit Color" and "Color"
    // it takes "Color". The starting rank of 99 lies above any that modeRank returns, and no match
    // leaves an empty string.
    auto best = [&](TSanePixelType kind) {
        std::string chosen;
        int rank = 99;
        for (const std::string& mode : modes)
            if (ClassifySaneMode(mode) == kind && modeRank(mode) < rank) {
                chosen = mode;
                rank = modeRank(mode);
            }
        return chosen;
    };
    const std::string colour = best(TSanePixelType::Rgb);
    const std::string grey = best(TSanePixelType::Gray);
    switch (type) {
        case TSanePixelType::Rgb:
            return colour;
        case TSanePixelType::Gray:
            return grey.empty() ? colour : grey;
        case TSanePixelType::BlackWhite:
            // A true black and white mode comes first, then grey, then colour. Grey is asked for
            // at depth 1 if the device lists that depth; otherwise the deeper image is left for a
            // threshold.
            if (std::string bw = best(TSanePixelType::BlackWhite); !bw.empty()) return bw;
            if (!grey.empty()) {
                const std::vector<double> depths = numberList(SANE_NAME_BIT_DEPTH);
                *needsDepth1 = std::find(depths.begin(), depths.end(), 1.0) != depths.end();
                return grey;
            }
            return colour;
    }
    return {};
}

// The area is in millimetres from the corner of the scan area. An option the device lacks is
// passed over without counting as a failure.
bool TSaneDevice::setGeometry(const TScanArea& area, int dpi) {
    bool ok = true;
    auto place = [&](const char* option, double mm) {
        const Found f = find(option);
        if (!f.descriptor) return;
        double value = mm;
        // At 300 dpi, 210 mm becomes 2480.3 pixels, and SetNumber rounds that to 2480 for an
        // integer option. The resolution passed in must therefore be the one the device really
        // took.
        if (f.descriptor->unit == SANE_UNIT_PIXEL) value = mm * dpi / 25.4;
        if (const auto range = numberRange(option))
            value = std::clamp(value, range->first, range->second);
        ok &= SetNumber(option, value);
    };
    // The origin is read once, before the first corner is set, so the four values share it even if
    // setting one of them changes the limits of another.
    const auto left = numberRange(SANE_NAME_SCAN_TL_X);
    const auto top = numberRange(SANE_NAME_SCAN_TL_Y);
    const double x0 = left ? left->first : 0.0;
    const double y0 = top ? top->first : 0.0;
    place(SANE_NAME_SCAN_TL_X, x0 + area.x);
    place(SANE_NAME_SCAN_TL_Y, y0 + area.y);
    place(SANE_NAME_SCAN_BR_X, x0 + area.x + area.width);
    place(SANE_NAME_SCAN_BR_Y, y0 + area.y + area.height);
    return ok;
}

TSaneScanPlan TSaneDevice::Apply(const TSaneScanSettings& wanted) {
    const TSaneOffer offer = Offer();
    const TSaneScanSettings settings = FitSettings(wanted, offer);
    TSaneScanPlan plan;
    // This is the type asked for, not that of the mode set: a grey scan may run in a colour mode
    // and be converted afterwards.
    plan.pixelType = settings.pixelType;
    // A refusal is noted once per name and does not stop the steps that follow, so mode and depth
    // both failing give a single "mode".
    auto refusedUnless = [&](bool taken, const char* what) {
        if (!taken &&
            std::find(plan.refused.begin(), plan.refused.end(), what) == plan.refused.end())
            plan.refused.push_back(what);
    };
    // The source first: it may change the scan area and the modes the device offers.
    if (!settings.source.empty())
        refusedUnless(SetString(SANE_NAME_SCAN_SOURCE, settings.source), "source");
    // Descriptions that cannot be read after a value set leave nothing to set the rest by: that
    // is a refusal, not a scan with whatever the device holds.
    auto undescribed = [&] {
        if (!options().empty()) return false;
        for (const char* what : {"mode", "resolution", "area"}) refusedUnless(false, what);
        return true;
    };
    if (undescribed()) return plan;
    bool depth1 = false;
    if (const std::string mode = modeFor(settings.pixelType, &depth1); !mode.empty())
        refusedUnless(SetString(SANE_NAME_SCAN_MODE, mode), "mode");
    // The depth comes after the mode, since setting the mode may change the depths on offer. Apart
    // from the depth 1 case, 8 is chosen when listed; otherwise the device's own depth stays.
    if (find(SANE_NAME_BIT_DEPTH).descriptor) {
        const std::vector<double> depths = numberList(SANE_NAME_BIT_DEPTH);
        auto offered = [&](double d) {
            return std::find(depths.begin(), depths.end(), d) != depths.end();
        };
        if (depth1)
            refusedUnless(SetNumber(SANE_NAME_BIT_DEPTH, 1), "mode");
        else if (offered(8))
            refusedUnless(SetNumber(SANE_NAME_BIT_DEPTH, 8), "mode");
    }
    if (undescribed()) return plan;
    if (find(SANE_NAME_SCAN_RESOLUTION).descriptor)
        refusedUnless(SetNumber(SANE_NAME_SCAN_RESOLUTION, settings.resolution), "resolution");
    plan.resolution = settings.resolution;
    // The value is read back, since a driver may accept a number and settle on another. Asked for
    // 300, a device holding 299.6 counts as 300, while 297 goes into the plan and is marked as
    // refused. If nothing can be read back, the requested value stands.
    if (const auto dpi = GetNumber(SANE_NAME_SCAN_RESOLUTION); dpi && *dpi >= 1) {
        plan.resolution = static_cast<int>(std::lround(*dpi));
        // A device that took another resolution would scan pages of another size.
        refusedUnless(std::abs(*dpi - settings.resolution) < 0.5, "resolution");
    }

    // The first offer is out of date by now, as the source and mode set since may have changed the
    // scan area.
    const TSaneOffer area = Offer();
    if (settings.area) {
        // A part of the area is taken exactly or not at all, never cut down to fit.
        refusedUnless(AreaFits(*settings.area, area.maxWidthMm, area.maxHeightMm) &&
                          setGeometry(*settings.area, plan.resolution),
                      "area");
    } else {
        const TPaperSize& paper = PaperSizeByKey(settings.paper);
        double width = paper.widthMm, height = paper.heightMm;
        // Paper, unlike an explicit area, is trimmed without a refusal: a sheet 356 mm long on a
        // 297 mm glass is scanned to 297 mm. A size of zero asks for the whole area.
        if (width <= 0 || (area.maxWidthMm > 0 && width > area.maxWidthMm)) width = area.maxWidthMm;
        if (height <= 0 || (area.maxHeightMm > 0 && height > area.maxHeightMm))
            height = area.maxHeightMm;
        // If a dimension is still unknown, the device keeps the geometry it has.
        if (width > 0 && height > 0)
            refusedUnless(setGeometry({0, 0, width, height}, plan.resolution), "area");
    }

    // Taken from the source the device now holds, so it is right also when no source was set or
    // the wanted one was replaced. A device without a readable source counts as no feeder.
    if (const auto source = GetString(SANE_NAME_SCAN_SOURCE)) plan.feeder = IsFeederSource(*source);
    return plan;
}
