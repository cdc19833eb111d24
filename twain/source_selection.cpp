// The source selection dialog, the list of sources and the proxy window they may need.
#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "platform/system/windows.h"
#include "twain/twain.h"
#include "twain/twain_state.h"

namespace {

std::string Field(const char (&field)[sizeof(TW_STR32)]) {
    return std::string(field, strnlen(field, sizeof field));
}

// Two scanners of one model differ by their family (the device name); the default may have
// been stored under an older product name, so the family decides where both have one.
bool IsSameSource(const TW_IDENTITY& listed, const TW_IDENTITY& wanted) {
    const std::string family = Field(wanted.ProductFamily);
    const std::string listedFamily = Field(listed.ProductFamily);
    if (!family.empty() && !listedFamily.empty()) return family == listedFamily;
    return Field(listed.ProductName) == Field(wanted.ProductName);
}

// The manager's sources, each given to visit; -1 when the manager cannot be loaded or opened.
// What a listing asks our manager for beyond the identities.
enum class TListing { ProductNames, WholeNames, Details };

// The JSON text our manager gives of a source; "" from another manager.
std::string sourceDetails(TW_UINT32 id) {
    TW_VELORINDETAILS details{id, nullptr};
    if (!TWAIN_SendToManager(DG_CONTROL, DAT_VELORINDETAILS, MSG_GET, &details) ||
        !details.hDetails)
        return {};
    std::string text;
    if (const auto* chars = static_cast<const char*>(GlobalLock(details.hDetails))) {
        text.assign(chars, strnlen(chars, GlobalSize(details.hDetails)));
        GlobalUnlock(details.hDetails);
    }
    GlobalFree(details.hDetails);
    return text;
}

int listSources(HWND window, TListing listing,
                const std::function<void(const TTwainSourceNames&, int)>& visit) {
    int count = -1;
    if (TWAIN_BindManagerLibrary() && TWAIN_ConnectManager(window)) {
        TW_IDENTITY defaultSource{};
        const bool haveDefault =
            TWAIN_SendToManager(DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &defaultSource);
        count = 0;
        TW_IDENTITY source{};
        // Bounded, so that a manager that never answers TWRC_ENDOFLIST cannot hold us forever.
        for (uint16_t msg = MSG_GETFIRST; count < 1000; msg = MSG_GETNEXT) {
            source = TW_IDENTITY{};
            if (!TWAIN_SendToManager(DG_CONTROL, DAT_IDENTITY, msg, &source)) break;
            ++count;
            TTwainSourceNames names{Field(source.ProductName), Field(source.ProductName), {}, {}};
            // Our manager knows the whole names; another one lists its product names alone.
            TW_VELORINNAMES whole{};
            whole.Id = source.Id;
            if (listing != TListing::ProductNames &&
                TWAIN_SendToManager(DG_CONTROL, DAT_VELORINNAMES, MSG_GET, &whole)) {
                names.title = std::string(whole.Title, strnlen(whole.Title, sizeof whole.Title));
                names.device =
                    std::string(whole.Device, strnlen(whole.Device, sizeof whole.Device));
            }
            if (listing == TListing::Details) names.details = sourceDetails(source.Id);
            visit(names, haveDefault && IsSameSource(source, defaultSource));
        }
    }
    return count;
}

}  // namespace

HWND TWAIN_MakeProxyWindow() {
    TTwainState& s = TwainState();
    TWAIN_DestroyProxyWindow();
    // Without widgets (the command-line tool) the proxy is a window of the registry alone:
    // the manager only needs a valid handle.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        s.proxyWidget = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        s.proxyWidget->setWindowTitle(QStringLiteral("Acquire Proxy"));
        s.proxyWidget->resize(1, 1);
    }
    s.proxyWindow = RegisterWindow(s.proxyWidget.get());
    return s.proxyWindow;
}

void TWAIN_DestroyProxyWindow() {
    TTwainState& s = TwainState();
    if (s.proxyWindow) UnregisterWindow(s.proxyWindow);
    s.proxyWindow = nullptr;
    s.proxyWidget.reset();
}

int TWAIN_SelectImageSource(HWND window) {
    TTwainState& s = TwainState();
    if (s.busy) return 0;
    if (!IsWindow(window)) {
        if (window) {
            TWAIN_WarningBox(
                QT_TRANSLATE_NOOP("TWAIN", "TWAIN_SelectImageSource: window handle is invalid"));
            return 0;
        }
        window = TWAIN_MakeProxyWindow();
        if (!IsWindow(window)) {
            TWAIN_DestroyProxyWindow();
            TWAIN_WarningBox(QT_TRANSLATE_NOOP(
                "TWAIN", "TWAIN_SelectImageSource: Unable to create proxy window"));
            return 0;
        }
    }
    s.busy = true;
    int result = 0;
    try {
        if (!TWAIN_BindManagerLibrary()) {
            TWAIN_WarningBox(TWAIN_ManagerLoadFailureText().c_str());
        } else if (!TWAIN_ConnectManager(window)) {
            TWAIN_WarningBox(
                QT_TRANSLATE_NOOP("TWAIN", "Unable to open Source Manager (TWAIN_32.DLL)"));
            TWAIN_ReleaseManagerLibrary();
        } else {
            // The manager keeps the chosen source as its default; the identity it writes back
            // is not needed here.
            TW_IDENTITY chosen{};
            result = TWAIN_SendToManager(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &chosen);
            TWAIN_DisconnectManager(window);
            TWAIN_ReleaseManagerLibrary();
        }
    } catch (...) {
        result = 0;
        TWAIN_ReportCaughtException();
        TWAIN_TearDown(window);
    }
    TWAIN_AbandonSession();
    TWAIN_DestroyProxyWindow();
    s.busy = false;
    return result;
}

namespace {

int enumerate(TListing listing, const std::function<void(const TTwainSourceNames&, int)>& visit) {
    TTwainState& s = TwainState();
    if (s.busy) return -1;
    s.busy = true;
    HWND window = TWAIN_MakeProxyWindow();
    int count = -1;
    try {
        count = listSources(window, listing, visit);
    } catch (...) {
        count = -1;
        TWAIN_ReportCaughtException();
    }
    TWAIN_TearDown(window);
    s.busy = false;
    return count;
}

}  // namespace

int TWAIN_EnumerateSources(void (*visit)(const char*, int, void*), void* context) {
    return enumerate(TListing::ProductNames, [&](const TTwainSourceNames& names, int isDefault) {
        if (visit) visit(names.productName.c_str(), isDefault, context);
    });
}

int TWAIN_EnumerateSourceNames(
    const std::function<void(const TTwainSourceNames& names, int isDefault)>& visit, bool details) {
    return enumerate(details ? TListing::Details : TListing::WholeNames, visit);
}

int TWAIN_DefaultSourceName(char* name, size_t size) {
    if (!name || size == 0) return 0;
    name[0] = '\0';
    TTwainState& s = TwainState();
    if (s.busy) return 0;
    s.busy = true;
    HWND window = TWAIN_MakeProxyWindow();
    int found = 0;
    try {
        if (TWAIN_BindManagerLibrary() && TWAIN_ConnectManager(window)) {
            TW_IDENTITY source{};
            if (TWAIN_SendToManager(DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &source)) {
                const std::string product = Field(source.ProductName);
                const std::size_t length = std::min(product.size(), size - 1);
                std::memcpy(name, product.data(), length);
                name[length] = '\0';
                found = 1;
            }
        }
    } catch (...) {
        found = 0;
        TWAIN_ReportCaughtException();
    }
    TWAIN_TearDown(window);
    s.busy = false;
    return found;
}
