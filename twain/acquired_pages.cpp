/*
 * Runs an acquisition through the TWAIN layer, offers its pages to a caller's handler and gathers
 * counts and problems in one outcome. One path waits for the whole batch and then walks the
 * layer's list; the other installs a receiver and handles each page inside the transfer that
 * brought it. Both judge a page through the same takePage and free what the handler did not take.
 * Pages are numbered by transfer, so one that never came still uses up a number. The problems,
 * sorted by that number, end up as translated lines and a single report text.
 */
#include "twain/acquired_pages.h"

#include <QCoreApplication>
#include <cmath>

#include <algorithm>
#include <new>
#include <optional>

#include "platform/gdi/bitmap.h"
#include "twain/twain.h"

// Only marked for translation here; AcquisitionReport looks it up at run time, so a translator
// installed later still applies.
const char* const ScannerBusyMessage =
    QT_TRANSLATE_NOOP("AcquiredPages", "Сканер занят: идёт другое сканирование.");

namespace {
// The text reaches translate() as a variable, so each caller has to mark its literal with
// QT_TRANSLATE_NOOP in the same "AcquiredPages" context for the string extraction to find it.
std::string pageText(const char* text, int number) {
    return QCoreApplication::translate("AcquiredPages", text).arg(number).toStdString();
}
}  // namespace

int TAcquiredPage::Width() const {
    return TWAIN_DibPixelWidth(dib_);
}

int TAcquiredPage::Height() const {
    return TWAIN_DibPixelHeight(dib_);
}

namespace {

// Pixels per metre as whole dots per inch.
int dpiOf(HGLOBAL dib, bool across) {
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    // Zero stands for an unknown resolution: the header could not be locked, or its value is zero
    // or negative.
    if (!header) return 0;
    const int32_t perMetre = across ? header->biXPelsPerMeter : header->biYPelsPerMeter;
    GlobalUnlock(dib);
    // Rounded, not truncated: 11811 pixels per metre gives 299.9994, which has to come out as 300.
    return perMetre > 0 ? int(std::lround(perMetre * 0.0254)) : 0;
}

}  // namespace

int TAcquiredPage::DpiX() const {
    return dpiOf(dib_, true);
}

int TAcquiredPage::DpiY() const {
    return dpiOf(dib_, false);
}

void TAcquiredPage::PaintInto(TBitmap& bitmap) const {
    try {
        bitmap.SetPixelFormat(pf24bit);
        bitmap.SetSize(Width(), Height());
    } catch (const EInvalidGraphic&) {
        // Handlers see one exception type for a bitmap that cannot be made, and takePage turns it
        // into TooLarge if they let it through. The painting below is outside the try, so its own
        // exceptions keep their type.
        throw EPageTooLarge();
    } catch (const std::bad_alloc&) {
        throw EPageTooLarge();
    }
    TWAIN_PaintDib(bitmap.Canvas().Handle(), 0, 0, bitmap.Width(), bitmap.Height(), dib_, 0, 0);
}

// A page cancelled at the scanner was given up on purpose and does not count as lost; a cut or
// limited batch does.
bool TAcquisitionOutcome::LostPages() const {
    for (const TPageProblem& problem : problems)
        if (problem.trouble != TPageTrouble::Cancelled) return true;
    return false;
}

void TAcquisitionOutcome::AddProblem(TPageProblem problem) {
    // The upper bound keeps the list sorted by number and puts equal numbers in order of arrival:
    // with 2 and 5 listed, another 2 goes between them.
    auto at = std::upper_bound(
        problems.begin(), problems.end(), problem.number,
        [](int number, const TPageProblem& listed) { return number < listed.number; });
    problems.insert(at, std::move(problem));
}

