// One acquisition: the chain of start-up steps, the modal loop, the native transfers and the
// list of acquired DIBs.
#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <string>

#include "platform/system/windows.h"
#include "twain/twain.h"
#include "twain/twain_state.h"

namespace {

// Outside the state record, so a signal handler touches nothing but this flag.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void clearList(TTwainState& s) {
    for (HGLOBAL& slot : s.acquiredDibList) slot = nullptr;
    s.imageCount = 0;
    s.handedOverCount = 0;
    s.sourceHandles.clear();
}

// The page a completed transfer handed over, under a handle of the layer's own: the source
// keeps none of it, so freeing its handle afterwards (at MSG_ENDXFER, say) frees nothing the
// caller reads. Null for a page that does not hold what its header promises, or that no one
// can draw.
HGLOBAL takePage(HGLOBAL dib) {
    if (!TWAIN_DibIsDrawable(dib)) return nullptr;
    return VelorinTakeGlobal(dib);
}

// A completed page goes into the list, or to the receiver, which owns it from now on.
void keepPage(TTwainState& s, HGLOBAL dib) {
    if (!s.pageReceiver) {
        s.acquiredDibList[s.imageCount++] = dib;
        return;
    }
    ++s.handedOverCount;
    s.pageReceiver(dib, s.pageReceiverContext);
}

// Ends a batch at state 6. The batch is over whatever the source answers.
void resetPendingTransfers(TTwainState& s) {
    if (TWAIN_SendToSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &s.pendingXfers)) s.state = 5;
}

// Opening the default source may wait for the manager's device search, the toolkit's events
// delivered meanwhile. The caller is disabled for it as for the loop, so that its settings and its
// close button wait with the scan; enabled again before the source makes its window under it,
// which would start disabled.
bool attachDefaultSource(const TTwainState& s, HWND window) {
    const bool disable = !s.callerStaysEnabled && IsWindowEnabled(window);
    if (disable) EnableWindow(window, 0);
    const bool attached = TWAIN_AttachDefaultSource();
    if (disable) EnableWindow(window, 1);
    return attached;
}

}  // namespace

HGLOBAL TWAIN_AcquireImages(HWND window, uint32_t pixelTypeMask) {
    TTwainState& s = TwainState();
    // Refused inside another operation's modal loop: it would clear the list under it.
    if (s.busy) return nullptr;
    s.busy = true;
    s.lastDib = nullptr;
    s.batchOver = false;
    s.stopped = false;
    s.transferOutcomes.clear();
    s.endTransferFailed = false;
    s.batchLimitReached = false;
    s.pagesToCome = -1;
    TWAIN_ClearErrorNote();
    clearList(s);

    if (TWAIN_StopRequested()) {
        s.stopped = true;
        s.busy = false;
        return nullptr;
    }

    if (!IsWindow(window)) window = TWAIN_MakeProxyWindow();
    bool disabled = false;
    // A manager or a source that raises is reported like any failed step; the session is taken
    // down all the same and the pages it delivered stay in the list.
    try {
        if (!IsWindow(window)) {
            TWAIN_WarningBox(QT_TRANSLATE_NOOP("TWAIN", "Unable to create proxy window"));
        } else if (!TWAIN_BindManagerLibrary()) {
            TWAIN_WarningBox(TWAIN_ManagerLoadFailureText().c_str());
        } else if (!TWAIN_ConnectManager(window)) {
            TWAIN_WarningBox(
                QT_TRANSLATE_NOOP("TWAIN", "Unable to open Source Manager (TWAIN_32.DLL)"));
        } else if (!attachDefaultSource(s, window)) {
            TWAIN_ReportLastError(
                QT_TRANSLATE_NOOP("TWAIN", "Unable to open default Data Source."));
        } else if (!TWAIN_RestrictPixelTypes(pixelTypeMask)) {
            TWAIN_ReportLastError(QT_TRANSLATE_NOOP("TWAIN", "Failed to negotiate Pixel Type."));
        } else if (s.beforeEnable && !s.beforeEnable(s.beforeEnableContext)) {
            // The hook has said why; nothing was enabled.
        } else if (!TWAIN_StartSource(window)) {
            TWAIN_ReportLastError(QT_TRANSLATE_NOOP("TWAIN", "Failed to enable Data Source."));
        } else {
            if (!s.callerStaysEnabled) {
                EnableWindow(window, 0);
                disabled = true;
            }
            TWAIN_RunAcquireLoop();
        }
    } catch (...) {
        s.lastDib = nullptr;
        TWAIN_ReportCaughtException();
    }
    if (disabled) EnableWindow(window, 1);
    TWAIN_TearDown(window);

    // The pages stay in the list whatever the result: the caller takes and frees them all.
    s.busy = false;
    return s.lastDib;
}

