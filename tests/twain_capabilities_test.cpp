// Capability negotiation with an open source, and the containers a source may hand back.
#include <algorithm>
#include <cstring>

#include "tests/support/twain_fixture.h"

namespace {

// A container block laid out as a source writes it.
HGLOBAL listContainer(TW_UINT16 conType, TW_UINT16 itemType, uint32_t numItems,
                      std::vector<uint32_t> items, size_t itemSize = 2, uint32_t current = 0) {
    // An enumeration puts a type, a count and two 4-byte indices before its items, 2 + 4 + 4 + 4 =
    // 14 bytes. An array has just the type and the count, 6 bytes.
    const size_t offset = conType == TWON_ENUMERATION ? 14 : 6;
    // The block is sized by the items passed in, not by numItems, so a case can claim 100000 items
    // while holding three. The second index of an enumeration is not written and stays zero from
    // GMEM_ZEROINIT.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, offset + items.size() * itemSize);
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    std::memcpy(p, &itemType, 2);
    std::memcpy(p + 2, &numItems, 4);
    if (conType == TWON_ENUMERATION) std::memcpy(p + 6, &current, 4);
    // Copies the low itemSize bytes of each value, which relies on a little-endian host. With
    // itemSize 2 the items lie 2 bytes apart, so itemSize has to match itemType unless a case
    // wants them to disagree.
    for (size_t i = 0; i < items.size(); ++i)
        std::memcpy(p + offset + i * itemSize, &items[i], itemSize);
    GlobalUnlock(h);
    return h;
}

// Builds a one-value container of 6 bytes, the 2-byte item type and then a 4-byte field. The field
// is 4 bytes wide even for 16-bit types.
HGLOBAL oneValue(TW_UINT16 itemType, uint32_t item) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 6);
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    std::memcpy(p, &itemType, 2);
    std::memcpy(p + 2, &item, 4);
    GlobalUnlock(h);
    return h;
}

// A TW_RANGE block, cut to size bytes.
HGLOBAL rangeContainer(TW_UINT16 itemType, uint32_t low, uint32_t high, uint32_t step,
                       size_t size = sizeof(TW_RANGE)) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    // The default and current values are both set to low, as the tests that use this block look at
    // the bounds and the step.
    const TW_RANGE range{itemType, low, high, step, low, low};
    // Copying the smaller of the two sizes keeps a deliberately short block, such as one of 20
    // bytes, from being written past its end.
    std::memcpy(p, &range, std::min(size, sizeof range));
    GlobalUnlock(h);
    return h;
}

}  // namespace

// Tests negotiation directly at state 4: OpenSource brings the scripted source there, Offer sets
// what it will answer with, and CloseAll takes the session down before the test ends or the next
// case opens a new one.
class TwainCapabilities : public TwainFixture {
protected:
    // Opens the scripted source: state 4.
    void OpenSource() {
        // A failed ASSERT here leaves this helper but not the test that called it, so the later
        // expectations would then run without an open source.
        ASSERT_TRUE(TWAIN_ConnectManager(window));
        ASSERT_TRUE(TWAIN_AttachDefaultSource());
        // Drops the calls made by opening, so that calls[0] in a test is the first call of the
        // negotiation.
        dsm->calls.clear();
    }
    void CloseAll() {
        // The source and the manager are closed before the library they live in is released.
        TWAIN_DisconnectManager(window);
        TWAIN_ReleaseManagerLibrary();
    }
    // The container the source hands out, remembered so the test can see it was released.
    void Offer(TW_UINT16 conType, std::function<HGLOBAL()> make) {
        // The container type is reported beside the handle, not inside the block, so it has to be
        // set together with a block of the matching layout.
        dsm->capConType = conType;
        // The block is made when the source is asked, not here, because the layer releases what it
        // receives. Each request therefore gets a new block, and offered holds the latest one.
        dsm->capContainer = [this, make] { return offered = make(); };
    }
    // Stays null while the source has not been asked, or when the case hands out no block. A
    // handle stored here is compared by size after the call, and is not freed by the test.
    HGLOBAL offered = nullptr;
};

