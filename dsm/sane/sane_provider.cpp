// The SANE devices as a provider of the manager: listed slowly (device discovery), opened by
// their SANE name, which the identity carries as its family.
#include <algorithm>
#include <optional>
#include <utility>

#include "dsm/data_source.h"
#include "dsm/sane/sane_source.h"

namespace {

class TSaneDataSource : public TDataSource {
public:
    explicit TSaneDataSource(std::unique_ptr<TSaneSource> source) : source_(std::move(source)) {}

    TW_UINT16 Entry(TW_IDENTITY*, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                    TW_MEMREF data) override {
        return source_->Entry(dg, dat, msg, data);
    }
    bool CanClose() const override { return source_->State() == 4; }

private:
    std::unique_ptr<TSaneSource> source_;
};

// The first device whose product name is the given one.
std::optional<TSaneDeviceInfo> findByProductName(const std::string& name) {
    if (name.empty()) return std::nullopt;
    for (const TSaneDeviceInfo& device : SaneDevices())
        if (TwainString(SaneSourceIdentity(device).ProductName) == name) return device;
    return std::nullopt;
}

// The listed device whose identity has the given family (a device name cut to fit).
std::optional<TSaneDeviceInfo> findByFamily(const std::string& family) {
    if (family.empty() || !SaneDevicesReady()) return std::nullopt;
    for (const TSaneDeviceInfo& d : SaneDevices())
        if (TwainString(SaneSourceIdentity(d).ProductFamily) == family) return d;
    return std::nullopt;
}

// Vendor and model whole, which the identity's product name may hold cut.
std::string wholeName(const TSaneDeviceInfo& device) {
    std::string name = device.vendor;
    if (!device.model.empty()) name += (name.empty() ? "" : " ") + device.model;
    return name.empty() ? device.name : name;
}

class TSaneProvider : public TSourceProvider {
public:
    TSaneProvider() { SaneConnect(); }
    ~TSaneProvider() override { SaneDisconnect(); }

    bool ListsSlowly() const override { return true; }

    std::vector<TW_IDENTITY> ListSources() override {
        std::vector<TW_IDENTITY> identities;
        for (const TSaneDeviceInfo& device : SaneDevices())
            identities.push_back(SaneSourceIdentity(device));
        return identities;
    }

    TNames NamesOf(const TW_IDENTITY& identity) const override {
        if (const auto device = findByFamily(TwainString(identity.ProductFamily)))
            return {wholeName(*device), device->name};
        return {TwainString(identity.ProductName), TwainString(identity.ProductFamily)};
    }

    TSourceDescription Describe(const TW_IDENTITY& identity) override {
        const std::string family = TwainString(identity.ProductFamily);
        const TSaneDeviceInfo device =
            findByFamily(family).value_or(TSaneDeviceInfo{family, {}, {}, {}});
        TSourceDescription d{device.vendor, device.model, device.type};
        SANE_Status status = SANE_STATUS_GOOD;
        TSaneLoss loss = TSaneLoss::None;
        std::unique_ptr<TSaneDevice> opened;
        if (SaneInitialise()) opened = TSaneDevice::Open(device.name, &status, &loss);
        if (!opened) {
            d.problem = (loss != TSaneLoss::None ? SaneLossError(loss)
                                                 : DescribeSaneStatus(status, TSaneStage::Open))
                            .message.toStdString();
            return d;
        }
        const TSaneOffer offer = opened->Offer();
        const std::pair<TSanePixelType, const char*> modes[] = {{TSanePixelType::Rgb, "color"},
                                                                {TSanePixelType::Gray, "gray"},
                                                                {TSanePixelType::BlackWhite, "bw"}};
        for (const auto& [type, word] : modes)
            if (std::find(offer.pixelTypes.begin(), offer.pixelTypes.end(), type) !=
                offer.pixelTypes.end())
                d.modes.push_back(word);
        d.resolutions = offer.resolutions;
        if (offer.resolutionRange)
            d.resolutionRange =
                TSourceDescription::TRange{offer.resolutionRange->min, offer.resolutionRange->max,
                                           offer.resolutionRange->step};
        for (const std::string& source : offer.sources) {
            const char* kind = IsDuplexSource(source)    ? "duplex"
                               : IsFeederSource(source)  ? "feeder"
                               : IsFlatbedSource(source) ? "flatbed"
                                                         : "other";
            d.sources.emplace_back(source, kind);
        }
        d.areaWidthMm = offer.maxWidthMm;
        d.areaHeightMm = offer.maxHeightMm;
        return d;
    }

    // Every SANE device name has its backend before a colon; the virtual scanner's has none.
    // A request by product name alone (velorin-scan --source) needs the device list.
    bool Owns(const TW_IDENTITY& identity) const override {
        const std::string family = TwainString(identity.ProductFamily);
        if (!family.empty()) return family.find(':') != std::string::npos;
        return findByProductName(TwainString(identity.ProductName)).has_value();
    }

    std::unique_ptr<TDataSource> Open(const TW_IDENTITY& identity, const TNames& names, HWND,
                                      TW_UINT16& conditionCode) override {
        std::optional<TSaneDeviceInfo> device;
        const std::string family = TwainString(identity.ProductFamily);
        if (family.empty()) {
            device = findByProductName(TwainString(identity.ProductName));
        } else {
            // The listed record has the model apart from the vendor.
            device = findByFamily(family);
        }
        if (!device) {
            // A scanner remembered from an earlier run is opened by its name without a search.
            device = TSaneDeviceInfo{
                family, TwainString(identity.Manufacturer), TwainString(identity.ProductName), {}};
            if (device->model.rfind(device->vendor + " ", 0) == 0)
                device->model.erase(0, device->vendor.size() + 1);
            // A twin's name carries its device name, which is no part of the model.
            const std::string suffix = " (" + family + ")";
            if (device->model.size() > suffix.size() &&
                device->model.compare(device->model.size() - suffix.size(), suffix.size(),
                                      suffix) == 0)
                device->model.erase(device->model.size() - suffix.size());
        }
        if (device->name.empty()) {
            conditionCode = TWCC_NODS;
            return nullptr;
        }
        // The windows carry the whole name the manager lists, which tells twins apart.
        device->title = names.title.empty() ? TwainString(identity.ProductName) : names.title;
        std::unique_ptr<TSaneSource> source = TSaneSource::Open(*device, &conditionCode);
        if (!source) return nullptr;
        return std::make_unique<TSaneDataSource>(std::move(source));
    }
};

const TSourceProviderRegistration registration(10, "SANE", [] {
    return std::unique_ptr<TSourceProvider>(std::make_unique<TSaneProvider>());
});

}  // namespace
