#include <cstddef>
#include <memory>
#include <unordered_map>

#include "platform/gdi/gdi.h"

namespace {

// Handles are looked up before use, so a stale or foreign handle is refused, not freed twice.
std::unordered_map<HPALETTE, std::unique_ptr<TLogicalPalette>>& livePalettes() {
    static std::unordered_map<HPALETTE, std::unique_ptr<TLogicalPalette>> palettes;
    return palettes;
}

}  // namespace

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (!palette || palette->palNumEntries == 0) return nullptr;
    auto created = std::make_unique<TLogicalPalette>();
    created->version = palette->palVersion;
    // The entries run on past the one the record declares, as the caller allocated them.
    const auto* entries = reinterpret_cast<const PALETTEENTRY*>(
        reinterpret_cast<const uint8_t*>(palette) + offsetof(LOGPALETTE, palPalEntry));
    created->entries.assign(entries, entries + palette->palNumEntries);
    HPALETTE handle = created.get();
    livePalettes().emplace(handle, std::move(created));
    return handle;
}

int DeleteObject(HPALETTE palette) {
    return livePalettes().erase(palette) == 1 ? 1 : 0;
}
