// One acquisition against the scripted manager: the call sequence, the native transfers and
// the list, and sources that misbehave.
#include <cstring>
#include <filesystem>

#include "tests/support/scratch_folder.h"
#include "tests/support/twain_fixture.h"

namespace {

using Names = std::vector<std::string>;

// The page's number travels in biXPelsPerMeter, so a test can tell which scripted page a handle
// holds without comparing pixels. A handle that cannot be locked gives -1, which matches no
// expected marker. The lock is undone before returning, so the caller can still measure or free
// the block.
int markerOf(HGLOBAL dib) {
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    if (!header) return -1;
    const int marker = header->biXPelsPerMeter;
    GlobalUnlock(dib);
    return marker;
}

// The calls between enabling and disabling the source, events left out.
Names transferCalls(const Names& all) {
    // Events are not filtered here: callers pass dsm->Names(), which already omits them, while
    // Names(false) keeps PROCESSEVENT. Without an ENABLEDS in the list the result is empty.
    Names part;
    bool inside = false;
    for (const auto& name : all) {
        if (name == "DISABLEDS") break;
        // The push comes before the flag is set, so ENABLEDS itself stays out of the result, just
        // as the break above keeps DISABLEDS out.
        if (inside) part.push_back(name);
        if (name == "ENABLEDS") inside = true;
    }
    return part;
}

// The make function runs when the page is transferred, not when the script is built, so it can
// depend on what has been delivered so far.
ScriptedPage pageMadeBy(std::function<HGLOBAL()> make) {
    ScriptedPage page;
    page.makeDib = std::move(make);
    return page;
}

// A DIB whose header is edited after it was made.
HGLOBAL editedDib(int width, int height, int bits,
                  const std::function<void(BITMAPINFOHEADER&)>& edit) {
    // The block is allocated for the original dimensions, and only then is the header changed, so
    // the header can promise more than the block holds. Marker 9 would stand out from the 2
    // expected of the good page if an edited page got through.
    HGLOBAL dib = ScriptedManager::MakeDib(width, height, bits, 9);
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    edit(*header);
    GlobalUnlock(dib);
    return dib;
}

}  // namespace

using TwainAcquire = TwainFixture;

TEST_F(TwainAcquire, ExactCallSequenceWithMaskZero) {
    dsm->batches = {Pages({TWRC_XFERDONE})};
    HGLOBAL dib = TWAIN_AcquireImages(window, 0);
    ASSERT_NE(dib, nullptr);
    // Passing false keeps the event calls, so PROCESSEVENT appears between enabling the source and
    // the first transfer.
    EXPECT_EQ(dsm->Names(false),
              (Names{"OPENDSM", "OPENDS", "ENABLEDS", "PROCESSEVENT", "NATIVEXFER", "ENDXFER",
                     "DISABLEDS", "CLOSEDS", "CLOSEDSM"}));
    // One flag for each call of the sequence above, in the same order: opening and closing the
    // manager and the source are addressed to the manager, the five calls between them to the
    // source.
    const bool toSource[] = {false, false, true, true, true, true, true, false, false};
    for (size_t i = 0; i < dsm->calls.size(); ++i)
        EXPECT_EQ(dsm->calls[i].toSource, toSource[i]) << dsm->calls[i].name;
    // Index 4 is NATIVEXFER and index 1 is OPENDS in the sequence above; a change to that sequence
    // moves both.
    EXPECT_EQ(dsm->calls[4].dg, DG_IMAGE);
    EXPECT_EQ(dsm->calls[1].detail, "") << "the default source: an empty product name";
    EXPECT_EQ(TWAIN_ImageCount(), 1);
    EXPECT_EQ(TWAIN_ImageAt(0), dib);
    EXPECT_EQ(TWAIN_CurrentState(), 1);
    EXPECT_TRUE(boxes.empty());
    TWAIN_FreeDib(dib);
}

