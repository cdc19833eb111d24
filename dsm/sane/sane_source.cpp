/*
 * Runs one SANE device as a TWAIN source, moving state_ between 4 (open), 5 (enabled), 6 (page
 * ready) and 7 (page handed over). Enabling the source or pressing Scan only posts a message to
 * messageWindow_; when the application passes it back, processEvent applies the settings and
 * announces the transfer. nativeTransfer then reads a page, and endTransfer already starts the
 * next sheet, which pageStarted_ or sheetFailure_ carries over to the next transfer. Slow device
 * calls run as tasks, and a lost device is marked by dead_ until an operator's button opens it
 * again.
 */
#include "dsm/sane/sane_source.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "dsm/capability.h"
#include "dsm/data_source.h"
#include "dsm/sane/sane_errors.h"
#include "dsm/sane/sane_preview.h"
#include "dsm/sane/sane_progress_window.h"
#include "dsm/sane/sane_source_window.h"
#include "dsm/sane/sane_task.h"
#include "platform/system/windows.h"
#include "platform/ui/dialogs.h"

namespace {

// A message box may only be shown on the thread of the widget application; anywhere else the owner
// is ignored and the text goes to stderr in the local encoding.
void showMessage(QWidget* owner, const QString& caption, const QString& text) {
    if (SaneOnGuiThread())
        ShowMessageBox(owner, text, caption, TMsgIcon::Warning);
    else
        std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(),
                     text.toLocal8Bit().constData());
}

QString captionOf(const TSaneDeviceInfo& device) {
    if (!device.title.empty()) return QString::fromStdString(device.title);
    const TW_IDENTITY identity = SaneSourceIdentity(device);
    return QString::fromUtf8(identity.ProductName);
}

}  // namespace

// Vendor "Acme" with model "X1" gives the product "Acme X1", a model alone gives "X1", and with
// neither the device name stands in. The device name goes in as the family, by which the provider
// finds the device again.
TW_IDENTITY SaneSourceIdentity(const TSaneDeviceInfo& device) {
    std::string product = device.vendor;
    if (!device.model.empty()) product += (product.empty() ? "" : " ") + device.model;
    return MakeSourceIdentity("SANE", device.vendor, device.name,
                              product.empty() ? device.name : product);
}

namespace {

// Opens the device in the session's worker (a fresh one after a lost worker), off this thread;
// null with the operator's message on failure.
std::unique_ptr<TSaneDevice> openDevice(const TSaneDeviceInfo& device, QWidget* parent,
                                        TSaneError* error) {
    // Shared between this thread and the task, which also has its own copy of the name: a task
    // that outlasts the wait still writes into live memory, and a device opened that late is
    // destroyed with the job.
    struct Job {
        std::unique_ptr<TSaneDevice> device;
        SANE_Status status = SANE_STATUS_GOOD;
        TSaneLoss loss = TSaneLoss::None;
    };
    auto job = std::make_shared<Job>();
    TSaneTaskView view;
    view.parent = parent;
    view.title = captionOf(device);
    view.text = QCoreApplication::translate("SaneSource", "Подключение к сканеру...");
    view.progress = std::make_shared<TSaneReadProgress>();
    const TSaneTaskEnd end = RunSaneTask(
        [job, name = device.name] {
            // The result is not looked at: what the operator is told comes from the status or the
            // loss that Open leaves in the job.
            SaneInitialise();
            job->device = TSaneDevice::Open(name, &job->status, &job->loss);
        },
        view);
    if (end == TSaneTaskEnd::Abandoned || end == TSaneTaskEnd::TimedOut) {
        job->device.reset();  // one that came back after the wait gave up is closed again
        *error = SaneTimeoutError();
    } else if (job->loss != TSaneLoss::None) {
        *error = SaneLossError(job->loss);
    } else if (!job->device) {
        *error = DescribeSaneStatus(job->status, TSaneStage::Open);
    }
    return std::move(job->device);
}

}  // namespace