TEST_F(TwainCapabilities, PixelTypeRestriction) {
    // In mask, bit n stands for pixel type n: 5 is binary 101 and admits types 0 and 2. The noted
    // field is the error number left behind, 0 after success.
    struct Case {
        const char* name;
        TW_UINT16 conType;
        std::function<HGLOBAL()> make;
        uint32_t mask;
        TW_UINT16 capSetRc;
        int result;
        int noted;
        std::string setDetail;  // empty: no MSG_SET
    };
    const Case cases[] = {
        {"enumeration", TWON_ENUMERATION,
         [] {
             // Of the offered 1, 2 and 0, mask 5 lets 2 and 0 through, and they are set back in
             // ascending order as [0,2] in the same kind of container.
             return listContainer(TWON_ENUMERATION, TWTY_UINT16, 3, {1, 2, 0});
         },
         5, TWRC_SUCCESS, 1, 0, "cap=0x101 con=4 type=4 num=2 cur=0xffffffff def=0xffffffff [0,2]"},
        {"array", TWON_ARRAY,
         [] {
             return listContainer(TWON_ARRAY, TWTY_UINT16, 3, {1, 2, 0});
         },
         5, TWRC_SUCCESS, 1, 0, "cap=0x101 con=3 type=4 num=2 [0,2]"},
        {"signed items, repeated and unsorted", TWON_ARRAY,
         [] {
             // Mask 7 admits types 0 to 2. The repeated 2 is sent once, 40 lies beyond the bits of
             // a 32-bit mask and is dropped, and the signed item type is kept in the answer.
             return listContainer(TWON_ARRAY, TWTY_INT16, 5, {2, 40, 2, 0, 1});
         },
         0x7, TWRC_SUCCESS, 1, 0, "cap=0x101 con=3 type=1 num=3 [0,1,2]"},
        {"one value accepted", TWON_ONEVALUE, [] { return oneValue(TWTY_UINT16, TWPT_RGB); }, 4,
         TWRC_SUCCESS, 1, 0, ""},
        {"one value refused", TWON_ONEVALUE, [] { return oneValue(TWTY_UINT16, TWPT_RGB); }, 1,
         TWRC_SUCCESS, 0, 13, ""},
        {"32-bit items", TWON_ENUMERATION,
         [] {
             // The values would satisfy the mask, but items of 4 bytes are refused before any set
             // is sent.
             return listContainer(TWON_ENUMERATION, TWTY_UINT32, 3, {1, 2, 0}, 4);
         },
         5, TWRC_SUCCESS, 0, 11, ""},
        {"range", TWON_RANGE, [] { return GlobalAlloc(GMEM_ZEROINIT, sizeof(TW_RANGE)); }, 5,
         TWRC_SUCCESS, 0, 10, ""},
        {"empty", TWON_ENUMERATION,
         [] { return listContainer(TWON_ENUMERATION, TWTY_UINT16, 0, {1}); }, 5, TWRC_SUCCESS, 0,
         12, ""},
        {"nothing in common", TWON_ENUMERATION,
         [] { return listContainer(TWON_ENUMERATION, TWTY_UINT16, 1, {1}); }, 5, TWRC_SUCCESS, 0,
         13, ""},
        {"no container", TWON_ENUMERATION, [] { return HGLOBAL(nullptr); }, 5, TWRC_SUCCESS, 0, 8,
         ""},
        {"set refused", TWON_ENUMERATION,
         [] {
             // The narrowed list does reach the source here, so its detail is expected although
             // the source refuses it and the result is 0.
             return listContainer(TWON_ENUMERATION, TWTY_UINT16, 3, {1, 2, 0});
         },
         5, TWRC_FAILURE, 0, 3, "cap=0x101 con=4 type=4 num=2 cur=0xffffffff def=0xffffffff [0,2]"},
        // A count beyond the block reads only the items that are there.
        {"NumItems beyond the block", TWON_ENUMERATION,
         [] {
             // The count has to be limited by the block size, here three items after the 14-byte
             // head. Trusting 100000 would read far beyond the block.
             return listContainer(TWON_ENUMERATION, TWTY_UINT16, 100000, {1, 2, 0});
         },
         5, TWRC_SUCCESS, 1, 0, "cap=0x101 con=4 type=4 num=2 cur=0xffffffff def=0xffffffff [0,2]"},
        {"block smaller than the container", TWON_ENUMERATION,
         [] { return GlobalAlloc(GMEM_ZEROINIT, 8); }, 5, TWRC_SUCCESS, 0, 9, ""},
    };
    // Each case opens and closes its own source, so a refused set cannot affect the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenSource();
        // The note outlives the call that left it, so it is cleared to keep an earlier case's
        // number from being read as this one's.
        TWAIN_ClearErrorNote();
        offered = nullptr;
        Offer(c.conType, c.make);
        dsm->capSetRc = c.capSetRc;
        EXPECT_EQ(TWAIN_RestrictPixelTypes(c.mask), c.result);
        EXPECT_EQ(TWAIN_NotedError(), c.noted);
        ASSERT_GE(dsm->calls.size(), 1u);
        EXPECT_EQ(dsm->calls[0].name, "CAP GET");
        // The request itself names container type 4 in all cases, even where the source then
        // answers with an array or a single value.
        EXPECT_EQ(dsm->calls[0].detail, "cap=0x101 con=4");
        std::string setDetail;
        // A single value inside the mask needs no set, since there is nothing to narrow. For those
        // cases, and for failures found before the set, setDetail keeps its initial state.
        for (const auto& call : dsm->calls)
            if (call.name == "CAP SET") setDetail = call.detail;
        EXPECT_EQ(setDetail, c.setDetail);
        // The case without a container has nothing to release. For the others, a size of 0 shows
        // that the handle is dead, after failed negotiations as well as good ones.
        if (offered) {
            EXPECT_EQ(GlobalSize(offered), 0u) << "the layer releases the container";
        }
        EXPECT_EQ(TWAIN_CurrentState(), 4);
        CloseAll();
    }
    // At this level a failure is returned and noted without a message box. Showing it is left to
    // the acquisition.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TwainCapabilities, RestrictionOutsideStateFourAndWithoutMask) {
    // No source has been opened yet, so the call fails with note 7 before the mask matters.
    EXPECT_EQ(TWAIN_RestrictPixelTypes(5), 0);
    EXPECT_EQ(TWAIN_NotedError(), 7);
    OpenSource();
    // A zero mask means no restriction, not that nothing is allowed. It succeeds without asking
    // the source.
    EXPECT_EQ(TWAIN_RestrictPixelTypes(0), 1);
    EXPECT_TRUE(dsm->calls.empty());
    CloseAll();
}

