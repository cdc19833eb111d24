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
    // Set by TWAIN_SetPageReceiver: pages go to it instead of the list. The pages handed over in
    // this acquisition are remembered so a handle handed over twice is not taken twice.
    void (*pageReceiver)(HGLOBAL dib, void* context) = nullptr;
    void* pageReceiverContext = nullptr;
    std::vector<HGLOBAL> handedOver;

    int errorCode = 0;
    int errorReturnCode = 0;
    int errorConditionCode = 0;

    // Set while a public operation runs: the windows stay usable inside the modal loop, and a
    // second acquisition or selection started there would clear the list under the first.
    bool busy = false;
    std::string sourceProductName;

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
// The tear-down of every operation; leaves the layer at state 1 whatever the manager answered.
void TWAIN_TearDown(HWND window);
// After a tear-down: a manager or source that refused to close is left loaded and the layer
// goes back to state 1.
void TWAIN_AbandonSession();