// On failure the operator has already been told when this returns null, so the caller only passes
// the condition code on.
std::unique_ptr<TSaneSource> TSaneSource::Open(const TSaneDeviceInfo& device,
                                               TW_UINT16* conditionCode, std::string settingsFile) {
    TSaneError error;
    std::unique_ptr<TSaneDevice> opened = openDevice(device, nullptr, &error);
    if (opened) {
        *conditionCode = TWCC_SUCCESS;
        return std::unique_ptr<TSaneSource>(
            new TSaneSource(device, std::move(opened), std::move(settingsFile)));
    }
    *conditionCode = error.conditionCode;
    showMessage(nullptr, captionOf(device), error.message);
    return nullptr;
}

// The offer is read once and kept for the life of the source, also when the device is reopened
// later. Remembered settings are fitted to it before anything uses them. The default pixel type is
// the last one offered, or Rgb when the device offers none.
TSaneSource::TSaneSource(TSaneDeviceInfo info, std::unique_ptr<TSaneDevice> device,
                         std::string settingsFile)
    : info_(std::move(info)), device_(std::move(device)), settingsFile_(std::move(settingsFile)) {
    offer_ = device_->Offer();
    pixelTypes_ = offer_.pixelTypes;
    settings_ = FitSettings(LoadSaneSettings(settingsFile_, info_.name), offer_);
    defaultPixelType_ = pixelTypes_.empty() ? TSanePixelType::Rgb : pixelTypes_.back();
    // Belongs to no widget: it is the address for the source's own posted messages, by which
    // processEvent tells them from the application's.
    messageWindow_ = RegisterWindow(nullptr);
}

// The windows go first, since their callbacks hold this object. The device is closed next, and a
// loss during the close is reported without an owner window, as window_ is already empty.
TSaneSource::~TSaneSource() {
    progress_.reset();
    window_.reset();
    // A driver that hangs in its close is told like any other call that does.
    device_->Close();
    deviceLostNow();
    UnregisterWindow(messageWindow_);
}

// Keeps the reason for a later DAT_STATUS request and returns TWRC_FAILURE, so that callers can
// write the refusal as one return.
TW_UINT16 TSaneSource::fail(TW_UINT16 conditionCode) {
    conditionCode_ = conditionCode;
    return TWRC_FAILURE;
}

void TSaneSource::report(const QString& message) {
    // Not the application's window: it is disabled while the source runs.
    showMessage(window_.get(), captionOf(info_), message);
}

// Null data is refused before any cast, so the handlers need not check it. A message that a case
// does not know leaves the switch and ends as TWCC_BADPROTOCOL, like an unknown data type.
TW_UINT16 TSaneSource::Entry(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    if (!data) return fail(TWCC_BADVALUE);
    if (dg == DG_IMAGE && dat == DAT_IMAGENATIVEXFER && msg == MSG_GET)
        return nativeTransfer(static_cast<TW_HANDLE*>(data));
    if (dg == DG_IMAGE && dat == DAT_IMAGELAYOUT)
        return imageLayout(msg, static_cast<TW_IMAGELAYOUT*>(data));
    if (dg != DG_CONTROL) return fail(TWCC_BADPROTOCOL);
    switch (dat) {
        case DAT_CAPABILITY:
            return capability(msg, static_cast<TW_CAPABILITY*>(data));
        case DAT_EVENT:
            if (msg == MSG_PROCESSEVENT) return processEvent(static_cast<TW_EVENT*>(data));
            break;
        case DAT_USERINTERFACE:
            if (msg == MSG_ENABLEDS) return enable(static_cast<TW_USERINTERFACE*>(data));
            if (msg == MSG_DISABLEDS) return disable();
            break;
        case DAT_PENDINGXFERS: {
            auto* pending = static_cast<TW_PENDINGXFERS*>(data);
            if (msg == MSG_ENDXFER) return endTransfer(pending);
            if (msg == MSG_RESET) return resetTransfers(pending);
            if (msg == MSG_GET) {
                // 0xFFFF is TWAIN's "number not known": a feeder cannot tell how many sheets it
                // holds. A flatbed has one page, and before state 6 nothing is pending.
                pending->Count = state_ >= 6 ? (plan_.feeder ? 0xFFFF : 1) : 0;
                pending->EOJ = 0;
                return TWRC_SUCCESS;
            }
            break;
        }
        case DAT_STATUS:
            return AnswerStatus(msg, data, conditionCode_);
        default:
            break;
    }
    return fail(TWCC_BADPROTOCOL);
}

