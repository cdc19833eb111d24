/*
 * Takes a coarse scan of the whole area, turns its DIB into a QImage and computes the rectangles
 * for showing it. ScanSanePreview applies the preview settings, then runs the start and the
 * reading as two tasks that share one Job. Afterwards it cancels the scan and puts the chosen
 * settings back before it sorts out the outcome; a lost device ends the call before that. The
 * other functions keep no state and can be used on their own.
 */
#include "dsm/sane/sane_preview.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/gdi/dib_header.h"
#include "platform/gdi/gdi_types.h"

namespace {

constexpr int kLowestPreviewDpi = 50;

// 210 mm at 50 dpi is 413.39, so 413 pixels.
int pixelsFor(double mm, int dpi) {
    return static_cast<int>(std::lround(mm * dpi / 25.4));
}

}  // namespace

int SanePreviewResolution(const std::vector<int>& resolutions) {
    if (resolutions.empty()) return 0;
    int best = 0;
    // From 25, 75 and 300 this picks 75. With 20 and 40 nothing reaches the limit, best stays 0
    // and the minimum, 20, is returned below.
    for (int dpi : resolutions)
        if (dpi >= kLowestPreviewDpi && (best == 0 || dpi < best)) best = dpi;
    return best != 0 ? best : *std::min_element(resolutions.begin(), resolutions.end());
}

TSaneScanSettings SanePreviewSettings(const TSaneScanSettings& chosen, const TSaneOffer& offer) {
    TSaneScanSettings settings = FitSettings(chosen, offer);
    // With no resolution offered, the one from FitSettings stays.
    if (const int dpi = SanePreviewResolution(offer.resolutions); dpi > 0)
        settings.resolution = dpi;
    settings.paper = "Max";
    return settings;
}

bool SanePreviewPossible(const TSaneScanSettings& chosen) {
    // An empty source name counts as no feeder.
    return chosen.source.empty() || !IsFeederSource(chosen.source);
}

QImage SaneDibToImage(HGLOBAL dib) {
    const size_t size = GlobalSize(dib);
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(dib));
    if (!bytes) return {};
    // Unlocks the block on every return below, including the early ones.
    struct Unlock {
        HGLOBAL dib;
        ~Unlock() { GlobalUnlock(dib); }
    } unlock{dib};
    const std::optional<TDibHeader> read = ReadDibHeader(bytes, size);
    if (!read) return {};
    const BITMAPINFOHEADER& h = read->header;
    const int bits = h.biBitCount;
    // INT32_MIN has no positive counterpart in 32 bits, so it cannot serve as a top-down height.
    if (h.biSize < sizeof h || h.biCompression != 0 || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biHeight == INT32_MIN || (bits != 1 && bits != 8 && bits != 24))
        return {};
    const int64_t width = h.biWidth;
    const int64_t height = read->rows;
    const uint64_t colours = bits == 24 ? 0 : read->declaredColours;
    // A table may be shorter than the depth allows but not longer: 3 colours at 1 bit are refused.
    if (colours > (1u << (bits == 24 ? 0 : bits))) return {};
    const uint64_t stride = read->stride;
    const uint64_t offset = h.biSize + 4 * colours;
    // The first test keeps the subtraction from wrapping. Dividing by the stride avoids a product
    // of height and stride that a false header could make overflow.
    if (offset > size || (size - offset) / stride < static_cast<uint64_t>(height)) return {};

    const QImage::Format format = bits == 24  ? QImage::Format_BGR888
                                  : bits == 8 ? QImage::Format_Indexed8
                                              : QImage::Format_Mono;
    QImage image(static_cast<int>(width), static_cast<int>(height), format);
    if (image.isNull()) return {};
    if (bits != 24) {
        QList<QRgb> table;
        // Found through biSize, since a longer header moves the table back.
        const auto* quads = reinterpret_cast<const RGBQUAD*>(bytes + h.biSize);
        for (uint64_t i = 0; i < colours; ++i)
            table.push_back(qRgb(quads[i].rgbRed, quads[i].rgbGreen, quads[i].rgbBlue));
        // Every index a pixel can hold must name a colour, even past a short table.
        table.resize(1 << bits, qRgb(0, 0, 0));
        image.setColorTable(table);
    }
    // QImage rows hold the DIB's bytes as they are; only their order differs.
    const size_t rowBytes = std::min<size_t>(stride, image.bytesPerLine());
    const bool bottomUp = read->bottomUp;
    for (int64_t y = 0; y < height; ++y) {
        const int64_t from = bottomUp ? height - 1 - y : y;
        std::memcpy(image.scanLine(static_cast<int>(y)), bytes + offset + from * stride, rowBytes);
    }
    if (h.biXPelsPerMeter > 0) image.setDotsPerMeterX(h.biXPelsPerMeter);
    if (h.biYPelsPerMeter > 0) image.setDotsPerMeterY(h.biYPelsPerMeter);
    return image;
}

