/*
 * Plays a scanner without hardware: a provider lists and describes one source, and the source
 * answers capability requests and hands out generated pages. Stored settings are loaded when the
 * source is opened; capabilities, the frame and the scanner's own window change them in memory,
 * and FormatOf turns them into the format of each page. StartBatch fixes the number of pages,
 * TransferPage then delivers them one by one, and BatchEnded clears up. Helper threads make the
 * next pages in advance, and a page made for settings that no longer hold is made again. The
 * settings can also name pages to cancel, fail, delay or damage.
 */
#include "dsm/virtual_scanner.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>
#include <thread>

#include "dsm/capability.h"
#include "dsm/page_generator.h"
#include "platform/gdi/gdi_types.h"

namespace {

// One line per sheet, appended whole, so runs at once into one log still count every sheet.
void NoteSheetFed(const std::string& log, int pageInBatch) {
    // An empty name turns the log off. A log that cannot be opened or written is passed over, so
    // the scan itself goes on as before.
    if (log.empty()) return;
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::string line = std::to_string(pageInBatch) + "\n";
    const ssize_t written = write(fd, line.data(), line.size());
    (void)written;
    close(fd);
}

constexpr TW_UINT32 kAllPixelTypes[] = {TWPT_BW, TWPT_GRAY, TWPT_RGB};
constexpr TW_UINT32 kAllUnits[] = {TWUN_INCHES, TWUN_CENTIMETERS, TWUN_PIXELS};

// Rgb leaves the switch to reach the last return, which also gives every path a value.
TW_UINT16 PixelTypeOf(TScanMode mode) {
    switch (mode) {
        case TScanMode::Gray:
            return TWPT_GRAY;
        case TScanMode::BlackWhite:
            return TWPT_BW;
        case TScanMode::Rgb:
            break;
    }
    return TWPT_RGB;
}

// Whatever is neither gray nor black and white becomes Rgb, so callers check the type against the
// accepted list first.
TScanMode ModeOf(TW_UINT32 pixelType) {
    return pixelType == TWPT_GRAY ? TScanMode::Gray
           : pixelType == TWPT_BW ? TScanMode::BlackWhite
                                  : TScanMode::Rgb;
}

// Enough helpers to keep up with an application that only stores the pages it is handed.
constexpr int kPagesAhead = 2;

// Waits at most step towards due; true once due has come. On the program's own thread its
// windows go on painting and taking clicks meanwhile, as they do while a real scanner works.
bool WaitedUntil(std::chrono::steady_clock::time_point due, std::chrono::milliseconds step) {
    if (std::chrono::steady_clock::now() >= due) return true;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Only the thread that owns the widgets may handle their events; on any other thread, or
    // without a QApplication, the wait is a plain sleep.
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(step.count()));
    const auto now = std::chrono::steady_clock::now();
    if (now >= due) return true;
    // Event handling may have used up part of the time, so the clock is read again and the sleep
    // cut to what is left: with 4 ms to go and a step of 10 ms it sleeps for 4 ms.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(step, due - now));
    return std::chrono::steady_clock::now() >= due;
}

// Decides whether a page made ahead may still be handed out. A new field of TPageFormat that
// changes the picture has to be compared here too, or pages made before a change of it would pass
// as current.
bool SameFormat(const TPageFormat& a, const TPageFormat& b) {
    return a.width == b.width && a.height == b.height && a.dpi == b.dpi && a.mode == b.mode &&
           a.back == b.back && a.crop == b.crop;
}

// The usual resolutions, listed for scripts; applications may choose any in kMinDpi..kMaxDpi,
// as the window and the settings file do.
constexpr int kOfferedDpi[] = {25, 50, 75, 100, 150, 200, 300, 400, 600, 1200};

