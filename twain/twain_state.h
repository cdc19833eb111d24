#pragma once
// The layer's one process-wide state record, shared by the files of the layer only.
#include <memory>
#include <string>
#include <vector>

#include "twain/twain_records.h"

class QWidget;

constexpr int AcquiredDibSlots = 999;

TW_IDENTITY TWAIN_DefaultApplicationIdentity();

struct TTwainState {
    int state = 1;
    void* managerLibrary = nullptr;
    DSMENTRYPROC managerEntry = nullptr;
    int managerAvailability = 0;
    TW_IDENTITY appIdentity = TWAIN_DefaultApplicationIdentity();
    TW_IDENTITY sourceIdentity{};
    HWND parentWindow = nullptr;
    TW_USERINTERFACE userInterface{};
    TW_PENDINGXFERS pendingXfers{};
    TW_INT16 lastReturnCode = 0;
    int hideSourceUI = 0;

    HGLOBAL lastDib = nullptr;
    HGLOBAL acquiredDibList[AcquiredDibSlots]{};
    int imageCount = 0;
    // What became of each transfer of the acquisition, in order (TWAIN_XFER_ values).
    std::vector<int> transferOutcomes;
    // The source refused MSG_ENDXFER after the last transfer counted.
    bool endTransferFailed = false;
    // Stopped at the list's size, or after as many transfers, while the source had more.
    bool batchLimitReached = false;
    // The pages the source said were still to come when it last ended a transfer of this
    // acquisition; -1 before it did, or when it does not know.
    int pagesToCome = -1;
    // A batch of a source whose window is hidden has ended: nobody is left to ask for a close.
    bool batchOver = false;
    // TWAIN_RequestStop ended this acquisition before its source was through.
    bool stopped = false;
    // Set by TWAIN_SetPageReceiver: pages go to it instead of the list.
    void (*pageReceiver)(HGLOBAL dib, void* context) = nullptr;
    void* pageReceiverContext = nullptr;
    int handedOverCount = 0;
    // The handles the source handed over in this acquisition, so one handed over twice is not
    // taken twice (the pages themselves are under handles of the layer's own).
    std::vector<HGLOBAL> sourceHandles;
    // Set by TWAIN_KeepCallerEnabled: the caller's window is left enabled during the loop.
    bool callerStaysEnabled = false;

    int errorCode = 0;
    int errorReturnCode = 0;
    int errorConditionCode = 0;

    // Set while a public operation runs: the windows stay usable inside the modal loop, and a
    // second acquisition or selection started there would clear the list under the first.
    bool busy = false;
    std::string sourceProductName;
    // The command-line tool's settings, put to the source in state 4 before it is enabled.
    int (*beforeEnable)(void* context) = nullptr;
    void* beforeEnableContext = nullptr;

    // Managers left loaded because their session would not close; binding the same library
    // again would find them still wedged, so a fresh copy is loaded instead.
    std::vector<void*> abandonedManagers;
    int managerCopyFile = -1;  // the file of the fresh copy bound now, if one is
    // Why the last binding failed, when there is more to say than that it did.
    std::string bindProblem;

    std::unique_ptr<QWidget> proxyWidget;
    HWND proxyWindow = nullptr;
};

TTwainState& TwainState();

// Internal steps shared between the files of the layer.
HWND TWAIN_MakeProxyWindow();
void TWAIN_DestroyProxyWindow();
void TWAIN_RunAcquireLoop();
int TWAIN_RouteMessage(MSG* msg);
void TWAIN_TransferPendingImages();
// Releases every page of the list but kept and leaves the list empty (the one-page functions).
void TWAIN_FreeListExcept(HGLOBAL kept);
// The tear-down of every operation; leaves the layer at state 1 whatever the manager answered
// or raised.
void TWAIN_TearDown(HWND window);
// "Unable to load Source Manager (TWAIN_32.DLL)", with the reason when the binding gave one.
std::string TWAIN_ManagerLoadFailureText();
// After a tear-down: a manager or source that refused to close is left loaded and the layer
// goes back to state 1.
void TWAIN_AbandonSession();