void TWAIN_RunAcquireLoop() {
    TTwainState& s = TwainState();
    MSG msg{};
    while (s.state >= 5 && !s.lastDib && !s.batchOver && !TWAIN_StopRequested() &&
           GetMessage(&msg)) {
        if (!TWAIN_RouteMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        // A source stuck in a transfer state (a failed MSG_ENDXFER or MSG_RESET) can deliver
        // nothing more; the tear-down takes it down.
        if (s.state > 5) break;
    }
    // Left for the stop while the source still had pages to give, or had not begun.
    if (TWAIN_StopRequested() && s.state == 5 && !s.batchOver && !s.lastDib) s.stopped = true;
}

int TWAIN_RouteMessage(MSG* msg) {
    TTwainState& s = TwainState();
    if (s.state < 5) return 0;
    TW_EVENT event{};
    event.pEvent = msg;
    event.TWMessage = MSG_NULL;
    TWAIN_SendToSource(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    const bool consumed = s.lastReturnCode == TWRC_DSEVENT;
    switch (event.TWMessage) {
        case MSG_XFERREADY:
            s.state = 6;
            TWAIN_TransferPendingImages();
            break;
        case MSG_CLOSEDSREQ:
            TWAIN_StopSource();
            break;
        default:
            break;
    }
    return consumed;
}

void TWAIN_TransferPendingImages() {
    TTwainState& s = TwainState();
    // However many pages a source claims to hold, one batch takes no more than the list can
    // keep; a source that keeps answering "one more" is stopped with MSG_RESET.
    for (int attempts = 0;; ++attempts) {
        TWAIN_CheckInvariant(s.state == 6);
        const int kept = s.imageCount + s.handedOverCount;
        // A stop keeps the pages taken so far and ends the batch as a reset at the scanner.
        if (kept >= AcquiredDibSlots || attempts >= AcquiredDibSlots || TWAIN_StopRequested()) {
            // Past the limit the source still said it had more: a feeder may have drawn in the
            // next sheet already, and the operator is told.
            if (TWAIN_StopRequested())
                s.stopped = true;
            else
                s.batchLimitReached = true;
            resetPendingTransfers(s);
            break;
        }
        HGLOBAL dib = nullptr;
        // Counted as failed until the source answers: one that raises delivered nothing.
        s.transferOutcomes.push_back(TWAIN_XFER_FAILED);
        TWAIN_SendToSource(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib);
        const TW_INT16 rc = s.lastReturnCode;
        if (rc != TWRC_XFERDONE) s.lastDib = nullptr;
        s.transferOutcomes.back() = rc == TWRC_XFERDONE ? TWAIN_XFER_DELIVERED
                                    : rc == TWRC_CANCEL ? TWAIN_XFER_CANCELLED
                                                        : TWAIN_XFER_FAILED;
        if (rc == TWRC_XFERDONE) {
            s.state = 7;
            const bool seenBefore = std::find(s.sourceHandles.begin(), s.sourceHandles.end(),
                                              dib) != s.sourceHandles.end();
            if (!seenBefore) s.sourceHandles.push_back(dib);
            if (HGLOBAL page = seenBefore ? nullptr : takePage(dib)) {
                s.lastDib = page;
                keepPage(s, page);
            } else {
                s.transferOutcomes.back() = TWAIN_XFER_DAMAGED;
                // A refused page is skipped like a cancelled one. A handle handed over twice
                // was taken the first time; a foreign one is not in the table and frees nothing.
                s.lastDib = nullptr;
                if (!seenBefore) GlobalFree(dib);
            }
        } else if (rc == TWRC_CANCEL) {
            s.state = 7;
        }
        TWAIN_CheckInvariant(s.state >= 6);
        if (s.state == 7) {
            if (TWAIN_SendToSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &s.pendingXfers)) {
                s.state = s.pendingXfers.Count != 0 ? 6 : 5;
                // 0xFFFF is the protocol's -1: a feeder that cannot tell.
                s.pagesToCome = s.pendingXfers.Count == 0xFFFF ? -1 : int(s.pendingXfers.Count);
            } else {
                s.endTransferFailed = true;  // the rest of its batch is lost with the source
            }
        } else if (s.state == 6) {
            resetPendingTransfers(s);
            break;
        }
        if (s.state != 6) break;
    }
    // A source without a window of its own never asks to be closed: its batch is the whole
    // acquisition, however its last page went.
    if (s.state == 5 && !s.userInterface.ShowUI) s.batchOver = true;
}

void TWAIN_RequestStop() {
    stopRequested.store(true);
}

int TWAIN_StopRequested() {
    return stopRequested.load() ? 1 : 0;
}

void TWAIN_ClearStopRequest() {
    stopRequested.store(false);
}

int TWAIN_AcquisitionStopped() {
    return TwainState().stopped ? 1 : 0;
}

int TWAIN_PagesStillToCome() {
    return TwainState().pagesToCome;
}

int TWAIN_TransferCount() {
    return int(TwainState().transferOutcomes.size());
}

int TWAIN_TransferOutcome(int index) {
    const std::vector<int>& outcomes = TwainState().transferOutcomes;
    if (index < 0 || size_t(index) >= outcomes.size()) return -1;
    return outcomes[size_t(index)];
}

int TWAIN_EndTransferFailed() {
    return TwainState().endTransferFailed ? 1 : 0;
}

int TWAIN_BatchLimitReached() {
    return TwainState().batchLimitReached ? 1 : 0;
}

int TWAIN_OperationRunning() {
    return TwainState().busy ? 1 : 0;
}

int TWAIN_ImageCount() {
    return TwainState().imageCount;
}

HGLOBAL TWAIN_ImageAt(int index) {
    if (index < 0 || index >= AcquiredDibSlots) return nullptr;
    return TwainState().acquiredDibList[index];
}

void TWAIN_FreeDib(HGLOBAL dib) {
    if (dib) GlobalFree(dib);
}

void TWAIN_SetPageReceiver(void (*receive)(HGLOBAL dib, void* context), void* context) {
    TTwainState& s = TwainState();
    s.pageReceiver = receive;
    s.pageReceiverContext = receive ? context : nullptr;
}

void TWAIN_KeepCallerEnabled(int keep) {
    TwainState().callerStaysEnabled = keep != 0;
}

void TWAIN_FreeListExcept(HGLOBAL kept) {
    TTwainState& s = TwainState();
    for (int i = 0; i < s.imageCount; ++i)
        if (s.acquiredDibList[i] != kept) GlobalFree(s.acquiredDibList[i]);
    clearList(s);
}

void TWAIN_HideSourceUI(int hide) {
    TwainState().hideSourceUI = hide ? 1 : 0;
}

int TWAIN_SourceUIHidden() {
    return TwainState().hideSourceUI;
}

int TWAIN_AcquireIntoBmpFile(HWND window, const char* fileName) {
    if (TWAIN_OperationRunning()) return -1;
    HGLOBAL dib = TWAIN_AcquireImages(window, 0);
    TWAIN_FreeListExcept(dib);
    if (!dib) return -1;
    const int result = TWAIN_SaveDibAsBmp(dib, fileName);
    TWAIN_FreeDib(dib);
    return result;
}