// Allowed only from state 4. state_ becomes 5 before anything is posted, because processEvent
// takes the ready message in state 5 alone. With a window the operator's Scan button posts that
// message; without one it is posted at once.
TW_UINT16 TSaneSource::enable(const TW_USERINTERFACE* ui) {
    if (state_ != 4) return fail(TWCC_SEQERROR);
    showUI_ = ui->ShowUI != 0;
    const bool gui = SaneOnGuiThread();
    parent_ = gui ? WidgetFromHandle(ui->hParent) : nullptr;
    state_ = 5;
    if (showUI_ && gui) {
        window_ = std::make_unique<TSaneSourceWindow>(parent_, captionOf(info_), offer_,
                                                      pixelTypes_, settings_);
        window_->OnScan = [this](const TSaneScanSettings& s) { scanPressed(s); };
        window_->OnPreview = [this](const TSaneScanSettings& s) { previewPressed(s); };
        // The window is not destroyed from its own callback: the posted request reaches the
        // application as MSG_CLOSEDSREQ, and its MSG_DISABLEDS then removes the window.
        window_->OnClose = [this] {
            // Closing during a feeder batch lets the page being read arrive, then stops.
            if (state_ >= 6) stopBatch_ = true;
            PostMessage(messageWindow_, kSaneCloseRequestMessage, 0, 0);
        };
        window_->show();
        window_->raise();
        return TWRC_SUCCESS;
    }
    // Without a window the remembered settings are used as they are.
    PostMessage(messageWindow_, kSaneXferReadyMessage, 0, 0);
    if (showUI_) {
        showUI_ = false;
        return TWRC_CHECKSTATUS;  // no window can be shown here
    }
    return TWRC_SUCCESS;
}

// Opens a lost device again when the operator presses a button. The old handle is released only
// once the new one is open; after a failure dead_ stays set, so the next press tries again.
bool TSaneSource::reviveDevice() {
    if (!dead_) return true;
    TSaneError error;
    std::unique_ptr<TSaneDevice> opened = openDevice(info_, window_.get(), &error);
    if (!opened) {
        report(error.message);
        return false;
    }
    device_ = std::move(opened);
    dead_ = false;
    return true;
}

// The fitted settings are kept for beginBatch, which applies them when the posted message comes
// back. A failed save is reported but does not stop the scan. The window stays busy until endBatch
// or endRefusedBatch frees it.
void TSaneSource::scanPressed(const TSaneScanSettings& settings) {
    if (state_ != 5) return;
    if (!reviveDevice()) return;
    settings_ = FitSettings(settings, offer_);
    if (!SaveSaneSettings(settingsFile_, info_.name, settings_))
        report(QCoreApplication::translate("SaneSource",
                                           "Не удалось сохранить настройки сканера в файле %1.")
                   .arg(QString::fromStdString(settingsFile_)));
    if (window_) window_->SetBusy(true);
    PostMessage(messageWindow_, kSaneXferReadyMessage, 0, 0);
}

// Works on a fitted copy: neither settings_ nor the settings file changes, and state_ stays 5, so
// the application learns nothing of a preview.
void TSaneSource::previewPressed(const TSaneScanSettings& settings) {
    if (state_ != 5 || !window_) return;
    if (!reviveDevice()) return;
    const TSaneScanSettings chosen = FitSettings(settings, offer_);
    if (!SanePreviewPossible(chosen)) return;
    TSaneTaskView view;
    view.parent = window_.get();
    view.title = captionOf(info_);
    view.text = QCoreApplication::translate("SaneSource", "Просмотр...");
    window_->SetBusy(true);
    const TSanePreviewResult result = ScanSanePreview(*device_, chosen, view);
    // Set directly and not through deviceLostNow, which would show a message of its own besides
    // the one reported below.
    if (result.end == TSanePreviewEnd::DeviceLost) dead_ = true;
    window_->SetBusy(false);
    switch (result.end) {
        case TSanePreviewEnd::Shown:
            window_->ShowPreview(result.picture, result.resolution);
            break;
        case TSanePreviewEnd::Cancelled:
            break;
        case TSanePreviewEnd::Failed:
        case TSanePreviewEnd::DeviceLost:
            report(result.error.message);
            break;
    }
}

