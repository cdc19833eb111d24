#pragma once
// Reading one page from a started SANE scan into a DIB. Runs on a worker thread: everything it
// touches is the handle and the job record, which outlives the thread even when the operator's
// side has to give up on a device that stopped answering.
#include <sane/sane.h>

#include <atomic>
#include <cstdint>
#include <string>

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
// of a three-pass scan are started here. Never calls sane_cancel: that is the caller's.
TSanePageResult ReadSanePage(SANE_Handle handle, TSanePixelType target, int dpi,
                             TSaneReadProgress& progress);
