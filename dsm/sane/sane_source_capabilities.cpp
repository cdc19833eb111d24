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
    // 300 dpi goes out as about 118.11 per centimetre. TWUN_PIXELS takes the other branch, so in
    // pixels a resolution is still given per inch.
    return units == TWUN_CENTIMETERS ? dpi / 2.54 : dpi;
}
// The inverse is not exact after FIX32 rounding: 118.11 per centimetre comes back as 299.9994, so
// the caller has to round.
double unitsToDpi(double value, TW_UINT16 units) {
    return units == TWUN_CENTIMETERS ? value * 2.54 : value;
}

// The paper sizes of ICAP_SUPPORTEDSIZES by the keys of the settings.
TW_UINT16 supportedSizeOf(const std::string& paperKey) {
    if (paperKey == "A4") return TWSS_A4;
    if (paperKey == "A5") return TWSS_A5;
    if (paperKey == "Letter") return TWSS_USLETTER;
    if (paperKey == "Legal") return TWSS_USLEGAL;
    // Every other key goes out as TWSS_MAXSIZE, so a paper added to the settings needs its own
    // line here to be told apart from the whole area.
    return TWSS_MAXSIZE;
}

// The device's paper source for the feeder or the glass: a plain feeder before the duplex one
// or the back side; empty when it has none.
std::string paperSourceFor(const TSaneOffer& offer, bool feeder) {
    std::string found;
    for (const std::string& source : offer.sources) {
        // For the glass, the first source that is not a feeder is returned at once. For the
        // feeder, one that is not plain is only remembered: with glass, duplex feeder and plain
        // feeder in that order, the glass is skipped, the duplex one is kept in found and the
        // plain one wins. Without the plain one, found is the answer.
        if (IsFeederSource(source) != feeder) continue;
        const bool plain = IsPlainFeederSource(source) || !feeder;
        if (plain) return source;
        if (found.empty()) found = source;
    }
    return found;
}

// The device's source that scans both sides of each sheet; empty when it has none.
std::string duplexSourceOf(const TSaneOffer& offer) {
    for (const std::string& source : offer.sources)
        if (IsDuplexSource(source)) return source;
    return {};
}

// What a capability offers now: one current value out of a list. A MSG_GET answers with the
// whole list, unless the capability is a count, which goes out as its one value.
struct TCapabilityOffer {
    TW_UINT16 itemType = TWTY_UINT16;
    // Items, current and fallback hold the raw 32 bits of itemType: a FIX32 is packed and a
    // negative count is cast, so they compare bit for bit.
    std::vector<TW_UINT32> items;
    TW_UINT32 current = 0;
    // The answer to MSG_GETDEFAULT, kept apart from current because an application may have moved
    // the latter.
    TW_UINT32 fallback = 0;
    bool listed = true;
    std::optional<TCapabilityRange> range;  // a MSG_GET answers it in place of the items
};

bool offers(const TCapabilityOffer& offer, TW_UINT32 value) {
    return std::find(offer.items.begin(), offer.items.end(), value) != offer.items.end();
}

// The container of a MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT or MSG_RESET answer.
TW_HANDLE answerContainer(TW_UINT16 msg, const TCapabilityOffer& offer, TW_UINT16* conType) {
    // The range is tested before the list because a resolution offer can carry both. The other
    // messages ask for a single value and fall through to the end.
    if (msg == MSG_GET && offer.range) {
        *conType = TWON_RANGE;
        return MakeRangeContainer(offer.itemType, *offer.range, offer.fallback, offer.current);
    }
    if (msg == MSG_GET && offer.listed) {
        // An enumeration names its current and default items by position, not by value. A value
        // that is not in the list gets position 0, as TWSS_NONE does while an area of its own is
        // set; MSG_GETCURRENT still gives the value itself.
        auto index = [&](TW_UINT32 v) {
            const auto it = std::find(offer.items.begin(), offer.items.end(), v);
            return static_cast<TW_UINT32>(it == offer.items.end() ? 0 : it - offer.items.begin());
        };
        *conType = TWON_ENUMERATION;
        return MakeEnumerationContainer(offer.itemType, offer.items, index(offer.current),
                                        index(offer.fallback));
    }
    *conType = TWON_ONEVALUE;
    // MSG_RESET is answered with current, which capability() has already replaced with what the
    // reset function returned.
    return MakeOneValueContainer(offer.itemType,
                                 msg == MSG_GETDEFAULT ? offer.fallback : offer.current);
}

}  // namespace