TEST_F(TwainCapabilities, FailedRestrictionStopsTheAcquisitionBeforeEnabling) {
    // The source can give just type 2, bit value 4, while the acquisition below asks for bit value
    // 1, so they have nothing in common.
    Offer(TWON_ONEVALUE, [] { return oneValue(TWTY_UINT16, TWPT_RGB); });
    EXPECT_EQ(TWAIN_AcquireImages(window, 1u << TWPT_BW), nullptr);
    // The source is closed and then the manager, with no enabling call between. Opening is in this
    // list because the test does not go through OpenSource, which clears it.
    EXPECT_EQ(dsm->Names(),
              (std::vector<std::string>{"OPENDSM", "OPENDS", "CAP GET", "CLOSEDS", "CLOSEDSM"}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains("Failed to negotiate Pixel Type."));
    EXPECT_TRUE(boxes[0].text.contains("App and source found NO values in common"));
    // The note has to survive the closing calls so that the caller can still read the cause after
    // the acquisition has returned.
    EXPECT_EQ(TWAIN_NotedError(), 13);
}

TEST_F(TwainCapabilities, PutCapValueOnlyAtStateFour) {
    OpenSource();
    EXPECT_EQ(TWAIN_PutTransferCount(3), 1);
    ASSERT_EQ(dsm->calls.size(), 1u);
    EXPECT_EQ(dsm->calls[0].name, "CAP SET");
    // The count goes out as a one-value container of signed 16-bit type, holding the 3 that was
    // asked for.
    EXPECT_EQ(dsm->calls[0].detail, "cap=0x1 con=5 type=1 item=3");
    dsm->capSetRc = TWRC_FAILURE;
    EXPECT_EQ(TWAIN_PutPixelType(TWPT_GRAY), 0);

    // Starting the source moves it past state 4, where capabilities may no longer be set.
    dsm->silent = true;
    ASSERT_TRUE(TWAIN_StartSource(window));
    // Cleared so that the empty list below proves the late set was stopped before it reached the
    // source.
    dsm->calls.clear();
    EXPECT_EQ(TWAIN_PutCapValue(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_RGB), 0);
    EXPECT_TRUE(dsm->calls.empty());
    // Exactly one box is expected, so the set that the source refused at state 4 must have
    // returned 0 without a box.
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"Attempt to set capability outside State 4."});
    CloseAll();
}

