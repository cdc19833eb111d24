#pragma once
// The source's progress window during a scan: what is happening, how far, and "Отмена".
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// Keeps a window of the source above the owner's window without making it the owner's child:
// the application disables its own window while the source runs, and a child would be
// disabled with it.
void KeepAbove(QWidget* window, QWidget* owner);

class TSaneProgressWindow : public QDialog {
    Q_OBJECT
public:
    // modal: the whole program waits; else it stays above its parent and leaves it usable.
    TSaneProgressWindow(QWidget* parent, const QString& title, const QString& text,
                        bool cancellable, bool modal = true);

    // The text of the step under way ("Сканирование страницы 2..."), for a window kept through
    // a batch.
    void ShowText(const QString& text);
    // percent < 0: unknown, the bar runs as a busy indicator.
    void ShowProgress(int percent);
    // secondsLeft < 0: the device answers; else the count-down to the automatic cancel.
    void ShowSilence(int secondsLeft);
    void ShowCancelling();
    bool CancelRequested() const { return cancelRequested_; }

protected:
    void reject() override;  // Escape and the title bar's close button mean "Отмена"

private:
    QString text_;
    QLabel* label_;
    QProgressBar* bar_;
    QPushButton* cancelButton_;
    bool cancelRequested_ = false;
};
