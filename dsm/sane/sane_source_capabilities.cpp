// The capabilities of a SANE source, answered from what the device offers.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dsm/capability.h"
#include "dsm/sane/sane_device.h"
#include "dsm/sane/sane_dib.h"
#include "dsm/sane/sane_settings.h"
#include "dsm/sane/sane_source.h"

namespace {

int bitDepthOf(TSanePixelType type) {
    return DibBitCount(type);
}

// Resolutions travel in the application's units.
double dpiToUnits(int dpi, TW_UINT16 units) {
    // 300 dpi becomes 300 / 2.54 = 118.11 in centimetres. Units other than centimetres,
    // TWUN_PIXELS included, get the plain dpi number.
    return units == TWUN_CENTIMETERS ? dpi / 2.54 : dpi;
}
// Inverse of dpiToUnits. A value that went through Fix32 comes back slightly off a whole number,
// so the caller has to round it.
double unitsToDpi(double value, TW_UINT16 units) {
    return units == TWUN_CENTIMETERS ? value * 2.54 : value;
}

// The paper sizes of ICAP_SUPPORTEDSIZES by the keys of the settings.
TW_UINT16 supportedSizeOf(const std::string& paperKey) {
    if (paperKey == "A4") return TWSS_A4;
    if (paperKey == "A5") return TWSS_A5;
    if (paperKey == "Letter") return TWSS_USLETTER;
    if (paperKey == "Legal") return TWSS_USLEGAL;
    // Keys without a case above share this value; setting it picks the first such paper that fits
    // the device.
    return TWSS_MAXSIZE;
}

// The device's paper source for the feeder or the glass: a plain feeder before the duplex one
// or the back side; empty when it has none.
std::string paperSourceFor(const TSaneOffer& offer, bool feeder) {
    std::string found;
    for (const std::string& source : offer.sources) {
        if (IsFeederSource(source) != feeder) continue;
        // For the glass, the first source that is not a feeder wins. For the feeder, the search
        // goes on past duplex and back-side entries and keeps the first of them as a fallback. The
        // test compares the operator's title, so a reworded SourceTitle() has to be matched here,
        // or the first feeder listed is taken whatever its kind.
        const bool plain = SourceTitle(source) == "Автоподатчик" || !feeder;
        if (plain) return source;
        if (found.empty()) found = source;
    }
    return found;
}

}  // namespace

