#pragma once
// Never hangs the suite: a scan (the layer's modal loop) still running when the time is up is
// ended through the quit message, and Fired() tells the test so.
#include <QObject>
#include <QTimer>

#include "platform/system/velorin_system.h"

class TScanWatchdog {
public:
    explicit TScanWatchdog(int milliseconds = 10000) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            fired_ = true;
            PostQuitMessage(0);
        });
        timer_.start(milliseconds);
    }
    void Stop() { timer_.stop(); }
    bool Fired() const { return fired_; }

private:
    QTimer timer_;
    bool fired_ = false;
};