// The papers an application may choose, in millimetres; the largest is the whole glass.
struct TVirtualPaper {
    TW_UINT16 size;
    double widthMm, heightMm;
};
constexpr TVirtualPaper kVirtualPapers[] = {{TWSS_A4, 210, 297},
                                            {TWSS_A5, 148, 210},
                                            {TWSS_USLETTER, 215.9, 279.4},
                                            {TWSS_USLEGAL, 215.9, 355.6},
                                            {TWSS_MAXSIZE, 216, 356}};
// Takes the last entry of the table, so the largest paper must stay at the end.
constexpr TVirtualPaper kGlass = kVirtualPapers[std::size(kVirtualPapers) - 1];

// A resolution in the application's units as dots per inch (pixels count as such).
double DpiOf(double value, TW_UINT16 units) {
    // 118.11 dots per centimetre give 118.11 * 2.54, or just under 300 dots per inch; callers
    // round the result.
    return units == TWUN_CENTIMETERS ? value * 2.54 : value;
}
double InUnits(int dpi, TW_UINT16 units) {
    return units == TWUN_CENTIMETERS ? dpi / 2.54 : dpi;
}

bool Contains(const std::vector<TW_UINT32>& values, TW_UINT32 value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Keeps no state of its own: Describe loads the stored settings at every call, and an opened
// source loads its own copy.
class TVirtualScannerProvider final : public TSourceProvider {
public:
    std::vector<TW_IDENTITY> ListSources() override { return {VirtualScannerIdentity()}; }

    bool Owns(const TW_IDENTITY& identity) const override {
        return TwainString(identity.ProductName) == kVirtualScannerProductName;
    }

    TSourceDescription Describe(const TW_IDENTITY&) override {
        const TVirtualScannerSettings settings = LoadVirtualScannerSettings();
        TSourceDescription d{kVirtualScannerManufacturer, "Virtual Scanner", "virtual device"};
        d.modes = {"color", "gray", "bw"};
        d.resolutions.assign(std::begin(kOfferedDpi), std::end(kOfferedDpi));
        // A stored resolution outside the usual ones is listed as well, in its sorted place: 240
        // goes between 200 and 300.
        if (std::find(d.resolutions.begin(), d.resolutions.end(), settings.dpi) ==
            d.resolutions.end()) {
            d.resolutions.push_back(settings.dpi);
            std::sort(d.resolutions.begin(), d.resolutions.end());
        }
        d.sources = {{"Flatbed", "flatbed"}, {"Document Feeder", "feeder"}};
        if (settings.duplex) d.sources.push_back({"Duplex Feeder", "duplex"});
        d.resolutionRange = TSourceDescription::TRange{double(kMinDpi), double(kMaxDpi), 1};
        d.areaWidthMm = kGlass.widthMm;
        d.areaHeightMm = kGlass.heightMm;
        return d;
    }

    std::unique_ptr<TDataSource> Open(const TW_IDENTITY&, const TNames&, HWND,
                                      TW_UINT16&) override {
        return std::make_unique<TVirtualScanner>();
    }
};

const TSourceProviderRegistration kRegistration(0, "virtual", [] {
    return std::unique_ptr<TSourceProvider>(std::make_unique<TVirtualScannerProvider>());
});

}  // namespace

TW_IDENTITY VirtualScannerIdentity() {
    return MakeSourceIdentity("1.0", kVirtualScannerManufacturer, kVirtualScannerFamily,
                              kVirtualScannerProductName);
}

// defaultMode_ is copied from settings_, so settings_ must be declared before it in the class:
// members are initialised in the order of declaration. It keeps the mode found at opening, to
// which ResetCapability returns.
TVirtualScanner::TVirtualScanner()
    : settings_(LoadVirtualScannerSettings()),
      defaultMode_(settings_.mode),
      pixelTypes_(std::begin(kAllPixelTypes), std::end(kAllPixelTypes)) {}

TVirtualScanner::~TVirtualScanner() {
    // Every helper thread is joined here: the manager library is unloaded after the source.
    DropPagesAhead();
    CloseSourceWindow();
}

