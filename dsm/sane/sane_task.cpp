/*
 * Queues device work onto one thread that runs it in order, while RunSaneTask waits for its own
 * piece in short slices. Between slices it compares a heartbeat counter with the last value seen,
 * and on the GUI thread it also handles events and updates the progress window. An operator's
 * cancel or too long a silence sends one interrupt and starts a grace period. When that runs out
 * the worker process is killed, and the wait goes on until the work has returned, so the result is
 * given only after that.
 */
#include "dsm/sane/sane_task.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "dsm/sane/sane_device.h"
#include "dsm/sane/sane_progress_window.h"
#include "dsm/sane/sane_session.h"
#include "dsm/sane/sane_worker_process.h"
#include "platform/codepage/decimal_text.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Shared with the worker, which may outlive the waiting side.
struct Completion {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
};

// One long-lived thread runs the device calls one after another, each a wait on the worker
// process that ends within its limit.
class Worker {
public:
    // The thread holds its own reference to the state. state_ must stay declared before thread_,
    // since members are built in that order and the lambda copies it.
    Worker() : state_(std::make_shared<State>()), thread_([state = state_] { run(*state); }) {}
    std::thread::id Id() const { return thread_.get_id(); }
    // A task already running is waited for; tasks still queued are dropped, because run() looks at
    // stop before the queue.
    ~Worker() {
        if (!thread_.joinable()) return;
        stop();
        thread_.join();
    }

    void Post(std::function<void()> task) {
        {
            std::lock_guard lock(state_->mutex);
            state_->tasks.push_back(std::move(task));
        }
        state_->wake.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> tasks;
        bool stop = false;
    };

    void stop() {
        {
            std::lock_guard lock(state_->mutex);
            state_->stop = true;
        }
        state_->wake.notify_all();
    }

    static void run(State& state) {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(state.mutex);
                state.wake.wait(lock, [&] { return state.stop || !state.tasks.empty(); });
                if (state.stop) return;
                task = std::move(state.tasks.front());
                state.tasks.pop_front();
            }
            // Runs with the mutex released, so Post() does not block for the length of a device
            // call and a task may itself post more work.
            task();
        }
    }

    std::shared_ptr<State> state_;
    std::thread thread_;
};

std::mutex workerMutex;
std::unique_ptr<Worker> currentWorker;

// Makes the thread on first use. The mutex covers only the pointer; the reference stays good after
// unlocking because nothing here replaces the worker once made.
Worker& worker() {
    std::lock_guard lock(workerMutex);
    if (!currentWorker) currentWorker = std::make_unique<Worker>();
    return *currentWorker;
}

}  // namespace

void PostSaneWork(std::function<void()> work) {
    worker().Post(std::move(work));
}

bool OnSaneWorker() {
    std::lock_guard lock(workerMutex);
    return currentWorker && currentWorker->Id() == std::this_thread::get_id();
}

namespace {

// Silence is counted from the last answer of the device.
class Watch {
public:
    // The grace period is never longer than the timeout: 60 gives 5 seconds, 3 gives 3. The view
    // is kept by reference and must outlive the watch.
    Watch(const TSaneTaskView& view, int timeoutSeconds)
        : view_(view), timeout_(timeoutSeconds), grace_(std::min(timeoutSeconds, 5)) {
        lastBeat_ = view.progress->heartbeat;
        lastChange_ = Clock::now();
    }

    // Seconds of silence so far.
    double Silence() {
        const uint32_t beat = view_.progress->heartbeat;
        if (beat != lastBeat_) {
            lastBeat_ = beat;
            lastChange_ = Clock::now();
        }
        return std::chrono::duration<double>(Clock::now() - lastChange_).count();
    }

    // Only the first call counts, so the grace period is not restarted. Without a cancelDevice
    // nothing is interrupted, but the grace period still runs and leads to the kill.
    void Cancel() {
        if (cancelSent_) return;
        cancelSent_ = true;
        cancelAt_ = Clock::now();
        if (view_.cancelDevice) view_.cancelDevice->Interrupt();
    }
    bool CancelSent() const { return cancelSent_; }
    // The cancel went out and the work has had its chance to come back.
    bool GraceOver() const {
        return cancelSent_ && Clock::now() - cancelAt_ > std::chrono::seconds(grace_);
    }
    int Timeout() const { return timeout_; }

private:
    const TSaneTaskView& view_;
    int timeout_;
    int grace_;
    uint32_t lastBeat_;
    Clock::time_point lastChange_;
    bool cancelSent_ = false;
    Clock::time_point cancelAt_;
};

// Gives -1 while the expected size is unknown, and stops at 100 when more arrives than expected:
// 50 of 200 bytes is 25, 300 of 200 is 100.
int percentOf(const TSaneReadProgress& progress) {
    const int64_t expected = progress.bytesExpected;
    if (expected <= 0) return -1;
    return static_cast<int>(std::min<int64_t>(100, progress.bytesRead * 100 / expected));
}

}  // namespace

