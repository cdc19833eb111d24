// The process's dialog seam, kept here because every module of the program links this library
// once, while the dialog code is linked into each of them.
#include <atomic>

#include "platform/system/velorin_system.h"

namespace {

std::atomic<const void*> seam{nullptr};

}  // namespace

extern "C" {

void VelorinSetDialogSeam(const void* installed) {
    seam.store(installed);
}

const void* VelorinDialogSeam(void) {
    return seam.load();
}

}  // extern "C"