// The order is fixed here and does not follow pixelTypes_, which may have been narrowed by the
// application.
std::vector<TScanMode> TVirtualScanner::AcceptedModes() const {
    std::vector<TScanMode> modes;
    for (TScanMode mode : {TScanMode::Rgb, TScanMode::Gray, TScanMode::BlackWhite})
        if (Contains(pixelTypes_, PixelTypeOf(mode))) modes.push_back(mode);
    return modes;
}

bool TVirtualScanner::ShowSourceWindow(HWND parent) {
    // Without widgets (the command-line tool) the scanner works as if asked to hide its window.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    // The program disables its window while it waits for pages, and Qt disables the children
    // of a disabled widget, windows included: so the scanner's window is no child of it. It
    // stays above it as a transient window, and above the always-on-top PDF window as well.
    dialog_ = std::make_unique<TVirtualScannerDialog>(nullptr, settings_, AcceptedModes(),
                                                      [this](const TVirtualScannerChoice& choice) {
                                                          // The callback writes into this source, so the
                                                          // window must not outlive it; the destructor closes
                                                          // the window for that reason.
                                                          settings_.dpi = choice.dpi;
                                                          settings_.mode = choice.mode;
                                                          settings_.pages = choice.pages;
                                                          SaveVirtualScannerSettings(settings_);
                                                      });
    if (QWidget* owner = WidgetFromHandle(parent)) {
        owner = owner->window();
        // Asking for the id makes Qt create the native window. Before that windowHandle() is null
        // and there would be nothing to give a transient parent to.
        dialog_->winId();
        if (dialog_->windowHandle() && owner->windowHandle())
            dialog_->windowHandle()->setTransientParent(owner->windowHandle());
        // The size is settled before the move, because centring uses the window's own rectangle.
        dialog_->adjustSize();
        dialog_->move(owner->geometry().center() - dialog_->rect().center());
    }
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
    return true;
}

void TVirtualScanner::CloseSourceWindow() {
    // Deleted at once, not later: nothing of ours may wait in Qt's queue once we are unloaded.
    dialog_.reset();
}

bool TVirtualScanner::IsSourceWindow(HWND window) const {
    return TScannerSource::IsSourceWindow(window) || (dialog_ && window == dialog_->Handle());
}

bool TVirtualScanner::BothSides() const {
    // Three conditions together: pages come from the feeder, the device has a duplex feeder, and
    // the application switched duplex on. The flatbed therefore gives one side even with duplex
    // enabled.
    return feeder_ && settings_.duplex && duplexEnabled_;
}

TPageFormat TVirtualScanner::FormatOf(int pageInBatch) const {
    TPageFormat format = settings_.Format();
    // Pages count sides when both are scanned: 1 is the front of the first sheet, 2 its back, 3
    // the front of the second.
    format.back = BothSides() && pageInBatch % 2 == 0;
    // The area is kept in millimetres and turned into pixels only here, so it follows a later
    // change of resolution. Width and height are at least one pixel: 0.01 mm at 300 dpi is about
    // 0.1 pixel and would otherwise leave an empty crop.
    if (area_)
        format.crop = {MmToPixels(area_->x, format.dpi), MmToPixels(area_->y, format.dpi),
                       std::max(1, MmToPixels(area_->width, format.dpi)),
                       std::max(1, MmToPixels(area_->height, format.dpi))};
    return format;
}

TW_UINT16 TVirtualScanner::StartBatch() {
    // The flatbed holds one page; the feeder holds settings_.pages sheets, each counting twice
    // when both sides are scanned. A positive transfer count only lowers the number: 3 sheets on
    // both sides make 6 pages, and a count of 4 cuts them to 4.
    int pages = feeder_ ? settings_.pages * (BothSides() ? 2 : 1) : 1;
    if (transferCount_ > 0) pages = std::min<int>(pages, transferCount_);
    // Pages left from an earlier batch carry the same page numbers and could be taken for pages of
    // this one.
    DropPagesAhead();
    batchPages_ = pages;
    if (dialog_) dialog_->SetBatchRunning(true);
    return TW_UINT16(pages);
}

