#include "cli/scan_command.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/auto_save_checks.h"
#include "app/file_naming.h"
#include "app/page_saver.h"
#include "app/resize_plan.h"
#include "app/settings.h"
#include "pdfscan/page_cache.h"
#include "pdfscan/pdf_export.h"
#include "platform/gdi/bitmap.h"
#include "twain/acquired_pages.h"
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

// Each page that did not arrive whole, or was cancelled, is one line; the status says whether
// anything was lost.
void reportProblems(const TAcquisitionOutcome& outcome) {
    for (const std::string& line : PageProblemLines(outcome, true)) failure(line);
}

// The status of a scan whose writing did not fail: nothing kept is status 1 (2 when the pages
// were all refused by a check of the options, which has said so), a page lost is status 4.
int scanStatus(const TScanOptions& options, const TAcquisitionOutcome& outcome) {
    if (outcome.kept == 0) return outcome.skipped > 0 ? ExitUsage : nothingScanned(options);
    return outcome.LostPages() ? ExitPagesLost : ExitSaved;
}

// The folder that was there when the scan began has gone: the system's reason.
std::string folderGoneReason(const std::string& folder) {
    struct stat info {};
    const int failed = stat(folder.c_str(), &info);
    const std::string reason = failed != 0 ? std::strerror(errno) : "not a folder";
    return "the folder " + folder + " cannot be written to any more: " + reason;
}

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

// A private cache folder for the PDF's pages, removed with everything in it at the end.
class TPrivateCache {
public:
    TPrivateCache() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/velorin-scan-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) != nullptr) folder_ = std::string(buffer.data()) + "/";
    }
    ~TPrivateCache() {
        if (folder_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    TPrivateCache(const TPrivateCache&) = delete;
    TPrivateCache& operator=(const TPrivateCache&) = delete;
    const std::string& Folder() const { return folder_; }

private:
    std::string folder_;
};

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

    TBitmap bitmap;
    int status = ExitSaved;
    const TAcquisitionOutcome outcome = AcquirePages(nullptr, 0, [&](TAcquiredPage& page) {
        page.PaintInto(bitmap);
        // The window checks again before every page; so does the tool. The fields were right
        // when the scan began, so a failure now is the folder gone: no later page can be saved.
        if (CheckAutoSaveFields(options.dir, options.name)) {
            failure(folderGoneReason(options.dir));
            status = ExitWriteFailed;
            return TPageVerdict::Stop;
        }
        const std::string path = NextAutomaticFileName(options.dir, options.name);
        ResizePlan written;  // the size written, which the resize options may have changed
        try {
            written = savePageAsJpeg(bitmap, save, path);
        } catch (const EInvalidPageSize& error) {
            failure(error.what());
            return TPageVerdict::Skipped;
        } catch (const std::exception& error) {
            failure(error.what());
            status = ExitWriteFailed;
            return TPageVerdict::Stop;
        }
        progress(options, page.Number(), written.width, written.height, path);
        return TPageVerdict::Kept;
    });
    reportProblems(outcome);
    return status != ExitSaved ? status : scanStatus(options, outcome);
}

int RunPdfScan(const TScanOptions& options) {
    const int quality = pageSaveOptions(options).quality;
    TPrivateCache cache;
    if (cache.Folder().empty()) {
        failure("no private cache folder could be made");
        return ExitWriteFailed;
    }

    // The pages are taken from the layer as they are (the same checks as for files), then
    // painted and stored on a few threads at once.
    struct TStored {
        int number = 0;
        HGLOBAL dib = nullptr;
        int width = 0, height = 0;
        std::optional<std::string> path;
        bool tooLarge = false;
        std::string error;  // the cache file could not be written
    };
    std::vector<TStored> stored;
    TAcquisitionOutcome outcome = AcquirePages(nullptr, 0, [&](TAcquiredPage& page) {
        stored.push_back(
            TStored{page.Number(), page.Take(), page.Width(), page.Height(), {}, false, {}});
        return TPageVerdict::Kept;
    });

    // Storing a page (painting it, writing its cache file) shares nothing with storing
    // another. Page i is always cache file i + 1 of the fresh private folder, and the outcome
    // is read in page order afterwards: the files and the messages are those of storing one
    // page after the other.
    const int count = int(stored.size());
    std::atomic<int> nextPage{0};
    std::atomic<bool> failed{false};
    auto storePages = [&] {
        TBitmap bitmap;
        for (int i = nextPage++; i < count; i = nextPage++) {
            TStored& result = stored[std::size_t(i)];
            if (!failed) {
                try {
                    TAcquiredPage(result.number, result.dib).PaintInto(bitmap);
                    result.path = StorePageInCache(bitmap, cache.Folder(), i);
                } catch (const EPageTooLarge&) {
                    result.tooLarge = true;
                } catch (const std::exception& error) {
                    result.error = error.what();
                    failed = true;
                }
            }
            TWAIN_FreeDib(result.dib);
        }
    };
    const int helpers =
        std::clamp(int(std::thread::hardware_concurrency()) - 1, 0, std::min(3, count - 1));
    std::vector<std::thread> threads;
    for (int t = 0; t < helpers; ++t) {
        try {
            threads.emplace_back(storePages);
        } catch (const std::system_error&) {
            break;  // fewer helpers: the caller's thread stores what is left
        }
    }
    storePages();
    for (std::thread& thread : threads) thread.join();

    std::vector<std::string> cachePaths;
    for (const TStored& result : stored) {
        if (!result.error.empty()) {
            reportProblems(outcome);
            failure(result.error);
            return ExitWriteFailed;
        }
        if (result.tooLarge) {
            --outcome.kept;
            outcome.AddProblem({result.number, TPageTrouble::TooLarge, {}});
            continue;
        }
        if (!result.path) continue;
        cachePaths.push_back(*result.path);
        progress(options, result.number, result.width, result.height, options.out);
    }
    reportProblems(outcome);
    if (cachePaths.empty()) return scanStatus(options, outcome);

    try {
        const PdfExportResult result =
            WritePagesAsPdf(cachePaths, options.out, [quality] { return quality; });
        if (!result.saved) {
            failure(PdfSaveFailureMessage(result));
            return ExitWriteFailed;
        }
    } catch (const std::exception& error) {
        failure(error.what());
        return ExitWriteFailed;
    }
    return scanStatus(options, outcome);
}
