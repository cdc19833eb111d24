// The SANE devices as a provider of the manager: listed slowly (device discovery), opened by
// their SANE name, which the identity carries as its family.
#include <algorithm>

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

    // Every SANE device name has its backend before a colon; the virtual scanner's has none.
    bool Owns(const TW_IDENTITY& identity) const override {
        return TwainString(identity.ProductFamily).find(':') != std::string::npos;
    }

    std::unique_ptr<TDataSource> Open(const TW_IDENTITY& identity, HWND,
                                      TW_UINT16& conditionCode) override {
        TSaneDeviceInfo device;
        device.name = TwainString(identity.ProductFamily);
        device.vendor = TwainString(identity.Manufacturer);
        device.model = TwainString(identity.ProductName);
        // The listed record, when the search ran, has the model apart from the vendor.
        if (SaneDevicesReady()) {
            const std::vector<TSaneDeviceInfo> devices = SaneDevices();
            const auto it = std::find_if(devices.begin(), devices.end(),
                                         [&](const auto& d) { return d.name == device.name; });
            if (it != devices.end()) device = *it;
        } else if (device.model.rfind(device.vendor + " ", 0) == 0) {
            device.model.erase(0, device.vendor.size() + 1);
        }
        std::unique_ptr<TSaneSource> source = TSaneSource::Open(device, &conditionCode);
        if (!source) return nullptr;
        return std::make_unique<TSaneDataSource>(std::move(source));
    }
};

const TSourceProviderRegistration registration(10, "SANE", [] {
    return std::unique_ptr<TSourceProvider>(std::make_unique<TSaneProvider>());
});

}  // namespace