TW_UINT16 TVirtualScanner::PendingAfterPage(TW_UINT16 pendingBefore) {
    // "Отмена" or closing the window ends the batch here, with the pages before kept.
    if (dialog_ && dialog_->StopRequested()) return 0;
    return TScannerSource::PendingAfterPage(pendingBefore);
}

void TVirtualScanner::BatchEnded() {
    DropPagesAhead();
    // With no pages in the batch MakePagesAhead starts no helpers until the next StartBatch.
    batchPages_ = 0;
    if (dialog_) dialog_->SetBatchRunning(false);
}

bool TVirtualScanner::WaitForPageWithWindow(int pageInBatch,
                                            std::chrono::steady_clock::time_point due) {
    // The page is started before the wait, so its making and the set delay run side by side. If no
    // helper thread could be started, page stays at the end of ahead_ and only the due time is
    // waited for; TakePageAhead then makes the page itself.
    MakePagesAhead(pageInBatch);
    const auto page = std::find_if(ahead_.begin(), ahead_.end(), [&](const TPageAhead& p) {
        return p.pageInBatch == pageInBatch;
    });
    // Events are handled at least once, so a click on cancel counts even if the page is ready and
    // its time has come. The dialog is looked at after the events, since handling them may have
    // closed it.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!dialog_ || dialog_->CancelRequested()) return false;
    } while ((page != ahead_.end() &&
              page->dib.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) ||
             !WaitedUntil(due, std::chrono::milliseconds(10)));
    return true;
}

// Keeps up to kPagesAhead pages in the making, counted from fromPage and never past the end of the
// batch. With fromPage 1 and nothing in ahead_, pages 1 and 2 are started. Once page 1 is taken
// the call comes with 2: page 2 is already there, so next begins at 3 and only page 3 is added.
// Pages are appended in rising order, on which TakePageAhead relies.
void TVirtualScanner::MakePagesAhead(int fromPage) {
    int next = ahead_.empty() ? fromPage : std::max(fromPage, ahead_.back().pageInBatch + 1);
    for (; next <= batchPages_ && next < fromPage + kPagesAhead; ++next) {
        // Cancelled and failed pages are never made, ahead or not.
        if (settings_.cancel.count(next) || settings_.fail.count(next)) continue;
        // With the same option every page is drawn as number 1, so all of them carry the same
        // number.
        const int number = settings_.same ? 1 : next;
        std::future<HGLOBAL> dib;
        try {
            // The async policy is needed: a deferred task would never report ready, and
            // WaitForPageWithWindow would wait for it without end. The arguments are copied for
            // the thread, so later changes of settings_ do not reach a page in the making.
            dib = std::async(std::launch::async, MakeVirtualPage, FormatOf(next), number);
        } catch (const std::system_error&) {
            return;  // no thread to be had: the pages are made at their turn instead
        }
        // Format and number are kept beside the page so that TakePageAhead can tell whether it
        // still fits.
        ahead_.push_back({next, FormatOf(next), number, std::move(dib)});
    }
}

void TVirtualScanner::DropPagesAhead() {
    // get() waits for the helper to finish, so no thread runs on after this loop. The block
    // belongs to this source until it is handed out and has to be freed here; a null one means the
    // page could not be made.
    for (TPageAhead& page : ahead_)
        if (HGLOBAL dib = page.dib.get()) GlobalFree(dib);
    ahead_.clear();
}