// The capabilities a SANE source answers, each with what it offers, how it takes a MSG_SET and,
// for the few that have one, what MSG_RESET puts back (giving the new current value).
struct TSaneCapabilities {
    using TSource = TSaneSource;
    // One row of the table. The offer is worked out before set runs and handed to it, so set can
    // check a value against what was offered at that moment. A null reset means that MSG_RESET
    // changes nothing and answers the current value.
    struct TEntry {
        TW_UINT16 cap;
        TCapabilityOffer (*offer)(const TSource&);
        TW_UINT16 (*set)(TSource&, const TCapabilityRequest&, const TCapabilityOffer&);
        TW_UINT32 (*reset)(TSource&);
    };
    static const TEntry* Find(TW_UINT16 cap);

    static TCapabilityOffer pixelTypeOffer(const TSource& s) {
        TCapabilityOffer offer;
        // The narrowed list is offered, not the device's whole one, so an application that has
        // restricted the types sees its own restriction.
        for (TSanePixelType t : s.pixelTypes_) offer.items.push_back(static_cast<TW_UINT32>(t));
        offer.current = static_cast<TW_UINT32>(s.settings_.pixelType);
        offer.fallback = static_cast<TW_UINT32>(s.defaultPixelType_);
        return offer;
    }
    static TW_UINT16 setPixelType(TSource& s, const TCapabilityRequest& request,
                                  const TCapabilityOffer&) {
        // One value picks from what is offered now; a list narrows the whole offer.
        std::vector<TSanePixelType> kept;
        // Walking the device's list rather than the request keeps the device's order and drops
        // types it lacks. With black-and-white, grey and colour on offer, a request for colour
        // then grey gives kept = grey, colour. The later uses of kept.back() depend on this order.
        for (TSanePixelType t :
             request.conType == TWON_ONEVALUE ? s.pixelTypes_ : s.offer_.pixelTypes)
            if (std::find(request.values.begin(), request.values.end(),
                          static_cast<TW_UINT32>(t)) != request.values.end())
                kept.push_back(t);
        // Nothing has been written yet, so a request with no usable type leaves both the list and
        // the choice as they were.
        if (kept.empty()) return s.fail(TWCC_BADVALUE);
        if (request.conType == TWON_ONEVALUE) {
            s.settings_.pixelType = kept.front();
            return TWRC_SUCCESS;
        }
        // The list's current item, when it names one, is taken.
        s.pixelTypes_ = kept;
        const bool named = request.currentIndex.has_value();
        // 0xFF only fills the variable when no current item was named. The test below looks at
        // named first, so it is not taken for a type.
        const auto wanted =
            static_cast<TSanePixelType>(named ? request.values[*request.currentIndex] : 0xFF);
        auto isKept = [&](TSanePixelType t) {
            return std::find(kept.begin(), kept.end(), t) != kept.end();
        };
        // A named item wins if it was kept; otherwise the present choice survives while it is
        // still in the list; otherwise the last kept type is taken. With black-and-white current,
        // a list of grey and colour and no named item, colour becomes current.
        if (named && isKept(wanted))
            s.settings_.pixelType = wanted;
        else if (!isKept(s.settings_.pixelType))
            s.settings_.pixelType = kept.back();
        // The default has to stay inside the narrowed list, or MSG_GETDEFAULT would name a type
        // that MSG_GET no longer lists.
        if (!isKept(s.defaultPixelType_)) s.defaultPixelType_ = kept.back();
        return TWRC_SUCCESS;
    }
    static TW_UINT32 resetPixelType(TSource& s) {
        s.pixelTypes_ = s.offer_.pixelTypes;
        // A reset lifts the narrowing as well as the choice. Rgb stands in for an empty list,
        // where back() would be undefined.
        s.defaultPixelType_ = s.pixelTypes_.empty() ? TSanePixelType::Rgb : s.pixelTypes_.back();
        s.settings_.pixelType = s.defaultPixelType_;
        return static_cast<TW_UINT32>(s.settings_.pixelType);
    }