// Valid from 5, 6 or 7, so the application may disable in the middle of a batch; the scan is
// cancelled before the windows go and the state returns to 4.
TW_UINT16 TSaneSource::disable() {
    if (state_ < 5) return fail(TWCC_SEQERROR);
    if (pageStarted_ || state_ > 5) cancelScan();
    pageStarted_ = false;
    progress_.reset();
    window_.reset();
    state_ = 4;
    return TWRC_SUCCESS;
}

// Messages for other windows go back to the application as TWRC_NOTDSEVENT. One of the source's
// own that comes in the wrong state is swallowed: the answer is TWRC_DSEVENT with MSG_NULL, as for
// a late ready message in state 4.
TW_UINT16 TSaneSource::processEvent(TW_EVENT* event) {
    event->TWMessage = MSG_NULL;
    const auto* msg = static_cast<const MSG*>(event->pEvent);
    if (!msg || msg->hwnd != messageWindow_) return TWRC_NOTDSEVENT;
    if (msg->message == kSaneXferReadyMessage && state_ == 5) {
        // With a refused batch the state stays 5 and the application hears of no transfer.
        if (!beginBatch()) return TWRC_DSEVENT;
        state_ = 6;
        event->TWMessage = MSG_XFERREADY;
    } else if (msg->message == kSaneCloseRequestMessage && state_ >= 5) {
        event->TWMessage = MSG_CLOSEDSREQ;
    }
    return TWRC_DSEVENT;
}

bool TSaneSource::beginBatch() {
    // A dead device keeps its last plan; the transfer then reports it.
    if (!dead_) {
        // Loss is checked before the refusals, since the answer of a lost device says nothing
        // about the settings. plan_ is replaced only after both checks, so a refused batch leaves
        // the former plan.
        TSaneScanPlan plan = device_->Apply(settings_);
        if (deviceLostNow()) return endRefusedBatch();
        if (!plan.refused.empty()) {
            report(RefusedSettingsText(plan.refused));
            return endRefusedBatch();
        }
        plan_ = std::move(plan);
    }
    pagesInBatch_ = 0;
    pageStarted_ = false;
    lastCompleted_ = false;
    stopBatch_ = false;
    sheetFailure_.reset();
    return true;
}

// Returns false in both cases, so that beginBatch can hand its result straight on; state_ is still
// 5 here.
bool TSaneSource::endRefusedBatch() {
    // Nothing was fed: the window stays for another choice, a windowless source asks to close.
    if (window_)
        window_->SetBusy(false);
    else
        PostMessage(messageWindow_, kSaneCloseRequestMessage, 0, 0);
    return false;
}

TSaneError TSaneSource::lossError() const {
    return SaneLossError(device_->Loss());
}

// Reports a loss once. True means that the loss was found by this very call; false may also mean
// that the device was already dead, so it is no proof that the device works.
bool TSaneSource::deviceLostNow() {
    if (dead_ || !device_->Lost()) return false;
    dead_ = true;
    report(SaneLossError(device_->Loss()).message);
    return true;
}

// The cancel is itself a device call and may be what reveals the loss, hence the check after it.
void TSaneSource::cancelScan() {
    if (dead_) return;
    device_->Cancel();
    deviceLostNow();
}

// Also runs after a batch that went well: SANE wants sane_cancel after the last page too. The
// order of a windowless source matters to lastCompleted_: after a delivered page the application
// is left to disable by itself, after a failure or a reset it is asked to.
void TSaneSource::endBatch() {
    cancelScan();
    progress_.reset();
    pageStarted_ = false;
    state_ = 5;
    if (window_)
        window_->SetBusy(false);
    else if (!lastCompleted_)
        // Without a window nobody could scan again or close: the source asks to be closed.
        PostMessage(messageWindow_, kSaneCloseRequestMessage, 0, 0);
}

