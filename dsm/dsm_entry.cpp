// The manager's one export. The application loads this library for each operation and unloads
// it afterwards; MSG_CLOSEDSM leaves nothing of it behind that Qt could call later, and the
// library also keeps itself loaded so that a Qt object we did not foresee never points into
// unmapped code.
#include <dlfcn.h>

#include <cstdlib>
#include <type_traits>

#include "dsm/source_manager.h"

namespace {

TSourceManager& Manager() {
    static TSourceManager manager;
    return manager;
}

bool pinned = false;

// VELORIN_DSM_NO_PIN=1 lets tests prove the clean-up by really unloading the library.
void PinLibrary() {
    if (pinned) return;
    const char* noPin = std::getenv("VELORIN_DSM_NO_PIN");
    if (noPin && noPin[0] == '1') return;
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&Manager), &info) || !info.dli_fname) return;
    pinned = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

}  // namespace

bool ManagerLibraryPinned() {
    return pinned;
}

extern "C" __attribute__((visibility("default"))) TW_UINT16 DSM_Entry(TW_IDENTITY* origin,
                                                                      TW_IDENTITY* destination,
                                                                      TW_UINT32 dg, TW_UINT16 dat,
                                                                      TW_UINT16 msg,
                                                                      TW_MEMREF data) {
    const TW_UINT16 result = Manager().Entry(origin, destination, dg, dat, msg, data);
    if (result == TWRC_SUCCESS && !destination && dat == DAT_PARENT && msg == MSG_OPENDSM)
        PinLibrary();
    return result;
}

// The type the application looks the entry up as.
static_assert(std::is_same_v<decltype(&DSM_Entry), DSMENTRYPROC>);