    static TCapabilityOffer bitDepthOffer(const TSource& s) {
        TCapabilityOffer offer;
        // The depth follows from the pixel type and has no setting of its own, so the list always
        // holds this one value and changes only with ICAP_PIXELTYPE.
        offer.current = offer.fallback = static_cast<TW_UINT32>(bitDepthOf(s.settings_.pixelType));
        offer.items = {offer.current};
        return offer;
    }
    static TW_UINT16 setBitDepth(TSource& s, const TCapabilityRequest& request,
                                 const TCapabilityOffer& offer) {
        const TW_UINT32 value = request.values.front();
        // 8 bits per channel is how some applications ask for 24-bit colour.
        if (value == offer.current || (s.settings_.pixelType == TSanePixelType::Rgb && value == 8))
            return TWRC_SUCCESS;
        // Another depth needs another pixel type first; it is not switched from here.
        return s.fail(TWCC_BADVALUE);
    }

    static TCapabilityOffer unitsOffer(const TSource& s) {
        TCapabilityOffer offer;
        offer.items = {TWUN_INCHES, TWUN_CENTIMETERS, TWUN_PIXELS};
        offer.current = s.units_;
        offer.fallback = TWUN_INCHES;
        return offer;
    }
    static TW_UINT16 setUnits(TSource& s, const TCapabilityRequest& request,
                              const TCapabilityOffer& offer) {
        const TW_UINT32 value = request.values.front();
        if (!offers(offer, value)) return s.fail(TWCC_BADVALUE);
        // The settings themselves stay in dpi and millimetres, so nothing is converted here. Only
        // resolutions, sizes and frames passed after this are read and written in the new units.
        s.units_ = static_cast<TW_UINT16>(value);
        return TWRC_SUCCESS;
    }
    static TW_UINT32 resetUnits(TSource& s) {
        s.units_ = TWUN_INCHES;
        return s.units_;
    }

    static TCapabilityOffer transferCountOffer(const TSource& s) {
        TCapabilityOffer offer;
        offer.itemType = TWTY_INT16;
        // The count is signed: -1, meaning as many pages as there are, is cast to 0xFFFFFFFF,
        // whose low 16 bits are still -1 as an INT16.
        offer.current = static_cast<TW_UINT32>(s.xferCount_);
        offer.fallback = static_cast<TW_UINT32>(-1);
        offer.items = {offer.current};
        offer.listed = false;
        return offer;
    }
    static TW_UINT16 setTransferCount(TSource& s, const TCapabilityRequest& request,
                                      const TCapabilityOffer&) {
        // Narrowing to 16 bits restores the sign, so 0xFFFF is read as -1. What passes is -1 or 1
        // to 32767; zero pages and other negative counts are refused.
        const auto count = static_cast<int16_t>(request.values.front());
        if (count == 0 || count < -1) return s.fail(TWCC_BADVALUE);
        s.xferCount_ = count;
        return TWRC_SUCCESS;
    }
    static TW_UINT32 resetTransferCount(TSource& s) {
        s.xferCount_ = -1;
        return static_cast<TW_UINT32>(s.xferCount_);
    }

    static TCapabilityOffer feederOffer(const TSource& s) {
        TCapabilityOffer offer;
        // A device without a choice of source has its glass only.
        offer.itemType = TWTY_BOOL;
        if (s.offer_.sources.empty() || !paperSourceFor(s.offer_, false).empty())
            offer.items.push_back(0);
        if (!paperSourceFor(s.offer_, true).empty()) offer.items.push_back(1);
        offer.current = IsFeederSource(s.settings_.source) ? 1 : 0;
        // Sources that are neither (a film adapter alone): the current one is all there is.
        if (offer.items.empty()) offer.items.push_back(offer.current);
        // The glass is pushed first, so the default is 0 wherever the device has one and 1 only
        // for a device with nothing but a feeder.
        offer.fallback = offer.items.front();
        return offer;
    }
    static TW_UINT16 setFeeder(TSource& s, const TCapabilityRequest& request,
                               const TCapabilityOffer& offer) {
        const TW_UINT32 value = request.values.front();
        if (value > 1 || !offers(offer, value)) return s.fail(TWCC_BADVALUE);
        // With no list of sources only 0 is on offer and there is nothing to select. Enabling the
        // feeder prefers the plain one even if the duplex source was current, so an application
        // that wants both sides enables duplex after the feeder.
        if (!s.offer_.sources.empty()) s.settings_.source = paperSourceFor(s.offer_, value == 1);
        return TWRC_SUCCESS;
    }

