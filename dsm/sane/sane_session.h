#pragma once
// SANE for one manager connection. The device list is searched once per connection, off the
// user-interface thread and only when a list is needed (network discovery takes seconds), so
// neither the program's start nor a scan from a known device waits for it. Every SANE call runs
// in the session's worker process (sane_worker_process.h); it is ended, sane_exit first, when
// the connection closes and no device is open.
#include <string>
#include <vector>

struct TSaneDeviceInfo {
    std::string name;  // SANE's device name, unique: "test:0", "escl:https://..."
    std::string vendor;
    std::string model;
    std::string type;
    // What the operator knows it as, when the manager listed it under a name of its own (twins
    // get their device names appended); the source's windows carry it.
    std::string title = {};
};

// MSG_OPENDSM. Nested calls count.
void SaneConnect();
// MSG_CLOSEDSM: waits for a discovery still running, then ends SANE when nothing uses it.
void SaneDisconnect();

// Starts the search for devices on a worker thread unless it ran in this connection already.
void SaneStartDiscovery();
// Whether the device list is there.
bool SaneDevicesReady();
// The devices found; starts the search when needed and waits for it. Touches no widgets, so a
// worker thread may call it. Empty without SANE.
std::vector<TSaneDeviceInfo> SaneDevices();
// sane_init in the worker, from any thread; false when SANE could not start. Waits for a search
// that is running, so that no other SANE call overlaps it.
bool SaneInitialise();

// Whether this is the thread of a widget application, where the source may show windows; the
// command-line tool has none and its sources run without.
bool SaneOnGuiThread();

// Open device handles keep the worker alive past SaneDisconnect.
void SaneDeviceOpened();
void SaneDeviceClosed();