// The first switch gathers item type, offered list, current value and default into locals, and the
// message is then served from these. Each MSG_SET case returns by itself without a container; the
// reading messages and MSG_RESET run on to the container code at the end.
TW_UINT16 TSaneSource::capability(TW_UINT16 msg, TW_CAPABILITY* cap) {
    const bool reading = msg == MSG_GET || msg == MSG_GETCURRENT || msg == MSG_GETDEFAULT;
    const bool writing = msg == MSG_SET || msg == MSG_RESET;
    if (!reading && !writing) return fail(TWCC_BADPROTOCOL);
    // Changes are taken only while the source is open and not enabled, so settings cannot shift
    // under a running batch. Reading has no such limit.
    if (writing && state_ != 4) return fail(TWCC_SEQERROR);

    // Every capability here is one current value out of an offered list.
    TW_UINT16 itemType = TWTY_UINT16;
    std::vector<TW_UINT32> items;
    TW_UINT32 current = 0, fallback = 0;
    switch (cap->Cap) {
        case ICAP_PIXELTYPE:
            for (TSanePixelType t : pixelTypes_) items.push_back(static_cast<TW_UINT32>(t));
            current = static_cast<TW_UINT32>(settings_.pixelType);
            fallback = static_cast<TW_UINT32>(defaultPixelType_);
            break;
        case ICAP_BITDEPTH:
            // The depth has no setting of its own; it follows the pixel type, so the list holds
            // just that one value.
            current = fallback = static_cast<TW_UINT32>(bitDepthOf(settings_.pixelType));
            items = {current};
            break;
        case ICAP_UNITS:
            items = {TWUN_INCHES, TWUN_CENTIMETERS, TWUN_PIXELS};
            current = units_;
            fallback = TWUN_INCHES;
            break;
        case CAP_XFERCOUNT:
            itemType = TWTY_INT16;
            // -1, meaning as many pages as there are, widens to 0xFFFFFFFF; its low 16 bits are -1
            // again in the TWTY_INT16 item.
            current = static_cast<TW_UINT32>(xferCount_);
            fallback = static_cast<TW_UINT32>(-1);
            items = {current};
            break;
        case CAP_FEEDERENABLED:
            // A device without a choice of source has its glass only.
            itemType = TWTY_BOOL;
            if (offer_.sources.empty() || !paperSourceFor(offer_, false).empty())
                items.push_back(0);
            if (!paperSourceFor(offer_, true).empty()) items.push_back(1);
            current = IsFeederSource(settings_.source) ? 1 : 0;
            // Sources that are neither (a film adapter alone): the current one is all there is.
            if (items.empty()) items.push_back(current);
            // 0 is pushed before 1, so the glass is the default wherever it is offered, and the
            // feeder only on a device without glass.
            fallback = items.front();
            break;
        case ICAP_SUPPORTEDSIZES:
            for (const TPaperSize& paper : PaperSizes())
                if (PaperFits(paper, offer_)) items.push_back(supportedSizeOf(paper.key));
            current = supportedSizeOf(settings_.paper);
            fallback = TWSS_A4;
            break;
        // One resolution serves both axes: setting either capability changes what both report.
        case ICAP_XRESOLUTION:
        case ICAP_YRESOLUTION:
            itemType = TWTY_FIX32;
            for (int dpi : offer_.resolutions)
                items.push_back(Fix32FromDouble(dpiToUnits(dpi, units_)));
            current = Fix32FromDouble(dpiToUnits(settings_.resolution, units_));
            fallback = items.empty() ? current : items.front();
            break;
        default:
            return fail(TWCC_CAPUNSUPPORTED);
    }

    if (msg == MSG_SET) {
        TCapabilityRequest request;
        if (ReadCapabilityRequest(*cap, request) != TWCC_SUCCESS) return fail(TWCC_BADVALUE);
        // front() relies on a successfully read request holding at least one value. Only the pixel
        // type looks at the rest of a list; the other cases take this first value.
        const TW_UINT32 value = request.values.front();
        switch (cap->Cap) {
            case ICAP_PIXELTYPE: {
                // One value picks from what is offered now; a list narrows the whole offer.
                std::vector<TSanePixelType> kept;
                // After a list of Gray alone, a single Rgb is refused, while a new list of Gray
                // and Rgb is accepted if the device offers both. The kept types stay in the
                // offer's order, not the request's.
                for (TSanePixelType t :
                     request.conType == TWON_ONEVALUE ? pixelTypes_ : offer_.pixelTypes)
                    if (std::find(request.values.begin(), request.values.end(),
                                  static_cast<TW_UINT32>(t)) != request.values.end())
                        kept.push_back(t);
                if (kept.empty()) return fail(TWCC_BADVALUE);
                if (request.conType == TWON_ONEVALUE) {
                    settings_.pixelType = kept.front();
                    return TWRC_SUCCESS;
                }
                // The list's current item, when it names one, is taken.
                pixelTypes_ = kept;
                const bool named = request.currentIndex.has_value();
                // 0xFF only fills the place of a missing choice; named is tested first below, so
                // it is never searched for.
                const auto wanted = static_cast<TSanePixelType>(
                    named ? request.values[*request.currentIndex] : 0xFF);
                // Without a usable current item the present type stays if the list kept it,
                // otherwise the last kept one is taken: with Rgb set and BlackWhite, Gray kept in
                // that order, it becomes Gray.
                if (named && std::find(kept.begin(), kept.end(), wanted) != kept.end())
                    settings_.pixelType = wanted;
                else if (std::find(kept.begin(), kept.end(), settings_.pixelType) == kept.end())
                    settings_.pixelType = kept.back();
                // The default has to stay inside the narrowed list, or MSG_GET could not give its
                // index.
                if (std::find(kept.begin(), kept.end(), defaultPixelType_) == kept.end())
                    defaultPixelType_ = kept.back();
                return TWRC_SUCCESS;
            }
            // Nothing is stored here: the request is only checked against the pixel type, so
            // ICAP_PIXELTYPE has to be set first.
            case ICAP_BITDEPTH:
                // 8 bits per channel is how some applications ask for 24-bit colour.
                if (value == current || (settings_.pixelType == TSanePixelType::Rgb && value == 8))
                    return TWRC_SUCCESS;
                return fail(TWCC_BADVALUE);
            case ICAP_UNITS:
                if (std::find(items.begin(), items.end(), value) == items.end())
                    return fail(TWCC_BADVALUE);
                // The stored resolution stays in dpi. Only the numbers exchanged change: 300 dpi
                // now reads as 118.11 if centimetres were chosen.
                units_ = static_cast<TW_UINT16>(value);
                return TWRC_SUCCESS;
            case CAP_FEEDERENABLED: {
                if (value > 1 || std::find(items.begin(), items.end(), value) == items.end())
                    return fail(TWCC_BADVALUE);
                if (!offer_.sources.empty()) settings_.source = paperSourceFor(offer_, value == 1);
                return TWRC_SUCCESS;
            }
            case ICAP_SUPPORTEDSIZES:
                for (const TPaperSize& paper : PaperSizes()) {
                    // A known size that exceeds the device's area is passed over like an unknown
                    // one and ends in TWCC_BADVALUE.
                    if (supportedSizeOf(paper.key) != value || !PaperFits(paper, offer_)) continue;
                    settings_.paper = paper.key;
                    return TWRC_SUCCESS;
                }
                return fail(TWCC_BADVALUE);
            case CAP_XFERCOUNT: {
                // Narrowing to 16 bits makes both 0x0000FFFF and 0xFFFFFFFF read as -1.
                const auto count = static_cast<int16_t>(value);
                if (count == 0 || count < -1) return fail(TWCC_BADVALUE);
                xferCount_ = count;
                return TWRC_SUCCESS;
            }
            // Only the two resolutions get here, since unknown capabilities were turned away by
            // the first switch. Another item type is refused because the raw bits are decoded as
            // Fix32.
            default: {
                if (request.itemType != TWTY_FIX32) return fail(TWCC_BADVALUE);
                // Rounding to whole dpi comes before the comparison, so 118.11 per centimetre
                // counts as exactly 300 and gives no TWRC_CHECKSTATUS when 300 is offered.
                TSaneScanSettings wanted = settings_;
                wanted.resolution =
                    static_cast<int>(std::lround(unitsToDpi(Fix32ToDouble(value), units_)));
                if (wanted.resolution <= 0) return fail(TWCC_BADVALUE);
                settings_ = FitSettings(wanted, offer_);
                // The nearest offered resolution was taken instead.
                return settings_.resolution == wanted.resolution ? TWRC_SUCCESS : TWRC_CHECKSTATUS;
            }
        }
    }
    // current was read before the reset, so each case that restores a value must also refresh it,
    // or the container would carry the old one.
    if (msg == MSG_RESET) {
        switch (cap->Cap) {
            case ICAP_PIXELTYPE:
                pixelTypes_ = offer_.pixelTypes;
                // back() needs a non-empty list; Rgb steps in when the device offers no pixel
                // types.
                defaultPixelType_ = pixelTypes_.empty() ? TSanePixelType::Rgb : pixelTypes_.back();
                settings_.pixelType = defaultPixelType_;
                current = static_cast<TW_UINT32>(settings_.pixelType);
                break;
            case ICAP_UNITS:
                units_ = TWUN_INCHES;
                current = units_;
                break;
            case CAP_XFERCOUNT:
                xferCount_ = -1;
                current = static_cast<TW_UINT32>(xferCount_);
                break;
            default:
                break;
        }
    }

    if (msg == MSG_GET) {
        // A value outside the list gets index 0: where A4 does not fit the device, the default
        // size points at the first offered one.
        auto index = [&](TW_UINT32 v) {
            const auto it = std::find(items.begin(), items.end(), v);
            return static_cast<TW_UINT32>(it == items.end() ? 0 : it - items.begin());
        };
        if (cap->Cap == CAP_XFERCOUNT) {
            cap->ConType = TWON_ONEVALUE;
            cap->hContainer = MakeOneValueContainer(itemType, current);
        } else {
            cap->ConType = TWON_ENUMERATION;
            cap->hContainer =
                MakeEnumerationContainer(itemType, items, index(current), index(fallback));
        }
    } else {
        cap->ConType = TWON_ONEVALUE;
        cap->hContainer =
            MakeOneValueContainer(itemType, msg == MSG_GETDEFAULT ? fallback : current);
    }
    // A null handle means the container could not be allocated. Otherwise it passes to the
    // application, which frees it, as TWAIN lays down.
    return cap->hContainer ? TWRC_SUCCESS : fail(TWCC_LOWMEMORY);
}
