#pragma once
// A quick look at the whole scan area before the real scan: the settings it is taken with, the
// scan itself (the same worker, progress window, timeout and messages as a page) and what the
// window needs to show it. The picture never leaves the source as a page.
#include <QImage>
#include <QRect>
#include <QSize>

#include "dsm/sane/sane_device.h"
#include "dsm/sane/sane_errors.h"
#include "dsm/sane/sane_task.h"

// The lowest offered resolution of at least 50 dpi, else the lowest; 0 when none is offered.
int SanePreviewResolution(const std::vector<int>& resolutions);

// The chosen source and mode over the whole scan area at the preview resolution.
TSaneScanSettings SanePreviewSettings(const TSaneScanSettings& chosen, const TSaneOffer& offer);

// A feeder would eat a sheet for the look.
bool SanePreviewPossible(const TSaneScanSettings& chosen);

// A packed DIB as the page reader makes it (24-bit, 8-bit or 1-bit with its table); a null
// image for a block that is not one.
QImage SaneDibToImage(HGLOBAL dib);

// Where a paper size lies on a picture of the whole scan area taken at dpi: at the area's
// top-left corner, cut to the area as the device cuts it. The whole picture for "Max".
QRect SanePaperFrame(const TPaperSize& paper, QSize picture, int dpi);

// The content scaled to fit the box, kept in proportion and centred.
QRect SaneFitInto(QSize content, QSize box);

enum class TSanePreviewEnd {
    Shown,       // the picture is there
    Cancelled,   // the operator pressed "Отмена"
    Failed,      // the device reported an error or went silent; the device is usable again
    DeviceLost,  // a call never came back or the driver crashed: the worker and device are gone
};

struct TSanePreviewResult {
    TSanePreviewEnd end = TSanePreviewEnd::Failed;
    TSaneError error;  // for Failed and DeviceLost
    QImage picture;
    int resolution = 0;  // dots per inch of the picture
};

// Scans the preview and puts the device's options back to the chosen settings afterwards (not
// after DeviceLost: the device is gone). Call it on the user-interface thread or any other;
// view.cancelDevice and view.progress are filled in here.
TSanePreviewResult ScanSanePreview(TSaneDevice& device, const TSaneScanSettings& chosen,
                                   TSaneTaskView view);
