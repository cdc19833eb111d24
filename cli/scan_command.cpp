#include "cli/scan_command.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "app/auto_save_checks.h"
#include "app/file_naming.h"
#include "app/page_saver.h"
#include "app/resize_plan.h"
#include "pdfscan/page_cache.h"
#include "pdfscan/pdf_export.h"
#include "platform/gdi/bitmap.h"
#include "twain/twain.h"

namespace {

// The spin boxes' ranges, which clamp what the operator types.
constexpr int MinQuality = 5, MaxQuality = 100;
constexpr int MinPercent = 10, MaxPercent = 100;

void progress(const TScanOptions& options, int page, const TBitmap& bitmap,
              const std::string& file) {
    if (options.quiet) return;
    std::fprintf(stderr, "velorin-scan: page %d (%d x %d) -> %s\n", page, bitmap.Width(),
                 bitmap.Height(), file.c_str());
}

void failure(const std::string& text) {
    std::fprintf(stderr, "velorin-scan: %s\n", text.c_str());
}

// The pages one acquisition delivered, freed as they are taken or when the scan ends early.
class TAcquiredPages {
public:
    // False when the acquisition delivered nothing usable: a null result (cancelled, closed or
    // failed last transfer) or no page at all.
    bool Acquire() {
        const HGLOBAL last = TWAIN_AcquireImages(nullptr, 0);
        count_ = TWAIN_ImageCount();
        next_ = 0;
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
        bitmap.SetPixelFormat(pf24bit);
        bitmap.SetSize(TWAIN_DibPixelWidth(dib), TWAIN_DibPixelHeight(dib));
        TWAIN_PaintDib(bitmap.Canvas().Handle(), 0, 0, bitmap.Width(), bitmap.Height(), dib, 0, 0);
        TWAIN_FreeDib(dib);
        next_ = i + 1;
    }
    void FreeRest() {
        for (int i = next_; i < count_; ++i) TWAIN_FreeDib(TWAIN_ImageAt(i));
        next_ = count_;
    }
    ~TAcquiredPages() { FreeRest(); }

private:
    int count_ = 0;
    int next_ = 0;
};

PageSaveOptions pageSaveOptions(const TScanOptions& options) {
    PageSaveOptions save;
    save.quality = std::clamp(options.quality, MinQuality, MaxQuality);
    if (!options.width && !options.height) {
        save.byPercent = true;
        save.percent = std::clamp(options.percent.value_or(100), MinPercent, MaxPercent);
        return save;
    }
    save.byPercent = false;
    if (options.width) save.width = *options.width;
    if (options.height) save.height = *options.height;
    if (options.width && options.height && options.keep == TKeepSide::None) {
        save.proportional = false;
    } else {
        save.proportional = true;
        save.fitWidth = options.keep == TKeepSide::Width ||
                        (options.keep == TKeepSide::None && options.width.has_value());
    }
    return save;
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

int RunSources() {
    struct Listing {
        int count = 0;
    } listing;
    const int found = TWAIN_EnumerateSources(
        [](const char* productName, int isDefault, void* context) {
            std::printf("%s %s\n", isDefault ? "*" : " ", productName);
            ++static_cast<Listing*>(context)->count;
        },
        &listing);
    if (found < 0) {
        failure("the data source manager could not be opened");
        return ExitNothingScanned;
    }
    return ExitSaved;
}

int RunFilesScan(const TScanOptions& options) {
    if (auto message = CheckAutoSaveFields(options.dir, options.name)) {
        failure(message->text);
        return ExitUsage;
    }
    const PageSaveOptions save = pageSaveOptions(options);

    TAcquiredPages pages;
    if (!pages.Acquire()) {
        failure("no page was scanned");
        return ExitNothingScanned;
    }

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
        try {
            savePageAsJpeg(page, save, path);
        } catch (const EInvalidPageSize& error) {
            failure(error.what());
            continue;
        } catch (const std::exception& error) {
            failure(error.what());
            return ExitWriteFailed;
        }
        ++saved;
        progress(options, i + 1, page, path);
    }
    return saved > 0 ? ExitSaved : ExitUsage;
}

int RunPdfScan(const TScanOptions& options) {
    const int quality = std::clamp(options.quality, MinQuality, MaxQuality);
    TPrivateCache cache;
    if (cache.Folder().empty()) {
        failure("no private cache folder could be made");
        return ExitWriteFailed;
    }

    TAcquiredPages pages;
    if (!pages.Acquire()) {
        failure("no page was scanned");
        return ExitNothingScanned;
    }

    std::vector<std::string> cachePaths;
    TBitmap page;
    for (int i = 0; i < pages.Count(); ++i) {
        pages.TakePage(i, page);
        try {
            cachePaths.push_back(
                StorePageInCache(page, cache.Folder(), static_cast<int>(cachePaths.size())));
        } catch (const std::exception& error) {
            failure(error.what());
            return ExitWriteFailed;
        }
        progress(options, i + 1, page, options.out);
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
