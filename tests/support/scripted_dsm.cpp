/*
 * Plays a TWAIN manager and its source from a script: DSM_Entry logs a call, offers it to the
 * test's hook and otherwise lets answer() reply. Enabling the source registers a window and posts
 * a message to it; when the caller hands that message back as DAT_EVENT, it becomes a
 * transfer-ready or close notice. The pages of the batch then go out one by one, and its end or
 * reset may post the next message. Loaded copies can share one script, but the open flag belongs
 * to each copy.
 */
#include "tests/support/scripted_dsm.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "platform/gdi/gdi_types.h"
#include "platform/system/windows.h"

namespace {

// This copy's own state, as a real manager keeps it: opened once, it refuses to open again
// until it is closed.
bool managerOpen = false;

// A fresh copy of this library (loaded by the layer once the first was left wedged) answers
// from the first one's script, which the test loaded globally, so one script drives them all.
ScriptedManager& script() {
    static ScriptedManager* instance = [] {
        auto first = reinterpret_cast<ScriptedManagerControlProc>(
            dlsym(RTLD_DEFAULT, "ScriptedManagerControl"));
        // The load addresses tell the copies apart. An equal base means that dlsym found this
        // copy's own function, and calling it here would enter the initialisation of instance
        // again.
        Dl_info mine{}, theirs{};
        if (first && dladdr(&managerOpen, &mine) &&
            dladdr(reinterpret_cast<void*>(first), &theirs) && mine.dli_fbase != theirs.dli_fbase)
            return first();
        return new ScriptedManager;
    }();
    return *instance;
}

// Capability and status calls are named by their data type before the switch, which looks at the
// message alone. An unlisted call keeps its numbers: 2, 0x101 and 1 give "2/0x0101/0x0001".
std::string nameOf(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg) {
    if (dg == DG_IMAGE && dat == DAT_IMAGENATIVEXFER && msg == MSG_GET) return "NATIVEXFER";
    if (dat == DAT_CAPABILITY)
        return msg == MSG_GET          ? "CAP GET"
               : msg == MSG_GETCURRENT ? "CAP GETCURRENT"
               : msg == MSG_SET        ? "CAP SET"
                                       : "CAP ?";
    if (dat == DAT_STATUS) return "STATUS";
    switch (msg) {
        case MSG_OPENDSM:
            return "OPENDSM";
        case MSG_CLOSEDSM:
            return "CLOSEDSM";
        case MSG_OPENDS:
            return "OPENDS";
        case MSG_CLOSEDS:
            return "CLOSEDS";
        case MSG_USERSELECT:
            return "USERSELECT";
        case MSG_GETDEFAULT:
            return "GETDEFAULT";
        case MSG_GETFIRST:
            return "GETFIRST";
        case MSG_GETNEXT:
            return "GETNEXT";
        case MSG_ENABLEDS:
            return "ENABLEDS";
        case MSG_DISABLEDS:
            return "DISABLEDS";
        case MSG_PROCESSEVENT:
            return "PROCESSEVENT";
        case MSG_ENDXFER:
            return "ENDXFER";
        case MSG_RESET:
            return "RESET";
        default:
            break;
    }
    char text[40];
    std::snprintf(text, sizeof text, "%u/0x%04x/0x%04x", unsigned(dg), dat, msg);
    return text;
}

std::string hex(uintptr_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// Reads the packed container by byte offsets: the item type at 0, the value or the item count at
// 2. The count is not aligned, hence memcpy. Without a readable block only the capability and
// container type are told.
std::string containerText(const TW_CAPABILITY& cap) {
    std::string text = "cap=" + hex(cap.Cap) + " con=" + std::to_string(cap.ConType);
    const auto* block = static_cast<const uint8_t*>(GlobalLock(cap.hContainer));
    if (!block) return text;
    uint16_t itemType;
    uint32_t numItems;
    std::memcpy(&itemType, block, 2);
    std::memcpy(&numItems, block + 2, 4);
    text += " type=" + std::to_string(itemType);
    if (cap.ConType == TWON_ONEVALUE) {
        text += " item=" + std::to_string(numItems);
    } else if (cap.ConType == TWON_ARRAY || cap.ConType == TWON_ENUMERATION) {
        size_t offset = 6;
        text += " num=" + std::to_string(numItems);
        // An enumeration has its current and default indexes at 6 and 10, so its items start at 14
        // instead of 6.
        if (cap.ConType == TWON_ENUMERATION) {
            uint32_t current, fallback;
            std::memcpy(&current, block + 6, 4);
            std::memcpy(&fallback, block + 10, 4);
            text += " cur=" + hex(current) + " def=" + hex(fallback);
            offset = 14;
        }
        text += " [";
        // Keeps the loop inside the block when numItems claims more: an enumeration of 20 bytes
        // has room for (20 - 14) / 2 = 3 items of 16 bits.
        const size_t room = (GlobalSize(cap.hContainer) - offset) / 2;
        for (uint32_t i = 0; i < numItems && i < room; ++i) {
            uint16_t v;
            std::memcpy(&v, block + offset + 2 * i, 2);
            text += (i ? "," : "") + std::to_string(v);
        }
        text += "]";
    }
    GlobalUnlock(cap.hContainer);
    return text;
}

// Posts what the source does next: a waiting batch is offered whether or not the interface is
// shown. With none left, a close request follows only if the interface is shown or
// closesWhenHidden is set; otherwise the source stays quiet.
void postFollowUp(ScriptedManager& s) {
    if (s.silent || !s.sourceWindow) return;
    if (s.batches.empty() && !s.showUI && !s.closesWhenHidden) return;
    PostMessage(s.sourceWindow, s.batches.empty() ? ScriptedCloseRequest : ScriptedTransferReady, 0,
                0);
}

// After a batch: the layer goes on looping only when its last page was not delivered, and then
// the source offers its next batch or asks to be closed.
void endBatch(ScriptedManager& s) {
    // nextPage counts the pages already asked for, so it equals the batch size only after the last
    // one. If a page of two reports nothing pending after page 1, 1 is not 2 and a follow-up is
    // posted.
    const bool lastDelivered = !s.currentBatch.empty() && s.nextPage == s.currentBatch.size() &&
                               s.currentBatch.back().rc == TWRC_XFERDONE;
    if (!lastDelivered) postFollowUp(s);
}

// A scripted refusal is returned before any state changes, so the manager, window or batch stays
// as it was before the call.
TW_UINT16 answer(ScriptedManager& s, const ScriptedCall& call, TW_IDENTITY* dest, TW_MEMREF data) {
    switch (call.dat) {
        case DAT_PARENT:
            if (call.msg == MSG_OPENDSM) {
                if (s.openDsmRc != TWRC_SUCCESS) return s.openDsmRc;
                // A close that the script refuses leaves the flag set, so this copy goes on
                // refusing to open; a newly loaded copy starts with a flag of its own.
                if (managerOpen) return TWRC_FAILURE;
                managerOpen = true;
                return TWRC_SUCCESS;
            }
            if (s.closeDsmRc == TWRC_SUCCESS) managerOpen = false;
            return s.closeDsmRc;
        case DAT_IDENTITY: {
            auto* identity = static_cast<TW_IDENTITY*>(data);
            auto setName = [&](const std::string& name) {
                // The name is cut to leave room for the final zero, and no remains of a longer
                // earlier name stay behind it.
                std::memset(identity->ProductName, 0, sizeof identity->ProductName);
                std::strncpy(identity->ProductName, name.c_str(), sizeof identity->ProductName - 1);
            };
            switch (call.msg) {
                case MSG_OPENDS: {
                    if (s.openDsRc != TWRC_SUCCESS) return s.openDsRc;
                    std::string wanted(identity->ProductName, strnlen(identity->ProductName, 34));
                    // A caller that names no source gets the default one, which must itself be
                    // listed in sources to open.
                    if (wanted.empty()) wanted = s.defaultSource;
                    bool known = false;
                    for (const auto& name : s.sources) known = known || name == wanted;
                    if (!known) {
                        // The code stays in the script for a later DAT_STATUS call, which reads it
                        // without clearing it.
                        s.conditionCode = TWCC_NODS;
                        return TWRC_FAILURE;
                    }
                    identity->Id = 7;
                    setName(wanted);
                    return TWRC_SUCCESS;
                }
                case MSG_CLOSEDS:
                    return s.closeDsRc;
                case MSG_USERSELECT:
                    return s.userSelectRc;
                case MSG_GETDEFAULT:
                    setName(s.defaultSource);
                    return TWRC_SUCCESS;
                case MSG_GETFIRST:
                    // Starts the list again and falls into MSG_GETNEXT. With two sources, GETFIRST
                    // gives the first, GETNEXT the second, and another GETNEXT the end of the
                    // list.
                    s.nextSource = 0;
                    [[fallthrough]];
                case MSG_GETNEXT:
                    if (s.nextSource >= s.sources.size()) return TWRC_ENDOFLIST;
                    setName(s.sources[s.nextSource++]);
                    return TWRC_SUCCESS;
                default:
                    return TWRC_FAILURE;
            }
        }
        case DAT_USERINTERFACE:
            if (call.msg == MSG_ENABLEDS) {
                // Only TWRC_FAILURE keeps the source disabled; with another code it is enabled as
                // usual and that code is returned at the end.
                if (s.enableRc == TWRC_FAILURE) return s.enableRc;
                s.showUI = static_cast<TW_USERINTERFACE*>(data)->ShowUI != 0;
                // The window must exist before postFollowUp, which posts nothing without one.
                s.sourceWindow = RegisterWindow(nullptr);
                postFollowUp(s);
                return s.enableRc;
            }
            if (s.disableRc == TWRC_SUCCESS && s.sourceWindow) {
                UnregisterWindow(s.sourceWindow);
                s.sourceWindow = nullptr;
            }
            return s.disableRc;
        case DAT_EVENT: {
            auto* event = static_cast<TW_EVENT*>(data);
            const auto* msg = static_cast<const MSG*>(event->pEvent);
            // Set first, so that other messages for the source's window count as its own but carry
            // no notice.
            event->TWMessage = MSG_NULL;
            if (!msg || !s.sourceWindow || msg->hwnd != s.sourceWindow) return TWRC_NOTDSEVENT;
            if (msg->message == ScriptedTransferReady) {
                s.currentBatch.clear();
                if (!s.batches.empty()) {
                    // The batch leaves the queue as it is offered, so postFollowUp sees only
                    // batches still to come. An empty queue leaves an empty batch.
                    s.currentBatch = std::move(s.batches.front());
                    s.batches.pop_front();
                }
                s.nextPage = 0;
                event->TWMessage = MSG_XFERREADY;
            } else if (msg->message == ScriptedCloseRequest) {
                event->TWMessage = MSG_CLOSEDSREQ;
            }
            return TWRC_DSEVENT;
        }
        case DAT_IMAGENATIVEXFER: {
            if (s.nextPage >= s.currentBatch.size()) return TWRC_FAILURE;
            // nextPage moves on even when the page's code is a failure or a cancel, so that
            // MSG_ENDXFER finds this page. MakeDib therefore gets page numbers from 1.
            const ScriptedPage& page = s.currentBatch[s.nextPage++];
            if (page.rc == TWRC_XFERDONE) {
                HGLOBAL dib = page.makeDib ? page.makeDib()
                                           : ScriptedManager::MakeDib(page.width, page.height,
                                                                      page.bits, int(s.nextPage));
                *static_cast<HGLOBAL*>(data) = dib;
                s.delivered.push_back(dib);
            }
            return page.rc;
        }
        case DAT_PENDINGXFERS: {
            auto* pending = static_cast<TW_PENDINGXFERS*>(data);
            if (call.msg == MSG_ENDXFER) {
                if (s.endXferRc != TWRC_SUCCESS) return s.endXferRc;
                // The page last asked for; null before the first transfer.
                const ScriptedPage* page = s.nextPage > 0 && s.nextPage <= s.currentBatch.size()
                                               ? &s.currentBatch[s.nextPage - 1]
                                               : nullptr;
                // A pendingAfter of zero or more overrides the true count. Otherwise, after the
                // first of three pages, 3 - 1 = 2 are reported.
                pending->Count = page && page->pendingAfter >= 0
                                     ? TW_UINT16(page->pendingAfter)
                                     : TW_UINT16(s.currentBatch.size() - s.nextPage);
                if (pending->Count == 0) endBatch(s);
                return TWRC_SUCCESS;
            }
            if (call.msg == MSG_RESET) {
                if (s.resetRc != TWRC_SUCCESS) return s.resetRc;
                pending->Count = 0;
                // Standing past the end also makes a further transfer request fail until a new
                // batch is offered.
                s.nextPage = s.currentBatch.size() + 1;  // nothing of the batch was the last page
                postFollowUp(s);
                return TWRC_SUCCESS;
            }
            return TWRC_FAILURE;
        }
        case DAT_CAPABILITY: {
            auto* cap = static_cast<TW_CAPABILITY*>(data);
            if (call.msg == MSG_SET) return s.capSetRc;
            if (s.capGetRc != TWRC_SUCCESS) return s.capGetRc;
            cap->ConType = s.capConType;
            // The container is made anew for each query; without a maker the caller gets success
            // with a null handle.
            cap->hContainer = s.capContainer ? s.capContainer() : nullptr;
            return TWRC_SUCCESS;
        }
        case DAT_STATUS:
            static_cast<TW_STATUS*>(data)->ConditionCode = s.conditionCode;
            return TWRC_SUCCESS;
        default:
            (void)dest;
            return TWRC_FAILURE;
    }
}

}  // namespace

// Reached by name through dlsym, also from another loaded copy, so its name and signature must
// match what script() looks up.
extern "C" ScriptedManager* ScriptedManagerControl() {
    return &script();
}

extern "C" TW_UINT16 DSM_Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat,
                               TW_UINT16 msg, TW_MEMREF data) {
    (void)origin;
    ScriptedManager& s = script();
    ScriptedCall call{nameOf(dg, dat, msg), dg, dat, msg, dest != nullptr, {}};
    // The detail is taken before the answer writes into data, so it shows what the caller sent:
    // for MSG_GETFIRST the name passed in, not the source returned.
    if (dat == DAT_PARENT && data)
        call.detail = "window=" + hex(reinterpret_cast<uintptr_t>(*static_cast<HWND*>(data)));
    else if (dat == DAT_IDENTITY && data)
        call.detail = std::string(static_cast<TW_IDENTITY*>(data)->ProductName,
                                  strnlen(static_cast<TW_IDENTITY*>(data)->ProductName, 34));
    else if (dat == DAT_USERINTERFACE && data)
        call.detail =
            "ShowUI=" + std::to_string(static_cast<TW_USERINTERFACE*>(data)->ShowUI) +
            " ModalUI=" + std::to_string(static_cast<TW_USERINTERFACE*>(data)->ModalUI) +
            " parent=" +
            hex(reinterpret_cast<uintptr_t>(static_cast<TW_USERINTERFACE*>(data)->hParent));
    else if (dat == DAT_CAPABILITY && data)
        call.detail = containerText(*static_cast<TW_CAPABILITY*>(data));
    else if (dat == DAT_EVENT && data && static_cast<TW_EVENT*>(data)->pEvent)
        call.detail =
            "message=" +
            std::to_string(static_cast<const MSG*>(static_cast<TW_EVENT*>(data)->pEvent)->message);
    // Logged before the hook runs, so calls that the hook answers are in the list too. An empty
    // result from the hook leaves the call to the script.
    s.calls.push_back(call);
    if (s.hook)
        if (std::optional<TW_UINT16> answered = s.hook(call, data)) return *answered;
    // Only the DAT_PARENT branch of answer() does without data; the others may read or write
    // through it.
    if (!data && dat != DAT_PARENT) return TWRC_FAILURE;
    return answer(s, call, dest, data);
}
