#include "dsm/sane/sane_source_window.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "dsm/sane/sane_progress_window.h"

namespace {

void selectData(QComboBox* box, const QVariant& value) {
    const int index = box->findData(value);
    if (index >= 0) box->setCurrentIndex(index);
}

}  // namespace

QString PixelTypeTitle(TSanePixelType type) {
    switch (type) {
        case TSanePixelType::BlackWhite:
            return QStringLiteral("Чёрно-белый");
        case TSanePixelType::Gray:
            return QStringLiteral("Оттенки серого");
        case TSanePixelType::Rgb:
            break;
    }
    return QStringLiteral("Цветной");
}

TSaneSourceWindow::TSaneSourceWindow(QWidget* parent, const QString& title, const TSaneOffer& offer,
                                     const std::vector<TSanePixelType>& pixelTypes,
                                     const TSaneScanSettings& settings)
    : QDialog(nullptr) {
    KeepAbove(this, parent);
    setObjectName(QStringLiteral("SaneSourceWindow"));
    setWindowTitle(title);
    setModal(false);
    auto* form = new QFormLayout;
    if (!offer.sources.empty()) {
        sourceBox_ = new QComboBox(this);
        for (const std::string& source : offer.sources)
            sourceBox_->addItem(QString::fromStdString(SourceTitle(source)),
                                QString::fromStdString(source));
        selectData(sourceBox_, QString::fromStdString(settings.source));
        form->addRow(QStringLiteral("Источник"), sourceBox_);
    }
    modeBox_ = new QComboBox(this);
    // Colour first, as the operator expects it at the top.
    for (auto it = pixelTypes.rbegin(); it != pixelTypes.rend(); ++it)
        modeBox_->addItem(PixelTypeTitle(*it), static_cast<int>(*it));
    selectData(modeBox_, static_cast<int>(settings.pixelType));
    form->addRow(QStringLiteral("Режим"), modeBox_);
    resolutionBox_ = new QComboBox(this);
    for (int dpi : offer.resolutions)
        resolutionBox_->addItem(QStringLiteral("%1 dpi").arg(dpi), dpi);
    selectData(resolutionBox_, settings.resolution);
    form->addRow(QStringLiteral("Разрешение"), resolutionBox_);
    sizeBox_ = new QComboBox(this);
    for (const TPaperSize& size : PaperSizes()) {
        const bool fits =
            size.widthMm <= 0 || offer.maxWidthMm <= 0 ||
            (size.widthMm <= offer.maxWidthMm + 0.5 && size.heightMm <= offer.maxHeightMm + 0.5);
        if (fits) sizeBox_->addItem(QString::fromUtf8(size.title), QString::fromUtf8(size.key));
    }
    selectData(sizeBox_, QString::fromStdString(settings.paper));
    form->addRow(QStringLiteral("Размер"), sizeBox_);

    scanButton_ = new QPushButton(QStringLiteral("Сканировать"), this);
    scanButton_->setDefault(true);
    closeButton_ = new QPushButton(QStringLiteral("Закрыть"), this);
    connect(scanButton_, &QPushButton::clicked, this, [this] {
        if (OnScan) OnScan(Settings());
    });
    connect(closeButton_, &QPushButton::clicked, this, &TSaneSourceWindow::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(scanButton_);
    buttons->addWidget(closeButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

TSaneScanSettings TSaneSourceWindow::Settings() const {
    TSaneScanSettings settings;
    if (sourceBox_) settings.source = sourceBox_->currentData().toString().toStdString();
    if (modeBox_->count() > 0)
        settings.pixelType = static_cast<TSanePixelType>(modeBox_->currentData().toInt());
    if (resolutionBox_->count() > 0) settings.resolution = resolutionBox_->currentData().toInt();
    if (sizeBox_->count() > 0) settings.paper = sizeBox_->currentData().toString().toStdString();
    return settings;
}

void TSaneSourceWindow::SetBusy(bool busy) {
    for (QWidget* control : std::initializer_list<QWidget*>{sourceBox_, modeBox_, resolutionBox_,
                                                            sizeBox_, scanButton_})
        if (control) control->setEnabled(!busy);
}

void TSaneSourceWindow::reject() {
    if (OnClose) OnClose();
}