TEST_F(TwainCapabilities, FetchCapValue) {
    uint16_t value = 0;
    EXPECT_EQ(TWAIN_FetchCapValue(ICAP_PIXELTYPE, TWTY_UINT16, &value), 0);
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"Attempt to get capability value below State 4."});
    // Clearing here lets the last box check of this test cover all the fetches made at state 4.
    boxes.clear();

    OpenSource();
    struct Case {
        const char* name;
        TW_UINT16 conType;
        std::function<HGLOBAL()> make;
        int result;
        uint16_t value;
    };
    const Case cases[] = {
        {"signed one value read as unsigned", TWON_ONEVALUE, [] { return oneValue(TWTY_INT16, 2); },
         1, 2},
        {"enumeration at its current index", TWON_ENUMERATION,
         [] {
             // The value is taken through the current index: index 1 of {0, 1, 2} gives 1.
             return listContainer(TWON_ENUMERATION, TWTY_UINT16, 3, {0, 1, 2}, 2, 1);
         },
         1, 1},
        {"current index outside the list", TWON_ENUMERATION,
         [] {
             // Indices count from zero, so 3 is the first one outside a list of three.
             return listContainer(TWON_ENUMERATION, TWTY_UINT16, 3, {0, 1, 2}, 2, 3);
         },
         0, 0},
        {"current index beyond the block", TWON_ENUMERATION,
         [] {
             // Index 5000 is below the claimed count of 100000, but the block holds three items.
             // Checking the index against the count alone would read past the block.
             return listContainer(TWON_ENUMERATION, TWTY_UINT16, 100000, {0, 1, 2}, 2, 5000);
         },
         0, 0},
        {"other item size", TWON_ONEVALUE, [] { return oneValue(TWTY_UINT32, 2); }, 0, 0},
        {"array", TWON_ARRAY, [] { return listContainer(TWON_ARRAY, TWTY_UINT16, 1, {2}); }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        offered = nullptr;
        Offer(c.conType, c.make);
        // Reset for each case, so a failed fetch cannot pass or fail on a value left by the one
        // before.
        value = 0;
        EXPECT_EQ(TWAIN_FetchCapValue(ICAP_PIXELTYPE, TWTY_UINT16, &value), c.result);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(GlobalSize(offered), 0u);
        // This fetch asks for the current value, while FetchCapRange asks with a plain get.
        EXPECT_EQ(dsm->calls.back().name, "CAP GETCURRENT");
    }
    Offer(TWON_ONEVALUE, [] { return oneValue(TWTY_UINT16, TWUN_PIXELS); });
    // The convenience fetch returns the value itself, so a failure can be told from a real value
    // just where 0 is not a valid answer.
    EXPECT_EQ(TWAIN_FetchUnits(), TWUN_PIXELS);
    dsm->capGetRc = TWRC_FAILURE;
    EXPECT_EQ(TWAIN_FetchBitDepth(), 0) << "a failed fetch reads as 0";
    // A container that comes with a failed answer is released and not read.
    dsm->hook = [this](const ScriptedCall& call, TW_MEMREF data) -> std::optional<TW_UINT16> {
        if (call.name != "CAP GETCURRENT") return std::nullopt;
        auto* cap = static_cast<TW_CAPABILITY*>(data);
        cap->ConType = TWON_ONEVALUE;
        // The container holds a non-zero value, so the 0 expected below shows that it was not
        // read, and the dead handle shows that it was still released.
        cap->hContainer = offered = oneValue(TWTY_UINT16, TWPT_RGB);
        return TWRC_FAILURE;
    };
    value = 0;
    EXPECT_EQ(TWAIN_FetchCapValue(ICAP_PIXELTYPE, TWTY_UINT16, &value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(GlobalSize(offered), 0u);
    dsm->hook = nullptr;

    dsm->calls.clear();
    // A null destination and item type 13 are both turned down before the source is asked. Between
    // them the two calls raise one box.
    EXPECT_EQ(TWAIN_FetchCapValue(ICAP_PIXELTYPE, TWTY_UINT16, nullptr), 0);
    EXPECT_EQ(TWAIN_FetchCapValue(ICAP_PIXELTYPE, 13, &value), 0);
    EXPECT_TRUE(dsm->calls.empty());
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"Assertion failed"});
    CloseAll();
}