// Called for the start and again for the reading of a page. The progress window is made by the
// first call and reused until endBatch or disable drops it.
TSaneTaskView TSaneSource::pageTaskView() {
    TSaneTaskView view;
    view.parent = window_ ? static_cast<QWidget*>(window_.get()) : parent_;
    view.parentStaysUsable = window_ != nullptr;
    view.title = captionOf(info_);
    view.text = pageText();
    view.cancelDevice = device_.get();
    view.progress = std::make_shared<TSaneReadProgress>();
    // One window from the batch's first page to its end, not one flashing up for each page.
    if (!progress_ && SaneOnGuiThread())
        progress_ = std::make_unique<TSaneProgressWindow>(view.parent, view.title, view.text, true,
                                                          !view.parentStaysUsable);
    view.window = progress_.get();
    return view;
}

// pagesInBatch_ counts delivered pages, so after two of them the text names page 3, also when
// endTransfer feeds that sheet ahead.
QString TSaneSource::pageText() const {
    return plan_.feeder ? QCoreApplication::translate("SaneSource", "Сканирование страницы %1...")
                              .arg(pagesInBatch_ + 1)
                        : QCoreApplication::translate("SaneSource", "Сканирование...");
}

// Starts a page and waits for it. When gaveUp is set, the returned status is only a filler and the
// caller must use the timeout or loss error instead.
SANE_Status TSaneSource::startPage(bool* gaveUp) {
    *gaveUp = false;
    struct Job {
        SANE_Status status = SANE_STATUS_GOOD;
    };
    auto job = std::make_shared<Job>();
    const TSaneTaskView view = pageTaskView();
    const TSaneTaskEnd end =
        RunSaneTask([job, device = device_.get()] { job->status = device->Start(); }, view);
    // Asked before the task's end is judged, because a task can also finish when the device is
    // lost. dead_ is left alone: the caller's deviceLostNow sets it and tells the operator.
    if (device_->Lost()) {
        *gaveUp = true;
        return SANE_STATUS_IO_ERROR;
    }
    switch (end) {
        case TSaneTaskEnd::Finished:
            return job->status;
        case TSaneTaskEnd::Cancelled:
            return SANE_STATUS_CANCELLED;
        case TSaneTaskEnd::Abandoned:
        case TSaneTaskEnd::TimedOut:
            *gaveUp = true;
            return SANE_STATUS_IO_ERROR;
    }
    return SANE_STATUS_IO_ERROR;
}

// Needs state 6. Success and the operator's cancel lead to 7, where the application must call
// endTransfer; a failure leaves the state at 6.
TW_UINT16 TSaneSource::nativeTransfer(TW_HANDLE* out) {
    *out = nullptr;
    if (state_ != 6) return fail(TWCC_SEQERROR);
    // Here the loss was found earlier, so deviceLostNow would stay silent; the message is given
    // directly, for each transfer tried.
    if (dead_) {
        const TSaneError error = SaneLossError(device_->Loss());
        report(error.message);
        return fail(error.conditionCode);
    }
    // A loss outranks the error passed in: deviceLostNow has then shown its own message, and only
    // the matching condition code is returned.
    auto failWith = [this](const TSaneError& error) {
        pageStarted_ = false;
        lastCompleted_ = false;
        if (deviceLostNow()) return fail(lossError().conditionCode);
        cancelScan();
        report(error.message);
        return fail(error.conditionCode);
    };
    // The operator's "Отмена" ends the batch: this page is dropped and no further sheet fed.
    auto cancelled = [this] {
        // State 7 sends the application on to endTransfer, where stopBatch_ keeps the next sheet
        // from being fed and the batch ends.
        cancelScan();
        pageStarted_ = false;
        lastCompleted_ = false;
        stopBatch_ = true;
        state_ = 7;
        return TWRC_CANCEL;
    };
    if (sheetFailure_) {
        // Taken out and cleared in one step, so a failure stored by endTransfer fails one transfer
        // and is not told again.
        const TSaneError error = *std::exchange(sheetFailure_, std::nullopt);
        stopBatch_ = true;
        return failWith(error);
    }
    // Already true when endTransfer fed this sheet; a second start would ask the device for
    // another one.
    if (!pageStarted_) {
        bool gaveUp = false;
        const SANE_Status status = startPage(&gaveUp);
        if (gaveUp) return failWith(SaneTimeoutError());
        if (status == SANE_STATUS_CANCELLED) return cancelled();
        if (status != SANE_STATUS_GOOD)
            return failWith(DescribeSaneStatus(status, TSaneStage::Start));
        pageStarted_ = true;
    }

    struct Job {
        TSanePageResult result;
    };
    // The task shares the job and reads a copy of the plan, so neither depends on this call still
    // waiting.
    auto job = std::make_shared<Job>();
    const TSaneTaskView view = pageTaskView();
    const TSaneTaskEnd end = RunSaneTask(
        [job, progress = view.progress, device = device_.get(), plan = plan_] {
            job->result = ReadSanePage(*device, plan.pixelType, plan.resolution, *progress);
        },
        view);
    // The bitmap's handle has one owner: it goes to the application through out, or is freed here
    // or just below when the page is not delivered.
    if (deviceLostNow()) {
        if (job->result.dib) GlobalFree(job->result.dib);
        job->result.dib = nullptr;
        pageStarted_ = false;
        lastCompleted_ = false;
        return fail(lossError().conditionCode);
    }
    TSanePageResult& result = job->result;
    if (end != TSaneTaskEnd::Finished || result.status != SANE_STATUS_GOOD) {
        if (result.dib) GlobalFree(result.dib);
        result.dib = nullptr;
    }
    if (end == TSaneTaskEnd::TimedOut) return failWith(SaneTimeoutError());
    if (end == TSaneTaskEnd::Cancelled || result.status == SANE_STATUS_CANCELLED)
        return cancelled();
    if (result.status != SANE_STATUS_GOOD)
        return failWith(DescribeSaneStatus(result.status, TSaneStage::Read));
    *out = result.dib;
    pageStarted_ = false;
    lastCompleted_ = true;
    ++pagesInBatch_;
    state_ = 7;
    return TWRC_XFERDONE;
}