// Gives the caller ownership of the page's block, or null when it could not be made. A page made
// ahead is used if it fits; otherwise the page is made on the calling thread.
HGLOBAL TVirtualScanner::TakePageAhead(int pageInBatch, const TPageFormat& format, int pageNumber) {
    // Pages the application dropped without taking them are of no more use.
    while (!ahead_.empty() && ahead_.front().pageInBatch < pageInBatch) {
        if (HGLOBAL dib = ahead_.front().dib.get()) GlobalFree(dib);
        ahead_.pop_front();
    }
    HGLOBAL dib = nullptr;
    if (!ahead_.empty() && ahead_.front().pageInBatch == pageInBatch) {
        // The entry leaves ahead_ before its result is fetched, since a future gives its value
        // only once.
        TPageAhead page = std::move(ahead_.front());
        ahead_.pop_front();
        dib = page.dib.get();
        // Made for other settings than hold now: made again, exactly as asked.
        if (dib && (!SameFormat(page.format, format) || page.pageNumber != pageNumber)) {
            GlobalFree(dib);
            dib = nullptr;
        }
    }
    // The following pages are started before this one is made on the spot, so the helpers work
    // meanwhile.
    MakePagesAhead(pageInBatch + 1);
    return dib ? dib : MakeVirtualPage(format, pageNumber);
}

TPageTransfer TVirtualScanner::TransferPage(int pageInBatch) {
    // The sheet is noted before any outcome is decided, so cancelled and failed pages are in the
    // log too.
    NoteSheetFed(settings_.fedLog, pageInBatch);
    TPageTransfer transfer;
    // Cancelled and failed pages are answered at once, without the delay. MakePagesAhead skips the
    // same numbers, so no finished page is left over for them.
    if (settings_.cancel.count(pageInBatch)) {
        transfer.returnCode = TWRC_CANCEL;
        return transfer;
    }
    if (settings_.fail.count(pageInBatch)) {
        transfer.conditionCode = TWCC_OPERATIONERROR;
        return transfer;
    }
    // A slow scanner: the page is not ready before the set time has passed.
    const auto due =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(settings_.delayMs);
    if (dialog_ && !WaitForPageWithWindow(pageInBatch, due)) {
        transfer.returnCode = TWRC_CANCEL;  // the page being made is dropped
        return transfer;
    }
    // Without the window nothing is made ahead before the first page is taken: page 1 is made on
    // this thread after the delay, while helpers start on pages 2 and 3.
    if (!dialog_)
        while (!WaitedUntil(due, std::chrono::milliseconds(10))) continue;
    // The format is worked out after the wait, so settings changed while events were handled apply
    // to this very page.
    transfer.dib =
        TakePageAhead(pageInBatch, FormatOf(pageInBatch), settings_.same ? 1 : pageInBatch);
    if (!transfer.dib) {
        transfer.conditionCode = TWCC_LOWMEMORY;
        return transfer;
    }
    if (settings_.damaged.count(pageInBatch)) {
        // A scanner that lost part of its page: the header promises rows the block lacks.
        if (auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(transfer.dib))) {
            // A negative height marks a bitmap stored from the top down, so the sign is kept and
            // the row count grows by one: 100 becomes 101 and -100 becomes -101. The transfer
            // still reports success, leaving the application to notice the damage.
            header->biHeight = header->biHeight < 0 ? header->biHeight - 1 : header->biHeight + 1;
            GlobalUnlock(transfer.dib);
        }
    }
    transfer.returnCode = TWRC_XFERDONE;
    return transfer;
}