namespace {

TPageTrouble troubleOf(int transferOutcome) {
    switch (transferOutcome) {
        case TWAIN_XFER_CANCELLED:
            return TPageTrouble::Cancelled;
        case TWAIN_XFER_FAILED:
            return TPageTrouble::Failed;
        // Delivered transfers never get here, since noteLostTransfers sorts them out first.
        default:
            return TPageTrouble::Damaged;
    }
}

// Hands one page to the handler; the problem it became, if any.
std::optional<TPageTrouble> takePage(TAcquiredPage& page, const TPageHandler& handlePage,
                                     TAcquisitionOutcome& outcome, bool& reported) {
    // The layer has checked the page; what it lets through must also be a page of at least one
    // pixel, for every caller alike.
    if (!TWAIN_DibIsDrawable(page.Dib()) || page.Width() < 1 || page.Height() < 1)
        return TPageTrouble::Damaged;
    try {
        // The counters move only after the handler returns, so a page whose handler throws is
        // neither kept nor skipped, just a problem.
        switch (handlePage(page)) {
            case TPageVerdict::Kept:
                ++outcome.kept;
                break;
            case TPageVerdict::Skipped:
                ++outcome.skipped;
                // A skip without a reason is the handler's choice and no problem; with one, the
                // page is both counted as skipped and listed.
                if (!page.NotKeptReason().empty()) return TPageTrouble::NotKept;
                break;
            case TPageVerdict::Stop:
                ++outcome.skipped;
                // Both acquisition paths test this flag before calling takePage, so the handler
                // sees no further page.
                outcome.stopped = true;
                break;
        }
        return std::nullopt;
    } catch (const EPageTooLarge&) {
        return TPageTrouble::TooLarge;
    } catch (const std::bad_alloc&) {
        return TPageTrouble::TooLarge;
    } catch (...) {
        // The flag lives as long as the acquisition, so a handler that fails on each of 50 pages
        // raises one report, while all 50 are still listed as Error.
        if (!reported) TWAIN_ReportCaughtException();
        reported = true;
    }
    return TPageTrouble::Error;
}

// Another scan is running: the list belongs to it, so nothing is acquired.
bool refusedWhileAnotherRuns(TAcquisitionOutcome& outcome) {
    outcome.refused = TWAIN_OperationRunning() != 0;
    return outcome.refused;
}

// Notes the transfers of the acquisition that delivered no page as its problems; the numbers of
// those that did, in order.
std::vector<int> noteLostTransfers(TAcquisitionOutcome& outcome) {
    // Transfers count from 1. Outcomes delivered, cancelled, delivered return {1, 3} and list page
    // 2 as Cancelled.
    std::vector<int> delivered;
    for (int i = 0; i < TWAIN_TransferCount(); ++i) {
        const int result = TWAIN_TransferOutcome(i);
        if (result == TWAIN_XFER_DELIVERED)
            delivered.push_back(i + 1);
        else
            outcome.AddProblem({i + 1, troubleOf(result), {}});
    }
    // Both batch problems carry the number of the last transfer, after which the pages stopped
    // coming, and may stand beside that page's own problem.
    if (TWAIN_EndTransferFailed())
        outcome.AddProblem({TWAIN_TransferCount(), TPageTrouble::BatchCut, {}});
    if (TWAIN_BatchLimitReached())
        outcome.AddProblem({TWAIN_TransferCount(), TPageTrouble::BatchLimit, {}});
    return delivered;
}

}  // namespace

TAcquisitionOutcome AcquirePages(HWND window, uint32_t pixelTypeMask,
                                 const TPageHandler& handlePage) {
    TAcquisitionOutcome outcome;
    if (refusedWhileAnotherRuns(outcome)) return outcome;
    // The result only says how the last page went: the pages are the list's, whatever it is.
    TWAIN_AcquireImages(window, pixelTypeMask);
    // Set by a stop request to the layer, unlike outcome.stopped, which comes from the handler's
    // verdict.
    outcome.stoppedByRequest = TWAIN_AcquisitionStopped() != 0;
    const int count = TWAIN_ImageCount();
    outcome.delivered = count;
    // The list's pages are the delivered transfers, in order.
    const std::vector<int> numbers = noteLostTransfers(outcome);

    bool reported = false;
    for (int i = 0; i < count; ++i) {
        // With delivered numbers {1, 3}, the second page of the list is page 3, matching the
        // operator's count of transfers.
        const int number = size_t(i) < numbers.size() ? numbers[size_t(i)] : i + 1;
        TAcquiredPage page(number, TWAIN_ImageAt(i));
        std::optional<TPageTrouble> trouble;
        if (!outcome.stopped) trouble = takePage(page, handlePage, outcome, reported);
        // Runs for refused pages and those after a Stop too. The next acquisition clears the list
        // without freeing it, so a page neither taken nor freed here would leak.
        if (!page.Taken()) TWAIN_FreeDib(page.Dib());
        if (trouble) outcome.AddProblem({number, *trouble, page.NotKeptReason()});
    }
    return outcome;
}

namespace {

// Points at locals of AcquirePagesAsTheyArrive, so it is valid only while that call runs; the
// reported flag has to outlast a single page.
struct TArrivingPages {
    const TPageHandler* handlePage;
    TAcquisitionOutcome* outcome;
    bool reported = false;
};

// The layer's receiver: one page, inside the transfer that brought it.
void receiveArrivingPage(HGLOBAL dib, void* context) {
    auto& arriving = *static_cast<TArrivingPages*>(context);
    TAcquisitionOutcome& outcome = *arriving.outcome;
    ++outcome.delivered;
    // The transfer under way is the last one counted.
    TAcquiredPage page(TWAIN_TransferCount(), dib);
    // An exception leaving here would pass through the layer's transfer loop before its
    // MSG_ENDXFER and end the whole acquisition.
    try {
        std::optional<TPageTrouble> trouble;
        // A Stop verdict does not end the scan by itself: later pages still arrive, count as
        // delivered and are freed below.
        if (!outcome.stopped)
            trouble = takePage(page, *arriving.handlePage, outcome, arriving.reported);
        if (trouble) outcome.AddProblem({page.Number(), *trouble, page.NotKeptReason()});
    } catch (...) {
        // Only the note of a problem could fail here (no memory): the page is freed below.
    }
    if (!page.Taken()) TWAIN_FreeDib(page.Dib());
}

}  // namespace

