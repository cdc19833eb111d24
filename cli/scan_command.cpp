#include "cli/scan_command.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/auto_save_checks.h"
#include "app/file_naming.h"
#include "app/page_saver.h"
#include "app/resize_plan.h"
#include "app/settings.h"
#include "pdf/pdf_encoded_page.h"
#include "pdfscan/pdf_export.h"
#include "platform/gdi/bitmap.h"
#include "platform/threads/work_pool.h"
#include "twain/twain.h"
#include "twain/twain_records.h"

namespace {

void progress(const TScanOptions& options, int page, int width, int height,
              const std::string& file) {
    if (options.quiet) return;
    std::fprintf(stderr, "velorin-scan: page %d (%d x %d) -> %s\n", page, width, height,
                 file.c_str());
}

void failure(const std::string& text) {
    std::fprintf(stderr, "velorin-scan: %s\n", text.c_str());
}

// A scanner named with --source that is not there has been said already, plainly; anything
// else (a default scanner that has gone too) delivered nothing.
int nothingScanned(const TScanOptions& options) {
    if (!options.source.empty() && NoSuchSourceNoted()) return ExitUsage;
    failure("no page was scanned");
    return ExitNothingScanned;
}

// Paints a delivered page into the bitmap (24 bits).
void paintPage(HGLOBAL dib, TBitmap& bitmap) {
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(TWAIN_DibPixelWidth(dib), TWAIN_DibPixelHeight(dib));
    TWAIN_PaintDib(bitmap.Canvas().Handle(), 0, 0, bitmap.Width(), bitmap.Height(), dib, 0, 0);
}

// The pages one acquisition delivered, freed as they are taken or when the scan ends early.
// Distinct pages may be taken on distinct threads; the list itself is only read meanwhile.
class TAcquiredPages {
public:
    // False when the acquisition delivered nothing usable: a null result (cancelled, closed or
    // failed last transfer) or no page at all.
    bool Acquire() {
        const HGLOBAL last = TWAIN_AcquireImages(nullptr, 0);
        count_ = TWAIN_ImageCount();
        taken_.assign(std::size_t(std::max(count_, 0)), 0);
        if (last == nullptr) {
            FreeRest();
            return false;
        }
        return count_ > 0;
    }
    int Count() const { return count_; }
    // Paints page i into the bitmap (24 bits) and frees its DIB.
    void TakePage(int i, TBitmap& bitmap) {
        const HGLOBAL dib = TWAIN_ImageAt(i);
        taken_[std::size_t(i)] = 1;
        paintPage(dib, bitmap);
        TWAIN_FreeDib(dib);
    }
    void FreeRest() {
        for (int i = 0; i < count_; ++i) {
            if (taken_[std::size_t(i)]) continue;
            taken_[std::size_t(i)] = 1;
            TWAIN_FreeDib(TWAIN_ImageAt(i));
        }
    }
    ~TAcquiredPages() { FreeRest(); }

private:
    int count_ = 0;
    std::vector<char> taken_;  // one byte per page, each written by the thread taking it
};

// The options set as the operator would set the main window's controls, through the same
// rules (the spin boxes' ranges, the proportion rules), so the tool saves as the window does.
PageSaveOptions pageSaveOptions(const TScanOptions& options) {
    TMainSettings settings;
    settings.SetQuality(options.quality);
    if (!options.width && !options.height) {
        settings.SetPercent(options.percent.value_or(100));
        return PageSaveOptionsFrom(settings);
    }
    settings.SetResizeToSize(true);
    if (options.width) settings.SetWidth(*options.width);
    if (options.height) settings.SetHeight(*options.height);
    if (options.width && options.height && options.keep == TKeepSide::None) {
        settings.SetProportional(false);
    } else if (options.keep == TKeepSide::Height || !options.width) {
        settings.SetFitHeight(true);
    } else {
        settings.SetFitWidth(true);
    }
    return PageSaveOptionsFrom(settings);
}

// A page handed over by the layer, freed when its last owner lets go of it (a job that never
// ran included).
struct TOwnedDib {
    HGLOBAL dib = nullptr;
    explicit TOwnedDib(HGLOBAL handle) : dib(handle) {}
    ~TOwnedDib() { Free(); }
    TOwnedDib(const TOwnedDib&) = delete;
    TOwnedDib& operator=(const TOwnedDib&) = delete;
    void Free() {
        TWAIN_FreeDib(dib);
        dib = nullptr;
    }
};

// A delivered page as the PDF's image, freeing the DIB as soon as it has been read. A 24-bit
// page is encoded straight from the DIB's bottom-up rows: the same bytes and fingerprint as the
// page painted into a bitmap, without the copy. Runs on a worker.
TEncodedJpegPage EncodeDibAsJpeg(TOwnedDib& owned, const TJpegPageSettings& settings) {
    const HGLOBAL dib = owned.dib;
    if (const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib))) {
        const bool plain = header->biBitCount == 24 && header->biCompression == BI_RGB &&
                           header->biHeight > 0 && header->biWidth > 0 && TWAIN_DibIsDrawable(dib);
        if (plain) {
            const int width = int(header->biWidth);
            const int height = int(header->biHeight);
            const std::ptrdiff_t stride = (std::ptrdiff_t(width) * 24 + 31) / 32 * 4;
            const uint8_t* bottom = TWAIN_DibPixelData(header);
            TEncodedJpegPage page = EncodeJpegRows(bottom + std::ptrdiff_t(height - 1) * stride,
                                                   -stride, width, height, settings);
            GlobalUnlock(dib);
            owned.Free();
            return page;
        }
        GlobalUnlock(dib);
    }
    TBitmap bitmap;
    paintPage(dib, bitmap);
    owned.Free();
    return EncodeJpegPage(bitmap, settings);
}

}  // namespace

