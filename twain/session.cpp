// The connection to the manager: binding its library, the state steps and the two call
// functions every TWAIN call passes through.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/system/windows.h"
#include "twain/twain.h"
#include "twain/twain_state.h"

namespace {

void copyText(char* field, size_t fieldSize, const char* text) {
    std::memset(field, 0, fieldSize);
    if (text) std::strncpy(field, text, fieldSize - 1);
}

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isAbandoned(const TTwainState& s, void* library) {
    return std::find(s.abandonedManagers.begin(), s.abandonedManagers.end(), library) !=
           s.abandonedManagers.end();
}

std::string systemError(const char* what) {
    return QCoreApplication::translate("TWAIN", what).toStdString() + ": " + std::strerror(errno);
}

// A private copy of the manager's library, loaded as a library of its own: the loader hands
// back the instance already loaded for a path or a file it has seen, and that instance is the
// wedged one. Null, with the reason in problem, when no copy can be made.
// The copy's file stays open while the copy is loaded: the loader knows a library by its name
// too, and a later copy under a reused descriptor number would be taken for this one.
void* loadFreshCopy(const std::string& path, std::string& problem, int& copyFile) {
    const int source = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        problem = systemError(QT_TRANSLATE_NOOP(
            "TWAIN", "The Source Manager did not close and cannot be read again"));
        return nullptr;
    }
    const int copy = memfd_create("TWAIN_32.DLL", MFD_CLOEXEC);
    if (copy < 0) {
        problem = systemError(QT_TRANSLATE_NOOP(
            "TWAIN", "The Source Manager did not close and no fresh copy can be made"));
        close(source);
        return nullptr;
    }
    bool copied = true;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(source, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 || write(copy, buffer, size_t(got)) != got) {
            copied = false;
            break;
        }
    }
    if (!copied)
        problem = systemError(
            QT_TRANSLATE_NOOP("TWAIN", "The Source Manager did not close and its copy failed"));
    close(source);
    void* library = nullptr;
    if (copied) {
        const std::string copyPath = "/proc/self/fd/" + std::to_string(copy);
        library = dlopen(copyPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* reason = dlerror();
            problem = QCoreApplication::translate("TWAIN",
                                                  "The Source Manager did not close and a fresh "
                                                  "copy cannot be loaded: %1")
                          .arg(QString::fromLocal8Bit(reason ? reason : "unknown error"))
                          .toStdString();
        }
    }
    if (library)
        copyFile = copy;
    else
        close(copy);
    return library;
}

}  // namespace

TW_IDENTITY TWAIN_DefaultApplicationIdentity() {
    TW_IDENTITY identity{};
    identity.Version.MajorNum = 1;
    identity.Version.MinorNum = 0;
    identity.Version.Language = TWLG_USA;
    identity.Version.Country = TWCY_USA;
    copyText(identity.Version.Info, sizeof identity.Version.Info, "<?>");
    identity.ProtocolMajor = 1;
    identity.ProtocolMinor = 6;
    identity.SupportedGroups = DG_CONTROL | DG_IMAGE;
    copyText(identity.Manufacturer, sizeof identity.Manufacturer, "<?>");
    copyText(identity.ProductFamily, sizeof identity.ProductFamily, "<?>");
    copyText(identity.ProductName, sizeof identity.ProductName, "<?>");
    return identity;
}

TTwainState& TwainState() {
    // Never destroyed: the proxy widget must not outlive QApplication in a static destructor.
    static TTwainState* state = new TTwainState;
    return *state;
}

void TWAIN_DescribeApplication(int major, int minor, int language, int country,
                               const char* versionInfo, const char* manufacturer,
                               const char* family, const char* product) {
    TW_IDENTITY& id = TwainState().appIdentity;
    id.Id = 0;
    id.Version.MajorNum = TW_UINT16(major);
    id.Version.MinorNum = TW_UINT16(minor);
    id.Version.Language = TW_UINT16(language);
    id.Version.Country = TW_UINT16(country);
    copyText(id.Version.Info, sizeof id.Version.Info, versionInfo);
    id.ProtocolMajor = 1;
    id.ProtocolMinor = 6;
    id.SupportedGroups = DG_CONTROL | DG_IMAGE;
    copyText(id.Manufacturer, sizeof id.Manufacturer, manufacturer);
    copyText(id.ProductFamily, sizeof id.ProductFamily, family);
    copyText(id.ProductName, sizeof id.ProductName, product);
}

