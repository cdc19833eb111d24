#pragma once
// The virtual scanner's own window: resolution, mode and number of pages, "Сканировать" and
// "Закрыть". Non-modal; it stays above every window of the program, the always-on-top PDF
// window included. It keeps no logic: a press hands the chosen values to the scanner.
#include <QDialog>
#include <functional>
#include <vector>

#include "dsm/virtual_scanner_settings.h"
#include "platform/system/windows.h"

class QComboBox;
class QPushButton;
class QSpinBox;

struct TVirtualScannerChoice {
    int dpi = 150;
    TScanMode mode = TScanMode::Rgb;
    int pages = 3;
};

class TVirtualScannerDialog : public QDialog {
public:
    // modes: the pixel types the application still accepts, in the order shown.
    TVirtualScannerDialog(QWidget* parent, const TVirtualScannerSettings& settings,
                          const std::vector<TScanMode>& modes,
                          std::function<void(const TVirtualScannerChoice&)> onScan);
    ~TVirtualScannerDialog() override;

    HWND Handle() const { return handle_.Handle(); }

    // While a batch runs, "Сканировать" is off and "Отмена" is on: it stops the batch at
    // once; closing the window stops it after the page under way.
    void SetBatchRunning(bool running);
    bool CancelRequested() const { return cancelRequested_; }
    bool StopRequested() const { return cancelRequested_ || closeRequested_; }

protected:
    // Closing the window (its title bar, Escape, "Закрыть") asks the application to close the
    // source; the window goes when the source is disabled.
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    TVirtualScannerChoice Choice() const;

    void requestClose();

    TWindowHandle handle_;
    QPushButton* scan_;
    QPushButton* cancel_;
    bool batchRunning_ = false;
    bool cancelRequested_ = false;
    bool closeRequested_ = false;
    QComboBox* resolution_;
    QComboBox* mode_;
    QSpinBox* pages_;
    std::function<void(const TVirtualScannerChoice&)> onScan_;
};