    static TCapabilityOffer duplexOffer(const TSource& s) {
        TCapabilityOffer offer;
        // This tells what the device can do, not what is chosen: CAP_DUPLEXENABLED answers that
        // from the current source.
        offer.current = offer.fallback =
            duplexSourceOf(s.offer_).empty() ? TWDX_NONE : TWDX_1PASSDUPLEX;
        offer.items = {offer.current};
        offer.listed = false;
        return offer;
    }
    static TW_UINT16 setDuplex(TSource& s, const TCapabilityRequest&, const TCapabilityOffer&) {
        return s.fail(TWCC_BADVALUE);  // what the feeder is, is not for the application to set
    }

    static TCapabilityOffer duplexEnabledOffer(const TSource& s) {
        TCapabilityOffer offer;
        offer.itemType = TWTY_BOOL;
        offer.items = {0};
        if (!duplexSourceOf(s.offer_).empty()) offer.items.push_back(1);
        offer.current = IsDuplexSource(s.settings_.source) ? 1 : 0;
        offer.fallback = 0;
        return offer;
    }
    static TW_UINT16 setDuplexEnabled(TSource& s, const TCapabilityRequest& request,
                                      const TCapabilityOffer& offer) {
        const TW_UINT32 value = request.values.front();
        if (value > 1 || !offers(offer, value)) return s.fail(TWCC_BADVALUE);
        // Duplex is a source of its own, so turning it on also moves the scan from the glass to
        // the feeder. Turning it off touches the source only when that is a duplex one, so a glass
        // chosen earlier stays.
        if (value == 1)
            s.settings_.source = duplexSourceOf(s.offer_);
        else if (IsDuplexSource(s.settings_.source))
            s.settings_.source = paperSourceFor(s.offer_, true);
        return TWRC_SUCCESS;
    }

    static TCapabilityOffer paperOffer(const TSource& s) {
        TCapabilityOffer offer;
        for (const TPaperSize& paper : PaperSizes())
            if (PaperFits(paper, s.offer_)) offer.items.push_back(supportedSizeOf(paper.key));
        // While an area of its own is set the paper is not what will be scanned, so TWSS_NONE is
        // reported. It lasts until a paper is set or the image layout is reset.
        offer.current = s.settings_.area ? TWSS_NONE : supportedSizeOf(s.settings_.paper);
        offer.fallback = TWSS_A4;
        return offer;
    }
    static TW_UINT16 setPaper(TSource& s, const TCapabilityRequest& request,
                              const TCapabilityOffer&) {
        const TW_UINT32 value = request.values.front();
        for (const TPaperSize& paper : PaperSizes()) {
            // The same fit test as in the offer, so a paper larger than the device's area is
            // refused and not cut down.
            if (supportedSizeOf(paper.key) != value || !PaperFits(paper, s.offer_)) continue;
            s.settings_.paper = paper.key;
            s.settings_.area.reset();  // a paper is the whole of it
            return TWRC_SUCCESS;
        }
        return s.fail(TWCC_BADVALUE);
    }

    static TCapabilityOffer resolutionOffer(const TSource& s) {
        TCapabilityOffer offer;
        offer.itemType = TWTY_FIX32;
        // The values are in the current units, so the same list reads differently after ICAP_UNITS
        // is set, and an application has to ask again.
        for (int dpi : s.offer_.resolutions)
            offer.items.push_back(Fix32FromDouble(dpiToUnits(dpi, s.units_)));
        offer.current = Fix32FromDouble(dpiToUnits(s.settings_.resolution, s.units_));
        offer.fallback = offer.items.empty() ? offer.current : offer.items.front();
        // A range takes the place of the list in the MSG_GET answer. A step of zero is replaced
        // with 1 dpi, about 0.39 per centimetre.
        if (const auto& range = s.offer_.resolutionRange)
            offer.range = TCapabilityRange{
                Fix32FromDouble(dpiToUnits(range->min, s.units_)),
                Fix32FromDouble(dpiToUnits(range->max, s.units_)),
                Fix32FromDouble(dpiToUnits(range->step > 0 ? range->step : 1, s.units_))};
        return offer;
    }
    // ICAP_XRESOLUTION and ICAP_YRESOLUTION both come here and write the one resolution of the
    // settings, so setting either axis changes both.
    static TW_UINT16 setResolution(TSource& s, const TCapabilityRequest& request,
                                   const TCapabilityOffer&) {
        // The 32 bits are decoded as FIX32 below, so a value of another type is refused rather
        // than reinterpreted.
        if (request.itemType != TWTY_FIX32) return s.fail(TWCC_BADVALUE);
        TSaneScanSettings wanted = s.settings_;
        // Rounding rather than truncating matters in centimetres: 118.11 gives 299.9994, which has
        // to become 300 and not 299.
        wanted.resolution = static_cast<int>(
            std::lround(unitsToDpi(Fix32ToDouble(request.values.front()), s.units_)));
        if (wanted.resolution <= 0) return s.fail(TWCC_BADVALUE);
        // Outside a range nothing is near enough to take instead.
        if (s.offer_.resolutionRange && !ResolutionOffered(wanted.resolution, s.offer_))
            return s.fail(TWCC_BADVALUE);
        // The fitting starts from a copy, so the refusals above leave settings_ untouched.
        s.settings_ = FitSettings(wanted, s.offer_);
        // The nearest offered resolution was taken instead.
        return s.settings_.resolution == wanted.resolution ? TWRC_SUCCESS : TWRC_CHECKSTATUS;
    }

