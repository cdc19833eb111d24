#include "cli/scan_command.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/auto_save_checks.h"
#include "app/file_naming.h"
#include "app/name_pattern.h"
#include "app/page_save_queue.h"
#include "app/resize_plan.h"
#include "app/settings.h"
#include "cli/batch_acquisition.h"
#include "cli/messages.h"
#include "cli/pdf_page_work.h"
#include "cli/pdf_targets.h"
#include "cli/scanner_settings.h"
#include "cli/terminal.h"
#include "ocr/page_deskew.h"
#include "ocr/page_recognizer.h"
#include "pdf/pdf_compact_image.h"
#include "pdf/pdf_encoded_page.h"
#include "pdf/pdf_errors.h"
#include "pdfscan/pdf_export.h"
#include "platform/codepage/shown_text.h"
#include "platform/gdi/bitmap.h"
#include "platform/signals/end_signals.h"
#include "platform/threads/work_pool.h"
#include "twain/acquired_pages.h"
#include "twain/twain.h"
#include "twain/twain_records.h"

namespace {

void progress(const TScanOptions& options, int page, int width, int height,
              const std::string& file) {
    if (options.quiet) return;
    SayLine(ScanText::PageSaved(page, width, height, file));
}

// A page of a PDF scan has arrived; the file is named once it is written.
void pageScanned(const TScanOptions& options, int page, int width, int height) {
    if (options.quiet) return;
    SayLine(ScanText::PageScanned(page, width, height));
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
    failure(ScanText::NothingScanned());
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
    failure(ScanText::StoppedBySignal(signalName(number)));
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

// When the run began, for the date and time of its name patterns.
std::tm startTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace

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
        failure(ScanText::ManagerNotOpened());
        return ExitNothingScanned;
    }
    // Without a choice the first scanner is the default, so none marked means the chosen one
    // was not found.
    if (found > 0 && !listing.defaultListed) failure(ScanText::DefaultScannerMissing());
    return ExitSaved;
}

