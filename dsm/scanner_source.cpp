/*
 * Drives a source through its TWAIN states. Enabling leads from 4 to 5, a claimed "transfer ready"
 * message starts a batch and leads to 6, and a page transferred or cancelled leads to 7. Ending
 * that page goes back to 6 while more are pending, otherwise to 5, from where disabling returns to
 * 4. Calls that depend on the state check it before they change anything, and a refusal leaves its
 * condition code for a later DAT_STATUS call.
 */
#include "dsm/scanner_source.h"

// The window is taken from messageHandle_, so that member must stay declared before
// messageWindow_: members are initialised in the order of their declaration.
TScannerSource::TScannerSource()
    : messageHandle_(nullptr), messageWindow_(messageHandle_.Handle()) {}

TScannerSource::~TScannerSource() = default;

TW_UINT16 TScannerSource::Entry(TW_IDENTITY*, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                                TW_MEMREF data) {
    // Answered before the code is reset below, or the query would wipe out the very failure it
    // asks about.
    if (dg == DG_CONTROL && dat == DAT_STATUS) return AnswerStatus(msg, data, conditionCode_);
    conditionCode_ = TWCC_SUCCESS;
    if (dg == DG_CONTROL) {
        switch (dat) {
            case DAT_USERINTERFACE:
                return UserInterface(msg, data);
            case DAT_EVENT:
                if (msg != MSG_PROCESSEVENT) break;
                return ProcessEvent(data);
            case DAT_PENDINGXFERS:
                return PendingTransfers(msg, data);
            case DAT_CAPABILITY:
                return CapabilityCall(msg, data);
            default:
                break;
        }
    } else if (dg == DG_IMAGE && dat == DAT_IMAGENATIVEXFER) {
        return NativeTransfer(msg, data);
    } else if (dg == DG_IMAGE && dat == DAT_IMAGELAYOUT) {
        return ImageLayoutCall(msg, data);
    }
    return Fail(TWCC_BADPROTOCOL);
}

TW_UINT16 TScannerSource::Fail(TW_UINT16 conditionCode) {
    conditionCode_ = conditionCode;
    return TWRC_FAILURE;
}

void TScannerSource::PostTransferReady() {
    PostTransferReady(messageWindow_);
}
void TScannerSource::PostCloseRequest() {
    PostCloseRequest(messageWindow_);
}
void TScannerSource::PostTransferReady(HWND window) {
    PostMessage(window, kSourceMessageTransferReady, 0, 0);
}
void TScannerSource::PostCloseRequest(HWND window) {
    PostMessage(window, kSourceMessageCloseRequest, 0, 0);
}

TW_UINT16 TScannerSource::UserInterface(TW_UINT16 msg, TW_MEMREF data) {
    if (msg == MSG_ENABLEDS) {
        if (state_ != 4) return Fail(TWCC_SEQERROR);
        const auto* ui = static_cast<const TW_USERINTERFACE*>(data);
        if (!ui) return Fail(TWCC_BADVALUE);
        // With ShowUI false the hook is not called at all. Without a window nobody can press
        // "Scan", so the source posts the message itself; the batch starts only when the
        // application hands that message back, after this call has returned at state 5.
        windowShown_ = ui->ShowUI && ShowSourceWindow(ui->hParent);
        state_ = 5;
        if (!windowShown_) PostTransferReady();
        return TWRC_SUCCESS;
    }
    if (msg == MSG_DISABLEDS) {
        // A batch under way has to be ended or reset first, which brings the state back to 5.
        if (state_ != 5) return Fail(TWCC_SEQERROR);
        if (windowShown_) CloseSourceWindow();
        windowShown_ = false;
        state_ = 4;
        return TWRC_SUCCESS;
    }
    return Fail(TWCC_BADPROTOCOL);
}

