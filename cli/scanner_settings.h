#pragma once
// Putting the tool's scanner options to the source through its capabilities, in state 4 of the
// acquisition before the source is enabled. An option the source refuses ends the acquisition
// with one line naming the option and the values the source offers.
#include <string>

#include "cli/options.h"

// Puts the request to the source of every following acquisition, until it is called with null;
// the request must live until then. An empty request changes nothing (the source's stored
// settings hold).
void PutScannerRequestBeforeEnable(const TScannerRequest* request);

// The refusal line of the last acquisition ("" when every option was taken, or when no request
// is in force).
const std::string& ScannerSettingsRefusal();
