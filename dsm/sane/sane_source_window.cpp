/*
 * Builds the operator's scan dialog and the pane beside it that shows a preview with the chosen
 * paper marked on it. The combo boxes are the only store of the choices: Settings() reads them
 * afresh whenever a button is pressed, the paper changes or the preview button is updated. The
 * window does no scanning itself but calls OnPreview, OnScan and OnClose, and its owner answers
 * through ShowPreview() and SetBusy(). Closing is also only a request, so the window stays up
 * until the owner takes it down.
 */
#include "dsm/sane/sane_source_window.h"

#include <algorithm>

#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "dsm/sane/sane_preview.h"
#include "dsm/sane/sane_progress_window.h"

namespace {

// A value that is not in the box leaves the selection alone, which in a box just filled is its
// first item. What the box shows may therefore differ from what was asked for.
void selectData(QComboBox* box, const QVariant& value) {
    const int index = box->findData(value);
    if (index >= 0) box->setCurrentIndex(index);
}

}  // namespace

TSanePreviewPane::TSanePreviewPane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SanePreviewPane"));
    // About the proportions of a page, big enough to judge a placement.
    setMinimumSize(210, 297);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// The picture and its dpi have to come together, since the frame is worked out from both.
void TSanePreviewPane::SetPicture(const QImage& picture, int dpi) {
    picture_ = picture;
    dpi_ = dpi;
    update();
}

void TSanePreviewPane::SetPaper(const TPaperSize& paper) {
    paper_ = paper;
    update();
}

// The result is in pixels of the picture, not of the widget; paintEvent() scales it to the screen.
QRect TSanePreviewPane::Frame() const {
    return SanePaperFrame(paper_, picture_.size(), dpi_);
}

void TSanePreviewPane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    // Returning here also keeps the scale below from dividing by the zero width of a null picture.
    if (picture_.isNull()) {
        painter.setPen(palette().color(QPalette::BrightText));
        painter.drawText(
            rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
            QCoreApplication::translate("SaneSource",
                                        "Нажмите «Просмотр», чтобы увидеть всю область "
                                        "сканирования"));
        return;
    }
    const QRect target = SaneFitInto(picture_.size(), size());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture_);
    const QRect frame = Frame();
    // One factor serves both axes, which relies on the target having the picture's proportions. A
    // picture 600 pixels wide shown 300 wide gives 0.5, so a frame 400 wide is drawn 200 wide.
    const double scale = static_cast<double>(target.width()) / picture_.width();
    const QRectF shown(target.left() + frame.left() * scale, target.top() + frame.top() * scale,
                       frame.width() * scale, frame.height() * scale);
    // What the scan leaves out is dimmed, so the frame reads at a glance on any picture.
    QPainterPath outside;
    outside.addRect(target);
    outside.addRect(shown);
    // A painter path fills by the odd-even rule by default, so the inner rectangle becomes a hole
    // and only the ring around it is darkened.
    painter.fillPath(outside, QColor(0, 0, 0, 90));
    painter.setPen(QPen(QColor(220, 30, 30), 2));
    // A pen of 2 reaches one pixel to each side of its line; moving the line in by one keeps the
    // red border inside the area that will be scanned.
    painter.drawRect(shown.adjusted(1, 1, -1, -1));
}

QString PixelTypeTitle(TSanePixelType type) {
    switch (type) {
        case TSanePixelType::BlackWhite:
            return QCoreApplication::translate("SaneSource", "Чёрно-белый");
        case TSanePixelType::Gray:
            return QCoreApplication::translate("SaneSource", "Оттенки серого");
        // Colour leaves the switch for the common return, which also serves a value outside the
        // enumeration.
        case TSanePixelType::Rgb:
            break;
    }
    return QCoreApplication::translate("SaneSource", "Цветной");
}

