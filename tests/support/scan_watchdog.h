#pragma once
// Never hangs the suite: a scan (the layer's modal loop) still running when the time is up is
// ended through the quit message, or as `end` says for a loop the quit message does not reach,
// and Fired() tells the test so.
#include <QObject>
#include <QTimer>
#include <functional>
#include <utility>

#include "platform/system/velorin_system.h"

class TScanWatchdog {
public:
    explicit TScanWatchdog(int milliseconds = 10000)
        : TScanWatchdog([] { PostQuitMessage(0); }, milliseconds) {}
    explicit TScanWatchdog(std::function<void()> end, int milliseconds = 10000) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this, end = std::move(end)] {
            fired_ = true;
            end();
        });
        timer_.start(milliseconds);
    }
    void Stop() { timer_.stop(); }
    bool Fired() const { return fired_; }

private:
    QTimer timer_;
    bool fired_ = false;
};