void TWAIN_SetSourceProductName(const char* productName) {
    TwainState().sourceProductName = productName ? productName : "";
}

int TWAIN_SendToSource(uint32_t dg, uint16_t dat, uint16_t msg, void* data) {
    TTwainState& s = TwainState();
    TWAIN_CheckInvariant(s.state >= 4);
    s.lastReturnCode = TWRC_FAILURE;
    if (s.managerEntry)
        s.lastReturnCode =
            TW_INT16(s.managerEntry(&s.appIdentity, &s.sourceIdentity, dg, dat, msg, data));
    return s.lastReturnCode == TWRC_SUCCESS;
}

int TWAIN_SendToManager(uint32_t dg, uint16_t dat, uint16_t msg, void* data) {
    TTwainState& s = TwainState();
    s.lastReturnCode = TWRC_FAILURE;
    if (s.managerEntry)
        s.lastReturnCode = TW_INT16(s.managerEntry(&s.appIdentity, nullptr, dg, dat, msg, data));
    return s.lastReturnCode == TWRC_SUCCESS;
}

int TWAIN_LastReturnCode() {
    return TwainState().lastReturnCode;
}

int TWAIN_QueryConditionCode() {
    TTwainState& s = TwainState();
    TW_STATUS status{};
    bool sent = false;
    if (s.state >= 4)
        sent = TWAIN_SendToSource(DG_CONTROL, DAT_STATUS, MSG_GET, &status);
    else if (s.state == 3)
        sent = TWAIN_SendToManager(DG_CONTROL, DAT_STATUS, MSG_GET, &status);
    else
        return TWCC_SEQERROR;
    return sent ? status.ConditionCode : TWCC_BUMMER;
}

int TWAIN_BindManagerLibrary() {
    TTwainState& s = TwainState();
    if (s.state >= 2) return 1;
    std::string path = GetWindowsDirectory();
    if (!path.empty() && path.back() != ':') path += '/';
    path += "TWAIN_32.DLL";
    // The full path and nowhere else: a library of that name beside the program or on the
    // loader's search path is never taken instead.
    s.bindProblem.clear();
    if (!isRegularFile(path)) return 0;
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return 0;
    // The instance left behind by a session that would not close: one that refuses to open a
    // second time would fail every later operation.
    if (isAbandoned(s, library)) {
        dlclose(library);
        library = loadFreshCopy(path, s.bindProblem, s.managerCopyFile);
        if (!library) return 0;
    }
    auto entry = reinterpret_cast<DSMENTRYPROC>(dlsym(library, "DSM_Entry"));
    if (!entry) {
        dlclose(library);
        return 0;
    }
    s.managerLibrary = library;
    s.managerEntry = entry;
    s.managerAvailability = 1;
    s.state = 2;
    return 1;
}

int TWAIN_ReleaseManagerLibrary() {
    TTwainState& s = TwainState();
    if (s.state == 2) {
        if (s.managerLibrary) dlclose(s.managerLibrary);
        if (s.managerCopyFile >= 0) close(s.managerCopyFile);
        s.managerCopyFile = -1;
        s.managerLibrary = nullptr;
        s.managerEntry = nullptr;
        s.state = 1;
    }
    return s.state == 1;
}

int TWAIN_ConnectManager(HWND window) {
    TTwainState& s = TwainState();
    s.parentWindow = window;
    // Sent whatever the binding gave: unbound, the call fails without reaching anyone, and a
    // manager opened twice refuses.
    TWAIN_BindManagerLibrary();
    if (TWAIN_SendToManager(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &s.parentWindow)) s.state = 3;
    return s.state >= 3;
}

int TWAIN_AttachDefaultSource() {
    TTwainState& s = TwainState();
    if (s.state == 3) {
        s.sourceIdentity.Id = 0;
        copyText(s.sourceIdentity.ProductName, sizeof s.sourceIdentity.ProductName,
                 s.sourceProductName.c_str());
        // A name asks for that source alone: the family and maker the manager filled in for the
        // source opened last would narrow the request to a device of theirs.
        if (!s.sourceProductName.empty()) {
            copyText(s.sourceIdentity.ProductFamily, sizeof s.sourceIdentity.ProductFamily, "");
            copyText(s.sourceIdentity.Manufacturer, sizeof s.sourceIdentity.Manufacturer, "");
        }
        // A whole name or a device name longer than a product name holds goes to our manager
        // first; the request then carries its beginning.
        if (s.sourceProductName.size() >= sizeof s.sourceIdentity.ProductName) {
            TW_VELORINNAMES names{};
            copyText(names.Title, sizeof names.Title, s.sourceProductName.c_str());
            TWAIN_SendToManager(DG_CONTROL, DAT_VELORINNAMES, MSG_SET, &names);
        }
        if (TWAIN_SendToManager(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &s.sourceIdentity))
            s.state = 4;
        else
            TWAIN_NoteError(teManagerFailed);
    }
    return s.state == 4;
}

