#pragma once
// What velorin-scan does once its arguments are parsed: one acquisition through the TWAIN layer,
// every page saved by the very code the windows use.
#include <cstddef>
#include <optional>
#include <string>

#include "cli/options.h"
#include "platform/system/velorin_system.h"

// Exit statuses.
enum : int {
    ExitSaved = 0,
    ExitNothingScanned = 1,
    ExitUsage = 2,  // also a failed check of the target
    ExitWriteFailed = 3,
    ExitPagesLost = 4,  // pages were saved, but at least one was refused or failed to arrive
};

// The manager's answer when the named scanner is not there: the open step failed with "no data
// source".
bool NoSuchSourceNoted();

// The scanners, one name a line, or with json one JSON array of what each is and offers.
int RunSources(bool json);
int RunFilesScan(const TScanOptions& options);
int RunPdfScan(const TScanOptions& options);
