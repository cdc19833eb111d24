#pragma once
// A SANE device as a TWAIN data source of our manager. The manager hands it every triplet whose
// destination is this source; the source answers as TWAIN sources do: its window or none,
// native transfers of packed DIBs, feeder batches with an unknown page count, capabilities
// mapped onto the device's options, and its own message boxes for the operator.
//
// sane_provider.cpp registers these sources with the manager:
//   MSG_OPENDSM      SaneConnect(), nothing searched yet
//   source list      SaneDevices() on the manager's search thread, SaneSourceIdentity(device)
//   MSG_OPENDS       TSaneSource::Open(device, &conditionCode)
//   to the source    source->Entry(dg, dat, msg, data)
//   MSG_CLOSEDS      the source destroyed
//   MSG_CLOSEDSM     SaneDisconnect()
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dsm/sane/sane_device.h"
#include "dsm/sane/sane_errors.h"
#include "dsm/sane/sane_session.h"
#include "twain/twain_records.h"

class TSaneSourceWindow;
class TSaneProgressWindow;
struct TSaneTaskView;
class QWidget;

// Manufacturer the vendor, ProductName vendor and model, ProductFamily the SANE device name:
// two identical scanners differ in the family. Id is the manager's to assign.
TW_IDENTITY SaneSourceIdentity(const TSaneDeviceInfo& device);

// The private messages the source posts to its own window.
constexpr uint32_t kSaneXferReadyMessage = 0x0400 + 0x5A1;
constexpr uint32_t kSaneCloseRequestMessage = 0x0400 + 0x5A2;

class TSaneSource {
public:
    // Opens the device off the user-interface thread. Null on failure, with the condition code
    // set and the reason shown to the operator.
    static std::unique_ptr<TSaneSource> Open(const TSaneDeviceInfo& device,
                                             TW_UINT16* conditionCode,
                                             std::string settingsFile = SaneSettingsFile());
    ~TSaneSource();
    TSaneSource(const TSaneSource&) = delete;
    TSaneSource& operator=(const TSaneSource&) = delete;

    TW_UINT16 Entry(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);

    const TSaneDeviceInfo& Info() const { return info_; }
    TW_IDENTITY Identity() const { return SaneSourceIdentity(info_); }
    int State() const { return state_; }
    TW_UINT16 LastConditionCode() const { return conditionCode_; }
    HWND MessageWindow() const { return messageWindow_; }
    TSaneSourceWindow* Window() const { return window_.get(); }
    TSaneDevice& Device() { return *device_; }
    const TSaneScanSettings& Settings() const { return settings_; }

private:
    // The capability answers, one set of functions per capability
    // (sane_source_capabilities.cpp).
    friend struct TSaneCapabilities;

    TSaneSource(TSaneDeviceInfo info, std::unique_ptr<TSaneDevice> device,
                std::string settingsFile);

    TW_UINT16 fail(TW_UINT16 conditionCode);
    TW_UINT16 capability(TW_UINT16 msg, TW_CAPABILITY* capability);
    // A value an application set, tried on the device at once: result, or a refusal with the
    // settings as they were before.
    TW_UINT16 checkedOnDevice(const TSaneScanSettings& before, TW_UINT16 result);
    TW_UINT16 imageLayout(TW_UINT16 msg, TW_IMAGELAYOUT* layout);
    TW_UINT16 enable(const TW_USERINTERFACE* ui);
    TW_UINT16 disable();
    TW_UINT16 processEvent(TW_EVENT* event);
    TW_UINT16 nativeTransfer(TW_HANDLE* out);
    TW_UINT16 endTransfer(TW_PENDINGXFERS* pending);
    TW_UINT16 resetTransfers(TW_PENDINGXFERS* pending);

    // False, with the operator told why, when the device refused the settings.
    bool beginBatch();
    bool endRefusedBatch();
    void endBatch();
    // Ends the scan in the device; a cancel that does not come back loses the device.
    void cancelScan();
    // True once, when the device's worker has just been lost: the operator is told why.
    bool deviceLostNow();
    TSaneError lossError() const;
    // After a lost worker the device is opened again in a fresh one; false, with the operator
    // told why, when that fails.
    bool reviveDevice();
    // sane_start off this thread; SANE_STATUS_CANCELLED also when the operator cancelled.
    SANE_Status startPage(bool* gaveUp);
    void report(const QString& message);
    QString pageText() const;
    // What a page's step shows: the batch's one progress window, made with its first step.
    TSaneTaskView pageTaskView();
    void scanPressed(const TSaneScanSettings& settings);
    // A look at the whole area for the window alone: no transfer, nothing for the application.
    void previewPressed(const TSaneScanSettings& settings);

    TSaneDeviceInfo info_;
    std::unique_ptr<TSaneDevice> device_;
    std::string settingsFile_;
    TSaneOffer offer_;
    std::vector<TSanePixelType> pixelTypes_;  // the offer as narrowed by the application
    TSaneScanSettings settings_;
    TSanePixelType defaultPixelType_;
    int xferCount_ = -1;
    TW_UINT16 units_ = TWUN_INCHES;

    int state_ = 4;
    TW_UINT16 conditionCode_ = TWCC_SUCCESS;
    HWND messageWindow_ = nullptr;
    QWidget* parent_ = nullptr;
    std::unique_ptr<TSaneSourceWindow> window_;
    // The batch's progress window, a child of window_ when that is shown: it goes first.
    std::unique_ptr<TSaneProgressWindow> progress_;
    bool showUI_ = false;
    bool dead_ = false;  // the device's worker was lost: no more scans with it

    TSaneScanPlan plan_;
    bool pageStarted_ = false;
    int pagesInBatch_ = 0;
    bool lastCompleted_ = false;
    // "Отмена" or "Закрыть" during the batch: no further sheet is fed.
    bool stopBatch_ = false;
    // The next sheet would not start (a jam, a lost driver): the transfer asked for next fails
    // with this.
    std::optional<TSaneError> sheetFailure_;
};