    static TCapabilityOffer physicalSizeOffer(const TSource& s, double mm) {
        TCapabilityOffer offer;
        offer.itemType = TWTY_FIX32;
        // The resolution is passed along for TWUN_PIXELS, where a length depends on it: 210 mm at
        // 300 dpi is about 2480 pixels. In that unit the answer therefore changes with each new
        // resolution.
        offer.current = offer.fallback =
            Fix32FromDouble(MmToUnits(mm, s.units_, s.settings_.resolution));
        offer.items = {offer.current};
        offer.listed = false;
        return offer;
    }
    static TCapabilityOffer physicalWidthOffer(const TSource& s) {
        return physicalSizeOffer(s, s.offer_.maxWidthMm);
    }
    static TCapabilityOffer physicalHeightOffer(const TSource& s) {
        return physicalSizeOffer(s, s.offer_.maxHeightMm);
    }
    static TW_UINT16 setPhysicalSize(TSource& s, const TCapabilityRequest&,
                                     const TCapabilityOffer&) {
        return s.fail(TWCC_BADVALUE);  // the glass is as large as it is
    }
};

// The table is the whole list of what the source supports: a new capability needs a row here, and
// one without a row is answered with TWCC_CAPUNSUPPORTED. Rows may share functions, as the two
// resolutions do.
const TSaneCapabilities::TEntry* TSaneCapabilities::Find(TW_UINT16 cap) {
    static const TEntry entries[] = {
        {ICAP_PIXELTYPE, pixelTypeOffer, setPixelType, resetPixelType},
        {ICAP_BITDEPTH, bitDepthOffer, setBitDepth, nullptr},
        {ICAP_UNITS, unitsOffer, setUnits, resetUnits},
        {CAP_XFERCOUNT, transferCountOffer, setTransferCount, resetTransferCount},
        {CAP_FEEDERENABLED, feederOffer, setFeeder, nullptr},
        {CAP_DUPLEX, duplexOffer, setDuplex, nullptr},
        {CAP_DUPLEXENABLED, duplexEnabledOffer, setDuplexEnabled, nullptr},
        {ICAP_SUPPORTEDSIZES, paperOffer, setPaper, nullptr},
        {ICAP_XRESOLUTION, resolutionOffer, setResolution, nullptr},
        {ICAP_YRESOLUTION, resolutionOffer, setResolution, nullptr},
        {ICAP_PHYSICALWIDTH, physicalWidthOffer, setPhysicalSize, nullptr},
        {ICAP_PHYSICALHEIGHT, physicalHeightOffer, setPhysicalSize, nullptr},
    };
    for (const TEntry& entry : entries)
        if (entry.cap == cap) return &entry;
    return nullptr;
}

TW_UINT16 TSaneSource::capability(TW_UINT16 msg, TW_CAPABILITY* cap) {
    const bool reading = msg == MSG_GET || msg == MSG_GETCURRENT || msg == MSG_GETDEFAULT;
    const bool writing = msg == MSG_SET || msg == MSG_RESET;
    if (!reading && !writing) return fail(TWCC_BADPROTOCOL);
    // Changes are taken only in state 4, with the source open but not enabled, so the settings
    // cannot shift under a running batch. Reading has no such limit here.
    if (writing && state_ != 4) return fail(TWCC_SEQERROR);
    const TSaneCapabilities::TEntry* entry = TSaneCapabilities::Find(cap->Cap);
    if (!entry) return fail(TWCC_CAPUNSUPPORTED);
    TCapabilityOffer offer = entry->offer(*this);

    if (msg == MSG_SET) {
        TCapabilityRequest request;
        if (ReadCapabilityRequest(*cap, request) != TWCC_SUCCESS) return fail(TWCC_BADVALUE);
        // The copy has to be made before set runs, because set writes straight into settings_ and
        // checkedOnDevice() needs the old values both to see what changed and to put them back.
        const TSaneScanSettings before = settings_;
        return checkedOnDevice(before, entry->set(*this, request, offer));
    }
    // The offer was computed before the reset, so only its current value is refreshed. That is
    // enough, as a MSG_RESET is answered with one value.
    if (msg == MSG_RESET && entry->reset) offer.current = entry->reset(*this);
    // By the TWAIN convention the container now belongs to the application, which frees it.
    cap->hContainer = answerContainer(msg, offer, &cap->ConType);
    return cap->hContainer ? TWRC_SUCCESS : fail(TWCC_LOWMEMORY);
}

