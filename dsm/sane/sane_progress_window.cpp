/*
 * Shows the progress of a scan and notes the operator's wish to cancel without ending anything
 * itself. The wish is kept in cancelRequested_ for the owner to read, and from then on neither a
 * new step nor a silence warning replaces the cancelling text. text_ remembers the current step,
 * so the label can return to it after a warning.
 */
#include "dsm/sane/sane_progress_window.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

void KeepAbove(QWidget* window, QWidget* owner) {
    if (!owner) return;
    // Above an always-on-top program window only another one can be seen.
    if (owner->window()->windowFlags() & Qt::WindowStaysOnTopHint)
        window->setWindowFlag(Qt::WindowStaysOnTopHint);
    window->winId();  // creates the native window, so that it can be given a transient parent
    owner->window()->winId();
    if (QWindow* handle = window->windowHandle())
        handle->setTransientParent(owner->window()->windowHandle());
}

TSaneProgressWindow::TSaneProgressWindow(QWidget* parent, const QString& title, const QString& text,
                                         bool cancellable, bool modal)
    : QDialog(parent), text_(text) {
    setObjectName(QStringLiteral("SaneProgressWindow"));
    setWindowTitle(title);
    setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    label_ = new QLabel(text, this);
    label_->setMinimumWidth(320);
    label_->setWordWrap(true);
    bar_ = new QProgressBar(this);
    // An empty range makes the bar a busy indicator until a percentage is known.
    bar_->setRange(0, 0);
    cancelButton_ = new QPushButton(QCoreApplication::translate("SaneSource", "Отмена"), this);
    cancelButton_->setObjectName(QStringLiteral("CancelButton"));
    cancelButton_->setEnabled(cancellable);
    connect(cancelButton_, &QPushButton::clicked, this, &TSaneProgressWindow::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(bar_);
    layout->addLayout(buttons);
    // Above its owner, the scanner's window or the application's, even one that stays on top.
    KeepAbove(this, parent);
}

void TSaneProgressWindow::ShowText(const QString& text) {
    // Stored even after a cancel, when the label is left alone.
    text_ = text;
    if (!cancelRequested_) label_->setText(text);
    bar_->setRange(0, 0);
}

void TSaneProgressWindow::ShowProgress(int percent) {
    if (percent < 0) {
        bar_->setRange(0, 0);
        return;
    }
    bar_->setRange(0, 100);
    bar_->setValue(percent);
}

void TSaneProgressWindow::ShowSilence(int secondsLeft) {
    if (cancelRequested_) return;
    // A negative count means the device answers again, so the step's text comes back.
    label_->setText(secondsLeft < 0 ? text_
                                    : QCoreApplication::translate(
                                          "SaneSource",
                                          "Сканер не отвечает. Сканирование будет прервано через "
                                          "%1 с.")
                                          .arg(secondsLeft));
}

// Changes only the display: cancelRequested_ is set in reject. The disabled button also makes
// reject ignore further attempts.
void TSaneProgressWindow::ShowCancelling() {
    label_->setText(QCoreApplication::translate("SaneSource", "Отмена сканирования..."));
    cancelButton_->setEnabled(false);
}

// Does not call QDialog::reject, so the window stays open until its owner closes it. The button's
// state decides for Escape and the close button as well: nothing happens in a window that cannot
// be cancelled or on a second press.
void TSaneProgressWindow::reject() {
    if (!cancelButton_->isEnabled()) return;
    cancelRequested_ = true;
    ShowCancelling();
}
