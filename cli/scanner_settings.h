#pragma once
// Putting the tool's scanner options to the source through its capabilities, in state 4 of the
// acquisition before the source is enabled. An option the source refuses ends the acquisition
// with one line naming the option and the values the source offers.
#include <string>

#include "cli/options.h"

// Puts the request to the source of every following acquisition; an empty request changes
// nothing (the source's stored settings hold). Taken away again when the object goes.
class TScannerSettings {
public:
    explicit TScannerSettings(const TScannerRequest& request);
    ~TScannerSettings();
    TScannerSettings(const TScannerSettings&) = delete;
    TScannerSettings& operator=(const TScannerSettings&) = delete;

    // The line of the last refusal ("" when every option was taken).
    const std::string& Refusal() const { return refusal_; }

    // Called by the layer; public for its hook.
    bool PutToSource();

private:
    TScannerRequest request_;
    std::string refusal_;
};

// The refusal of the settings in force, "" when none (or when no settings are in force).
const std::string& ScannerSettingsRefusal();