// Builds each answer from the present state, so a change of one capability shows in those that
// depend on it: the bit depth follows the pixel type, and resolutions and sizes follow the units.
// Nothing is returned for a capability the scanner does not have.
std::optional<TCapabilityState> TVirtualScanner::Capability(TW_UINT16 cap) const {
    TCapabilityState state;
    switch (cap) {
        case ICAP_PIXELTYPE:
            state.values = pixelTypes_;
            state.current = PixelTypeOf(settings_.mode);
            state.defaultValue = PixelTypeOf(defaultMode_);
            return state;
        case ICAP_BITDEPTH: {
            // The depth follows the pixel type: one value is offered for each.
            const TW_UINT32 depth = TW_UINT32(BitCountOfMode(settings_.mode));
            state.values = {depth};
            state.current = state.defaultValue = depth;
            return state;
        }
        case ICAP_UNITS:
            state.values.assign(std::begin(kAllUnits), std::end(kAllUnits));
            state.current = units_;
            state.defaultValue = TWUN_INCHES;
            return state;
        case ICAP_XRESOLUTION:
        case ICAP_YRESOLUTION: {
            state.itemType = TWTY_FIX32;
            std::vector<int> dpis(std::begin(kOfferedDpi), std::end(kOfferedDpi));
            // The current resolution must be among the listed values even when it is not a usual
            // one, such as 240 set by the application.
            if (std::find(dpis.begin(), dpis.end(), settings_.dpi) == dpis.end()) {
                dpis.push_back(settings_.dpi);
                std::sort(dpis.begin(), dpis.end());
            }
            for (int dpi : dpis) state.values.push_back(Fix32FromDouble(InUnits(dpi, units_)));
            state.current = Fix32FromDouble(InUnits(settings_.dpi, units_));
            state.defaultValue = Fix32FromDouble(InUnits(150, units_));
            // Any whole dpi between the limits may be set, so the step is 1 dpi expressed in the
            // current units: about 0.394 for centimetres.
            state.range = TCapabilityRange{Fix32FromDouble(InUnits(kMinDpi, units_)),
                                           Fix32FromDouble(InUnits(kMaxDpi, units_)),
                                           Fix32FromDouble(InUnits(1, units_))};
            return state;
        }
        case ICAP_PHYSICALWIDTH:
        case ICAP_PHYSICALHEIGHT:
            state.itemType = TWTY_FIX32;
            // The size of the glass, not of the chosen paper. The resolution is passed along
            // because a size in pixels depends on it.
            state.current = state.defaultValue = Fix32FromDouble(
                MmToUnits(cap == ICAP_PHYSICALWIDTH ? kGlass.widthMm : kGlass.heightMm, units_,
                          settings_.dpi));
            state.values = {state.current};
            state.enumerated = false;
            return state;
        case CAP_FEEDERENABLED:
            state.itemType = TWTY_BOOL;
            state.values = {0, 1};
            state.current = feeder_ ? 1 : 0;
            state.defaultValue = 1;
            return state;
        case CAP_DUPLEX:
            // Says what the device can do, not what is switched on; SetCapability has no case for
            // it. The choice itself is CAP_DUPLEXENABLED.
            state.values = {settings_.duplex ? TWDX_1PASSDUPLEX : TWDX_NONE};
            state.current = state.defaultValue = state.values.front();
            state.enumerated = false;
            return state;
        case CAP_DUPLEXENABLED:
            state.itemType = TWTY_BOOL;
            // Without a duplex feeder only 0 is offered, in step with SetCapability, which then
            // refuses 1.
            state.values =
                settings_.duplex ? std::vector<TW_UINT32>{0, 1} : std::vector<TW_UINT32>{0};
            state.current = duplexEnabled_ ? 1 : 0;
            state.defaultValue = 0;
            return state;
        case ICAP_SUPPORTEDSIZES: {
            for (const TVirtualPaper& paper : kVirtualPapers) {
                state.values.push_back(paper.size);
                // No paper width set counts as A4. The exact comparison of fractions works for a
                // paper chosen by the application, because SetCapability copies the numbers from
                // this same table.
                if (settings_.width == 0 && settings_.height == 0 &&
                    (settings_.paperWidthMm > 0 ? paper.widthMm == settings_.paperWidthMm &&
                                                      paper.heightMm == settings_.paperHeightMm
                                                : paper.size == TWSS_A4))
                    state.current = paper.size;
            }
            // A page size of its own (set in pixels) or a part of the glass is no paper of the
            // list.
            if (settings_.width != 0 || settings_.height != 0 || area_) {
                state.values.push_back(TWSS_NONE);
                // Replaces a paper matched in the loop: with a frame set on an A4 page the answer
                // is TWSS_NONE, not A4.
                state.current = TWSS_NONE;
            }
            state.defaultValue = TWSS_A4;
            return state;
        }
        case CAP_XFERCOUNT:
            state.itemType = TWTY_INT16;
            state.values = {TW_UINT32(transferCount_)};
            // Widening keeps the sign, so -1, which sets no limit, becomes 0xFFFFFFFF, the same
            // pattern as the default below.
            state.current = TW_UINT32(int32_t(transferCount_));
            state.defaultValue = TW_UINT32(-1);
            state.enumerated = false;
            return state;
        default:
            return std::nullopt;
    }
}

