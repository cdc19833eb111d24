#pragma once
// The virtual scanner: always present, the default source while no other was chosen. It
// delivers deterministic pages in batches as a feeder does.
#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <vector>

#include "dsm/scan_area.h"
#include "dsm/scanner_source.h"
#include "dsm/virtual_scanner_dialog.h"
#include "dsm/virtual_scanner_settings.h"

constexpr const char* kVirtualScannerManufacturer = "Velorin";
constexpr const char* kVirtualScannerFamily = "Virtual";
constexpr const char* kVirtualScannerProductName = "Velorin Virtual Scanner";

TW_IDENTITY VirtualScannerIdentity();

class TVirtualScanner final : public TScannerSource {
public:
    TVirtualScanner();
    ~TVirtualScanner() override;

    const TVirtualScannerSettings& Settings() const { return settings_; }

protected:
    bool ShowSourceWindow(HWND parent) override;
    void CloseSourceWindow() override;
    bool IsSourceWindow(HWND window) const override;
    TW_UINT16 StartBatch() override;
    TPageTransfer TransferPage(int pageInBatch) override;
    TW_UINT16 PendingAfterPage(TW_UINT16 pendingBefore) override;
    void BatchEnded() override;
    std::optional<TCapabilityState> Capability(TW_UINT16 cap) const override;
    TW_UINT16 SetCapability(TW_UINT16 cap, const TCapabilityRequest& request) override;
    void ResetCapability(TW_UINT16 cap) override;
    std::optional<TW_FRAME> Frame() const override;
    TW_UINT16 SetFrame(const TW_FRAME& frame) override;
    void ResetFrame() override { area_.reset(); }

private:
    std::vector<TScanMode> AcceptedModes() const;
    // Pages of the batch made ahead on helper threads while the application takes the
    // current one; a page is pure work of its number and format, so the bytes are the same.
    struct TPageAhead {
        int pageInBatch;
        TPageFormat format;
        int pageNumber;
        std::future<HGLOBAL> dib;
    };
    void MakePagesAhead(int fromPage);
    void DropPagesAhead();
    HGLOBAL TakePageAhead(int pageInBatch, const TPageFormat& format, int pageNumber);
    // With the window shown, the window stays live while the page is made (not before due);
    // false when the operator's "Отмена" came meanwhile.
    bool WaitForPageWithWindow(int pageInBatch, std::chrono::steady_clock::time_point due);

    TVirtualScannerSettings settings_;
    TScanMode defaultMode_;
    std::vector<TW_UINT32> pixelTypes_;  // the pixel types the application still accepts
    TW_UINT16 units_ = TWUN_INCHES;
    TW_INT16 transferCount_ = -1;  // -1: every page of the batch
    bool duplexEnabled_ = false;   // CAP_DUPLEXENABLED, with a duplex feeder
    // The application's part of the glass (DAT_IMAGELAYOUT), cut from every page; nothing:
    // the whole page.
    std::optional<TScanArea> area_;
    // Both sides of every sheet come, front before back.
    bool BothSides() const;
    // The format of a page of the batch: with both sides, every second page is a back.
    TPageFormat FormatOf(int pageInBatch) const;
    bool feeder_ = true;  // a batch is the set number of pages; on the glass, one page
    std::unique_ptr<TVirtualScannerDialog> dialog_;  // while the window is shown
    int batchPages_ = 0;
    std::deque<TPageAhead> ahead_;  // in page order
};
