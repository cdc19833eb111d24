// Window handles: serial numbers in a registry, never reused, so a handle whose window has gone
// is simply not a window any more.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <mutex>
#include <unordered_map>

#include "platform/system/windows.h"

namespace {

struct Entry {
    QPointer<QWidget> widget;
    bool hasWidget = false;  // a window without a widget (a source's message target) is allowed
    bool enabled = true;     // for windows without a widget
    TWindowProc proc;
};

struct Registry {
    std::mutex mutex;
    std::unordered_map<uintptr_t, Entry> entries;
    uintptr_t nextSerial = 0x20001;
};

Registry& registry() {
    static Registry* instance = new Registry;
    return *instance;
}

uintptr_t key(HWND h) {
    return reinterpret_cast<uintptr_t>(h);
}

// The entry of a live window, or null; the caller holds the mutex.
Entry* findLive(Registry& r, HWND h) {
    auto it = r.entries.find(key(h));
    if (it == r.entries.end()) return nullptr;
    if (it->second.hasWidget && !it->second.widget) return nullptr;
    return &it->second;
}

// Disabling a window leaves the windows it owns usable (a source's dialog, a PDF window), as a
// disabled owner does; Qt alone would disable every child window with it. A window disabled
// on its own stays disabled.
void keepOwnedWindowsEnabled(QWidget* widget) {
    for (QObject* child : widget->children()) {
        auto* childWidget = qobject_cast<QWidget*>(child);
        if (!childWidget) continue;
        if (childWidget->isWindow()) {
            if (!childWidget->testAttribute(Qt::WA_ForceDisabled)) childWidget->setEnabled(true);
        } else {
            keepOwnedWindowsEnabled(childWidget);
        }
    }
}

// A disabled window cannot be closed by the operator: the window manager's close button and
// keys reach it as spontaneous close events, which are refused while it is disabled (a scan
// runs its loop there). The program's own close() still works.
class TDisabledWindowCloseGuard : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && event->spontaneous()) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && !widget->isEnabled()) {
                event->ignore();
                return true;
            }
        }
        return false;
    }
};

QObject* closeGuard() {
    // Owned by the application, so a later application gets a guard of its own.
    static QPointer<QObject> guard;
    if (!guard && QCoreApplication::instance())
        guard = new TDisabledWindowCloseGuard(QCoreApplication::instance());
    return guard;
}

}  // namespace

HWND RegisterWindow(QWidget* widget, TWindowProc proc) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const uintptr_t serial = r.nextSerial;
    r.nextSerial += 2;
    Entry entry;
    entry.widget = widget;
    entry.hasWidget = widget != nullptr;
    entry.proc = std::move(proc);
    r.entries.emplace(serial, std::move(entry));
    return reinterpret_cast<HWND>(serial);
}

void UnregisterWindow(HWND window) {
    Registry& r = registry();
    TWindowProc proc;
    {
        std::lock_guard lock(r.mutex);
        auto it = r.entries.find(key(window));
        if (it == r.entries.end()) return;
        // The procedure's captures are destroyed outside the lock: they may own widgets.
        proc = std::move(it->second.proc);
        r.entries.erase(it);
    }
}

QWidget* WidgetFromHandle(HWND window) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    Entry* entry = findLive(r, window);
    return entry ? entry->widget.data() : nullptr;
}

HWND HandleOfWidget(const QWidget* widget) {
    if (!widget) return nullptr;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (const auto& [serial, entry] : r.entries)
        if (entry.widget == widget) return reinterpret_cast<HWND>(serial);
    return nullptr;
}

int EnableWindow(HWND window, int enable) {
    QWidget* widget = nullptr;
    bool wasDisabled = false;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        Entry* entry = findLive(r, window);
        if (!entry) return 0;
        if (!entry->hasWidget) {
            wasDisabled = !entry->enabled;
            entry->enabled = enable != 0;
            return wasDisabled;
        }
        widget = entry->widget.data();
    }
    wasDisabled = !widget->isEnabled();
    widget->setEnabled(enable != 0);
    if (QObject* guard = closeGuard()) {
        if (enable)
            widget->removeEventFilter(guard);
        else
            widget->installEventFilter(guard);
    }
    if (!enable) keepOwnedWindowsEnabled(widget);
    return wasDisabled;
}

int IsWindowEnabled(HWND window) {
    QWidget* widget = nullptr;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        Entry* entry = findLive(r, window);
        if (!entry) return 0;
        if (!entry->hasWidget) return entry->enabled;
        widget = entry->widget.data();
    }
    return widget->isEnabled();
}

// The procedure of a live window, copied so that it runs without the registry locked.
TWindowProc WindowProcOf(HWND window) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    Entry* entry = findLive(r, window);
    return entry ? entry->proc : TWindowProc{};
}

extern "C" int IsWindow(HWND h) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return findLive(r, h) != nullptr;
}

TWindowHandle::TWindowHandle(QWidget* widget, TWindowProc proc)
    : handle_(RegisterWindow(widget, std::move(proc))) {}

TWindowHandle::~TWindowHandle() {
    UnregisterWindow(handle_);
}