TW_UINT16 TSaneSource::checkedOnDevice(const TSaneScanSettings& before, TW_UINT16 result) {
    // A refused request, or one that left the settings equal, such as new units or a page count,
    // does not reach the device. TWRC_CHECKSTATUS is not a failure and goes on to be checked.
    if (result == TWRC_FAILURE || settings_ == before) return result;
    // The device itself is asked now, on the handle that will scan: a value it does not take is
    // refused here, before anything is fed, rather than dropped at the scan.
    if (dead_) return result;
    const std::vector<std::string> refused = device_->Apply(settings_).refused;
    // Apply() sends all the settings, so it may also refuse one that this request did not touch.
    // Only a refusal of something changed now counts: if just the resolution was set and the
    // device turns down the mode, the request still succeeds.
    auto refusedNow = [&](const char* what, bool changed) {
        return changed && std::find(refused.begin(), refused.end(), what) != refused.end();
    };
    if (refusedNow("source", settings_.source != before.source) ||
        refusedNow("mode", settings_.pixelType != before.pixelType) ||
        refusedNow("resolution", settings_.resolution != before.resolution) ||
        refusedNow("area", settings_.paper != before.paper || settings_.area != before.area)) {
        settings_ = before;
        return fail(TWCC_BADVALUE);
    }
    return result;
}

TW_UINT16 TSaneSource::imageLayout(TW_UINT16 msg, TW_IMAGELAYOUT* layout) {
    if ((msg == MSG_SET || msg == MSG_RESET) && state_ != 4) return fail(TWCC_SEQERROR);
    const TSaneScanSettings before = settings_;
    if (msg == MSG_SET) {
        // The frame is in the application's units; the resolution is needed to read one given in
        // pixels. A frame that gives no area, or one that does not fit the device, is refused
        // before the settings change.
        const auto area = ScanAreaFromFrame(layout->Frame, units_, settings_.resolution);
        if (!area || !AreaFits(*area, offer_.maxWidthMm, offer_.maxHeightMm))
            return fail(TWCC_BADVALUE);
        // The area takes precedence over the paper but does not erase it, so a MSG_RESET falls
        // back to the paper chosen before.
        settings_.area = area;
        return checkedOnDevice(before, TWRC_SUCCESS);
    }
    if (msg == MSG_RESET)
        settings_.area.reset();
    else if (msg != MSG_GET && msg != MSG_GETCURRENT)
        return fail(TWCC_BADPROTOCOL);
    // Without a part of its own the frame is the paper's, from the area's corner.
    TScanArea area{0, 0, offer_.maxWidthMm, offer_.maxHeightMm};
    if (settings_.area) {
        // Three cases in order: the area that was set, the paper cut to the device's size, or the
        // device's full size for a paper without a width. Legal, 355.6 mm long, on a glass of 297
        // mm gives a height of 297; a device limit of 0 counts as unknown and leaves the paper's
        // own size.
        area = *settings_.area;
    } else if (const TPaperSize& paper = PaperSizeByKey(settings_.paper); paper.widthMm > 0) {
        area.width =
            offer_.maxWidthMm > 0 ? std::min(paper.widthMm, offer_.maxWidthMm) : paper.widthMm;
        area.height =
            offer_.maxHeightMm > 0 ? std::min(paper.heightMm, offer_.maxHeightMm) : paper.heightMm;
    }
    *layout = TW_IMAGELAYOUT{FrameFromScanArea(area, units_, settings_.resolution), 1, 1, 1};
    // A reset can change what the device is asked for, so it goes through the same check as a set,
    // after the frame has been filled in.
    return msg == MSG_RESET ? checkedOnDevice(before, TWRC_SUCCESS) : TWRC_SUCCESS;
}
