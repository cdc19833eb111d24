#include "cli/scan_command.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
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
    TPrivateCache cache;
    if (cache.Folder().empty()) {
        failure("no private cache folder could be made");
        return ExitWriteFailed;
    }

    TAcquiredPages pages;
    if (!pages.Acquire()) return nothingScanned(options);

    // Storing a page (painting it, writing its cache file) shares nothing with storing
    // another, so the pages are stored on a few threads at once. Page i is always cache file
    // i + 1 of the fresh private folder, and the outcome is read in page order afterwards:
    // the files and the messages are those of storing one page after the other.
    struct TStored {
        int width = 0, height = 0;
        std::optional<std::string> path;
        std::string error;             // the cache file could not be written
        std::exception_ptr takeError;  // the page could not be painted: raised as before
    };
    std::vector<TStored> stored(std::size_t(pages.Count()));
    std::atomic<int> nextPage{0};
    std::atomic<bool> failed{false};
    auto storePages = [&] {
        TBitmap page;
        for (int i = nextPage++; i < pages.Count() && !failed; i = nextPage++) {
            TStored& result = stored[std::size_t(i)];
            try {
                pages.TakePage(i, page);
            } catch (...) {
                result.takeError = std::current_exception();
                failed = true;
                break;
            }
            result.width = page.Width();
            result.height = page.Height();
            try {
                result.path = StorePageInCache(page, cache.Folder(), i);
            } catch (const std::exception& error) {
                result.error = error.what();
                failed = true;
            }
        }
    };
    const int helpers =
        std::clamp(int(std::thread::hardware_concurrency()) - 1, 0, std::min(3, pages.Count() - 1));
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
    for (int i = 0; i < pages.Count(); ++i) {
        const TStored& result = stored[std::size_t(i)];
        if (result.takeError) std::rethrow_exception(result.takeError);
        if (!result.path) {
            failure(result.error);
            return ExitWriteFailed;
        }
        cachePaths.push_back(*result.path);
        progress(options, i + 1, result.width, result.height, options.out);
    }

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
    return ExitSaved;
}