int TWAIN_StartSource(HWND window) {
    TTwainState& s = TwainState();
    if (s.state == 4) {
        s.userInterface.ShowUI = s.hideSourceUI ? 0 : 1;
        s.userInterface.ModalUI = 0;
        s.userInterface.hParent = window;
        TWAIN_SendToSource(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &s.userInterface);
        // TWRC_CHECKSTATUS: the source could not hide its window and shows it; still enabled.
        if (s.lastReturnCode != TWRC_FAILURE)
            s.state = 5;
        else
            TWAIN_NoteError(teSourceFailed);
    }
    return s.state == 5;
}

int TWAIN_StopSource() {
    TTwainState& s = TwainState();
    if (s.state == 5 &&
        TWAIN_SendToSource(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &s.userInterface))
        s.state = 4;
    return s.state <= 4;
}

int TWAIN_DetachSource() {
    TTwainState& s = TwainState();
    s.lastReturnCode = 0;
    if (s.state == 5) TWAIN_StopSource();
    if (s.state == 4 &&
        TWAIN_SendToManager(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &s.sourceIdentity))
        s.state = 3;
    return s.state <= 3;
}

int TWAIN_DisconnectManager(HWND window) {
    TTwainState& s = TwainState();
    s.lastReturnCode = 0;
    if (TWAIN_DetachSource()) {
        HWND parent = window;
        if (TWAIN_SendToManager(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent)) s.state = 2;
    }
    return s.state <= 2;
}

int TWAIN_ManagerPresent() {
    TTwainState& s = TwainState();
    if (s.managerEntry) return 1;
    if (s.managerAvailability == 0) {
        if (TWAIN_BindManagerLibrary()) {
            TWAIN_ReleaseManagerLibrary();
            s.managerAvailability = 1;
        } else {
            s.managerAvailability = -1;
        }
    }
    return s.managerAvailability > 0;
}

int TWAIN_LayerVersion() {
    return 106;
}

int TWAIN_CurrentState() {
    return TwainState().state;
}

std::string TWAIN_ManagerLoadFailureText() {
    std::string text =
        QCoreApplication::translate("TWAIN", "Unable to load Source Manager (TWAIN_32.DLL)")
            .toStdString();
    const std::string& problem = TwainState().bindProblem;
    if (!problem.empty()) text += "\n\n" + problem;
    return text;
}

void TWAIN_TearDown(HWND window) {
    TTwainState& s = TwainState();
    try {
        // A source left in a transfer state is taken out of it as the protocol allows: a
        // transfer is ended (state 7), then the pending pages are dropped (state 6). Whatever it
        // answers, the session goes down from state 5.
        if (s.state == 7) {
            const bool ended =
                TWAIN_SendToSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &s.pendingXfers);
            s.state = ended && s.pendingXfers.Count == 0 ? 5 : 6;
        }
        if (s.state == 6) {
            TWAIN_SendToSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &s.pendingXfers);
            s.state = 5;
        }
        TWAIN_StopSource();
        TWAIN_DetachSource();
        TWAIN_DisconnectManager(window);
        TWAIN_ReleaseManagerLibrary();
    } catch (...) {
        TWAIN_ReportCaughtException();
    }
    TWAIN_AbandonSession();
    TWAIN_DestroyProxyWindow();
}

void TWAIN_AbandonSession() {
    TTwainState& s = TwainState();
    if (s.state != 1) {
        // A manager or source refused to close. Its code may still run (a window of its own),
        // so the library stays loaded for the rest of the process, but the layer starts afresh,
        // and the next binding loads a fresh copy of the manager instead of this one.
        if (s.managerLibrary && !isAbandoned(s, s.managerLibrary))
            s.abandonedManagers.push_back(s.managerLibrary);
        s.managerCopyFile = -1;  // stays open with its copy
        s.managerLibrary = nullptr;
        s.managerEntry = nullptr;
        s.state = 1;
    }
}
