#pragma once
// An open SANE device and what its own options offer, mapped onto the few choices a TWAIN
// source and its window make: paper source, pixel type, resolution, scan area.
#include <sane/sane.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dsm/sane/sane_dib.h"
#include "dsm/sane/sane_settings.h"
#include "dsm/sane/sane_worker_process.h"

struct TSaneOffer {
    std::vector<std::string> sources;        // the device's values; empty: no choice of source
    std::vector<TSanePixelType> pixelTypes;  // ascending
    std::vector<int> resolutions;            // ascending
    struct TRange {
        double min = 0, max = 0, step = 0;
    };
    std::optional<TRange> resolutionRange;  // the device's own, when it gives a range
    double maxWidthMm = 0;                  // 0: the device gives no scan area
    double maxHeightMm = 0;
};

// The pixel type a device's scan mode gives, by its name; nothing for one that is none of the
// three (colour lineart, infrared...).
std::optional<TSanePixelType> ClassifySaneMode(const std::string& mode);

// True for a source value that names a document feeder (any side).
bool IsFeederSource(const std::string& source);
// True for the feeder that scans both sides of each sheet.
bool IsDuplexSource(const std::string& source);
// The glass ("Flatbed", "Normal").
bool IsFlatbedSource(const std::string& source);
// A feeder that scans the front sides only (no duplex, no back side).
bool IsPlainFeederSource(const std::string& source);
// The text the window shows for a source value.
std::string SourceTitle(const std::string& source);

// True when the paper lies within the device's scan area (the whole area always does, and so
// does any paper of a device that gives no area).
bool PaperFits(const TPaperSize& paper, const TSaneOffer& offer);

// True for a resolution of the device's list, or of its range on the range's steps.
bool ResolutionOffered(int dpi, const TSaneOffer& offer);

// The settings moved onto what the device offers: an unknown source gives way to the first,
// a pixel type to the nearest offered, a resolution the device does not offer to the nearest
// of its list.
TSaneScanSettings FitSettings(TSaneScanSettings settings, const TSaneOffer& offer);

// What one scan with applied settings will deliver.
struct TSaneScanPlan {
    TSanePixelType pixelType = TSanePixelType::Rgb;
    int resolution = 300;
    bool feeder = false;
    // The settings the device did not take ("source", "mode", "resolution", "area"): a scan
    // with them would not be what was asked for.
    std::vector<std::string> refused;
};

// One option of a device as the driver describes it.
struct TSaneOptionInfo {
    SANE_Int index = 0;
    std::string name;
    SANE_Value_Type type = SANE_TYPE_BOOL;
    SANE_Unit unit = SANE_UNIT_NONE;
    SANE_Int size = 0;
    SANE_Int cap = 0;
    SANE_Constraint_Type constraintType = SANE_CONSTRAINT_NONE;
    std::vector<std::string> strings;  // a string list
    std::vector<SANE_Word> words;      // a word list
    SANE_Range range{};                // a range
};

// A device opened in the session's SANE worker. Every call goes to the worker within its time
// limit; once the worker is lost (killed after a limit, or crashed) the device is too, and its
// calls fail at once without reaching any driver.
class TSaneDevice {
public:
    // Blocking: run it off the user-interface thread. Null with *status set on failure; a
    // worker lost in the call leaves SANE_STATUS_IO_ERROR and says why in *loss.
    static std::unique_ptr<TSaneDevice> Open(const std::string& name, SANE_Status* status,
                                             TSaneLoss* loss = nullptr);
    ~TSaneDevice();
    TSaneDevice(const TSaneDevice&) = delete;
    TSaneDevice& operator=(const TSaneDevice&) = delete;

    const std::string& Name() const { return name_; }
    // The worker went, and the device with it: nothing reaches the driver any more.
    bool Lost() const { return worker_->Lost(); }
    TSaneLoss Loss() const { return worker_->Loss(); }
    // Kills the worker the device lives in: a call of it did not come back in time.
    void Kill() { worker_->Kill(TSaneLoss::TimedOut); }

    TSaneOffer Offer() const;
    // Sets the device's options for the settings (fitted first) and says what comes out, and
    // what it refused.
    TSaneScanPlan Apply(const TSaneScanSettings& settings);

    // The device's options by name, for what the mapping above does not cover.
    bool SetString(const char* option, const std::string& value);
    bool SetNumber(const char* option, double value);  // SANE_Int or SANE_Fixed alike
    bool SetBool(const char* option, bool value);
    std::optional<std::string> GetString(const char* option) const;
    std::optional<double> GetNumber(const char* option) const;

    // The SANE calls of a scan, each in the worker within its limit; a lost device answers
    // SANE_STATUS_IO_ERROR.
    SANE_Status Start();
    SANE_Status Parameters(SANE_Parameters* parameters);
    // Reads the started frame to its end, handing on each piece as it comes.
    SANE_Status ReadFrame(const std::function<void(const uint8_t*, size_t)>& onData);
    // Ends the scan or batch in progress and waits for the driver to say so.
    void Cancel();
    // Asks a running start or read to end; from any thread, without waiting.
    void Interrupt();
    // Closes the handle (the destructor does, when this has not); a close past its limit
    // loses the device.
    void Close();

private:
    TSaneDevice(std::string name, std::shared_ptr<TSaneWorkerLink> worker, int32_t handle)
        : name_(std::move(name)), worker_(std::move(worker)), handle_(handle) {}
    struct Found {
        SANE_Int index = -1;
        const TSaneOptionInfo* descriptor = nullptr;
    };
    const std::vector<TSaneOptionInfo>& options() const;
    Found find(const char* option) const;
    std::optional<std::vector<uint8_t>> getValue(const Found& f) const;
    bool setValue(const Found& f, const void* value, size_t size);
    std::vector<std::string> stringList(const char* option) const;
    std::vector<double> numberList(const char* option) const;
    std::optional<std::pair<double, double>> numberRange(const char* option) const;
    // The resolution range's quantisation; 0 for none or a list.
    double resolutionStep() const;
    std::string modeFor(TSanePixelType type, bool* needsDepth1) const;
    bool setGeometry(const TScanArea& area, int dpi);

    std::string name_;
    std::shared_ptr<TSaneWorkerLink> worker_;
    int32_t handle_;
    bool closed_ = false;
    // The descriptions, fetched once and again after every change of a value (which leaves a
    // Found's descriptor dangling: only its index is used past a change).
    mutable std::optional<std::vector<TSaneOptionInfo>> options_;
};