TW_UINT16 TScannerSource::ProcessEvent(TW_MEMREF data) {
    auto* event = static_cast<TW_EVENT*>(data);
    if (!event || !event->pEvent) return Fail(TWCC_BADVALUE);
    // Cleared before the checks that follow, so an event that is refused or belongs to another
    // window carries no old message back to the application.
    event->TWMessage = MSG_NULL;
    if (state_ < 5) return Fail(TWCC_SEQERROR);
    const MSG& message = *static_cast<const MSG*>(event->pEvent);
    if (message.hwnd != messageWindow_ && !IsSourceWindow(message.hwnd)) return TWRC_NOTDSEVENT;
    if (message.message == kSourceMessageTransferReady) {
        // A second press while a batch is under way has nothing to start.
        if (state_ == 5) {
            pending_ = StartBatch();
            pageInBatch_ = 0;
            state_ = 6;
            event->TWMessage = MSG_XFERREADY;
        }
    } else if (message.message == kSourceMessageCloseRequest) {
        // The state stays as it is here: the source only asks, and the application answers by
        // disabling it.
        event->TWMessage = MSG_CLOSEDSREQ;
    }
    return TWRC_DSEVENT;
}

TW_UINT16 TScannerSource::NativeTransfer(TW_UINT16 msg, TW_MEMREF data) {
    if (msg != MSG_GET) return Fail(TWCC_BADPROTOCOL);
    auto* handle = static_cast<TW_HANDLE*>(data);
    if (!handle) return Fail(TWCC_BADVALUE);
    if (state_ != 6) return Fail(TWCC_SEQERROR);
    *handle = nullptr;
    // StartBatch's caller sets the number to 0, so the first page asked for is 1.
    const TPageTransfer page = TransferPage(++pageInBatch_);
    switch (page.returnCode) {
        case TWRC_XFERDONE:
            *handle = page.dib;
            state_ = 7;
            return TWRC_XFERDONE;
        // A cancelled page also needs its MSG_ENDXFER, which counts it off and decides whether the
        // batch goes on.
        case TWRC_CANCEL:
            state_ = 7;
            return TWRC_CANCEL;
        default:
            // The state stays 6 after a failure. A hook that fails without giving a reason is
            // reported as TWCC_BUMMER, so the application never reads success after a failed call.
            return Fail(page.conditionCode == TWCC_SUCCESS ? TWCC_BUMMER : page.conditionCode);
    }
}

TW_UINT16 TScannerSource::PendingTransfers(TW_UINT16 msg, TW_MEMREF data) {
    auto* pending = static_cast<TW_PENDINGXFERS*>(data);
    if (!pending) return Fail(TWCC_BADVALUE);
    switch (msg) {
        case MSG_GET:
            // At state 7 the page just transferred is still counted; MSG_ENDXFER takes it off.
            pending->Count = state_ >= 6 ? pending_ : 0;
            pending->EOJ = 0;
            return TWRC_SUCCESS;
        case MSG_ENDXFER:
            if (state_ != 6 && state_ != 7) return Fail(TWCC_SEQERROR);
            // Ending at state 6 drops the page that was ready without transferring it.
            if (state_ == 6) ++pageInBatch_;
            // A batch of 3 goes to 2, then 1, each time back to state 6, then to 0, which ends it.
            // kPendingUnknown stays unchanged in the default hook, so a source that uses it must
            // override the hook and return 0 for the batch to end here.
            pending_ = PendingAfterPage(pending_);
            pending->Count = pending_;
            pending->EOJ = 0;
            if (pending_ == 0) {
                EndBatch();
            } else {
                state_ = 6;
            }
            return TWRC_SUCCESS;
        case MSG_RESET:
            // A page already transferred has to be ended by MSG_ENDXFER before the rest can be
            // dropped.
            if (state_ != 6) return Fail(TWCC_SEQERROR);
            pending_ = 0;
            pending->Count = 0;
            pending->EOJ = 0;
            EndBatch();
            return TWRC_SUCCESS;
        default:
            return Fail(TWCC_BADPROTOCOL);
    }
}

