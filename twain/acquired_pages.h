#pragma once
// Taking the pages of one acquisition: the rules every caller (the main window, the PDF window,
// velorin-scan) follows, with the caller's own handling of each page.
//
// Every page the layer delivered is handed over, whatever the acquisition's result (the last
// page cancelled or failed, the window closed), and every DIB is freed. The pages that did not
// arrive whole are named; a page too large to hold in memory is refused, not fatal; an
// exception out of the caller's handling is reported and does not keep the other pages.
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/gdi_types.h"
#include "platform/system/velorin_system.h"

class TBitmap;

// One delivered page, lent to the caller's handler. Its DIB is freed when the handler returns,
// unless the handler took it with Take(); then it is the handler's to free.
class TAcquiredPage {
public:
    TAcquiredPage(int number, HGLOBAL dib) : number_(number), dib_(dib) {}
    // The page's place among the pages the scanner sent in this acquisition, from 1.
    int Number() const { return number_; }
    HGLOBAL Dib() const { return dib_; }
    int Width() const;
    int Height() const;
    // The resolution the page was scanned at, in dots per inch, across and down, from its
    // header; 0 where the header gives none.
    int DpiX() const;
    int DpiY() const;
    // Draws the page into bitmap as 24 bits. Raises EPageTooLarge when the bitmap cannot be
    // made that size; the routine counts the page as refused.
    void PaintInto(TBitmap& bitmap) const;
    HGLOBAL Take() {
        taken_ = true;
        return dib_;
    }
    bool Taken() const { return taken_; }
    // With TPageVerdict::Skipped: why the page could not be kept, for the operator's report.
    void SetNotKeptReason(std::string reason) { notKeptReason_ = std::move(reason); }
    const std::string& NotKeptReason() const { return notKeptReason_; }

private:
    int number_;
    HGLOBAL dib_;
    bool taken_ = false;
    std::string notKeptReason_;
};

class EPageTooLarge : public std::exception {
public:
    const char* what() const noexcept override { return "page too large for memory"; }
};

// What the handler made of a page.
enum class TPageVerdict {
    Kept,     // saved, listed or written
    Skipped,  // not kept; the handler has told the operator why
    Stop,     // nothing more can be kept (the handler said why): the rest are freed untouched
};
using TPageHandler = std::function<TPageVerdict(TAcquiredPage& page)>;

enum class TPageTrouble {
    Damaged,     // handed over, but refused by the layer's check or not drawable
    Failed,      // the source reported the transfer as failed
    TooLarge,    // could not be held in memory
    Error,       // the handler raised (reported in the layer's report box)
    NotKept,     // the handler could not keep it, for the reason given
    Cancelled,   // cancelled at the scanner: said, but no error
    BatchCut,    // the scanner could not end this page's transfer: the rest of its batch is lost
    BatchLimit,  // the batch was stopped after this page at the most one scan takes
};

struct TPageProblem {
    int number = 0;
    TPageTrouble trouble = TPageTrouble::Damaged;
    std::string reason;  // NotKept
};

struct TAcquisitionOutcome {
    // Another scan was running: nothing was acquired and the list was not touched.
    bool refused = false;
    int delivered = 0;  // pages the layer delivered
    int kept = 0;       // pages the handler kept
    int skipped = 0;    // pages the handler did not keep, and said why
    bool stopped = false;
    // The program is ending: the acquisition was stopped before its source was through.
    bool stoppedByRequest = false;
    std::vector<TPageProblem> problems;  // in page order

    // A page the scanner sent was lost to a fault of the scanner or of memory (not a cancel).
    bool LostPages() const;
    // Adds a problem in its page's place.
    void AddProblem(TPageProblem problem);
};

// Runs one acquisition and hands each delivered page to handlePage in order. A nested call
// (another scan running) refuses at once: outcome.refused, nothing else changes.
TAcquisitionOutcome AcquirePages(HWND window, uint32_t pixelTypeMask,
                                 const TPageHandler& handlePage);

// The same, but each page is handed to handlePage as soon as its transfer completes, while the
// scanner goes on with the next (velorin-scan: the page goes to an encoder and is freed); the
// layer's list stays empty. A page the handler does not Take() is freed when it returns.
TAcquisitionOutcome AcquirePagesAsTheyArrive(HWND window, uint32_t pixelTypeMask,
                                             const TPageHandler& handlePage);

// A page the handler kept that was lost afterwards (written later, on a worker): it counts as
// not kept, and its problem goes in among the others in page order.
void NoteLostAfterKeeping(TAcquisitionOutcome& outcome, int number, TPageTrouble trouble);

// The operator's line for one problem: "Страница 3 получена от сканера повреждённой и не
// сохранена." and the like.
std::string PageProblemLine(const TPageProblem& problem);
// The lines for the problems, one per page, in page order; cancelled pages only when asked for.
std::vector<std::string> PageProblemLines(const TAcquisitionOutcome& outcome, bool withCancelled);
// The refused nested scan's text: "Сканер занят: идёт другое сканирование."
extern const char* const ScannerBusyMessage;

// What a window tells the operator after a scan, in one box: the busy message for a refused
// scan, else every page that was lost followed by the caller's own lines; nothing when there is
// nothing to say. The page routine only says what happened; each window shows it.
struct TAcquisitionReport {
    std::string text;
    bool error = false;  // the lost pages' box is an error box, the busy one a plain one
};
std::optional<TAcquisitionReport> AcquisitionReport(
    const TAcquisitionOutcome& outcome, const std::vector<std::string>& callerLines = {});