// A range is read only from a whole TW_RANGE of 4-byte items; the container is released
// whatever it held.
TEST_F(TwainCapabilities, FetchCapRange) {
    uint32_t low = 0, high = 0, step = 0;
    EXPECT_EQ(TWAIN_FetchCapRange(ICAP_XRESOLUTION, &low, &high, &step), 0) << "below state 4";
    OpenSource();
    struct Case {
        const char* name;
        TW_UINT16 conType;
        std::function<HGLOBAL()> make;
        int result;
    };
    const Case cases[] = {
        {"range", TWON_RANGE, [] { return rangeContainer(TWTY_FIX32, 1, 1200, 1); }, 1},
        {"range cut short", TWON_RANGE, [] { return rangeContainer(TWTY_FIX32, 1, 1200, 1, 20); },
         0},
        {"range of 2-byte items", TWON_RANGE, [] { return rangeContainer(TWTY_UINT16, 1, 9, 1); },
         0},
        {"enumeration", TWON_ENUMERATION,
         [] {
             // The items have the 4-byte type a range needs, so this case fails on the container
             // type alone.
             return listContainer(TWON_ENUMERATION, TWTY_FIX32, 2, {75, 150}, 4);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        offered = nullptr;
        Offer(c.conType, c.make);
        low = high = step = 0;
        EXPECT_EQ(TWAIN_FetchCapRange(ICAP_XRESOLUTION, &low, &high, &step), c.result);
        // The three outputs are compared after success only. The test makes no promise about what
        // they hold after a failure.
        if (c.result) {
            EXPECT_EQ((std::vector<uint32_t>{low, high, step}),
                      (std::vector<uint32_t>{1, 1200, 1}));
        }
        EXPECT_EQ(GlobalSize(offered), 0u);
        EXPECT_EQ(dsm->calls.back().name, "CAP GET");
    }
    CloseAll();
}

// A range is offered step by step in its items' own arithmetic: fixed-point fractions and
// negative values too.
TEST_F(TwainCapabilities, FetchCapOfferStepsThroughARange) {
    OpenSource();
    auto fix32 = [](int whole, uint16_t fraction) {
        // The whole part sits in the low 16 bits and the fraction, in 1/65536 steps, in the high
        // 16. The cast through uint16_t stops a negative whole part from spreading its sign into
        // the fraction: -1 gives 0x0000FFFF.
        return uint32_t(uint16_t(int16_t(whole))) | uint32_t(fraction) << 16;
    };
    struct Case {
        const char* name;
        TW_UINT16 itemType;
        uint32_t low, high, step;
        std::vector<uint32_t> offer;
    };
    // Raw 32-bit arithmetic would fail here. A quarter is 0x4000, so 50.25 is 0x40000032, a larger
    // word than 51, which is 0x00000033. Adding 1 to the word for -1 would carry into the fraction
    // instead of giving 0.
    const Case cases[] = {
        {"whole resolutions",
         TWTY_FIX32,
         fix32(100, 0),
         fix32(300, 0),
         fix32(100, 0),
         {fix32(100, 0), fix32(200, 0), fix32(300, 0)}},
        {"quarter steps",
         TWTY_FIX32,
         fix32(50, 0),
         fix32(51, 0),
         fix32(0, 0x4000),
         {fix32(50, 0), fix32(50, 0x4000), fix32(50, 0x8000), fix32(50, 0xC000), fix32(51, 0)}},
        {"below zero",
         TWTY_FIX32,
         fix32(-1, 0),
         fix32(1, 0),
         fix32(1, 0),
         {fix32(-1, 0), fix32(0, 0), fix32(1, 0)}},
        {"signed integers", TWTY_INT32, uint32_t(-2), 2, 2, {uint32_t(-2), 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Offer(TWON_RANGE, [&] { return rangeContainer(c.itemType, c.low, c.high, c.step); });
        std::vector<uint32_t> values(16);
        const int count = TWAIN_FetchCapOffer(ICAP_XRESOLUTION, values.data(), int(values.size()));
        // A negative count would become a huge size in the resize below, so it has to stop the
        // test first.
        ASSERT_GE(count, 0);
        values.resize(std::size_t(count));
        // The upper bound belongs to the offer when a step lands on it, as 300 does when stepping
        // from 100 by 100.
        EXPECT_EQ(values, c.offer);
    }
    CloseAll();
}

TEST(TwainItems, SameItemSize) {
    struct Case {
        uint16_t a, b;
        int same;
    };
    // Signed and unsigned types of one width match, but width alone is not enough: TWTY_BOOL does
    // not match TWTY_UINT16, nor TWTY_FIX32 TWTY_UINT32. A type matches itself even when it is the
    // number 40.
    const Case cases[] = {{TWTY_INT16, TWTY_UINT16, 1}, {TWTY_INT8, TWTY_UINT8, 1},
                          {TWTY_INT32, TWTY_UINT32, 1}, {TWTY_INT16, TWTY_INT32, 0},
                          {TWTY_BOOL, TWTY_UINT16, 0},  {TWTY_FIX32, TWTY_UINT32, 0},
                          {TWTY_STR32, TWTY_STR32, 1},  {40, 40, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(TWAIN_SameItemSize(c.a, c.b), c.same) << c.a << " " << c.b;
}