// Checks a value fully before storing it, so a refused request leaves the state as it was. Only
// the pixel type takes a list; the other capabilities want a single value. A one-value request
// must carry that value, since values[0] is read without a look at the size.
TW_UINT16 TVirtualScanner::SetCapability(TW_UINT16 cap, const TCapabilityRequest& request) {
    const bool oneValue = request.conType == TWON_ONEVALUE;
    switch (cap) {
        case ICAP_PIXELTYPE: {
            if (oneValue) {
                // Once a list has narrowed the types, a type outside it is refused until the
                // capability is reset or another list is set.
                if (!Contains(pixelTypes_, request.values[0])) return TWCC_BADVALUE;
                settings_.mode = ModeOf(request.values[0]);
                return TWCC_SUCCESS;
            }
            // A list narrows what may be chosen; the current type moves into it when needed.
            std::vector<TW_UINT32> accepted;
            // Going through the scanner's own types drops unknown and repeated ones and gives a
            // fixed order: a request for RGB, BW, RGB is kept as BW, RGB.
            for (TW_UINT32 type : kAllPixelTypes)
                if (Contains(request.values, type)) accepted.push_back(type);
            if (accepted.empty()) return TWCC_BADVALUE;
            pixelTypes_ = accepted;
            // The type named as current in the request wins if it was accepted; otherwise the
            // present one stays if it is still allowed. Failing both, the first accepted type is
            // taken: from Rgb, a list of gray and black and white without an index leads to
            // TWPT_BW.
            TW_UINT32 current = PixelTypeOf(settings_.mode);
            if (request.currentIndex && Contains(accepted, request.values[*request.currentIndex]))
                current = request.values[*request.currentIndex];
            else if (!Contains(accepted, current))
                current = accepted.front();
            settings_.mode = ModeOf(current);
            return TWCC_SUCCESS;
        }
        case ICAP_BITDEPTH:
            if (!oneValue) return TWCC_BADVALUE;
            // The depth cannot be chosen by itself: the request succeeds only if it confirms the
            // depth of the current pixel type, so an application sets the type first.
            return request.values[0] == TW_UINT32(BitCountOfMode(settings_.mode)) ? TWCC_SUCCESS
                                                                                  : TWCC_BADVALUE;
        case ICAP_UNITS:
            if (!oneValue ||
                (request.values[0] != TWUN_INCHES && request.values[0] != TWUN_CENTIMETERS &&
                 request.values[0] != TWUN_PIXELS))
                return TWCC_BADVALUE;
            // Later resolutions and frames are read in these units. Those already set do not
            // change, as they are kept in dots per inch and millimetres.
            units_ = TW_UINT16(request.values[0]);
            return TWCC_SUCCESS;
        case ICAP_XRESOLUTION:
        case ICAP_YRESOLUTION: {
            if (!oneValue || request.itemType != TWTY_FIX32) return TWCC_BADVALUE;
            // Rounded before the limits are checked, because centimetre values rarely convert to
            // whole numbers: 118.11 per centimetre comes to 299.9994 and is taken as 300.
            const int dpi = int(std::lround(DpiOf(Fix32ToDouble(request.values[0]), units_)));
            if (dpi < kMinDpi || dpi > kMaxDpi) return TWCC_BADVALUE;
            settings_.dpi = dpi;  // one resolution for both directions
            return TWCC_SUCCESS;
        }
        case CAP_FEEDERENABLED:
            if (!oneValue || request.values[0] > 1) return TWCC_BADVALUE;
            feeder_ = request.values[0] == 1;
            return TWCC_SUCCESS;
        case CAP_DUPLEXENABLED:
            // Both sides only from a duplex feeder.
            if (!oneValue || request.values[0] > 1 || (request.values[0] == 1 && !settings_.duplex))
                return TWCC_BADVALUE;
            duplexEnabled_ = request.values[0] == 1;
            return TWCC_SUCCESS;
        case ICAP_SUPPORTEDSIZES:
            if (!oneValue) return TWCC_BADVALUE;
            for (const TVirtualPaper& paper : kVirtualPapers) {
                if (paper.size != request.values[0]) continue;
                // A page size in pixels would take the place of the paper, so it is cleared for
                // the chosen paper to count.
                settings_.width = settings_.height = 0;
                area_.reset();  // a paper is the whole of it
                settings_.paperWidthMm = paper.widthMm;
                settings_.paperHeightMm = paper.heightMm;
                return TWCC_SUCCESS;
            }
            return TWCC_BADVALUE;
        case CAP_XFERCOUNT: {
            if (!oneValue) return TWCC_BADVALUE;
            const int32_t count = int32_t(request.values[0]);
            // -1 asks for all pages. Zero is refused, and 32767 is the most the 16-bit field can
            // hold.
            if (count != -1 && (count < 1 || count > 32767)) return TWCC_BADVALUE;
            transferCount_ = TW_INT16(count);
            return TWCC_SUCCESS;
        }
        default:
            // Also the answer for capabilities that can be read but not set, such as the size of
            // the glass.
            return TWCC_BADCAP;
    }
}

