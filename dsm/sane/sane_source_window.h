#pragma once
// The window of a SANE source, built from what the device offers: paper source, mode,
// resolution, size, "Сканировать" and "Закрыть". It only reads its controls into settings and
// hands them on; the source does the rest.
#include <QDialog>
#include <functional>
#include <vector>

#include "dsm/sane/sane_device.h"

class QComboBox;
class QPushButton;

class TSaneSourceWindow : public QDialog {
    Q_OBJECT
public:
    TSaneSourceWindow(QWidget* parent, const QString& title, const TSaneOffer& offer,
                      const std::vector<TSanePixelType>& pixelTypes,
                      const TSaneScanSettings& settings);

    std::function<void(const TSaneScanSettings&)> OnScan;
    std::function<void()> OnClose;

    TSaneScanSettings Settings() const;
    // While pages are read the controls stay as they are.
    void SetBusy(bool busy);

    QComboBox* SourceBox() const { return sourceBox_; }
    QComboBox* ModeBox() const { return modeBox_; }
    QComboBox* ResolutionBox() const { return resolutionBox_; }
    QComboBox* SizeBox() const { return sizeBox_; }
    QPushButton* ScanButton() const { return scanButton_; }
    QPushButton* CloseButton() const { return closeButton_; }

protected:
    void reject() override;  // the title bar's close button and Escape mean "Закрыть"

private:
    QComboBox* sourceBox_ = nullptr;  // null when the device offers no choice of source
    QComboBox* modeBox_;
    QComboBox* resolutionBox_;
    QComboBox* sizeBox_;
    QPushButton* scanButton_;
    QPushButton* closeButton_;
};

QString PixelTypeTitle(TSanePixelType type);
