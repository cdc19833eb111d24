// Blocking device calls off the user-interface thread: a device that goes silent is given up
// after the timeout, which the progress window counts down, its worker process is killed, and
// the program goes on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "dsm/sane/sane_progress_window.h"
#include "dsm/sane/sane_task.h"
#include "dsm/sane/sane_worker_process.h"

namespace {

using namespace std::chrono_literals;

QApplication& app() {
    static int argc = 1;
    static char name[] = "sane_task_test";
    static char* argv[] = {name, nullptr};
    static QApplication instance(argc, argv);
    return instance;
}

TSaneTaskView viewFor() {
    TSaneTaskView view;
    view.title = "Scanner";
    view.text = "Сканирование...";
    view.progress = std::make_shared<TSaneReadProgress>();
    return view;
}

// The fake SANE library's start-up never returns: the worker stays silent.
TEST(SaneTask, SilentDeviceIsGivenUpAfterAVisibleCountDown) {
    app();
    setenv("VELORIN_SANE_TIMEOUT", "2", 1);
    setenv("VELORIN_FAKE_SANE", "hang=init", 1);
    QStringList seen;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TSaneProgressWindow*>(w) && w->isVisible())
                for (QLabel* label : w->findChildren<QLabel*>()) seen << label->text();
    });
    watcher.start(100);
    std::shared_ptr<TSaneWorkerLink> worker = SaneWorker();
    ASSERT_TRUE(worker);
    bool answered = true;
    const auto start = std::chrono::steady_clock::now();
    const TSaneTaskEnd end = RunSaneTask(
        [worker, &answered] {
            TWireMessage answer;
            answered = worker->Call(TSaneRequest::Init, TWireWriter(), &answer);
        },
        viewFor());
    const auto waited = std::chrono::steady_clock::now() - start;
    watcher.stop();
    EXPECT_EQ(end, TSaneTaskEnd::Abandoned);
    EXPECT_FALSE(answered);
    EXPECT_GE(waited, 2s);   // not before the device had its time
    EXPECT_LT(waited, 10s);  // the timeout, a grace for the cancel, and the worker is gone
    EXPECT_EQ(worker->Loss(), TSaneLoss::TimedOut);
    EXPECT_TRUE(seen.filter("Сканер не отвечает").size() > 0) << seen.join("|").toStdString();
    // The next call has a worker of its own.
    unsetenv("VELORIN_FAKE_SANE");
    std::shared_ptr<TSaneWorkerLink> next = SaneWorker();
    ASSERT_TRUE(next);
    EXPECT_NE(next->Pid(), worker->Pid());
    TWireMessage answer;
    EXPECT_TRUE(next->Call(TSaneRequest::Init, TWireWriter(), &answer));
    EndSaneWorker();
    unsetenv("VELORIN_SANE_TIMEOUT");
}

TEST(SaneTask, AnsweringDeviceIsWaitedFor) {
    app();
    setenv("VELORIN_SANE_TIMEOUT", "1", 1);
    TSaneTaskView view = viewFor();
    auto progress = view.progress;
    // Slower than the timeout in all, but never silent for that long.
    const TSaneTaskEnd end = RunSaneTask(
        [progress] {
            for (int i = 0; i < 8; ++i) {
                std::this_thread::sleep_for(250ms);
                ++progress->heartbeat;
            }
        },
        view);
    EXPECT_EQ(end, TSaneTaskEnd::Finished);
    unsetenv("VELORIN_SANE_TIMEOUT");
}

TEST(SaneTask, TimeoutComesFromTheEnvironment) {
    struct Case {
        const char* value;
        int seconds;
    } cases[] = {{nullptr, 60}, {"5", 5}, {"0", 60}, {"-3", 60}, {"12x", 60}, {"99999", 60}};
    for (const Case& c : cases) {
        if (c.value)
            setenv("VELORIN_SANE_TIMEOUT", c.value, 1);
        else
            unsetenv("VELORIN_SANE_TIMEOUT");
        EXPECT_EQ(SaneTimeoutSeconds(), c.seconds) << (c.value ? c.value : "unset");
    }
    unsetenv("VELORIN_SANE_TIMEOUT");
}

}  // namespace
