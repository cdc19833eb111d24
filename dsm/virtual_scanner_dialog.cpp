/*
 * Builds the scanner's window and turns its buttons into calls and posted messages. A scan press
 * hands the chosen values to onScan_ and only then posts transfer-ready, so the scanner has them
 * before the message is handled. The three ways of closing meet in requestClose, which posts a
 * request and leaves the window open. SetBatchRunning switches between idle and running; during a
 * batch the window raises flags, which the code making the pages has to poll.
 */
#include "dsm/virtual_scanner_dialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "dsm/scanner_source.h"

namespace {

// Texts are built at run time (translate copies them), never as literals shared with Qt: the
// library is unloaded after every scan and Qt must not keep a pointer into it.

const char* ModeCaption(TScanMode mode) {
    // QT_TRANSLATE_NOOP only marks the text for translation and returns it unchanged; the
    // constructor translates it under the same "VirtualScanner" context.
    switch (mode) {
        case TScanMode::Gray:
            return QT_TRANSLATE_NOOP("VirtualScanner", "Оттенки серого");
        case TScanMode::BlackWhite:
            return QT_TRANSLATE_NOOP("VirtualScanner", "Чёрно-белый");
        case TScanMode::Rgb:
            break;
    }
    return QT_TRANSLATE_NOOP("VirtualScanner", "Цветной");
}

}  // namespace

TVirtualScannerDialog::TVirtualScannerDialog(
    QWidget* parent, const TVirtualScannerSettings& settings, const std::vector<TScanMode>& modes,
    std::function<void(const TVirtualScannerChoice&)> onScan)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      handle_(this),
      onScan_(std::move(onScan)) {
    setWindowTitle(QCoreApplication::translate("VirtualScanner", "Виртуальный сканер"));
    setModal(false);

    resolution_ = new QComboBox(this);
    for (int dpi : {75, 100, 150, 200, 300, 400, 600, 1200})
        resolution_->addItem(QString::number(dpi), dpi);
    // A resolution outside the list is appended so that it can be selected: for 240, findData
    // gives -1, the item is added ninth, and index 8 becomes current.
    if (resolution_->findData(settings.dpi) < 0)
        resolution_->addItem(QString::number(settings.dpi), settings.dpi);
    resolution_->setCurrentIndex(resolution_->findData(settings.dpi));

    mode_ = new QComboBox(this);
    for (TScanMode mode : modes)
        mode_->addItem(QCoreApplication::translate("VirtualScanner", ModeCaption(mode)), int(mode));
    // The application may no longer accept the saved mode; the first accepted one is then
    // selected.
    const int modeIndex = mode_->findData(int(settings.mode));
    mode_->setCurrentIndex(modeIndex >= 0 ? modeIndex : 0);

    pages_ = new QSpinBox(this);
    // The range comes before the value, because a spin box clamps setValue to the range it has at
    // that moment.
    pages_->setRange(kMinPages, kMaxPages);
    pages_->setValue(settings.pages);

    auto* form = new QFormLayout;
    form->addRow(QCoreApplication::translate("VirtualScanner", "Разрешение (точек на дюйм):"),
                 resolution_);
    form->addRow(QCoreApplication::translate("VirtualScanner", "Режим:"), mode_);
    form->addRow(QCoreApplication::translate("VirtualScanner", "Страниц:"), pages_);

    auto* buttons = new QDialogButtonBox(this);
    scan_ = buttons->addButton(QCoreApplication::translate("VirtualScanner", "Сканировать"),
                               QDialogButtonBox::AcceptRole);
    cancel_ = buttons->addButton(QCoreApplication::translate("VirtualScanner", "Отмена"),
                                 QDialogButtonBox::ActionRole);
    cancel_->setEnabled(false);  // only while a batch runs
    QPushButton* close = buttons->addButton(
        QCoreApplication::translate("VirtualScanner", "Закрыть"), QDialogButtonBox::RejectRole);
    scan_->setDefault(true);
    connect(scan_, &QPushButton::clicked, this, [this] {
        // A second press during a batch must neither change the values in use nor announce another
        // transfer.
        if (batchRunning_) return;
        onScan_(Choice());
        TScannerSource::PostTransferReady(Handle());
    });
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (batchRunning_) cancelRequested_ = true;
    });
    // Calls the override below, which does not hide the window as QDialog::reject would.
    connect(close, &QPushButton::clicked, this, [this] { reject(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

TVirtualScannerDialog::~TVirtualScannerDialog() = default;

TVirtualScannerChoice TVirtualScannerDialog::Choice() const {
    TVirtualScannerChoice choice;
    // The numbers come from the item data, not the shown text, so translated captions cannot
    // affect them.
    choice.dpi = resolution_->currentData().toInt();
    choice.mode = TScanMode(mode_->currentData().toInt());
    choice.pages = pages_->value();
    return choice;
}

void TVirtualScannerDialog::SetBatchRunning(bool running) {
    batchRunning_ = running;
    // Cleared at the start and at the end, so a stop meant for one batch cannot end the next;
    // whoever needs the flags must read them before this call.
    cancelRequested_ = closeRequested_ = false;
    // The button of the moment takes the focus from the one it replaces before that one is
    // disabled; the focus would otherwise move on to "Закрыть", and Enter would close the source.
    QPushButton* now = running ? cancel_ : scan_;
    QPushButton* before = running ? scan_ : cancel_;
    now->setEnabled(true);
    if (focusWidget() == before) now->setFocus();
    before->setEnabled(false);
}

void TVirtualScannerDialog::requestClose() {
    // The flag matters only to a running batch; the close request is posted in either state.
    if (batchRunning_) closeRequested_ = true;
    TScannerSource::PostCloseRequest(Handle());
}

void TVirtualScannerDialog::closeEvent(QCloseEvent* event) {
    // An accepted close event would hide the window here, before the application has disabled the
    // source.
    event->ignore();
    requestClose();
}

void TVirtualScannerDialog::reject() {
    requestClose();
}