int SaneTimeoutSeconds() {
    if (const char* text = std::getenv("VELORIN_SANE_TIMEOUT")) {
        // Text that is not a number, or a value outside 1 to 3600, falls back to 60.
        const std::optional<int> seconds = ParseDecimal<int>(text);
        if (seconds && *seconds > 0 && *seconds <= 3600) return *seconds;
    }
    return 60;
}

TSaneTaskEnd RunSaneTask(std::function<void()> work, const TSaneTaskView& view) {
    auto completion = std::make_shared<Completion>();
    worker().Post([completion, work = std::move(work)] {
        work();
        std::lock_guard lock(completion->mutex);
        completion->finished = true;
        completion->done.notify_all();
    });
    auto finished = [&] {
        std::lock_guard lock(completion->mutex);
        return completion->finished;
    };

    Watch watch(view, SaneTimeoutSeconds());
    // At most one of these becomes true: each is set only while no cancel has been sent, so the
    // first reason decides the result.
    bool operatorCancelled = false;
    bool timedOut = false;
    // One step of the wait; true when the wait is over.
    auto step = [&](TSaneProgressWindow* window) {
        if (finished()) return true;
        if (window && window->CancelRequested() && !watch.CancelSent()) {
            operatorCancelled = true;
            watch.Cancel();
        }
        const double silence = watch.Silence();
        if (!watch.CancelSent() && silence >= watch.Timeout()) {
            timedOut = true;
            watch.Cancel();
            if (window) window->ShowCancelling();
        }
        if (window) {
            window->ShowProgress(percentOf(*view.progress));
            // The countdown starts after 5 seconds, or half a shorter timeout: 3 for a timeout of
            // 6. Adding 0.999 rounds up, so 5.3 seconds of silence out of 60 shows 55.
            const bool quiet =
                !watch.CancelSent() && silence >= std::min(5.0, watch.Timeout() / 2.0);
            window->ShowSilence(quiet ? static_cast<int>(watch.Timeout() - silence + 0.999) : -1);
        }
        return watch.GraceOver();
    };

    // Waits for the work a moment at a time; true when it finished meanwhile.
    auto waitBriefly = [&](std::chrono::milliseconds time) {
        std::unique_lock lock(completion->mutex);
        // The predicate catches work that finished before the wait began, whose notification would
        // otherwise be missed.
        return completion->done.wait_for(lock, time, [&] { return completion->finished; });
    };
    if (SaneOnGuiThread()) {
        std::unique_ptr<TSaneProgressWindow> own;
        TSaneProgressWindow* window = view.window;
        if (window) {
            window->ShowText(view.text);
        } else {
            own = std::make_unique<TSaneProgressWindow>(view.parent, view.title, view.text,
                                                        view.cancelDevice != nullptr,
                                                        !view.parentStaysUsable);
            window = own.get();
        }
        const Clock::time_point start = Clock::now();
        // The program's windows go on painting between the waits; the work's end is seen at
        // once, not at the next tick of a timer.
        while (!waitBriefly(15ms)) {
            // Handlers of the program can run inside this call, while the work is still going on.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // Quick steps finish before the window would flash up.
            if (!window->isVisible() && Clock::now() - start > 200ms) {
                window->show();
                window->raise();
            }
            if (step(window)) break;
        }
    } else {
        // With no window here, only the timeout can cancel.
        while (!waitBriefly(50ms))
            if (step(nullptr)) break;
    }

    // Asked again because the work may have ended just as the grace period ran out; then nothing
    // is killed.
    if (!finished()) {
        // The driver keeps the call: its worker goes, and the call ends with the socket.
        if (view.cancelDevice)
            view.cancelDevice->Kill();
        else
            KillSaneWorker(TSaneLoss::TimedOut);
        std::unique_lock lock(completion->mutex);
        // Has no time limit: it relies on the kill to end the call. Returning earlier would leave
        // the work running on whatever it borrowed from the caller.
        completion->done.wait(lock, [&] { return completion->finished; });
        return TSaneTaskEnd::Abandoned;
    }
    if (timedOut) return TSaneTaskEnd::TimedOut;
    return operatorCancelled ? TSaneTaskEnd::Cancelled : TSaneTaskEnd::Finished;
}