TAcquisitionOutcome AcquirePagesAsTheyArrive(HWND window, uint32_t pixelTypeMask,
                                             const TPageHandler& handlePage) {
    TAcquisitionOutcome outcome;
    if (refusedWhileAnotherRuns(outcome)) return outcome;
    TArrivingPages arriving{&handlePage, &outcome};
    // Installed only after the refusal check, so a running acquisition never has its receiver
    // replaced.
    TWAIN_SetPageReceiver(receiveArrivingPage, &arriving);
    // The returned handle may belong to a page the receiver has already freed, so it is not used.
    TWAIN_AcquireImages(window, pixelTypeMask);
    outcome.stoppedByRequest = TWAIN_AcquisitionStopped() != 0;
    // Removed before anything below can throw, since the receiver's context is a local of this
    // function.
    TWAIN_SetPageReceiver(nullptr, nullptr);
    // The delivered numbers are not needed: each page got its number on arrival.
    noteLostTransfers(outcome);
    return outcome;
}

// For a page already counted as kept whose result was lost later. It moves from the kept count to
// the problems and is not added to skipped.
void NoteLostAfterKeeping(TAcquisitionOutcome& outcome, int number, TPageTrouble trouble) {
    --outcome.kept;
    outcome.AddProblem({number, trouble, {}});
}

std::string PageProblemLine(const TPageProblem& problem) {
    const int number = problem.number;
    switch (problem.trouble) {
        case TPageTrouble::Damaged:
            return pageText(QT_TRANSLATE_NOOP("AcquiredPages",
                                              "Страница %1 получена от сканера повреждённой и "
                                              "не сохранена."),
                            number);
        case TPageTrouble::Failed:
            return pageText(QT_TRANSLATE_NOOP("AcquiredPages",
                                              "Страница %1 не получена: сканер сообщил об ошибке "
                                              "передачи."),
                            number);
        case TPageTrouble::TooLarge:
            return pageText(QT_TRANSLATE_NOOP("AcquiredPages",
                                              "Страница %1 слишком велика для памяти и не "
                                              "сохранена."),
                            number);
        case TPageTrouble::Error:
            return pageText(
                QT_TRANSLATE_NOOP("AcquiredPages", "Страница %1 не сохранена из-за ошибки."),
                number);
        case TPageTrouble::NotKept:
            // Both values go into one arg() call, so a "%1" inside the reason is left as text and
            // not replaced.
            return QCoreApplication::translate("AcquiredPages", "Страница %1 не сохранена: %2")
                .arg(QString::number(number), QString::fromStdString(problem.reason))
                .toStdString();
        case TPageTrouble::BatchCut:
            return pageText(QT_TRANSLATE_NOOP("AcquiredPages",
                                              "После страницы %1 сканер не завершил передачу: "
                                              "остальные страницы пакета не получены."),
                            number);
        case TPageTrouble::BatchLimit:
            return pageText(QT_TRANSLATE_NOOP("AcquiredPages",
                                              "После страницы %1 пакет остановлен: за одно "
                                              "сканирование принимается не больше 999 страниц, "
                                              "остальные листы не отсканированы."),
                            number);
        // Handled after the switch, so that the function returns a line on every path.
        case TPageTrouble::Cancelled:
            break;
    }
    return pageText(QT_TRANSLATE_NOOP("AcquiredPages", "Страница %1 отменена на сканере."), number);
}

std::vector<std::string> PageProblemLines(const TAcquisitionOutcome& outcome, bool withCancelled) {
    std::vector<std::string> lines;
    for (const TPageProblem& problem : outcome.problems)
        if (withCancelled || problem.trouble != TPageTrouble::Cancelled)
            lines.push_back(PageProblemLine(problem));
    return lines;
}

std::optional<TAcquisitionReport> AcquisitionReport(const TAcquisitionOutcome& outcome,
                                                    const std::vector<std::string>& callerLines) {
    // A refused call acquired nothing, so the busy message stands alone and the caller's lines are
    // dropped.
    if (outcome.refused)
        return TAcquisitionReport{
            QCoreApplication::translate("AcquiredPages", ScannerBusyMessage).toStdString(), false};
    std::vector<std::string> lines = PageProblemLines(outcome, false);
    lines.insert(lines.end(), callerLines.begin(), callerLines.end());
    // Cancelled pages were left out above, so a batch with nothing but cancellations and no caller
    // lines gives no report.
    if (lines.empty()) return std::nullopt;
    std::string text = lines.front();
    // The break goes before each line but the first, so the text has no trailing newline.
    for (std::size_t i = 1; i < lines.size(); ++i) text += "\n" + lines[i];
    return TAcquisitionReport{std::move(text), true};
}