QRect SanePaperFrame(const TPaperSize& paper, QSize picture, int dpi) {
    if (picture.isEmpty()) return {};
    if (paper.widthMm <= 0 || paper.heightMm <= 0 || dpi <= 0) return QRect(QPoint(0, 0), picture);
    // 210 mm at 50 dpi on a picture 400 pixels wide is cut from 413 to 400. The lower limit of 1
    // keeps a tiny paper visible.
    return QRect(0, 0, std::clamp(pixelsFor(paper.widthMm, dpi), 1, picture.width()),
                 std::clamp(pixelsFor(paper.heightMm, dpi), 1, picture.height()));
}

QRect SaneFitInto(QSize content, QSize box) {
    if (content.isEmpty() || box.isEmpty()) return {};
    // Very thin content can scale to nothing: 1000x1 in a 100x100 box becomes 100x0, is raised to
    // 100x1 and placed at (0, 49).
    const QSize scaled = content.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return QRect(QPoint((box.width() - scaled.width()) / 2, (box.height() - scaled.height()) / 2),
                 scaled);
}

TSanePreviewResult ScanSanePreview(TSaneDevice& device, const TSaneScanSettings& chosen,
                                   TSaneTaskView view) {
    TSanePreviewResult result;
    // The plan holds what will really be scanned, so the reading below and the reported resolution
    // use it and not the requested settings.
    const TSaneScanPlan plan = device.Apply(SanePreviewSettings(chosen, device.Offer()));
    result.resolution = plan.resolution;
    TSaneDevice* scanned = &device;
    view.cancelDevice = scanned;

    // Shared with the task thread; the picture goes with the last owner.
    struct Job {
        SANE_Status started = SANE_STATUS_GOOD;
        TSanePageResult page;
        ~Job() {
            if (page.dib) GlobalFree(page.dib);
        }
    };
    // Both tasks hold their own reference, so a task that outlives the wait still writes into
    // valid memory.
    auto job = std::make_shared<Job>();
    view.progress = std::make_shared<TSaneReadProgress>();
    TSaneTaskEnd end = RunSaneTask([job, scanned] { job->started = scanned->Start(); }, view);
    // Reading needs a started frame, so it is skipped after a timeout, a cancel, a refused start
    // or a lost worker.
    if (end == TSaneTaskEnd::Finished && job->started == SANE_STATUS_GOOD && !device.Lost()) {
        // A fresh object, so that byte counts and heartbeats of the start do not run on into the
        // reading.
        view.progress = std::make_shared<TSaneReadProgress>();
        end = RunSaneTask(
            [job, scanned, progress = view.progress, plan] {
                job->page = ReadSanePage(*scanned, plan.pixelType, plan.resolution, *progress);
            },
            view);
    }
    // A task given up on has killed the worker: the device is lost then.
    if (!device.Lost()) device.Cancel();
    if (device.Lost()) {
        result.end = TSanePreviewEnd::DeviceLost;
        result.error = SaneLossError(device.Loss());
        return result;
    }
    // The real scan is taken with the window's settings, not the preview's.
    device.Apply(chosen);

    // If the start failed, no page was read and page.status still holds its initial GOOD, so the
    // start's status comes first.
    const SANE_Status status = job->started != SANE_STATUS_GOOD ? job->started : job->page.status;
    // How the task ended is checked before the status, which may still be GOOD when a task was cut
    // short. Branches that set no end leave it at Failed.
    if (end == TSaneTaskEnd::TimedOut) {
        result.error = SaneTimeoutError();
    } else if (end == TSaneTaskEnd::Cancelled || status == SANE_STATUS_CANCELLED) {
        result.end = TSanePreviewEnd::Cancelled;
    } else if (status != SANE_STATUS_GOOD) {
        result.error = DescribeSaneStatus(
            status, job->started != SANE_STATUS_GOOD ? TSaneStage::Start : TSaneStage::Read);
    } else {
        result.picture = SaneDibToImage(job->page.dib);
        // An unreadable DIB is reported as lack of memory too.
        if (result.picture.isNull())
            result.error = DescribeSaneStatus(SANE_STATUS_NO_MEM, TSaneStage::Read);
        else
            result.end = TSanePreviewEnd::Shown;
    }
    return result;
}