void TScannerSource::EndBatch() {
    // Set before the hook runs, so BatchEnded already sees the source at state 5.
    state_ = 5;
    BatchEnded();
    // Without its window nobody could ask for another batch: the source asks to be closed, or
    // an application whose last page was cancelled would wait for ever.
    if (!windowShown_) PostCloseRequest();
}

TW_UINT16 TScannerSource::CapabilityCall(TW_UINT16 msg, TW_MEMREF data) {
    auto* capability = static_cast<TW_CAPABILITY*>(data);
    if (!capability) return Fail(TWCC_BADVALUE);
    // Values can be read in any state but changed only before the source is enabled, so a batch
    // keeps the settings it started with.
    if ((msg == MSG_SET || msg == MSG_RESET) && state_ != 4) return Fail(TWCC_SEQERROR);
    const std::optional<TCapabilityState> state = Capability(capability->Cap);
    if (!state) return Fail(TWCC_BADCAP);

    // What MSG_GETCURRENT answers; MSG_GETDEFAULT and MSG_RESET put their own value in its place
    // before the shared container is made below.
    TW_UINT32 oneValue = state->current;
    switch (msg) {
        case MSG_GET:
            capability->hContainer = MakeGetContainer(*state, &capability->ConType);
            return capability->hContainer ? TWRC_SUCCESS : Fail(TWCC_LOWMEMORY);
        case MSG_GETCURRENT:
            break;
        case MSG_GETDEFAULT:
            oneValue = state->defaultValue;
            break;
        case MSG_SET: {
            TCapabilityRequest request;
            TW_UINT16 code = ReadCapabilityRequest(*capability, request);
            // The capabilities hold integers, resolutions TWTY_FIX32.
            if (code == TWCC_SUCCESS && !IsIntegerItemType(request.itemType) &&
                request.itemType != state->itemType)
                code = TWCC_BADVALUE;
            // Reached with success only when the container could be read and its type fits: an
            // integer type passes for any capability, TWTY_FIX32 only for one that holds it
            // itself.
            if (code == TWCC_SUCCESS) code = SetCapability(capability->Cap, request);
            return code == TWCC_SUCCESS ? TWRC_SUCCESS : Fail(code);
        }
        case MSG_RESET:
            ResetCapability(capability->Cap);
            // Asked again because the state read above dates from before the reset. The hook must
            // still know the capability here, as the result is used without a check.
            oneValue = Capability(capability->Cap)->current;
            break;
        default:
            return Fail(TWCC_BADPROTOCOL);
    }
    capability->hContainer = MakeOneValueContainer(state->itemType, oneValue);
    capability->ConType = TWON_ONEVALUE;
    return capability->hContainer ? TWRC_SUCCESS : Fail(TWCC_LOWMEMORY);
}

TW_UINT16 TScannerSource::ImageLayoutCall(TW_UINT16 msg, TW_MEMREF data) {
    auto* layout = static_cast<TW_IMAGELAYOUT*>(data);
    if (!layout) return Fail(TWCC_BADVALUE);
    if ((msg == MSG_SET || msg == MSG_RESET) && state_ != 4) return Fail(TWCC_SEQERROR);
    if (msg == MSG_SET) {
        const TW_UINT16 code = SetFrame(layout->Frame);
        return code == TWCC_SUCCESS ? TWRC_SUCCESS : Fail(code);
    }
    if (msg == MSG_RESET)
        ResetFrame();
    else if (msg != MSG_GET && msg != MSG_GETCURRENT)
        return Fail(TWCC_BADPROTOCOL);
    // Read after a reset, so MSG_RESET answers with the frame now in force. A source that takes no
    // frame returns nothing and refuses reading as well.
    const std::optional<TW_FRAME> frame = Frame();
    if (!frame) return Fail(TWCC_BADPROTOCOL);
    *layout = TW_IMAGELAYOUT{*frame, 1, 1, 1};
    return TWRC_SUCCESS;
}
