#pragma once
// The scan settings of one SANE device, remembered in the manager's settings file under a
// section of the device's own name, so that two identical scanners keep their own.
#include <string>
#include <vector>

#include <optional>

#include "dsm/sane/sane_dib.h"
#include "dsm/scan_area.h"

struct TPaperSize {
    const char* key;    // as stored: "A4"
    const char* title;  // the source text; shown through the catalogue
    double widthMm;     // 0: the device's whole scan area
    double heightMm;
};

const std::vector<TPaperSize>& PaperSizes();
// The entry for the key; A4 for an unknown one.
const TPaperSize& PaperSizeByKey(const std::string& key);

struct TSaneScanSettings {
    std::string source;  // the device's own value; empty: the device's default
    TSanePixelType pixelType = TSanePixelType::Rgb;
    int resolution = 300;
    std::string paper = "A4";
    // A part of the scan area an application asked for, in place of the paper; never stored.
    std::optional<TScanArea> area = std::nullopt;

    bool operator==(const TSaneScanSettings&) const = default;
};

// $XDG_CONFIG_HOME/velorin/twain.ini, ~/.config when the variable is unset or empty.
std::string SaneSettingsFile();
std::string SaneSettingsSection(const std::string& deviceName);

// Missing or unreadable keys keep the defaults above.
TSaneScanSettings LoadSaneSettings(const std::string& fileName, const std::string& deviceName);
// False when the file could not be written.
bool SaveSaneSettings(const std::string& fileName, const std::string& deviceName,
                      const TSaneScanSettings& settings);