int RunFilesScan(const TScanOptions& options) {
    // The date and time of a pattern are those of the run's start, for every page alike.
    const std::string baseName = WithDateAndTime(options.name, startTime());
    if (auto message = CheckAutoSaveFields(options.dir, NumberedName(baseName, 1))) {
        failure(message->text);
        return ExitUsage;
    }
    if (auto problem = FolderProblem(options.dir)) {
        failure(*problem);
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
            failure(saved.message.empty() ? ScanText::PageNotWritten(saved.pageNumber)
                                          : saved.message);
    });
    TAcquisitionOutcome outcome = AcquireBatches(options, [&](TAcquiredPage& page) {
        if (queue.Stopped()) return TPageVerdict::Stop;
        // The window checks again before every page; so does the tool. The fields were right
        // when the scan began, so a failure now is the folder gone: no later page can be saved.
        if (CheckAutoSaveFields(options.dir, NumberedName(baseName, 1))) {
            folderGone();
            status = ExitWriteFailed;
            return TPageVerdict::Stop;
        }
        try {
            PageSaveOptions withDensity = save;
            withDensity.scanDpiX = page.DpiX();
            withDensity.scanDpiY = page.DpiY();
            queue.Save(page, withDensity, options.dir, baseName);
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

namespace {

// The page job of a PDF scan: the page encoded on a worker (and read, with --ocr), its DIB freed
// as soon as it has been read. A page that cannot be held or has no pixels is noted as lost.
struct TPdfPageJobs {
    bool compact = false;
    bool scannedSize = false;
    bool ocr = false;
    bool deskew = false;
    bool skipBlank = false;
    std::string languages;
    std::mutex mutex;
    std::vector<TPageProblem> lost;  // pages a worker could not hold in memory or encode
    std::vector<int> unread;         // pages kept whose text the engine could not read
    std::vector<int> blank;          // pages left out as blank, as asked

    TPdfPagePipeline::PageJob Job(std::shared_ptr<TOwnedDib> owned, int dpiX, int dpiY) {
        return [this, owned, dpiX, dpiY](const TJpegPageSettings& settings,
                                         TEncodedJpegPage& encoded) {
            TPageTrouble trouble = TPageTrouble::TooLarge;
            try {
                if (skipBlank && IsBlankDib(owned->dib, dpiX)) {
                    owned->Free();
                    std::lock_guard lock(mutex);
                    blank.push_back(owned->number);
                    return false;
                }
                TOcrResult text;
                if (deskew) {
                    // The page is turned in a bitmap of its own; the DIB goes at once.
                    TBitmap bitmap;
                    TAcquiredPage(owned->number, owned->dib).PaintInto(bitmap);
                    owned->Free();
                    DeskewPage(bitmap);
                    if (ocr) text = RecognizeBitmap(bitmap, dpiY, languages);
                    encoded = compact ? EncodeCompactPage(bitmap, settings)
                                      : EncodeJpegPage(bitmap, settings);
                } else {
                    if (ocr) text = RecognizeDib(*owned, dpiY, languages);
                    encoded = compact ? EncodeDibCompactly(*owned, settings)
                                      : EncodeDibAsJpeg(*owned, settings);
                }
                encoded.words = std::move(text.words);
                if (text.failed) {
                    std::lock_guard lock(mutex);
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
            std::lock_guard lock(mutex);
            lost.push_back({owned->number, trouble, {}});
            return false;
        };
    }
};

// One PDF file of a run: the whole run, or --split pages of it.
struct TPdfPart {
    std::unique_ptr<TPdfPageWriter> writer;
    std::string path;          // where it is written before it takes its name
    std::vector<int> numbers;  // the run's number of each page handed to the writer
    int pagesComing = 0;       // its pages as the scanner's count tells them; 0: not known
};

// Where the scanner says how many pages are coming, a part's file is written as they come and
// only its head and table are left for the end; else it is written whole then.
std::unique_ptr<TPdfPart> newPdfPart(const TScanOptions& options, TPdfTargets& targets) {
    auto part = std::make_unique<TPdfPart>();
    part->writer = std::make_unique<TPdfPageWriter>(TWorkPool::Shared());
    part->writer->Pipeline().SetRawBudget(std::size_t(165) << 20);
    part->path = targets.WritePath();
    TPdfPart* self = part.get();
    part->writer->SaveAsPagesCome(
        part->path, [self] { return self->pagesComing; },
        [&options, self](int index, const TEncodedJpegPage& encoded) {
            pageScanned(options, self->numbers[std::size_t(index)], encoded.width, encoded.height);
        });
    return part;
}

// The part's page count once the scanner has said how many pages are still to come after the
// page before this one: the pages so far and those, at most a part's worth.
void notePagesComing(const TScanOptions& options, TPdfPart& part) {
    // A blank separator may end the part at any sheet: its count is known only at its end.
    if (options.splitBlank) return;
    const int toCome = TWAIN_PagesStillToCome();
    if (toCome <= 0) return;
    int pages = int(part.numbers.size()) - 1 + toCome;
    if (options.split > 0) pages = std::min(pages, options.split);
    part.pagesComing = pages;
}

// What writing the parts came to.
struct TPdfWriting {
    int pagesWritten = 0;
    bool failed = false;  // a part could not be written: said, status 3
};

// Saves a part under its name and says so; a part without pages writes nothing.
void savePdfPart(const TScanOptions& options, TPdfTargets& targets, TPdfPart& part,
                 TPdfWriting& writing) {
    const std::string& path = part.path;
    const PdfExportResult result = part.writer->Save(path);
    if (result.pagesWritten == 0) return;
    if (!result.saved) {
        failure(PdfSaveFailureMessage(result));
        writing.failed = true;
        return;
    }
    const TPdfTargets::TNamed named = targets.Name(path);
    if (!named.error.empty()) {
        PdfExportResult unnamed = result;
        unnamed.saved = false;
        unnamed.error = named.error;
        failure(PdfSaveFailureMessage(unnamed));
        writing.failed = true;
        return;
    }
    writing.pagesWritten += result.pagesWritten;
    if (options.quiet) return;
    SayLine(PdfToStandardOutput(options)
                ? ScanText::PagesWrittenToStandardOutput(result.pagesWritten)
                : ScanText::PagesWritten(result.pagesWritten, named.name));
}

}  // namespace

int RunPdfScan(const TScanOptions& options) {
    TPdfTargets targets(options, startTime());
    // Nothing is scanned that could not be written afterwards.
    if (auto problem = targets.Problem()) {
        failure(*problem);
        return ExitUsage;
    }
    const int quality = pageSaveOptions(options).quality;
    // Before the parts: a writer's end waits for its jobs, which note pages here.
    TPdfPageJobs jobs;
    jobs.compact = options.compact;
    jobs.scannedSize = options.pageSize == TPageSizeOption::Scan;
    jobs.ocr = options.ocr;
    jobs.deskew = options.deskew;
    jobs.skipBlank = options.skipBlank;
    jobs.languages = options.ocrLanguages.empty() ? kDefaultOcrLanguages : options.ocrLanguages;
    if (options.ocr) {
        TWorkPool::UseHeapPerWorker();
        if (auto problem = PrepareOcr(jobs.languages)) {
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
    TPdfWriting writing;
    std::unique_ptr<TPdfPart> part = newPdfPart(options, targets);
    std::exception_ptr writeError;  // the document refused a page: nothing more is kept
    std::vector<int> separators;    // blank sheets that ended a part, with --split-blank
    bool partEnded = false;         // the part is written before the next page starts another
    TAcquisitionOutcome outcome = AcquireBatches(options, [&](TAcquiredPage& page) {
        if (writeError || writing.failed) return TPageVerdict::Stop;
        if (partEnded || (options.split > 0 && int(part->numbers.size()) == options.split)) {
            partEnded = false;
            try {
                savePdfPart(options, targets, *part, writing);
            } catch (...) {
                writeError = std::current_exception();
                return TPageVerdict::Stop;
            }
            if (writing.failed) return TPageVerdict::Stop;
            part = newPdfPart(options, targets);
        }
        auto owned = std::make_shared<TOwnedDib>(page.Number(), nullptr);
        const int dpiX = page.DpiX(), dpiY = page.DpiY();
        owned->dib = page.Take();
        // The separator is looked at here, not on a worker: the pages after it go to another
        // file. Blank sheets in a row, or before any page, make no file of their own.
        if (options.splitBlank && IsBlankDib(owned->dib, dpiX)) {
            owned->Free();
            separators.push_back(page.Number());
            partEnded = !part->numbers.empty();
            return TPageVerdict::Kept;
        }
        const std::size_t rawBytes = PdfPageWorkBytes(options, owned->dib);
        part->numbers.push_back(page.Number());
        notePagesComing(options, *part);
        try {
            part->writer->Add(quality, jobs.Job(owned, dpiX, dpiY), rawBytes);
            // The next page is taken from the scanner only when a worker can start on it.
            part->writer->Pipeline().WaitForRoom(rawBytes);
        } catch (...) {
            writeError = std::current_exception();
            return TPageVerdict::Stop;
        }
        return TPageVerdict::Kept;
    });

    try {
        if (!writeError && !writing.failed) savePdfPart(options, targets, *part, writing);
    } catch (...) {
        writeError = std::current_exception();
    }
    part.reset();
    for (const TPageProblem& page : jobs.lost)
        NoteLostAfterKeeping(outcome, page.number, page.trouble);
    reportProblems(outcome);
    std::sort(jobs.unread.begin(), jobs.unread.end());
    for (const int number : jobs.unread) failure(ScanText::PageTextNotRead(number));
    std::sort(jobs.blank.begin(), jobs.blank.end());
    for (const int number : jobs.blank) failure(ScanText::BlankPageSkipped(number));
    for (const int number : separators) failure(ScanText::BlankPageSplits(number));
    if (writeError) {
        failure(PdfSaveFailureMessage(FailedPdfSave(writeError)));
        return ExitWriteFailed;
    }
    if (writing.failed) return ExitWriteFailed;
    const int blankPages = int(jobs.blank.size() + separators.size());
    if (writing.pagesWritten == 0 && blankPages > 0 && blankPages == outcome.kept) {
        failure(ScanText::AllPagesBlank());
        return withSignalStop(ExitNothingScanned, outcome);
    }
    if (writing.pagesWritten == 0) return withSignalStop(scanStatus(options, outcome), outcome);
    if (!options.quiet && !jobs.blank.empty())
        SayLine(ScanText::BlankPagesSkipped(int(jobs.blank.size())));
    const int status = withSignalStop(scanStatus(options, outcome), outcome);
    return status == ExitSaved && !jobs.unread.empty() ? ExitPagesLost : status;
}
