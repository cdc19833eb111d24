#pragma once
// The TWAIN side of a scanner source, states 4 to 7: enabling with or without the source's
// window, the messages the source posts to itself and claims back through MSG_PROCESSEVENT,
// native transfers with their pending counts, capabilities and the condition code. A scanner
// supplies its pages, its window and its capabilities through the hooks below.
#include <optional>

#include "dsm/capability.h"
#include "dsm/data_source.h"
#include "platform/system/windows.h"

// What a source posts to its own window; the application's loop hands it back through
// MSG_PROCESSEVENT.
constexpr uint32_t kSourceMessageTransferReady = WM_USER + 0x0101;
constexpr uint32_t kSourceMessageCloseRequest = WM_USER + 0x0102;

// Pending count of a feeder that does not know how many pages are left.
constexpr TW_UINT16 kPendingUnknown = 0xFFFF;

struct TPageTransfer {
    TW_UINT16 returnCode = TWRC_FAILURE;  // TWRC_XFERDONE, TWRC_CANCEL or TWRC_FAILURE
    TW_UINT16 conditionCode = TWCC_SUCCESS;
    HGLOBAL dib = nullptr;  // the page, for TWRC_XFERDONE
};

class TScannerSource : public TDataSource {
public:
    TScannerSource();
    ~TScannerSource() override;

    TW_UINT16 Entry(TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                    TW_MEMREF data) final;
    bool CanClose() const final { return state_ == 4; }

    int State() const { return state_; }

    // What a window of the source's own posts to itself ("Scan", closing).
    static void PostTransferReady(HWND window);
    static void PostCloseRequest(HWND window);

protected:
    // Shows the source's window above the application's window parent; false when it cannot
    // (no widgets in this process), and the source then runs as if ShowUI were false.
    virtual bool ShowSourceWindow(HWND parent) = 0;
    // Closes the window; called when the source is disabled. Must leave no Qt object behind.
    virtual void CloseSourceWindow() = 0;
    // A window of the source's own (its dialog) whose posted messages it claims as well.
    virtual bool IsSourceWindow(HWND window) const { return window && window == messageWindow_; }

    // A batch starts: the number of pages it will deliver (at least 1), or kPendingUnknown.
    virtual TW_UINT16 StartBatch() = 0;
    // Page pageInBatch (from 1) of the current batch.
    virtual TPageTransfer TransferPage(int pageInBatch) = 0;
    // The pending count after a page was ended; by default one less than before.
    virtual TW_UINT16 PendingAfterPage(TW_UINT16 pendingBefore) {
        return pendingBefore == kPendingUnknown ? kPendingUnknown : TW_UINT16(pendingBefore - 1);
    }
    // The batch is over (last page ended or reset).
    virtual void BatchEnded() {}

    // The capability's state, or nothing when the source does not have it.
    virtual std::optional<TCapabilityState> Capability(TW_UINT16 cap) const = 0;
    // Applies a MSG_SET request: TWCC_SUCCESS or the condition code of the refusal.
    virtual TW_UINT16 SetCapability(TW_UINT16 cap, const TCapabilityRequest& request) = 0;
    // Back to the default value (MSG_RESET).
    virtual void ResetCapability(TW_UINT16 cap) = 0;

    // The part of the scan area the pages are taken from (DAT_IMAGELAYOUT), in the
    // application's units; nothing from a source that takes no frame.
    virtual std::optional<TW_FRAME> Frame() const { return std::nullopt; }
    // Applies a MSG_SET: TWCC_SUCCESS or the condition code of the refusal.
    virtual TW_UINT16 SetFrame(const TW_FRAME&) { return TWCC_BADPROTOCOL; }
    // Back to the whole paper (MSG_RESET).
    virtual void ResetFrame() {}

    // Posts "transfer ready" or "close request" to the source's own message window (the source
    // claims both back in MSG_PROCESSEVENT).
    void PostTransferReady();
    void PostCloseRequest();
    bool WindowShown() const { return windowShown_; }

private:
    TW_UINT16 UserInterface(TW_UINT16 msg, TW_MEMREF data);
    TW_UINT16 ProcessEvent(TW_MEMREF data);
    TW_UINT16 NativeTransfer(TW_UINT16 msg, TW_MEMREF data);
    TW_UINT16 PendingTransfers(TW_UINT16 msg, TW_MEMREF data);
    TW_UINT16 CapabilityCall(TW_UINT16 msg, TW_MEMREF data);
    TW_UINT16 ImageLayoutCall(TW_UINT16 msg, TW_MEMREF data);
    void EndBatch();
    TW_UINT16 Fail(TW_UINT16 conditionCode);

    // The target of the messages the source posts while it has no window shown; it has no
    // widget and no procedure, so nothing of the source's code stays in the registry.
    TWindowHandle messageHandle_;
    HWND messageWindow_;
    int state_ = 4;
    bool windowShown_ = false;
    TW_UINT16 pending_ = 0;
    int pageInBatch_ = 0;
    TW_UINT16 conditionCode_ = TWCC_SUCCESS;
};
