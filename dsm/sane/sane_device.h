#pragma once
// An open SANE device and what its own options offer, mapped onto the few choices a TWAIN
// source and its window make: paper source, pixel type, resolution, scan area.
#include <sane/sane.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dsm/sane/sane_dib.h"
#include "dsm/sane/sane_settings.h"

struct TSaneOffer {
    std::vector<std::string> sources;        // the device's values; empty: no choice of source
    std::vector<TSanePixelType> pixelTypes;  // ascending
    std::vector<int> resolutions;            // ascending
    double maxWidthMm = 0;                   // 0: the device gives no scan area
    double maxHeightMm = 0;
};

// The pixel type a device's scan mode gives, by its name; nothing for one that is none of the
// three (colour lineart, infrared...).
std::optional<TSanePixelType> ClassifySaneMode(const std::string& mode);

// True for a source value that names a document feeder (any side).
bool IsFeederSource(const std::string& source);
// The text the window shows for a source value.
std::string SourceTitle(const std::string& source);

// The settings moved onto what the device offers: an unknown source gives way to the first,
// a pixel type to the nearest offered, the resolution to the nearest offered.
TSaneScanSettings FitSettings(TSaneScanSettings settings, const TSaneOffer& offer);

// What one scan with applied settings will deliver.
struct TSaneScanPlan {
    TSanePixelType pixelType = TSanePixelType::Rgb;
    int resolution = 300;
    bool feeder = false;
};

class TSaneDevice {
public:
    // Blocking: run it off the user-interface thread. Null with *status set on failure.
    static std::unique_ptr<TSaneDevice> Open(const std::string& name, SANE_Status* status);
    ~TSaneDevice();
    TSaneDevice(const TSaneDevice&) = delete;
    TSaneDevice& operator=(const TSaneDevice&) = delete;

    SANE_Handle Handle() const { return handle_; }
    const std::string& Name() const { return name_; }
    // A thread is stuck inside the driver with this handle: it is never closed.
    void Abandon() { abandoned_ = true; }
    bool Abandoned() const { return abandoned_; }

    TSaneOffer Offer() const;
    // Sets the device's options for the settings (fitted first) and says what comes out.
    TSaneScanPlan Apply(const TSaneScanSettings& settings);

    // The device's options by name, for what the mapping above does not cover.
    bool SetString(const char* option, const std::string& value);
    bool SetNumber(const char* option, double value);  // SANE_Int or SANE_Fixed alike
    bool SetBool(const char* option, bool value);
    std::optional<std::string> GetString(const char* option) const;
    std::optional<double> GetNumber(const char* option) const;

private:
    TSaneDevice(std::string name, SANE_Handle handle) : name_(std::move(name)), handle_(handle) {}
    struct Found {
        SANE_Int index = -1;
        const SANE_Option_Descriptor* descriptor = nullptr;
    };
    Found find(const char* option) const;
    std::vector<std::string> stringList(const char* option) const;
    std::vector<double> numberList(const char* option) const;
    std::optional<std::pair<double, double>> numberRange(const char* option) const;
    std::string modeFor(TSanePixelType type, bool* needsDepth1) const;
    bool setGeometry(double widthMm, double heightMm, int dpi);

    std::string name_;
    SANE_Handle handle_;
    bool abandoned_ = false;
};
