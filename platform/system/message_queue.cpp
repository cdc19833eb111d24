// The thread message queue. GetMessage lets Qt deliver its own events while it waits, so the
// windows stay alive during a modal loop; PostMessage wakes Qt's loop.
//
// Without an event dispatcher on the calling thread (the command-line tool runs no Qt loop)
// nothing can post from this thread while it waits, so an empty queue ends the loop at once:
// GetMessage answers 0 as if the quit message had been taken. Sources post before the loop
// starts there, so the messages they posted are still taken first.
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <chrono>
#include <deque>
#include <mutex>

#include "platform/system/windows.h"

TWindowProc WindowProcOf(HWND window);

namespace {

struct Queue {
    std::mutex mutex;
    std::deque<MSG> messages;
    bool quitPending = false;
    int quitCode = 0;
    // The dispatcher the waiting GetMessage calls sleep in; nested loops share it.
    QAbstractEventDispatcher* waiting = nullptr;
    int waiters = 0;
};

Queue& queue() {
    static Queue* instance = new Queue;
    return *instance;
}

uint32_t tickCount() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void wakeWaiter(Queue& q) {
    // Called with the mutex held: the dispatcher cannot go away while GetMessage waits on it.
    if (q.waiting) q.waiting->wakeUp();
}

// Takes the next message, or the quit message once the queue is empty. False: nothing there.
bool take(Queue& q, MSG* msg, bool* quit) {
    if (!q.messages.empty()) {
        *msg = q.messages.front();
        q.messages.pop_front();
        *quit = msg->message == WM_QUIT;
        return true;
    }
    if (q.quitPending) {
        q.quitPending = false;
        *msg = MSG{nullptr, WM_QUIT, static_cast<uintptr_t>(q.quitCode), 0, tickCount(), 0, 0};
        *quit = true;
        return true;
    }
    return false;
}

}  // namespace

extern "C" {

int PostMessage(HWND h, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Null posts to the thread itself; any other handle must name a live window.
    if (h && !IsWindow(h)) return 0;
    Queue& q = queue();
    std::lock_guard lock(q.mutex);
    q.messages.push_back(MSG{h, message, wParam, lParam, tickCount(), 0, 0});
    wakeWaiter(q);
    return 1;
}

void PostQuitMessage(int exitCode) {
    Queue& q = queue();
    std::lock_guard lock(q.mutex);
    q.quitPending = true;
    q.quitCode = exitCode;
    wakeWaiter(q);
}

int GetMessage(MSG* msg) {
    MSG local{};
    if (!msg) msg = &local;
    Queue& q = queue();
    for (;;) {
        QAbstractEventDispatcher* dispatcher = nullptr;
        {
            std::lock_guard lock(q.mutex);
            bool quit = false;
            if (take(q, msg, &quit)) return quit ? 0 : 1;
            if (QCoreApplication::instance())
                dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
            if (!dispatcher) {
                *msg = MSG{nullptr, WM_QUIT, 0, 0, tickCount(), 0, 0};
                return 0;
            }
            q.waiting = dispatcher;
            ++q.waiters;
        }
        // A post between the check above and the wait below still wakes it: the dispatcher
        // remembers a wake-up that came before it started waiting.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        std::lock_guard lock(q.mutex);
        if (--q.waiters == 0) q.waiting = nullptr;
    }
}

void TranslateMessage(const MSG*) {}

intptr_t DispatchMessage(const MSG* msg) {
    if (!msg || !msg->hwnd) return 0;
    const TWindowProc proc = WindowProcOf(msg->hwnd);
    return proc ? proc(*msg) : 0;
}

}  // extern "C"