bool NoSuchSourceNoted() {
    constexpr int OpenSourceFailed = 4;
    return TWAIN_NotedError() == OpenSourceFailed && TWAIN_NotedConditionCode() == TWCC_NODS;
}

int RunSources() {
    struct Listing {
        int count = 0;
        bool defaultListed = false;
    } listing;
    const int found = TWAIN_EnumerateSources(
        [](const char* productName, int isDefault, void* context) {
            std::printf("%s %s\n", isDefault ? "*" : " ", productName);
            auto* seen = static_cast<Listing*>(context);
            ++seen->count;
            seen->defaultListed = seen->defaultListed || isDefault;
        },
        &listing);
    if (found < 0) {
        failure("the data source manager could not be opened");
        return ExitNothingScanned;
    }
    // Without a choice the first scanner is the default, so none marked means the chosen one
    // was not found.
    if (found > 0 && !listing.defaultListed)
        failure("the default scanner was not found (connect it, or name another with --source)");
    return ExitSaved;
}

int RunFilesScan(const TScanOptions& options) {
    if (auto message = CheckAutoSaveFields(options.dir, options.name)) {
        failure(message->text);
        return ExitUsage;
    }
    const PageSaveOptions save = pageSaveOptions(options);

    TAcquiredPages pages;
    if (!pages.Acquire()) return nothingScanned(options);

    TBitmap page;
    int saved = 0;
    for (int i = 0; i < pages.Count(); ++i) {
        pages.TakePage(i, page);
        // The window checks again before every page; so does the tool, with the same texts.
        if (auto message = CheckAutoSaveFields(options.dir, options.name)) {
            failure(message->text);
            continue;
        }
        const std::string path = NextAutomaticFileName(options.dir, options.name);
        ResizePlan written;  // the size written, which the resize options may have changed
        try {
            written = savePageAsJpeg(page, save, path);
        } catch (const EInvalidPageSize& error) {
            failure(error.what());
            continue;
        } catch (const std::exception& error) {
            failure(error.what());
            return ExitWriteFailed;
        }
        ++saved;
        progress(options, i + 1, written.width, written.height, path);
    }
    return saved > 0 ? ExitSaved : ExitUsage;
}

int RunPdfScan(const TScanOptions& options) {
    const int quality = pageSaveOptions(options).quality;
    // Each page goes from the scanner straight to a worker that encodes it and frees it; the
    // document takes the pages in scanning order, so the file does not depend on which worker
    // finished first, and no more pages wait in memory than there are workers.
    struct TScan {
        int quality = 0;
        TPdfPageWriter writer{TWorkPool::Shared()};
        int received = 0;
        std::exception_ptr error;  // the document refused a page: the scan goes on unsaved
    } scan;
    scan.quality = quality;
    // A scanner may deliver faster than the pages are encoded: no more than three A4 300-dpi
    // colour pages wait for a worker or are being encoded, so a long batch fits in 300 MB.
    // Their encoding keeps up with a source of about 80 pages a second.
    scan.writer.Pipeline().SetRawBudget(std::size_t(80) << 20);
    scan.writer.Pipeline().SetPlacedPage([&options](int page, const TEncodedJpegPage& encoded) {
        progress(options, page, encoded.width, encoded.height, options.out);
    });
    TWAIN_SetPageReceiver(
        [](HGLOBAL dib, void* context) {
            auto& scan = *static_cast<TScan*>(context);
            ++scan.received;
            std::shared_ptr<TOwnedDib> owned;
            try {
                owned = std::make_shared<TOwnedDib>(dib);
            } catch (...) {
                TWAIN_FreeDib(dib);
                if (!scan.error) scan.error = std::current_exception();
                return;
            }
            if (scan.error) return;
            try {
                scan.writer.Add(
                    scan.quality,
                    [owned](const TJpegPageSettings& settings, TEncodedJpegPage& page) {
                        page = EncodeDibAsJpeg(*owned, settings);
                        return true;
                    },
                    GlobalSize(dib));
            } catch (...) {
                scan.error = std::current_exception();
            }
        },
        &scan);
    const HGLOBAL last = TWAIN_AcquireImages(nullptr, 0);
    TWAIN_SetPageReceiver(nullptr, nullptr);
    // A null result (cancelled, closed or failed last transfer) delivered nothing usable, as
    // with the windows: the pages taken so far are dropped with the unsaved document.
    if (last == nullptr || scan.received == 0) return nothingScanned(options);

    try {
        if (scan.error) std::rethrow_exception(scan.error);
        const PdfExportResult result = scan.writer.Save(options.out);
        if (!result.saved) {
            failure(PdfSaveFailureMessage(result));
            return ExitWriteFailed;
        }
    } catch (const std::exception& error) {
        failure(error.what());
        return ExitWriteFailed;
    }
    return ExitSaved;
}
