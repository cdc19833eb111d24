#pragma once
// The window of a SANE source, built from what the device offers: paper source, mode,
// resolution, size, "Просмотр", "Сканировать" and "Закрыть", with a pane for the preview beside
// the form. It only reads its controls into settings and hands them on; the source does the rest.
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <functional>
#include <vector>

#include "dsm/sane/sane_device.h"

class QComboBox;
class QPushButton;

// The preview picture scaled to fit, with the chosen paper size drawn on it as a frame.
class TSanePreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit TSanePreviewPane(QWidget* parent);

    void SetPicture(const QImage& picture, int dpi);
    void SetPaper(const TPaperSize& paper);

    const QImage& Picture() const { return picture_; }
    int Resolution() const { return dpi_; }
    // The frame in the picture's pixels; empty while there is no picture.
    QRect Frame() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
    int dpi_ = 0;
    TPaperSize paper_ = PaperSizes().front();
};

class TSaneSourceWindow : public QDialog {
    Q_OBJECT
public:
    TSaneSourceWindow(QWidget* parent, const QString& title, const TSaneOffer& offer,
                      const std::vector<TSanePixelType>& pixelTypes,
                      const TSaneScanSettings& settings);

    std::function<void(const TSaneScanSettings&)> OnScan;
    std::function<void(const TSaneScanSettings&)> OnPreview;
    std::function<void()> OnClose;

    TSaneScanSettings Settings() const;
    // While pages or a preview are read the controls stay as they are.
    void SetBusy(bool busy);
    void ShowPreview(const QImage& picture, int dpi);

    QComboBox* SourceBox() const { return sourceBox_; }
    QComboBox* ModeBox() const { return modeBox_; }
    QComboBox* ResolutionBox() const { return resolutionBox_; }
    QComboBox* SizeBox() const { return sizeBox_; }
    QPushButton* PreviewButton() const { return previewButton_; }
    QPushButton* ScanButton() const { return scanButton_; }
    QPushButton* CloseButton() const { return closeButton_; }
    TSanePreviewPane* PreviewPane() const { return previewPane_; }

protected:
    void reject() override;  // the title bar's close button and Escape mean "Закрыть"

private:
    void updatePreviewButton();

    bool busy_ = false;

    QPointer<QWidget> focusBeforeBusy_;
    QComboBox* sourceBox_ = nullptr;  // null when the device offers no choice of source
    QComboBox* modeBox_;
    QComboBox* resolutionBox_;
    QComboBox* sizeBox_;
    QPushButton* previewButton_;
    QPushButton* scanButton_;
    QPushButton* closeButton_;
    TSanePreviewPane* previewPane_;
};

QString PixelTypeTitle(TSanePixelType type);
