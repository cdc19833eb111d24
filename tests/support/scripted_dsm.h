#pragma once
// A data source manager with one scripted source, built as its own TWAIN_32.DLL. It records
// every call it receives and answers as the test programs it. The test loads the same library
// (which keeps it loaded across the layer's dlclose) and reaches the script through
// ScriptedManagerControl().
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/gdi_types.h"
#include "twain/twain_records.h"

struct ScriptedCall {
    std::string name;  // "OPENDSM", "ENABLEDS", "CAP GET", "NATIVEXFER", ...
    TW_UINT32 dg = 0;
    TW_UINT16 dat = 0;
    TW_UINT16 msg = 0;
    bool toSource = false;
    std::string detail;  // the data that matters for the call, in words
};

struct ScriptedPage {
    int width = 4;
    int height = 2;
    int bits = 24;
    TW_UINT16 rc = TWRC_XFERDONE;
    // Handed over instead of a made DIB when set (a misbehaving source).
    std::function<HGLOBAL()> makeDib;
    // The Count MSG_ENDXFER reports after this page; -1: the pages left in the batch.
    int pendingAfter = -1;
};

// Private messages the source posts to its own window.
constexpr uint32_t ScriptedTransferReady = 0x0400 + 1;
constexpr uint32_t ScriptedCloseRequest = 0x0400 + 2;

struct ScriptedManager {
    std::vector<ScriptedCall> calls;

    // Answers; everything succeeds by default. A manager opened twice refuses, as a real one
    // does, whatever openDsmRc says.
    TW_UINT16 openDsmRc = TWRC_SUCCESS;
    TW_UINT16 closeDsmRc = TWRC_SUCCESS;
    TW_UINT16 userSelectRc = TWRC_SUCCESS;
    TW_UINT16 openDsRc = TWRC_SUCCESS;
    TW_UINT16 closeDsRc = TWRC_SUCCESS;
    TW_UINT16 enableRc = TWRC_SUCCESS;
    TW_UINT16 disableRc = TWRC_SUCCESS;
    TW_UINT16 endXferRc = TWRC_SUCCESS;
    TW_UINT16 resetRc = TWRC_SUCCESS;
    TW_UINT16 capGetRc = TWRC_SUCCESS;
    TW_UINT16 capSetRc = TWRC_SUCCESS;
    TW_UINT16 conditionCode = TWCC_SUCCESS;

    // Enabled, the source posts "transfer ready" while batches remain, else a close request
    // (so that no test waits for a user); nothing at all when silent.
    bool silent = false;
    // A source whose window is hidden has nobody to ask for a close, as a real one: with this
    // off it posts no close request while enabled with ShowUI 0.
    bool closesWhenHidden = true;
    std::deque<std::vector<ScriptedPage>> batches;

    // What MSG_GET on a capability answers with: the container type and a block it allocates.
    TW_UINT16 capConType = TWON_ENUMERATION;
    std::function<HGLOBAL()> capContainer;

    std::vector<std::string> sources{"Scripted Source"};
    std::string defaultSource = "Scripted Source";

    // Runs before the default answer; an answer it returns replaces the default. It may raise,
    // as a faulty manager would.
    std::function<std::optional<TW_UINT16>(const ScriptedCall&, TW_MEMREF data)> hook;

    // Filled in by the manager.
    HWND sourceWindow = nullptr;  // registered while the source is enabled
    bool showUI = true;           // as the last MSG_ENABLEDS asked
    std::vector<HGLOBAL> delivered;
    std::vector<ScriptedPage> currentBatch;
    size_t nextPage = 0;
    size_t nextSource = 0;

    // The calls' names, one string each, for comparing sequences.
    std::vector<std::string> Names(bool withoutEvents = true) const;
    // Makes a packed DIB: rows filled with the page's number, colour table a grey ramp.
    static HGLOBAL MakeDib(int width, int height, int bits, int marker);
};

// Both the library and the tests use these, so they live here.
inline std::vector<std::string> ScriptedManager::Names(bool withoutEvents) const {
    std::vector<std::string> names;
    for (const auto& call : calls)
        if (!withoutEvents || call.name != "PROCESSEVENT") names.push_back(call.name);
    return names;
}

inline HGLOBAL ScriptedManager::MakeDib(int width, int height, int bits, int marker) {
    const int colors = bits <= 8 ? 1 << bits : 0;
    const size_t stride = size_t((width * bits + 31) / 32) * 4;
    const size_t size = 40 + 4 * size_t(colors) + stride * size_t(height < 0 ? -height : height);
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* bytes = static_cast<uint8_t*>(GlobalLock(dib));
    if (!bytes) return dib;
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = uint16_t(bits);
    header.biXPelsPerMeter = marker;
    std::memcpy(bytes, &header, 40);
    for (int i = 0; i < colors; ++i) {
        const auto level = uint8_t(colors > 1 ? i * 255 / (colors - 1) : 0);
        const uint8_t entry[4] = {level, level, level, 0};
        std::memcpy(bytes + 40 + 4 * i, entry, 4);
    }
    std::memset(bytes + 40 + 4 * colors, marker & 0xFF, size - 40 - 4 * size_t(colors));
    GlobalUnlock(dib);
    return dib;
}

extern "C" ScriptedManager* ScriptedManagerControl();
using ScriptedManagerControlProc = ScriptedManager* (*)();