// Returns a capability to its value at opening; one without a case here keeps its present value.
void TVirtualScanner::ResetCapability(TW_UINT16 cap) {
    switch (cap) {
        case ICAP_PIXELTYPE:
            // The full list comes back together with the mode, so the default mode is among the
            // accepted types again even if a list had excluded it.
            pixelTypes_.assign(std::begin(kAllPixelTypes), std::end(kAllPixelTypes));
            settings_.mode = defaultMode_;
            break;
        case ICAP_UNITS:
            units_ = TWUN_INCHES;
            break;
        case CAP_XFERCOUNT:
            transferCount_ = -1;
            break;
        case CAP_DUPLEXENABLED:
            duplexEnabled_ = false;
            break;
        default:
            break;
    }
}

std::optional<TW_FRAME> TVirtualScanner::Frame() const {
    // A set area is reported in the present units, whichever units it was given in.
    if (area_) return FrameFromScanArea(*area_, units_, settings_.dpi);
    // Without an area the frame is the whole page, its pixels turned back into millimetres: 1200
    // pixels at 300 dpi are 101.6 mm.
    const double mmPerPixel = 25.4 / settings_.dpi;
    return FrameFromScanArea(
        {0, 0, settings_.PageWidth() * mmPerPixel, settings_.PageHeight() * mmPerPixel}, units_,
        settings_.dpi);
}

TW_UINT16 TVirtualScanner::SetFrame(const TW_FRAME& frame) {
    // The frame is read in the units and resolution that hold now and kept as millimetres, so an
    // application sets its units before the frame.
    const std::optional<TScanArea> area = ScanAreaFromFrame(frame, units_, settings_.dpi);
    // A frame that cannot be read or reaches beyond the glass is refused whole, not trimmed, and
    // the area set before stays in force.
    if (!area || !AreaFits(*area, kGlass.widthMm, kGlass.heightMm)) return TWCC_BADVALUE;
    area_ = area;
    return TWCC_SUCCESS;
}
