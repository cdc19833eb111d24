#pragma once
// The signals that ask a program to end: SIGTERM (kill, a shutdown), SIGHUP (a logout, a closed
// terminal) and SIGINT (Ctrl+C). The first one is caught so the program can finish or roll back
// what is under way; from then on each of them has its default action again, so a second one
// ends the program at once. A signal the program was started ignoring (nohup) stays ignored.
#include <QObject>
#include <memory>

class QSocketNotifier;

// Runs inside the signal handler: it may only do what a handler may (set a flag, alarm()).
using TEndSignalAction = void (*)(int signalNumber);

// Installs the handlers; action (may be null) runs in the handler once, for the first signal.
void CatchEndSignals(TEndSignalAction action);
// The first end signal caught, 0 while none was.
int CaughtEndSignal();
// Ends the process by the signal caught, as its default action would have, so the program's
// parent sees how it ended; returns only when none was caught.
void EndByCaughtSignal();

// For a program with an event loop: catches the signals and emits Received from the loop of
// the thread that made it, never inside the handler (the handler only writes to a pipe).
class TEndSignalNotifier : public QObject {
    Q_OBJECT
public:
    explicit TEndSignalNotifier(TEndSignalAction action = nullptr, QObject* parent = nullptr);
    ~TEndSignalNotifier() override;

signals:
    void Received(int signalNumber);

private:
    void readPipe();

    int readFd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};
