#include "cli/scan_command.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/auto_save_checks.h"
#include "app/page_save_queue.h"
#include "app/resize_plan.h"
#include "app/settings.h"
#include "cli/scanner_settings.h"
#include "cli/terminal.h"
#include "ocr/page_recognizer.h"
#include "pdf/pdf_compact_image.h"
#include "pdf/pdf_encoded_page.h"
#include "pdf/pdf_errors.h"
#include "pdfscan/pdf_export.h"
#include "platform/codepage/shown_text.h"
#include "platform/gdi/bitmap.h"
#include "platform/signals/end_signals.h"
#include "platform/streams/error_text.h"
#include "platform/threads/work_pool.h"
#include "twain/acquired_pages.h"
#include "twain/plain_dib_rows.h"
#include "twain/twain.h"
#include "twain/twain_records.h"

namespace {

void progress(const TScanOptions& options, int page, int width, int height,
              const std::string& file) {
    if (options.quiet) return;
    SayLine("page " + std::to_string(page) + " (" + std::to_string(width) + " x " +
            std::to_string(height) + ") -> " + file);
}

// A page of a PDF scan has arrived; the file is named once it is written.
void pageScanned(const TScanOptions& options, int page, int width, int height) {
    if (options.quiet) return;
    SayLine("page " + std::to_string(page) + " scanned (" + std::to_string(width) + " x " +
            std::to_string(height) + ")");
}

// A page's size in points at its resolution; 0 x 0 (an A4 page) when it gives none.
std::pair<int, int> pagePoints(int width, int height, int dpiX, int dpiY) {
    if (dpiX <= 0 || dpiY <= 0) return {0, 0};
    return {std::max(1, int(std::lround(width * 72.0 / dpiX))),
            std::max(1, int(std::lround(height * 72.0 / dpiY)))};
}

void failure(const std::string& text) {
    SayLine(text);
}

// A scanner named with --source that is not there has been said already, plainly; anything
// else (a default scanner that has gone too) delivered nothing.
int nothingScanned(const TScanOptions& options) {
    if (!ScannerSettingsRefusal().empty()) return ExitUsage;  // the refusal has been said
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

const char* signalName(int number) {
    switch (number) {
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        case SIGINT:
            return "SIGINT";
        default:
            return "a signal";
    }
}

// A scan a signal stopped kept the pages before it, but not the batch: status 4, said so, unless
// writing failed (status 3, said already). A signal that came once the batch was over stopped
// nothing: what arrived is written as ever.
int withSignalStop(int status, const TAcquisitionOutcome& outcome) {
    const int number = CaughtEndSignal();
    if (!outcome.stoppedByRequest || status == ExitWriteFailed) return status;
    failure(std::string("stopped by ") + signalName(number) +
            ": the scan ended early; the pages scanned before it are kept");
    return ExitPagesLost;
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

// A page taken from the layer, freed when its last owner lets go of it (a job that never ran
// included).
struct TOwnedDib {
    int number = 0;
    HGLOBAL dib = nullptr;
    TOwnedDib(int pageNumber, HGLOBAL handle) : number(pageNumber), dib(handle) {}
    ~TOwnedDib() { Free(); }
    TOwnedDib(const TOwnedDib&) = delete;
    TOwnedDib& operator=(const TOwnedDib&) = delete;
    void Free() {
        TWAIN_FreeDib(dib);
        dib = nullptr;
    }
};

// A page as the PDF's image, freeing the DIB as soon as it has been read. A 24-bit page is
// encoded straight from the DIB's bottom-up rows: the same bytes and fingerprint as the page
// painted into a bitmap, without the copy. Runs on a worker; raises EPageTooLarge as painting
// does.
TEncodedJpegPage EncodeDibAsJpeg(TOwnedDib& owned, const TJpegPageSettings& settings) {
    std::optional<TEncodedJpegPage> page;
    {
        const TPlainDibRows rows(owned.dib);
        if (rows.Plain())
            page =
                EncodeJpegRows(rows.TopRow(), rows.Stride(), rows.Width(), rows.Height(), settings);
    }
    if (page) {
        owned.Free();
        return std::move(*page);
    }
    TBitmap bitmap;
    TAcquiredPage(owned.number, owned.dib).PaintInto(bitmap);
    owned.Free();
    return EncodeJpegPage(bitmap, settings);
}

// The page's words, read while its DIB is still there; a page that is not plain 24-bit is read
// as the bitmap it paints.
TOcrResult RecognizeDib(TOwnedDib& owned, int dpi, const std::string& languages) {
    {
        const TPlainDibRows rows(owned.dib);
        if (rows.Plain())
            return RecognizeRows(rows.TopRow(), rows.Stride(), rows.Width(), rows.Height(), 3, dpi,
                                 languages);
    }
    TBitmap bitmap;
    TAcquiredPage(owned.number, owned.dib).PaintInto(bitmap);
    return RecognizeBitmap(bitmap, dpi, languages);
}

// A page in the compact form of its colours (grey, black and white) or as colour JPEG.
TEncodedJpegPage EncodeDibCompactly(TOwnedDib& owned, const TJpegPageSettings& settings) {
    TBitmap bitmap;
    TAcquiredPage(owned.number, owned.dib).PaintInto(bitmap);
    owned.Free();
    return EncodeCompactPage(bitmap, settings);
}

}  // namespace

std::optional<std::string> PdfTargetProblem(const std::string& target) {
    std::filesystem::path folderPath = std::filesystem::path(target).parent_path();
    std::error_code noCurrent;
    if (folderPath.empty()) folderPath = std::filesystem::current_path(noCurrent);
    if (folderPath.empty()) folderPath = std::filesystem::path(".");
    const std::string folder = folderPath.string();
    std::string about = "the folder ";
    about.append(folder).append(" of ").append(target);
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0)
        return about.append(" cannot be used: ").append(SystemErrorText(errno));
    if (!S_ISDIR(info.st_mode)) return about.append(" is no folder");
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return about.append(" cannot be written to: ").append(SystemErrorText(errno));
    if (stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return target + " is a folder, not a file name";
    return std::nullopt;
}

bool NoSuchSourceNoted() {
    return TWAIN_NotedError() == teManagerFailed && TWAIN_NotedConditionCode() == TWCC_NODS;
}

namespace {

// One source of sources --json: its names and default mark beside what the manager says of it.
QJsonObject sourceJson(const TTwainSourceNames& names, bool isDefault) {
    QJsonObject source = QJsonDocument::fromJson(QByteArray::fromStdString(names.details)).object();
    source["name"] = QString::fromStdString(names.title);
    source["product"] = QString::fromStdString(names.productName);
    source["device"] =
        names.device.empty() ? QJsonValue(QJsonValue::Null) : QString::fromStdString(names.device);
    source["default"] = isDefault;
    return source;
}

}  // namespace

int RunSources(bool json) {
    struct Listing {
        int count = 0;
        bool defaultListed = false;
    } listing;
    QJsonArray described;
    const int found = TWAIN_EnumerateSourceNames(
        [&](const TTwainSourceNames& names, int isDefault) {
            ++listing.count;
            listing.defaultListed = listing.defaultListed || isDefault;
            if (json)
                described.append(sourceJson(names, isDefault != 0));
            else
                std::printf("%s %s\n", isDefault ? "*" : " ",
                            EscapeControlCharacters(names.title).c_str());
        },
        json);
    if (json && found >= 0)
        std::fputs(QJsonDocument(described).toJson(QJsonDocument::Indented).constData(), stdout);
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

    // Each page goes from the scanner to a worker that makes it into a file and frees it; the
    // files are written in page order as they are done. The first page that cannot be written
    // ends the scan there, as it would one page after the other.
    using TResult = TSavedPage::TResult;
    int status = ExitSaved;
    // A folder gone is said once, whether a check before a page or the write of an earlier one
    // found it gone.
    std::atomic<bool> folderGoneSaid = false;
    const auto folderGone = [&] {
        if (!folderGoneSaid.exchange(true)) failure(FolderGoneMessage(options.dir));
    };
    TPageSaveQueue queue(TWorkPool::Shared());
    queue.SetStopAtFailure(true);
    queue.SetPageDone([&](const TSavedPage& saved) {
        if (saved.result == TResult::Written)
            progress(options, saved.pageNumber, saved.plan.width, saved.plan.height, saved.path);
        else if (saved.result == TResult::WriteFailed && FolderGone(saved.folder))
            folderGone();
        else if (saved.result == TResult::WriteFailed)
            failure(saved.message.empty()
                        ? "page " + std::to_string(saved.pageNumber) + " could not be written"
                        : saved.message);
    });
    TAcquisitionOutcome outcome = AcquirePagesAsTheyArrive(nullptr, 0, [&](TAcquiredPage& page) {
        if (queue.Stopped()) return TPageVerdict::Stop;
        // The window checks again before every page; so does the tool. The fields were right
        // when the scan began, so a failure now is the folder gone: no later page can be saved.
        if (CheckAutoSaveFields(options.dir, options.name)) {
            folderGone();
            status = ExitWriteFailed;
            return TPageVerdict::Stop;
        }
        try {
            PageSaveOptions withDensity = save;
            withDensity.scanDpiX = page.DpiX();
            withDensity.scanDpiY = page.DpiY();
            queue.Save(page, withDensity, options.dir, options.name);
        } catch (const EInvalidPageSize& error) {
            failure(error.what());
            return TPageVerdict::Skipped;
        }
        return TPageVerdict::Kept;
    });
    for (const TSavedPage& saved : queue.Finish()) {
        const std::optional<TPageTrouble> trouble = TroubleOf(saved);
        // A failed write has been said as it happened, and the status tells it.
        if (trouble == TPageTrouble::Error)
            status = ExitWriteFailed;
        else if (trouble)
            NoteLostAfterKeeping(outcome, saved.pageNumber, *trouble);
    }
    reportProblems(outcome);
    return withSignalStop(status != ExitSaved ? status : scanStatus(options, outcome), outcome);
}

int RunPdfScan(const TScanOptions& options) {
    // Nothing is scanned that could not be written afterwards.
    if (auto problem = PdfTargetProblem(options.out)) {
        failure(*problem);
        return ExitUsage;
    }
    const int quality = pageSaveOptions(options).quality;
    const std::string languages =
        options.ocrLanguages.empty() ? kDefaultOcrLanguages : options.ocrLanguages;
    if (options.ocr) {
        TWorkPool::UseHeapPerWorker();
        if (auto problem = PrepareOcr(languages)) {
            failure(*problem);
            return ExitUsage;
        }
    }
    // Each page goes from the scanner straight to a worker that encodes it and frees it; the
    // document takes the pages in scanning order, so the file does not depend on which worker
    // finished first. A scanner may deliver faster than the pages are encoded: no more than
    // six A4 300-dpi colour pages are being encoded, and the next is taken from the scanner
    // only when a worker can start on it, so a long batch stays within 300 MB with the pages a
    // source makes ahead; their encoding keeps up with a source of about 180 pages a second.
    // Before the writer: its end waits for the jobs, which may note a page here.
    std::mutex lostMutex;
    std::vector<TPageProblem> lost;  // pages a worker could not hold in memory or encode
    std::vector<int> unread;         // pages kept whose text the engine could not read
    std::vector<int> numbers;        // the scanner's number of each page handed to the writer
    TPdfPageWriter writer(TWorkPool::Shared());
    writer.Pipeline().SetRawBudget(std::size_t(165) << 20);
    writer.Pipeline().SetPlacedPage([&](int index, const TEncodedJpegPage& encoded) {
        pageScanned(options, numbers[std::size_t(index)], encoded.width, encoded.height);
    });
    const bool compact = options.compact;
    const bool scannedSize = options.pageSize == TPageSizeOption::Scan;
    const bool ocr = options.ocr;
    std::exception_ptr writeError;  // the document refused a page: nothing more is kept
    TAcquisitionOutcome outcome = AcquirePagesAsTheyArrive(nullptr, 0, [&](TAcquiredPage& page) {
        if (writeError) return TPageVerdict::Stop;
        auto owned = std::make_shared<TOwnedDib>(page.Number(), nullptr);
        const int dpiX = page.DpiX(), dpiY = page.DpiY();
        owned->dib = page.Take();
        const std::size_t rawBytes = GlobalSize(owned->dib);
        numbers.push_back(page.Number());
        try {
            writer.Add(
                quality,
                [owned, &lostMutex, &lost, &unread, compact, scannedSize, ocr, &languages, dpiX,
                 dpiY](const TJpegPageSettings& settings, TEncodedJpegPage& encoded) {
                    TPageTrouble trouble = TPageTrouble::TooLarge;
                    try {
                        TOcrResult text;
                        if (ocr) text = RecognizeDib(*owned, dpiY, languages);
                        encoded = compact ? EncodeDibCompactly(*owned, settings)
                                          : EncodeDibAsJpeg(*owned, settings);
                        encoded.words = std::move(text.words);
                        if (text.failed) {
                            std::lock_guard lock(lostMutex);
                            unread.push_back(owned->number);
                        }
                        if (scannedSize) {
                            const auto [width, height] =
                                pagePoints(encoded.width, encoded.height, dpiX, dpiY);
                            encoded.pageWidth = width;
                            encoded.pageHeight = height;
                        }
                        return true;
                    } catch (const EPageTooLarge&) {
                    } catch (const std::bad_alloc&) {
                    } catch (const EPdfEmptyPage&) {
                        trouble = TPageTrouble::Damaged;  // no pixels to write
                    }
                    owned->Free();
                    std::lock_guard lock(lostMutex);
                    lost.push_back({owned->number, trouble, {}});
                    return false;
                },
                rawBytes);
            // The next page is taken from the scanner only when a worker can start on it.
            writer.Pipeline().WaitForRoom(rawBytes);
        } catch (...) {
            writeError = std::current_exception();
            return TPageVerdict::Stop;
        }
        return TPageVerdict::Kept;
    });

    PdfExportResult result;
    try {
        if (!writeError) result = writer.Save(options.out);
    } catch (...) {
        writeError = std::current_exception();
    }
    for (const TPageProblem& page : lost) NoteLostAfterKeeping(outcome, page.number, page.trouble);
    reportProblems(outcome);
    std::sort(unread.begin(), unread.end());
    for (const int number : unread)
        failure("page " + std::to_string(number) +
                ": its text could not be recognised; the page is kept without text");
    if (writeError) {
        failure(PdfSaveFailureMessage(FailedPdfSave(writeError)));
        return ExitWriteFailed;
    }
    if (result.pagesWritten == 0) return withSignalStop(scanStatus(options, outcome), outcome);
    if (!result.saved) {
        failure(PdfSaveFailureMessage(result));
        return ExitWriteFailed;
    }
    if (!options.quiet)
        SayLine(std::to_string(result.pagesWritten) +
                (result.pagesWritten == 1 ? " page" : " pages") + " written to " + options.out);
    const int status = withSignalStop(scanStatus(options, outcome), outcome);
    return status == ExitSaved && !unread.empty() ? ExitPagesLost : status;
}
