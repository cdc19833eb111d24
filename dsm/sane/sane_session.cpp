#include "dsm/sane/sane_session.h"

#include <QApplication>
#include <QThread>
#include <chrono>
#include <future>
#include <mutex>

#include "dsm/sane/sane_task.h"
#include "dsm/sane/sane_worker_process.h"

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

    ~Session() {
        sessionAlive = false;
        // Unloading the manager ends here: a search still running must end before its code goes.
        if (devices.valid()) devices.wait();
        // A device still open is closed later, by its owner: its worker must still be there.
        if (openDevices == 0) EndSaneWorker();
    }

    void endIfUnused() {
        if (connections > 0 || openDevices > 0) return;
        if (devices.valid()) devices.wait();
        devices = {};
        EndSaneWorker();
    }
};

Session& session() {
    static Session instance;
    return instance;
}

bool initialiseLocked(Session& s) {
    std::lock_guard lock(s.initMutex);
    // A worker started afresh after a lost one initialises SANE again: asking is cheap.
    std::shared_ptr<TSaneWorkerLink> worker = SaneWorker();
    TWireMessage answer;
    return worker && worker->Call(TSaneRequest::Init, TWireWriter(), &answer) &&
           answer.Reader().Int() == SANE_STATUS_GOOD;
}

std::vector<TSaneDeviceInfo> discover(Session& s) {
    std::vector<TSaneDeviceInfo> found;
    if (!initialiseLocked(s)) return found;
    std::shared_ptr<TSaneWorkerLink> worker = SaneWorker();
    TWireMessage answer;
    if (!worker || !worker->Call(TSaneRequest::Devices, TWireWriter(), &answer)) return found;
    TWireReader in = answer.Reader();
    if (in.Int() != SANE_STATUS_GOOD) return found;
    const int32_t count = in.Int();
    for (int32_t i = 0; i < count && in.Ok(); ++i) {
        TSaneDeviceInfo device;
        device.name = in.Text();
        device.vendor = in.Text();
        device.model = in.Text();
        device.type = in.Text();
        if (in.Ok() && !device.name.empty()) found.push_back(std::move(device));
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
