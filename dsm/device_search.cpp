#include "dsm/device_search.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <future>
#include <mutex>
#include <system_error>

namespace {

struct TProcessSearch {
    std::mutex mutex;
    std::optional<TSearchedSources> result;
    // Last, so that it goes first at the process's end: that waits for a search still running,
    // which writes to the members above.
    std::shared_future<void> running;
};

TProcessSearch& processSearch() {
    static TProcessSearch search;
    return search;
}

std::shared_future<void> runningSearch() {
    TProcessSearch& s = processSearch();
    std::lock_guard lock(s.mutex);
    return s.running;
}

bool onWidgetThread() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

void StartDeviceSearch(TDeviceSearchFunction search) {
    TProcessSearch& s = processSearch();
    {
        std::lock_guard lock(s.mutex);
        if (s.result || s.running.valid()) return;
        try {
            s.running = std::async(std::launch::async, [&s, search = std::move(search)]() mutable {
                            TSearchedSources found = search();
                            {
                                std::lock_guard lock(s.mutex);
                                s.result = std::move(found);
                            }
                            // The providers it held go now, on this thread, once the
                            // result is known.
                            search = nullptr;
                        }).share();
            return;
        } catch (const std::system_error&) {
            // No thread to be had: searched here below, the lock released.
        }
    }
    TSearchedSources found = search();
    std::lock_guard lock(s.mutex);
    s.result = std::move(found);
}

std::optional<TSearchedSources> DeviceSearchResult() {
    TProcessSearch& s = processSearch();
    std::lock_guard lock(s.mutex);
    return s.result;
}

std::optional<TSearchedSources> WaitForDeviceSearch(TDeviceSearchFunction search) {
    StartDeviceSearch(std::move(search));
    if (std::optional<TSearchedSources> result = DeviceSearchResult()) return result;
    if (onWidgetThread()) {
        // The objects are this frame's: nothing of them is left once the call returns.
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&loop] {
            if (DeviceSearchResult()) loop.quit();
        });
        poll.start(50);
        QApplication::setOverrideCursor(Qt::BusyCursor);
        loop.exec();
        QApplication::restoreOverrideCursor();
        return DeviceSearchResult();
    }
    if (const std::shared_future<void> running = runningSearch(); running.valid()) running.wait();
    return DeviceSearchResult();
}

void RememberDeviceSearch(TSearchedSources found) {
    TProcessSearch& s = processSearch();
    std::lock_guard lock(s.mutex);
    s.result = std::move(found);
}

void EndDeviceSearch() {
    if (const std::shared_future<void> running = runningSearch(); running.valid()) running.wait();
}
