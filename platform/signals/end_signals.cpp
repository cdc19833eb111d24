/*
 * Catches the first end signal in a handler that records it, runs the caller's action and wakes an
 * event loop through a pipe. The handler and ordinary code share only the file-level variables,
 * which is why those are plain flags, a function pointer and an atomic descriptor.
 * EndByCaughtSignal later repeats the recorded signal with its default action.
 */
#include "platform/signals/end_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};

volatile std::sig_atomic_t caughtSignal = 0;
TEndSignalAction endAction = nullptr;
// The write end of the notifier's pipe; -1 without a notifier.
std::atomic<int> wakeFd{-1};

void onEndSignal(int number) {
    // The handler may interrupt code that is about to read errno after a failed call.
    const int savedErrno = errno;
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    for (const int signal : kEndSignals) sigaction(signal, &plain, nullptr);
    if (caughtSignal == 0) {
        caughtSignal = number;
        if (endAction) endAction(number);
        if (const int fd = wakeFd.load(); fd >= 0) {
            const char byte = 1;
            // The pipe does not block, so a full one cannot stall the handler; unread bytes
            // already wake the reader.
            [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
        }
    }
    errno = savedErrno;
}

}  // namespace

void CatchEndSignals(TEndSignalAction action) {
    endAction = action;
    struct sigaction catching {};
    catching.sa_handler = onEndSignal;
    // Calls under way go on: the program ends at its own pace, not inside a failed read.
    catching.sa_flags = SA_RESTART;
    sigemptyset(&catching.sa_mask);
    // While the handler runs, the other end signals wait in this thread; they arrive once the
    // default actions are back.
    for (const int signal : kEndSignals) sigaddset(&catching.sa_mask, signal);
    for (const int signal : kEndSignals) {
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &catching, nullptr);
    }
}

int CaughtEndSignal() {
    return caughtSignal;
}

void EndByCaughtSignal() {
    const int number = caughtSignal;
    if (number == 0) return;
    std::signal(number, SIG_DFL);
    std::raise(number);
    // Reached only if raise did not end the process, for example with the signal blocked; SIGTERM,
    // 15, then gives status 143.
    _exit(128 + number);
}

TEndSignalNotifier::TEndSignalNotifier(TEndSignalAction action, QObject* parent) : QObject(parent) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        readFd_ = fds[0];
        wakeFd.store(fds[1]);
        notifier_ = std::make_unique<QSocketNotifier>(readFd_, QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readPipe(); });
    }
    // Comes after the pipe is stored, so the first signal caught can already wake the loop.
    // Without a pipe signals are still recorded, but Received is not emitted.
    CatchEndSignals(action);
}

TEndSignalNotifier::~TEndSignalNotifier() {
    // The notifier goes before the descriptor it watches is closed, and wakeFd becomes -1 before
    // its own descriptor is closed. The signal handlers stay installed.
    notifier_.reset();
    const int fd = wakeFd.exchange(-1);
    if (fd >= 0) close(fd);
    if (readFd_ >= 0) close(readFd_);
}

void TEndSignalNotifier::readPipe() {
    char bytes[16];
    // Emptied until read has nothing left, or the notifier would keep firing.
    while (read(readFd_, bytes, sizeof bytes) > 0) {
    }
    if (caughtSignal != 0) emit Received(caughtSignal);
}
