#include "dsm/sane/sane_session.h"

#include <dlfcn.h>
#include <sane/sane.h>

#include <QApplication>
#include <QProgressDialog>
#include <QThread>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct Session {
    std::mutex mutex;
    std::mutex initMutex;
    int connections = 0;
    int openDevices = 0;
    std::thread discovery;
    std::shared_future<std::vector<TSaneDeviceInfo>> devices;
    std::atomic<bool> initialised{false};
    std::atomic<bool> pinned{false};

    ~Session() {
        // Unloading the manager ends here: no thread may outlive its code.
        if (discovery.joinable()) discovery.join();
        if (initialised && !pinned) sane_exit();
    }

    void endIfUnused() {
        if (connections > 0 || openDevices > 0) return;
        if (discovery.joinable()) discovery.join();
        devices = {};
        if (initialised.exchange(false) && !pinned) sane_exit();
    }
};

Session& session() {
    static Session instance;
    return instance;
}

Session& session();

bool initialiseLocked(Session& s) {
    std::lock_guard lock(s.initMutex);
    if (s.initialised) return true;
    SANE_Int version = 0;
    if (sane_init(&version, nullptr) != SANE_STATUS_GOOD) return false;
    s.initialised = true;
    return true;
}

std::vector<TSaneDeviceInfo> discover(Session& s) {
    std::vector<TSaneDeviceInfo> found;
    if (!initialiseLocked(s)) return found;
    const SANE_Device** list = nullptr;
    if (sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list) return found;
    auto text = [](const char* s) { return std::string(s ? s : ""); };
    for (const SANE_Device** d = list; *d; ++d) {
        if (!(*d)->name || !*(*d)->name) continue;
        found.push_back(
            {text((*d)->name), text((*d)->vendor), text((*d)->model), text((*d)->type)});
    }
    return found;
}

}  // namespace

void SaneConnect() {
    Session& s = session();
    std::lock_guard lock(s.mutex);
    ++s.connections;
}

void SaneStartDiscovery() {
    Session& s = session();
    std::lock_guard lock(s.mutex);
    if (s.devices.valid()) return;
    std::promise<std::vector<TSaneDeviceInfo>> promise;
    s.devices = promise.get_future().share();
    s.discovery = std::thread(
        [&s, promise = std::move(promise)]() mutable { promise.set_value(discover(s)); });
}

bool SaneInitialise() {
    std::shared_future<std::vector<TSaneDeviceInfo>> running;
    {
        Session& s = session();
        std::lock_guard lock(s.mutex);
        running = s.devices;
    }
    if (running.valid()) running.wait();
    return initialiseLocked(session());
}

void SaneDisconnect() {
    Session& s = session();
    std::lock_guard lock(s.mutex);
    if (s.connections == 0) return;
    --s.connections;
    s.endIfUnused();
}

bool SaneDevicesReady() {
    Session& s = session();
    std::lock_guard lock(s.mutex);
    return s.devices.valid() && s.devices.wait_for(0s) == std::future_status::ready;
}

std::vector<TSaneDeviceInfo> SaneDevices() {
    SaneStartDiscovery();
    std::shared_future<std::vector<TSaneDeviceInfo>> devices;
    {
        Session& s = session();
        std::lock_guard lock(s.mutex);
        devices = s.devices;
    }
    return devices.valid() ? devices.get() : std::vector<TSaneDeviceInfo>{};
}

std::vector<TSaneDeviceInfo> WaitForSaneDevices(QWidget* parent) {
    SaneStartDiscovery();
    if (SaneDevicesReady() || !SaneOnGuiThread()) return SaneDevices();
    QProgressDialog busy(QStringLiteral("Поиск сканеров..."), QString(), 0, 0, parent);
    busy.setObjectName(QStringLiteral("SaneDiscoveryBusy"));
    busy.setWindowTitle(QStringLiteral("Сканеры"));
    busy.setWindowModality(Qt::ApplicationModal);
    busy.setCancelButton(nullptr);
    busy.setMinimumDuration(300);
    while (!SaneDevicesReady()) {
        busy.setValue(0);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 30);
        std::this_thread::sleep_for(20ms);
    }
    return SaneDevices();
}

bool SaneOnGuiThread() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

void PinSaneForever() {
    Session& s = session();
    if (s.pinned.exchange(true)) return;
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&PinSaneForever), &self) && self.dli_fname)
        dlopen(self.dli_fname, RTLD_NOW | RTLD_NODELETE);
    Dl_info sane{};
    if (dladdr(reinterpret_cast<void*>(&sane_read), &sane) && sane.dli_fname)
        dlopen(sane.dli_fname, RTLD_NOW | RTLD_NODELETE);
}

bool SanePinned() {
    return session().pinned;
}

void SaneDeviceOpened() {
    Session& s = session();
    std::lock_guard lock(s.mutex);
    ++s.openDevices;
}

void SaneDeviceClosed() {
    Session& s = session();
    std::lock_guard lock(s.mutex);
    if (s.openDevices > 0) --s.openDevices;
    s.endIfUnused();
}