TEST_F(TwainAcquire, BatchesOfPages) {
    const TW_UINT16 D = TWRC_XFERDONE, C = TWRC_CANCEL, F = TWRC_FAILURE;
    struct Case {
        const char* name;
        std::deque<std::vector<ScriptedPage>> batches;
        TW_UINT16 endXferRc;
        Names transfers;
        std::vector<int> markers;  // the pages left in the list, by their number in the batch
        // The result follows the last transfer, not the list: {D, C} leaves page 1 in the list yet
        // returns null, while {D, C, D} returns page 3.
        bool resultIsLast;
        std::vector<int> outcomes;  // what became of each transfer
    };
    const int Got = TWAIN_XFER_DELIVERED, Lost = TWAIN_XFER_FAILED, Off = TWAIN_XFER_CANCELLED;
    // Only a cancelled page lets the batch go on. With {D, F, D} the failure is answered by RESET
    // without an ENDXFER, the third page is never requested, and two outcomes are recorded for one
    // page kept. With {C} then {D} the source stays enabled after the empty batch, so both
    // transfers fall within one enabling.
    const Case cases[] = {
        {"three pages",
         {Pages({D, D, D})},
         TWRC_SUCCESS,
         {"NATIVEXFER", "ENDXFER", "NATIVEXFER", "ENDXFER", "NATIVEXFER", "ENDXFER"},
         {1, 2, 3},
         true,
         {Got, Got, Got}},
        {"second of three cancelled",
         {Pages({D, C, D})},
         TWRC_SUCCESS,
         {"NATIVEXFER", "ENDXFER", "NATIVEXFER", "ENDXFER", "NATIVEXFER", "ENDXFER"},
         {1, 3},
         true,
         {Got, Off, Got}},
        // A null result keeps the pages already taken: the caller takes them all the same.
        {"failed transfer ends the batch",
         {Pages({D, F, D})},
         TWRC_SUCCESS,
         {"NATIVEXFER", "ENDXFER", "NATIVEXFER", "RESET"},
         {1},
         false,
         {Got, Lost}},
        {"last of two cancelled",
         {Pages({D, C})},
         TWRC_SUCCESS,
         {"NATIVEXFER", "ENDXFER", "NATIVEXFER", "ENDXFER"},
         {1},
         false,
         {Got, Off}},
        {"window closed without scanning", {}, TWRC_SUCCESS, {}, {}, false, {}},
        {"only page cancelled, then scanned again",
         {Pages({C}), Pages({D})},
         TWRC_SUCCESS,
         {"NATIVEXFER", "ENDXFER", "NATIVEXFER", "ENDXFER"},
         {1},
         true,
         {Off, Got}},
        // The source stays at state 7; the tear-down ends the transfer, then resets the batch
        // (a reset is only valid at state 6) before closing it.
        {"failed end of transfer",
         {Pages({D, D})},
         TWRC_FAILURE,
         {"NATIVEXFER", "ENDXFER", "ENDXFER", "RESET"},
         {1},
         true,
         {Got}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *dsm = ScriptedManager{};
        // The script is filled in after the manager is replaced, because the replacement also
        // drops the calls, delivered handles and return codes of the previous case.
        dsm->batches = c.batches;
        dsm->endXferRc = c.endXferRc;
        HGLOBAL result = TWAIN_AcquireImages(window, 0);
        const Names names = dsm->Names();
        EXPECT_EQ(transferCalls(names), c.transfers);
        // Whatever happened to the transfers, the tear-down must end with the same three calls.
        EXPECT_EQ(Names(names.end() - 3, names.end()), (Names{"DISABLEDS", "CLOSEDS", "CLOSEDSM"}));
        ASSERT_EQ(TWAIN_ImageCount(), int(c.markers.size()));
        for (size_t i = 0; i < c.markers.size(); ++i)
            EXPECT_EQ(markerOf(TWAIN_ImageAt(int(i))), c.markers[i]) << i;
        if (c.resultIsLast)
            EXPECT_EQ(result, TWAIN_ImageAt(TWAIN_ImageCount() - 1));
        else
            EXPECT_EQ(result, nullptr);
        // Outcomes are counted per transfer, including the cancelled and failed ones, so there can
        // be more of them than pages: {D, C, D} gives three outcomes and two list entries.
        std::vector<int> outcomes;
        for (int i = 0; i < TWAIN_TransferCount(); ++i)
            outcomes.push_back(TWAIN_TransferOutcome(i));
        EXPECT_EQ(outcomes, c.outcomes);
        // A page is either taken into the list under the layer's own handle or released:
        // the source's handle names nothing any more either way.
        for (HGLOBAL dib : dsm->delivered) EXPECT_EQ(GlobalSize(dib), 0u);
        for (int i = 0; i < TWAIN_ImageCount(); ++i) EXPECT_NE(GlobalSize(TWAIN_ImageAt(i)), 0u);
        EXPECT_TRUE(boxes.empty());
        // Freeing a page does not shorten the list, so the count stays a valid bound while the
        // loop releases the entries.
        for (int i = 0; i < TWAIN_ImageCount(); ++i) TWAIN_FreeDib(TWAIN_ImageAt(i));
    }
}

TEST_F(TwainAcquire, ListSlotsAndReleasedHandles) {
    dsm->batches = {Pages({TWRC_XFERDONE, TWRC_XFERDONE})};
    HGLOBAL last = TWAIN_AcquireImages(window, 0);
    ASSERT_EQ(TWAIN_ImageCount(), 2);
    // With two pages, 2 is the first unfilled slot, 998 is the last slot of the 999 the list can
    // hold and 999 is just past it; the negative and the huge index must give null as well.
    for (int index : {2, 998, 999, -1, 100000}) EXPECT_EQ(TWAIN_ImageAt(index), nullptr) << index;
    HGLOBAL first = TWAIN_ImageAt(0);
    TWAIN_FreeDib(first);
    TWAIN_FreeDib(nullptr);
    // The slot keeps the old handle value although the block is gone, so a caller must not use an
    // entry it has freed.
    EXPECT_EQ(TWAIN_ImageAt(0), first) << "releasing does not touch the list";
    EXPECT_EQ(GlobalSize(first), 0u);
    TWAIN_FreeDib(last);

    // The next acquisition starts with an empty list.
    dsm->batches = {};
    EXPECT_EQ(TWAIN_AcquireImages(window, 0), nullptr);
    EXPECT_EQ(TWAIN_ImageCount(), 0);
    EXPECT_EQ(TWAIN_ImageAt(0), nullptr);
}

TEST_F(TwainAcquire, CallerWindowIsReplacedWhenGoneAndEnabledAfterwards) {
    // Registering and at once unregistering gives a handle value that was issued but no longer
    // names a window.
    HWND stale = RegisterWindow(nullptr);
    UnregisterWindow(stale);
    dsm->batches = {Pages({TWRC_XFERDONE})};
    HGLOBAL dib = TWAIN_AcquireImages(stale, 0);
    EXPECT_NE(dib, nullptr);
    EXPECT_TRUE(boxes.empty()) << "no message for a stale window";
    // The first call is OPENDSM: the manager must be given a real window in place of the stale
    // one, not a null handle.
    EXPECT_EQ(dsm->calls[0].detail.find("0x0"), std::string::npos);
    TWAIN_FreeDib(dib);

    // The window is disabled before the call, and the check below expects it enabled afterwards:
    // the earlier state is not restored.
    EnableWindow(window, 0);
    dsm->batches = {Pages({TWRC_XFERDONE})};
    dib = TWAIN_AcquireImages(window, 0);
    EXPECT_TRUE(IsWindowEnabled(window));
    TWAIN_FreeDib(dib);
}

TEST_F(TwainAcquire, PagesThatDoNotHoldWhatTheyPromiseAreSkipped) {
    // Its address serves as a handle that was never allocated; the value is checked after the loop
    // to show that nothing was written through it.
    int foreign = 0;
    struct Case {
        const char* name;
        std::function<HGLOBAL()> make;
    };
    // The edited 24-bit pages start as valid 4 x 2 blocks of 64 bytes: a 40-byte header and two
    // rows of 12. A height of 200 would need 40 + 2400 bytes, and 8 bits a pixel would need a
    // 1024-byte colour table. At a width of 1 << 30 a row has more bits than 32-bit arithmetic can
    // hold, so a size check that wraps around could let it pass.
    const Case cases[] = {
        {"rows beyond the block",
         [] { return editedDib(4, 2, 24, [](auto& h) { h.biHeight = 200; }); }},
        {"colour table beyond the block",
         [] { return editedDib(4, 2, 24, [](auto& h) { h.biBitCount = 8; }); }},
        {"width beyond the block",
         [] { return editedDib(4, 2, 24, [](auto& h) { h.biWidth = 1 << 30; }); }},
        {"bit count 2", [] { return editedDib(4, 2, 8, [](auto& h) { h.biBitCount = 2; }); }},
        {"core header", [] { return editedDib(4, 2, 24, [](auto& h) { h.biSize = 12; }); }},
        {"compressed", [] { return editedDib(4, 2, 8, [](auto& h) { h.biCompression = 1; }); }},
        {"no width", [] { return editedDib(4, 2, 24, [](auto& h) { h.biWidth = 0; }); }},
        {"negative width", [] { return editedDib(4, 2, 24, [](auto& h) { h.biWidth = -4; }); }},
        {"block smaller than a header", [] { return GlobalAlloc(GMEM_MOVEABLE, 10); }},
        {"null handle", [] { return HGLOBAL(nullptr); }},
        {"foreign pointer", [&foreign] { return HGLOBAL(&foreign); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *dsm = ScriptedManager{};
        // The good page comes second, so it carries marker 2, and receiving it shows that a
        // damaged page does not end the batch.
        std::vector<ScriptedPage> batch = {pageMadeBy(c.make), ScriptedPage{}};
        dsm->batches = {batch};
        HGLOBAL result = TWAIN_AcquireImages(window, 0);
        ASSERT_EQ(TWAIN_ImageCount(), 1);
        EXPECT_EQ(result, TWAIN_ImageAt(0));
        EXPECT_EQ(markerOf(result), 2);
        EXPECT_EQ(GlobalSize(dsm->delivered[0]), 0u) << "the skipped page is released";
        // A skipped page still takes a place among the transfers, so the good page is transfer 1
        // although it is entry 0 of the list.
        EXPECT_EQ(TWAIN_TransferOutcome(0), TWAIN_XFER_DAMAGED);
        EXPECT_EQ(TWAIN_TransferOutcome(1), TWAIN_XFER_DELIVERED);
        TWAIN_FreeDib(result);
    }
    EXPECT_EQ(foreign, 0);

    // A handle handed over twice is kept once.
    *dsm = ScriptedManager{};
    HGLOBAL twice = ScriptedManager::MakeDib(2, 2, 24, 5);
    // Once the first transfer is taken, the source's handle no longer names a block, so handing it
    // over again counts as a damaged page. As that was the last transfer, the result is null while
    // the first page stays in the list.
    dsm->batches = {{pageMadeBy([=] { return twice; }), pageMadeBy([=] { return twice; })}};
    EXPECT_EQ(TWAIN_AcquireImages(window, 0), nullptr) << "the last page was not a new one";
    ASSERT_EQ(TWAIN_ImageCount(), 1);
    EXPECT_EQ(markerOf(TWAIN_ImageAt(0)), 5);
    EXPECT_EQ(TWAIN_TransferOutcome(1), TWAIN_XFER_DAMAGED);
    TWAIN_FreeDib(TWAIN_ImageAt(0));
}

TEST_F(TwainAcquire, BatchLargerThanTheListEndsWithReset) {
    ScriptedPage tiny;
    tiny.width = 1;
    tiny.height = 1;
    tiny.bits = 1;
    // Two pages more than the 999 the list holds, each a single 1-bit pixel to keep the memory
    // small. The batch must stop after the 999th transfer, with the rest discarded by RESET.
    dsm->batches = {std::vector<ScriptedPage>(1001, tiny)};
    HGLOBAL result = TWAIN_AcquireImages(window, 0);
    EXPECT_EQ(TWAIN_ImageCount(), 999);
    EXPECT_EQ(result, TWAIN_ImageAt(998));
    EXPECT_EQ(TWAIN_ImageAt(999), nullptr);
    const Names transfers = transferCalls(dsm->Names());
    EXPECT_EQ(transfers.back(), "RESET");
    EXPECT_EQ(std::count(transfers.begin(), transfers.end(), "NATIVEXFER"), 999);
    for (int i = 0; i < TWAIN_ImageCount(); ++i) TWAIN_FreeDib(TWAIN_ImageAt(i));

    // A source that cancels page after page and always has one more is stopped too.
    *dsm = ScriptedManager{};
    ScriptedPage cancelled;
    cancelled.rc = TWRC_CANCEL;
    // Each transfer reports one more page waiting, and a cancelled page never fills the list, so
    // neither the source nor a full list can end this batch: the layer needs a limit on the
    // transfers themselves.
    cancelled.pendingAfter = 1;
    dsm->batches = {std::vector<ScriptedPage>(1500, cancelled)};
    EXPECT_EQ(TWAIN_AcquireImages(window, 0), nullptr);
    EXPECT_EQ(transferCalls(dsm->Names()).back(), "RESET");
}

TEST_F(TwainAcquire, AcquireIntoBmpFile) {
    const std::filesystem::path tmp = ScratchRoot();
    const std::string path = (tmp / "page.bmp").string();
    ScriptedPage page;
    page.width = 10;
    page.height = 2;
    dsm->batches = {{page}};
    EXPECT_EQ(TWAIN_AcquireIntoBmpFile(window, path.c_str()), 0);
    // 14 bytes of file header, 40 of bitmap header and two rows of 32: ten pixels of 3 bytes make
    // 30, padded to a multiple of 4.
    EXPECT_EQ(std::filesystem::file_size(path), 118u);
    // No handle is returned to the caller here, so the layer has to release the page itself once
    // it is written.
    EXPECT_EQ(GlobalSize(dsm->delivered[0]), 0u);

    dsm->batches = {};
    // With no page delivered the call reports -1, against 0 for a written file.
    EXPECT_EQ(TWAIN_AcquireIntoBmpFile(window, path.c_str()), -1);
}

namespace {

struct Received {
    std::vector<int> markers;
    std::vector<int> listCounts;  // the list's count when each page arrived
    // These pages belong to the test, which must free each of them once.
    std::vector<HGLOBAL> handles;
};

// The context is the pointer given to TWAIN_SetPageReceiver, so the Received must outlive its
// registration.
void receivePage(HGLOBAL dib, void* context) {
    auto* received = static_cast<Received*>(context);
    received->markers.push_back(markerOf(dib));
    // The count is read during the callback, which shows that a page is not in the list even while
    // it is being handed over.
    received->listCounts.push_back(TWAIN_ImageCount());
    received->handles.push_back(dib);
}

}  // namespace

TEST_F(TwainAcquire, AReceiverTakesEachPageAsItArrivesAndTheListStaysEmpty) {
    const TW_UINT16 D = TWRC_XFERDONE, C = TWRC_CANCEL;
    Received received;
    TWAIN_SetPageReceiver(receivePage, &received);
    dsm->batches = {Pages({D, C, D, D})};
    HGLOBAL last = TWAIN_AcquireImages(window, 0);
    EXPECT_NE(last, nullptr);
    // The cancelled second page causes no callback, yet the numbering keeps its place, so the
    // markers jump from 1 to 3.
    EXPECT_EQ(received.markers, (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(received.listCounts, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(TWAIN_ImageCount(), 0);
    EXPECT_EQ(TWAIN_ImageAt(0), nullptr);
    ASSERT_EQ(received.handles.size(), 3u);
    // The returned handle is the one the receiver already has, not a second copy, so it must not
    // be freed in addition.
    EXPECT_EQ(last, received.handles.back());
    for (HGLOBAL dib : received.handles) {
        EXPECT_NE(GlobalSize(dib), 0u) << "the receiver owns the page: the layer freed nothing";
        TWAIN_FreeDib(dib);
    }

    // A handle handed over twice reaches the receiver once.
    *dsm = ScriptedManager{};
    // Assigning a new value keeps the object's address, so the receiver registered above, which
    // stays set across acquisitions, still points at it.
    received = Received{};
    HGLOBAL twice = ScriptedManager::MakeDib(2, 2, 24, 5);
    dsm->batches = {{pageMadeBy([=] { return twice; }), pageMadeBy([=] { return twice; })}};
    TWAIN_AcquireImages(window, 0);
    EXPECT_EQ(received.markers, (std::vector<int>{5}));
    for (HGLOBAL dib : received.handles) TWAIN_FreeDib(dib);

    // Without a receiver the pages go into the list again.
    TWAIN_SetPageReceiver(nullptr, nullptr);
    *dsm = ScriptedManager{};
    dsm->batches = {Pages({D, D})};
    received = Received{};
    last = TWAIN_AcquireImages(window, 0);
    EXPECT_TRUE(received.handles.empty());
    ASSERT_EQ(TWAIN_ImageCount(), 2);
    for (int i = 0; i < 2; ++i) TWAIN_FreeDib(TWAIN_ImageAt(i));
}

TEST_F(TwainAcquire, APageTakenIsTheCallersWhateverTheSourceDoesWithItsHandleAfterwards) {
    // What the source does at MSG_ENDXFER to the block it handed over last.
    struct Case {
        const char* what;
        bool lockedWhenHandedOver;  // the source keeps a pointer into it
    };
    const Case cases[] = {{"frees it", false}, {"scribbles over it and frees it", true}};
    const int pageBytes = 40 + 8 * 3;  // a 4 x 2 colour page: rows of 12 bytes
    for (const Case& c : cases) {
        for (const bool receiver : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (receiver ? ", pages to a receiver" : ", list"));
            *dsm = ScriptedManager{};
            std::vector<uint8_t*> pointers;
            ScriptedPage page;
            page.makeDib = [&] {
                // The handles delivered so far number the new page, so the three copies of the
                // same scripted page get markers 1, 2 and 3.
                HGLOBAL dib = ScriptedManager::MakeDib(4, 2, 24, int(dsm->delivered.size()) + 1);
                // The lock is deliberately left in place, so the source still holds a pointer when
                // the layer takes the page.
                if (c.lockedWhenHandedOver)
                    pointers.push_back(static_cast<uint8_t*>(GlobalLock(dib)));
                return dib;
            };
            dsm->batches = {{page, page, page}};
            // The hook acts at ENDXFER, after the layer has taken the page, and returns nullopt so
            // that the scripted answer still applies.
            dsm->hook = [&](const ScriptedCall& call, TW_MEMREF) -> std::optional<TW_UINT16> {
                if (call.name != "ENDXFER" || dsm->delivered.empty()) return std::nullopt;
                // The whole block is overwritten, header included: a page sharing this memory
                // would lose its marker and fail the check below.
                if (c.lockedWhenHandedOver) std::memset(pointers.back(), 0xEE, pageBytes);
                GlobalFree(dsm->delivered.back());
                return std::nullopt;
            };
            Received received;
            if (receiver) TWAIN_SetPageReceiver(receivePage, &received);
            TWAIN_AcquireImages(window, 0);
            TWAIN_SetPageReceiver(nullptr, nullptr);
            // Only one of the two sources has pages in a given round, so gathering both lets the
            // same checks serve the receiver and the list.
            std::vector<HGLOBAL> pages = received.handles;
            for (int i = 0; i < TWAIN_ImageCount(); ++i) pages.push_back(TWAIN_ImageAt(i));
            ASSERT_EQ(pages.size(), 3u);
            for (size_t i = 0; i < pages.size(); ++i) {
                EXPECT_EQ(GlobalSize(pages[i]), size_t(pageBytes)) << i;
                EXPECT_EQ(markerOf(pages[i]), int(i) + 1);
                TWAIN_FreeDib(pages[i]);
            }
            // The hook refers to locals of this round by reference, so it is removed before they
            // go out of scope.
            dsm->hook = nullptr;
        }
    }
}

// A stop asked while a batch runs (a signal, on the program's way out) ends it before the next
// page with a reset, as a cancel at the scanner would; the pages delivered are kept, and no
// acquisition starts until the request is cleared.
TEST_F(TwainAcquire, AStopEndsTheBatchBeforeItsNextPageAndRefusesTheNext) {
    const TW_UINT16 D = TWRC_XFERDONE;
    Received received;
    TWAIN_SetPageReceiver(
        [](HGLOBAL dib, void* context) {
            // The page is recorded before the stop is requested, so page 2 is already delivered
            // and must be kept; only pages 3 to 5 are dropped.
            receivePage(dib, context);
            if (static_cast<Received*>(context)->handles.size() == 2) TWAIN_RequestStop();
        },
        &received);
    dsm->batches = {Pages({D, D, D, D, D})};
    TWAIN_AcquireImages(window, 0);
    TWAIN_SetPageReceiver(nullptr, nullptr);
    EXPECT_EQ(received.markers, (std::vector<int>{1, 2}));
    const Names transfers = transferCalls(dsm->Names());
    EXPECT_EQ(std::count(transfers.begin(), transfers.end(), "NATIVEXFER"), 2);
    EXPECT_EQ(transfers.back(), "RESET");
    EXPECT_EQ(TWAIN_AcquisitionStopped(), 1);
    EXPECT_EQ(TWAIN_CurrentState(), 1);
    for (HGLOBAL dib : received.handles) TWAIN_FreeDib(dib);

    *dsm = ScriptedManager{};
    dsm->batches = {Pages({D})};
    EXPECT_EQ(TWAIN_AcquireImages(window, 0), nullptr);
    // The refusal comes before even OPENDSM, so the scripted batch stays unused and serves the
    // acquisition after the request is cleared.
    EXPECT_TRUE(dsm->calls.empty()) << "nothing is opened once the program is ending";
    EXPECT_EQ(TWAIN_AcquisitionStopped(), 1);

    // The request outlives both the acquisition it ended and the replacement of the scripted
    // manager; only this call lifts it.
    TWAIN_ClearStopRequest();
    HGLOBAL dib = TWAIN_AcquireImages(window, 0);
    EXPECT_NE(dib, nullptr);
    EXPECT_EQ(TWAIN_AcquisitionStopped(), 0);
    TWAIN_FreeDib(dib);
}
