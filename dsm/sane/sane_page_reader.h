#pragma once
// Reading one page from a started SANE scan into a DIB: the device's frames come from the worker
// process piece by piece and become DIB rows as they arrive. Runs on the thread of the SANE
// tasks while the user-interface thread shows the progress.
#include <sane/sane.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "dsm/sane/sane_device.h"
#include "dsm/sane/sane_dib.h"

struct TSaneReadProgress {
    std::atomic<int64_t> bytesRead{0};
    std::atomic<int64_t> bytesExpected{0};  // 0 while the height is unknown
    // Bumped on every answer of the device, so a waiting side can tell a hung device.
    std::atomic<uint32_t> heartbeat{0};
};

struct TSanePageResult {
    SANE_Status status = SANE_STATUS_GOOD;
    HGLOBAL dib = nullptr;  // set only with SANE_STATUS_GOOD; the caller owns it
    std::string detail;     // what was wrong with the data the device sent
};

// Reads every frame of the page whose first frame sane_start has already started; later frames
// of a three-pass scan are started here. Never cancels: that is the caller's.
TSanePageResult ReadSanePage(TSaneDevice& device, TSanePixelType target, int dpi,
                             TSaneReadProgress& progress);