TSaneSourceWindow::TSaneSourceWindow(QWidget* parent, const QString& title, const TSaneOffer& offer,
                                     const std::vector<TSanePixelType>& pixelTypes,
                                     const TSaneScanSettings& settings)
    : QDialog(nullptr) {
    // The dialog has no Qt parent, so Qt will not delete it along with the application's window;
    // whoever made it has to.
    KeepAbove(this, parent);
    setObjectName(QStringLiteral("SaneSourceWindow"));
    setWindowTitle(title);
    setModal(false);
    auto* form = new QFormLayout;
    // A device without a choice of source gets no box at all, so every use of sourceBox_ has to
    // test it first.
    if (!offer.sources.empty()) {
        sourceBox_ = new QComboBox(this);
        for (const std::string& source : offer.sources)
            sourceBox_->addItem(QString::fromStdString(SourceTitle(source)),
                                QString::fromStdString(source));
        selectData(sourceBox_, QString::fromStdString(settings.source));
        form->addRow(QCoreApplication::translate("SaneSource", "Источник"), sourceBox_);
    }
    modeBox_ = new QComboBox(this);
    // Colour first, as the operator expects it at the top.
    for (auto it = pixelTypes.rbegin(); it != pixelTypes.rend(); ++it)
        modeBox_->addItem(PixelTypeTitle(*it), static_cast<int>(*it));
    selectData(modeBox_, static_cast<int>(settings.pixelType));
    form->addRow(QCoreApplication::translate("SaneSource", "Режим"), modeBox_);
    resolutionBox_ = new QComboBox(this);
    // The usual steps, and the resolution asked for when the device's range gave another, so
    // that the window shows it rather than scanning at the first of the list.
    std::vector<int> resolutions = offer.resolutions;
    // With 100, 200, 300 and 600 listed and 250 inside the range, the box gets 100, 200, 250, 300,
    // 600. The insertion counts on an ascending list. A resolution the device does not offer is
    // not added.
    if (ResolutionOffered(settings.resolution, offer) &&
        std::find(resolutions.begin(), resolutions.end(), settings.resolution) == resolutions.end())
        resolutions.insert(
            std::upper_bound(resolutions.begin(), resolutions.end(), settings.resolution),
            settings.resolution);
    for (int dpi : resolutions) resolutionBox_->addItem(QStringLiteral("%1 dpi").arg(dpi), dpi);
    selectData(resolutionBox_, settings.resolution);
    form->addRow(QCoreApplication::translate("SaneSource", "Разрешение"), resolutionBox_);
    sizeBox_ = new QComboBox(this);
    for (const TPaperSize& size : PaperSizes()) {
        if (PaperFits(size, offer))
            sizeBox_->addItem(QCoreApplication::translate("SaneSource", size.title),
                              QString::fromUtf8(size.key));
    }
    selectData(sizeBox_, QString::fromStdString(settings.paper));
    form->addRow(QCoreApplication::translate("SaneSource", "Размер"), sizeBox_);

    previewPane_ = new TSanePreviewPane(this);
    // Read back from the box rather than from the settings passed in: if their paper does not fit
    // the device, the box shows another one and the frame has to match it.
    previewPane_->SetPaper(PaperSizeByKey(Settings().paper));
    // Connected only after the box is filled and the pane exists, because filling it already
    // changes the index.
    connect(sizeBox_, &QComboBox::currentIndexChanged, this,
            [this] { previewPane_->SetPaper(PaperSizeByKey(Settings().paper)); });
    previewButton_ = new QPushButton(QCoreApplication::translate("SaneSource", "Просмотр"), this);
    connect(previewButton_, &QPushButton::clicked, this, [this] {
        if (OnPreview) OnPreview(Settings());
    });
    if (sourceBox_)
        connect(sourceBox_, &QComboBox::currentIndexChanged, this,
                &TSaneSourceWindow::updatePreviewButton);
    updatePreviewButton();

    scanButton_ = new QPushButton(QCoreApplication::translate("SaneSource", "Сканировать"), this);
    scanButton_->setDefault(true);
    closeButton_ = new QPushButton(QCoreApplication::translate("SaneSource", "Закрыть"), this);
    connect(scanButton_, &QPushButton::clicked, this, [this] {
        if (OnScan) OnScan(Settings());
    });
    connect(closeButton_, &QPushButton::clicked, this, &TSaneSourceWindow::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(previewButton_);
    buttons->addStretch();
    buttons->addWidget(scanButton_);
    buttons->addWidget(closeButton_);
    auto* controls = new QVBoxLayout;
    controls->addLayout(form);
    controls->addStretch();
    controls->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(previewPane_, 1);
}

// Starts from default settings, so whatever has no control here, such as an area set by the
// application, comes back at its default.
TSaneScanSettings TSaneSourceWindow::Settings() const {
    TSaneScanSettings settings;
    if (sourceBox_) settings.source = sourceBox_->currentData().toString().toStdString();
    // An empty box has no current data and would read as 0, for instance a resolution of 0 dpi;
    // the default is kept instead.
    if (modeBox_->count() > 0)
        settings.pixelType = static_cast<TSanePixelType>(modeBox_->currentData().toInt());
    if (resolutionBox_->count() > 0) settings.resolution = resolutionBox_->currentData().toInt();
    if (sizeBox_->count() > 0) settings.paper = sizeBox_->currentData().toString().toStdString();
    return settings;
}

void TSaneSourceWindow::SetBusy(bool busy) {
    // Disabling the focused button hands the focus on, to "Закрыть" at the end; it comes back
    // afterwards, so that Enter does not close the window instead of scanning.
    if (busy && !busy_) focusBeforeBusy_ = focusWidget();
    busy_ = busy;
    // The close button is left out so that the operator can still stop a running batch. The
    // preview button is left to updatePreviewButton(), as it depends on the source too.
    for (QWidget* control : std::initializer_list<QWidget*>{sourceBox_, modeBox_, resolutionBox_,
                                                            sizeBox_, scanButton_})
        if (control) control->setEnabled(!busy);
    updatePreviewButton();
    // This has to follow the enabling above, since a disabled widget cannot take the focus. The
    // remembered one may be the preview button, which can still be disabled.
    if (!busy && focusBeforeBusy_ && focusBeforeBusy_->isEnabled()) focusBeforeBusy_->setFocus();
}

void TSaneSourceWindow::ShowPreview(const QImage& picture, int dpi) {
    previewPane_->SetPicture(picture, dpi);
}

void TSaneSourceWindow::updatePreviewButton() {
    // Runs after each change of either condition: the source in its box, or the busy state.
    previewButton_->setEnabled(!busy_ && SanePreviewPossible(Settings()));
}

// The close button, Esc and the title bar's close all arrive here. QDialog::reject() is
// deliberately not called, so the dialog does not hide itself and the owner decides when it goes.
void TSaneSourceWindow::reject() {
    if (OnClose) OnClose();
}