// Answers whether another page follows. Count starts at 0 and is raised only when the next
// transfer has something to give, be it a sheet or a stored failure.
TW_UINT16 TSaneSource::endTransfer(TW_PENDINGXFERS* pending) {
    if (state_ != 7) return fail(TWCC_SEQERROR);
    pending->EOJ = 0;
    pending->Count = 0;
    // A negative xferCount_ sets no limit. With 2, the first page gives 1 < 2 and goes on, the
    // second 2 < 2 and stops. A flatbed never goes on.
    const bool more =
        plan_.feeder && !dead_ && !stopBatch_ && (xferCount_ < 0 || pagesInBatch_ < xferCount_);
    if (more) {
        // The next sheet is fed now: only the feeder knows whether there is one, and the batch
        // must end with Count 0 rather than with a failed transfer.
        bool gaveUp = false;
        const SANE_Status status = startPage(&gaveUp);
        if (status == SANE_STATUS_GOOD) {
            pageStarted_ = true;
            pending->Count = 0xFFFF;
            state_ = 6;
            return TWRC_SUCCESS;
        }
        // An empty feeder or the operator's cancel ends the batch. Any other answer is a sheet
        // that did not come (a jam, a lost driver): its transfer fails with it, so the batch is
        // not taken for complete.
        if (gaveUp || (status != SANE_STATUS_NO_DOCS && status != SANE_STATUS_CANCELLED)) {
            // For a lost device the timeout text is only a placeholder: failWith or resetTransfers
            // calls deviceLostNow first, which reports the loss in its place.
            sheetFailure_ =
                gaveUp ? SaneTimeoutError() : DescribeSaneStatus(status, TSaneStage::Start);
            pending->Count = 0xFFFF;
            state_ = 6;
            return TWRC_SUCCESS;
        }
    }
    endBatch();
    return TWRC_SUCCESS;
}

// Drops what is still pending, from state 6 or 7. Clearing lastCompleted_ makes endBatch ask for
// closing when there is no window, even if earlier pages arrived well.
TW_UINT16 TSaneSource::resetTransfers(TW_PENDINGXFERS* pending) {
    if (state_ < 6) return fail(TWCC_SEQERROR);
    pending->Count = 0;
    pending->EOJ = 0;
    lastCompleted_ = false;
    // The batch was stopped before the sheet that would not feed was asked for: still said.
    if (sheetFailure_ && !deviceLostNow()) report(sheetFailure_->message);
    sheetFailure_.reset();
    endBatch();
    return TWRC_SUCCESS;
}
