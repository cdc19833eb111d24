#include "dsm/sane/sane_session.h"

#include "dsm/sane/sane_task.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sane/sane.h>

#include <QApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// False once the session is destroyed at unload or exit: a source the manager closes after
// that must not reach it.
bool sessionAlive = false;

struct Session {
    Session() { sessionAlive = true; }
    std::mutex mutex;
    std::mutex initMutex;
    int connections = 0;
    int openDevices = 0;
    std::shared_future<std::vector<TSaneDeviceInfo>> devices;
    std::atomic<bool> initialised{false};
    std::atomic<bool> pinned{false};

    ~Session() {
        sessionAlive = false;
        // Unloading the manager ends here: a search still running must end before its code goes.
        if (devices.valid()) devices.wait();
        // A device still open is closed later, by its owner: SANE must still be there then.
        if (initialised && !pinned && openDevices == 0) sane_exit();
    }

    void endIfUnused() {
        if (connections > 0 || openDevices > 0) return;
        if (devices.valid()) devices.wait();
        devices = {};
        if (initialised.exchange(false) && !pinned) sane_exit();
    }
};

Session& session() {
    static Session instance;
    return instance;
}

Session& session();

void* exitAtOnce(void*) {
    pthread_exit(nullptr);
}

// The C library loads its unwinder the first time a thread exits or is cancelled, under the
// loader lock. Drivers end their reader threads with asynchronous cancellation: when the reader's
// own pthread_exit is the first, the cancel can land while that thread holds the lock, and every
// later dlopen, dlclose or new thread then waits for good. One thread that exits here, before any
// driver runs, makes the library load it now.
void loadThreadUnwinderOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        pthread_t thread{};
        if (pthread_create(&thread, nullptr, exitAtOnce, nullptr) == 0)
            pthread_join(thread, nullptr);
    });
}

bool initialiseLocked(Session& s) {
    std::lock_guard lock(s.initMutex);
    if (s.initialised) return true;
    loadThreadUnwinderOnce();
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
    auto promise = std::make_shared<std::promise<std::vector<TSaneDeviceInfo>>>();
    s.devices = promise->get_future().share();
    PostSaneWork([&s, promise] { promise->set_value(discover(s)); });
}

bool SaneInitialise() {
    std::shared_future<std::vector<TSaneDeviceInfo>> running;
    {
        Session& s = session();
        std::lock_guard lock(s.mutex);
        running = s.devices;
    }
    // On the worker a search queued behind this call cannot run before it ends: initialise here
    // and let the search find SANE ready.
    if (running.valid() && !OnSaneWorker()) running.wait();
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
    if (!sessionAlive) return;
    Session& s = session();
    std::lock_guard lock(s.mutex);
    if (s.openDevices > 0) --s.openDevices;
    s.endIfUnused();
}
