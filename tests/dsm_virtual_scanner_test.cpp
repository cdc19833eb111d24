// The virtual scanner through the manager: its pages, batches, settings, capabilities, events
// and window.
#include <QComboBox>
#include <QDialog>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <fstream>
#include <set>

#include "tests/dsm_fixture.h"

namespace {

// Takes the virtual scanner through whole sessions: OpenScanner receives the settings text, Enable
// starts the source with or without its window, MSG_XFERREADY announces pages, transfers are
// acknowledged by EndTransfer, and Close ends the session. RunBatch walks that loop to the end of
// a batch and records it in a Batch, while tests that must stop midway call Transfer and
// EndTransfer themselves. The derived fixtures add capability containers and the buttons of the
// scanner's dialog to the same sequence. The inherited pending_ record is shared by these steps,
// so it is cleared before a reset whose count is checked.
class ScannerTest : public DsmTest {
protected:
    // The pages of one batch without the window: the DIBs in order, null for a page that did
    // not come, with the return codes and the pending counts after each page.
    struct Batch {
        // The three vectors grow together, so index i means page i + 1 in each of them. A
        // cancelled or failed page still takes a slot here.
        std::vector<HGLOBAL> dibs;
        std::vector<TW_UINT16> codes;
        std::vector<int> pending;
        // The batch owns its handles and frees them on leaving scope. A copy would free them a
        // second time, which is why RunBatch fills one by reference, and bytes needed later must
        // be copied out while the batch lives.
        ~Batch() {
            for (HGLOBAL dib : dibs) GlobalFree(dib);
        }
    };
    // The source must have announced the batch first; if it has not, the assertion leaves this
    // method only and the caller goes on with an empty batch. A cancelled page is acknowledged
    // like a delivered one and the loop continues, whereas a failed page ends the loop through a
    // reset.
    void RunBatch(Batch& batch) {
        ASSERT_EQ(NextSourceEvent(), MSG_XFERREADY);
        // The bound turns a source whose pending count never reaches zero into a finished loop
        // instead of a hanging test. It cannot cut a valid batch short, because the scanner
        // rejects pages=1000.
        for (int page = 0; page < 1000; ++page) {
            HGLOBAL dib = nullptr;
            const TW_UINT16 rc = Transfer(dib);
            batch.codes.push_back(rc);
            batch.dibs.push_back(dib);
            if (rc == TWRC_FAILURE) {
                // Clearing the record first means that the count stored below was written by the
                // reset and is not left over from an earlier page. The reset drops the remaining
                // pages, so a failure on page 1 of 2 also ends with 0 pending.
                pending_ = TW_PENDINGXFERS{};
                EXPECT_EQ(Source(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending_), TWRC_SUCCESS);
                batch.pending.push_back(pending_.Count);
                return;
            }
            batch.pending.push_back(EndTransfer());
            if (batch.pending.back() == 0) return;
        }
    }
    // The caller owns the returned handle and must free it. The check is non-fatal because a fatal
    // gtest assertion cannot be used in a function that returns a value, so callers test the
    // handle for null themselves.
    HGLOBAL TakePage() {
        HGLOBAL dib = nullptr;
        EXPECT_EQ(Transfer(dib), TWRC_XFERDONE);
        return dib;
    }
    // The page as one scan delivers it.
    std::vector<uint8_t> ScanPage(const char* settings) {
        // The session is closed before the page is read, since a transferred DIB belongs to the
        // application and outlives the source. The bytes are copied before the batch frees the
        // handle. The result is the first page only, or empty if that page did not come.
        OpenScanner(settings);
        Enable(false);
        Batch batch;
        RunBatch(batch);
        Close();
        if (batch.dibs.empty() || !batch.dibs.front()) return {};
        return DibView(batch.dibs.front()).Bytes();
    }
};

TEST_F(ScannerTest, PagesHaveTheChosenSizeModeAndResolution) {
    struct Case {
        const char* settings;
        int width, height, bits, colours, pelsPerMeter;
    };
    // Pixels per metre are dpi / 0.0254, rounded: 150 gives 5905.5, so 5906, and 200 gives 7874.
    // The A4 width is 210 / 25.4 * 150 = 1240 pixels. The odd widths exercise row padding: 33
    // one-bit pixels need 5 bytes and are padded to 8, and 301 grey pixels are padded to 304.
    const Case cases[] = {
        {"", 1240, 1754, 24, 0, 5906},  // out of the box: A4 at 150 dpi
        {"dpi=300", 2480, 3508, 24, 0, 11811},
        {"mode=gray;width=301;height=200;dpi=300", 301, 200, 8, 256, 11811},
        {"mode=bw;width=33;height=10;dpi=200", 33, 10, 1, 2, 7874},
        {"mode=bw;width=1;height=1", 1, 1, 1, 2, 5906},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        OpenScanner(c.settings);
        Enable(false);
        ASSERT_EQ(NextSourceEvent(), MSG_XFERREADY);
        HGLOBAL dib = TakePage();
        ASSERT_NE(dib, nullptr);
        {
            // The inner block ends the view before GlobalFree releases the memory it reads.
            DibView view(dib);
            ASSERT_TRUE(view.Valid());
            const BITMAPINFOHEADER& h = view.Header();
            EXPECT_EQ(h.biSize, 40u);
            EXPECT_EQ(h.biWidth, c.width);
            EXPECT_EQ(h.biHeight, c.height);
            EXPECT_EQ(h.biPlanes, 1);
            EXPECT_EQ(h.biBitCount, c.bits);
            EXPECT_EQ(h.biCompression, BI_RGB);
            EXPECT_EQ(h.biClrUsed, uint32_t(c.colours));
            EXPECT_EQ(h.biXPelsPerMeter, c.pelsPerMeter);
            EXPECT_EQ(h.biYPelsPerMeter, c.pelsPerMeter);
            EXPECT_EQ(view.Stride() % 4, 0u);
            EXPECT_EQ(h.biSizeImage, view.Stride() * c.height);
            // A lower bound, because a global block may be larger than was asked for. For the 33
            // by 10 page it is 40 + 4 * 2 + 8 * 10 = 128 bytes.
            EXPECT_GE(view.Size(), 40 + 4u * c.colours + h.biSizeImage);
            for (int i = 0; i < c.colours; ++i) {
                // A two-colour table must hold black at index 0 and white at index 1, a 256-colour
                // table the grey equal to its index. The 24-bit cases have no table and skip the
                // loop.
                const uint8_t level = c.colours == 2 ? uint8_t(i * 255) : uint8_t(i);
                const RGBQUAD& q = view.Colours()[i];
                EXPECT_TRUE(q.rgbRed == level && q.rgbGreen == level && q.rgbBlue == level)
                    << "entry " << i;
            }
        }
        GlobalFree(dib);
        // Only the first page is taken. Where the settings leave the default of three pages, two
        // are still pending when the session closes.
        EndTransfer();
        Close();
    }
}

// A small colour page read back: white margins, the pure red patch of the chart, a grey ramp
// that rises from left to right, ink in the text area.
TEST_F(ScannerTest, ColourPageShowsChartRampAndText) {
    OpenScanner("pages=1;width=600;height=800");
    Enable(false);
    ASSERT_EQ(NextSourceEvent(), MSG_XFERREADY);
    HGLOBAL dib = TakePage();
    ASSERT_NE(dib, nullptr);
    {
        DibView view(dib);
        // A 24-bit DIB stores its pixels as blue, green, red, so the bytes are turned round here
        // to let the expectations read as r, g, b.
        auto pixel = [&](int x, int y) {
            const uint8_t* p = view.Row(y) + 3 * x;
            return std::array<int, 3>{p[2], p[1], p[0]};  // r, g, b
        };
        EXPECT_EQ(pixel(0, 0), (std::array<int, 3>{255, 255, 255}));
        EXPECT_EQ(pixel(599, 799), (std::array<int, 3>{255, 255, 255}));

        bool red = false;
        int rampRow = -1;
        // The scan stops once both features have been found, so neither one's exact row is fixed
        // by the test.
        for (int y = 0; y < 800 && (!red || rampRow < 0); ++y) {
            for (int x = 0; x < 600; ++x)
                if (pixel(x, y) == std::array<int, 3>{220, 30, 30}) red = true;
            // The ramp: grey everywhere inside the margins, from black to white.
            const auto left = pixel(50, y), right = pixel(549, y);
            // Columns 50 and 549 are the first and last inside the margins of a 600-pixel page.
            // Testing the two ends first spares most rows the full walk.
            if (left == std::array<int, 3>{0, 0, 0} && right == std::array<int, 3>{255, 255, 255}) {
                bool rising = true;
                // Equal neighbours are allowed: 500 columns share at most 256 grey levels, so a
                // strict rise is impossible.
                for (int x = 51; x < 550; ++x)
                    rising = rising && pixel(x, y)[0] >= pixel(x - 1, y)[0] &&
                             pixel(x, y)[0] == pixel(x, y)[2];
                if (rising) rampRow = y;
            }
        }
        EXPECT_TRUE(red);
        EXPECT_GE(rampRow, 0);

        // Counts pixels with a red value below 100 over 300 rows of 600, which is 180000 pixels.
        // The accepted range lies between 3600, so that blank paper fails, and 90000, so that a
        // mostly dark area fails.
        int ink = 0;
        for (int y = 400; y < 700; ++y)
            for (int x = 0; x < 600; ++x) ink += pixel(x, y)[0] < 100;
        EXPECT_GT(ink, 300 * 600 / 50);  // text covers a fair share of the lines
        EXPECT_LT(ink, 300 * 600 / 2);
    }
    GlobalFree(dib);
}

TEST_F(ScannerTest, PagesAreDeterministicAndDifferUnlessSame) {
    // Each call is a complete session of its own, so equal results mean that nothing carried over
    // from an earlier session, nor the time of the scan, shows in the page. The bytes are copied
    // out because the handles go with the batch when the lambda returns.
    auto pagesOf = [&](const char* settings) {
        OpenScanner(settings);
        Enable(false);
        Batch batch;
        RunBatch(batch);
        Close();
        std::vector<std::vector<uint8_t>> bytes;
        for (HGLOBAL dib : batch.dibs) bytes.push_back(DibView(dib).Bytes());
        return bytes;
    };
    const auto first = pagesOf("pages=2;width=200;height=300;mode=gray");
    const auto again = pagesOf("pages=2;width=200;height=300;mode=gray");
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first, again);
    EXPECT_NE(first[0], first[1]);
    const auto same = pagesOf("pages=2;width=200;height=300;mode=gray;same=1");
    ASSERT_EQ(same.size(), 2u);
    EXPECT_EQ(same[0], same[1]);
    // With same=1 the repeated page is page 1 of the ordinary run, not a separate picture.
    EXPECT_EQ(same[0], first[0]);
}

TEST_F(ScannerTest, BlackAndWhitePagesAreDitheredNotBlank) {
    const std::vector<uint8_t> page = ScanPage("mode=bw;width=400;height=500");
    ASSERT_FALSE(page.empty());
    // Past the header and the table: both colours occur, white far more than black.
    std::size_t black = 0, white = 0;
    // The pixels start at byte 48, after the 40-byte header and two 4-byte colour entries. A set
    // bit is index 1, which is white.
    for (std::size_t i = 48; i < page.size(); ++i)
        for (int bit = 0; bit < 8; ++bit) (page[i] >> bit & 1 ? white : black)++;
    EXPECT_GT(black, 1000u);
    EXPECT_GT(white, 3 * black);
}

TEST_F(ScannerTest, BatchReportsPendingPagesAsAFeeder) {
    OpenScanner();
    Enable(false);
    // With no settings given, the batch has the default three pages, and the count after a page
    // excludes that page: 2, 1, 0.
    Batch batch;
    RunBatch(batch);
    EXPECT_EQ(batch.codes, (std::vector<TW_UINT16>{TWRC_XFERDONE, TWRC_XFERDONE, TWRC_XFERDONE}));
    EXPECT_EQ(batch.pending, (std::vector<int>{2, 1, 0}));
    // The batch is over: no more transfers, and without its window the source asks to close.
    HGLOBAL dib = nullptr;
    EXPECT_EQ(Transfer(dib), TWRC_FAILURE);
    EXPECT_EQ(SourceCondition(), TWCC_SEQERROR);
    EXPECT_EQ(NextSourceEvent(), MSG_CLOSEDSREQ);
    Close();
}

TEST_F(ScannerTest, CancelAndFailListsAnswerThosePages) {
    OpenScanner("pages=5;width=50;height=50;cancel=2,3;fail=5");
    Enable(false);
    Batch batch;
    RunBatch(batch);
    EXPECT_EQ(batch.codes, (std::vector<TW_UINT16>{TWRC_XFERDONE, TWRC_CANCEL, TWRC_CANCEL,
                                                   TWRC_XFERDONE, TWRC_FAILURE}));
    // A cancelled page uses up its place, so the count still falls by one and the batch goes on.
    // The last 0 comes from the reset in RunBatch, as page 5 fails. Page numbers in the settings
    // start at 1, so pages 2 and 5 are dibs[1] and dibs[4].
    EXPECT_EQ(batch.pending, (std::vector<int>{4, 3, 2, 1, 0}));
    EXPECT_EQ(batch.dibs[1], nullptr);
    EXPECT_EQ(batch.dibs[4], nullptr);
    // The last page was not delivered, so the loop would go on: the source asks to close.
    EXPECT_EQ(NextSourceEvent(), MSG_CLOSEDSREQ);
    Close();
}

// A slow scanner: each page takes at least the set time, and the program's own events go on
// meanwhile, so its windows paint and take clicks while the page is made.
TEST_F(ScannerTest, DelaySpendsTheTimeOnEachPageWhileTheProgramRuns) {
    using Clock = std::chrono::steady_clock;
    OpenScanner("pages=2;width=20;height=20;delay=150");
    Enable(false);
    ASSERT_EQ(NextSourceEvent(), MSG_XFERREADY);
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        bool served = false;
        QTimer::singleShot(0, [&] { served = true; });
        const Clock::time_point start = Clock::now();
        HGLOBAL dib = nullptr;
        ASSERT_EQ(Transfer(dib), TWRC_XFERDONE);
        EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(150));
        EXPECT_TRUE(served);
        GlobalFree(dib);
        EndTransfer();
    }
    Close();
}

TEST_F(ScannerTest, FailedTransferKeepsItsConditionCode) {
    OpenScanner("pages=2;width=50;height=50;fail=1");
    Enable(false);
    ASSERT_EQ(NextSourceEvent(), MSG_XFERREADY);
    // The transfer is done by hand because RunBatch resets right after a failure, and the
    // condition code has to be read before another operation is sent to the source.
    HGLOBAL dib = nullptr;
    EXPECT_EQ(Transfer(dib), TWRC_FAILURE);
    EXPECT_EQ(dib, nullptr);
    EXPECT_EQ(SourceCondition(), TWCC_OPERATIONERROR);
    pending_ = TW_PENDINGXFERS{};
    EXPECT_EQ(Source(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending_), TWRC_SUCCESS);
    EXPECT_EQ(pending_.Count, 0);
    Close();
}

TEST_F(ScannerTest, BadSettingsAreReportedOnceAndIgnored) {
    struct Case {
        const char* settings;
        const char* complaint;
    };
    const Case cases[] = {
        {"pages=0", "bad value \"0\" for pages"},
        {"pages=abc", "bad value \"abc\" for pages"},
        {"pages=1000", "bad value \"1000\" for pages"},
        {"width=-5", "bad value \"-5\" for width"},
        {"dpi=99999", "bad value \"99999\" for dpi"},
        {"mode=cmyk", "bad value \"cmyk\" for mode"},
        {"same=2", "bad value \"2\" for same"},
        {"cancel=1,,2", "bad value \"1,,2\" for cancel"},
        {"fail=x", "bad value \"x\" for fail"},
        {"delay=-1", "bad value \"-1\" for delay"},
        {"delay=60001", "bad value \"60001\" for delay"},
        {"mode=\x1B"
         "c",
         "bad value \"\\x1Bc\" for mode"},  // a terminal reset, shown escaped
        {"colour=1", "unknown key \"colour\""},
        {"pages", "\"pages\" is not key=value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        const std::string settings = std::string(c.settings) + ";width=20;height=20";
        ::testing::internal::CaptureStderr();
        for (int open = 0; open < 2; ++open) {
            OpenScanner(settings.c_str());
            Enable(false);
            Batch batch;
            RunBatch(batch);
            EXPECT_EQ(batch.dibs.size(), 3u);  // the default number of pages stays
            Close();
        }
        const std::string errors = ::testing::internal::GetCapturedStderr();
        const std::size_t at = errors.find(c.complaint);
        EXPECT_NE(at, std::string::npos) << errors;
        EXPECT_EQ(errors.find(c.complaint, at + 1), std::string::npos) << "reported twice";
        EXPECT_NE(errors.find("VELORIN_VIRTUAL_SCANNER"), std::string::npos);
    }
}

TEST_F(ScannerTest, SettingsFileIsReadAndTheEnvironmentWins) {
    std::filesystem::create_directories(scratch_ / "config/velorin");
    std::ofstream(scratch_ / "config/velorin/virtual-scanner.ini")
        << "[VirtualScanner]\nPages=2\nMode=gray\nWidth=40\nHeight=30\nDelay=100\n";
    OpenScanner("mode=bw");
    Enable(false);
    Batch batch;
    const auto start = std::chrono::steady_clock::now();
    RunBatch(batch);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    ASSERT_EQ(batch.dibs.size(), 2u);
    DibView view(batch.dibs[0]);
    EXPECT_EQ(view.Header().biBitCount, 1);
    EXPECT_EQ(view.Header().biWidth, 40);
    Close();
}

// A settings file past 1 MB is passed over with its size said: the scanner's own defaults hold.
TEST_F(ScannerTest, ASettingsFilePastOneMegabyteIsPassedOverWithItsSize) {
    std::filesystem::create_directories(scratch_ / "config/velorin");
    const std::filesystem::path file = scratch_ / "config/velorin/virtual-scanner.ini";
    std::ofstream(file) << "[VirtualScanner]\nPages=2\n;";
    std::filesystem::resize_file(file, 2 << 20);
    ::testing::internal::CaptureStderr();
    OpenScanner("width=20;height=20");
    Enable(false);
    Batch batch;
    RunBatch(batch);
    EXPECT_EQ(batch.dibs.size(), 3u);  // the default, not the file's 2
    Close();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("virtual-scanner.ini: 2097152 bytes, too large for a settings file (at "
                          "most 1048576), ignored"),
              std::string::npos)
        << errors;
    EXPECT_EQ(std::filesystem::file_size(file), 2u << 20);
}

// Reads a capability with the given message: the container type and its items, with the
// current index for an enumeration.
struct CapabilityAnswer {
    // The initial values describe a refused request, which is what Get returns when the source
    // fails: no items and no container type. The index stays -1 for a single value.
    TW_UINT16 rc = TWRC_FAILURE;
    TW_UINT16 conType = 0;
    TW_UINT16 itemType = 0;
    std::vector<int> items;
    int current = -1;
};

// Packs and unpacks TWAIN containers by byte offset. Both start with a 2-byte item type; a single
// value follows at offset 2, while an enumeration has its count at 2, the current index at 6, the
// default index at 10 and its items from 14 on. Items are handled as 16-bit values.
class CapabilityTest : public ScannerTest {
protected:
    // On success the source hands over a container that the caller must free, which is done here
    // once the items have been copied. On failure nothing is unpacked, and the caller can still
    // ask for the condition code.
    CapabilityAnswer Get(TW_UINT16 cap, TW_UINT16 msg) {
        TW_CAPABILITY capability{cap, TWON_DONTCARE, nullptr};
        CapabilityAnswer answer;
        answer.rc = Source(DG_CONTROL, DAT_CAPABILITY, msg, &capability);
        if (answer.rc != TWRC_SUCCESS) return answer;
        answer.conType = capability.ConType;
        // The record is packed: its handle is copied out before it is used.
        const HGLOBAL container = capability.hContainer;
        EXPECT_NE(container, nullptr);
        const auto* block = static_cast<const uint8_t*>(GlobalLock(container));
        std::memcpy(&answer.itemType, block, 2);
        // The item type decides the sign: the bits 0xFFFF read as -1 for TWTY_INT16, which the
        // transfer count needs, and as 65535 otherwise. Copying with memcpy avoids a misaligned
        // read from the packed block.
        auto item = [&](const uint8_t* at) {
            int16_t v16;
            std::memcpy(&v16, at, 2);
            return answer.itemType == TWTY_INT16 ? int(v16) : int(uint16_t(v16));
        };
        if (capability.ConType == TWON_ONEVALUE) {
            answer.items.push_back(item(block + 2));
        } else if (capability.ConType == TWON_ENUMERATION) {
            uint32_t count, current;
            std::memcpy(&count, block + 2, 4);
            std::memcpy(&current, block + 6, 4);
            answer.current = int(current);
            // For three items the block must hold at least 14 + 2 * 3 = 20 bytes.
            EXPECT_GE(GlobalSize(container), 14 + 2 * count);
            for (uint32_t i = 0; i < count; ++i) answer.items.push_back(item(block + 14 + 2 * i));
        }
        GlobalUnlock(container);
        GlobalFree(container);
        return answer;
    }
    // The item type is a separate argument so that a test can send a value under a type that does
    // not fit the capability. For MSG_SET the container stays the caller's, so it is freed here
    // whether the source accepts it or not.
    TW_UINT16 SetOne(TW_UINT16 cap, TW_UINT16 itemType, int32_t value) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TW_ONEVALUE));
        auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(block));
        one->ItemType = itemType;
        one->Item = TW_UINT32(value);
        GlobalUnlock(block);
        TW_CAPABILITY capability{cap, TWON_ONEVALUE, block};
        const TW_UINT16 rc = Source(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
        GlobalFree(block);
        return rc;
    }
    // An enumeration as the layer sends it back after filtering; count may lie.
    TW_UINT16 SetEnumeration(TW_UINT16 cap, std::vector<uint16_t> items, uint32_t count) {
        // The block is sized by the real items, not by count. One item with a count of 100000
        // therefore gives a 16-byte request that claims far more than it holds.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 14 + 2 * items.size());
        auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
        const uint16_t type = TWTY_UINT16;
        // Written as both the current and the default index, meaning that neither is set, so the
        // source has to choose the current value itself.
        const uint32_t none = 0xFFFFFFFF;
        std::memcpy(bytes, &type, 2);
        std::memcpy(bytes + 2, &count, 4);
        std::memcpy(bytes + 6, &none, 4);
        std::memcpy(bytes + 10, &none, 4);
        std::memcpy(bytes + 14, items.data(), 2 * items.size());
        GlobalUnlock(block);
        TW_CAPABILITY capability{cap, TWON_ENUMERATION, block};
        const TW_UINT16 rc = Source(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
        GlobalFree(block);
        return rc;
    }
    // Sent in requests that bring no container. The source replaces it with the container type it
    // chose, which Get passes on as conType.
    static constexpr TW_UINT16 TWON_DONTCARE = 0xFFFF;
};

TEST_F(CapabilityTest, OffersPixelTypesBitDepthUnitsAndTransferCount) {
    OpenScanner();
    const CapabilityAnswer pixelTypes = Get(ICAP_PIXELTYPE, MSG_GET);
    EXPECT_EQ(pixelTypes.conType, TWON_ENUMERATION);
    EXPECT_EQ(pixelTypes.itemType, TWTY_UINT16);
    EXPECT_EQ(pixelTypes.items, (std::vector<int>{TWPT_BW, TWPT_GRAY, TWPT_RGB}));
    // This is an index into the list, not a pixel type. The third entry is TWPT_RGB, matching the
    // default colour mode.
    EXPECT_EQ(pixelTypes.current, 2);
    EXPECT_EQ(Get(ICAP_PIXELTYPE, MSG_GETCURRENT).items, std::vector<int>{TWPT_RGB});
    EXPECT_EQ(Get(ICAP_BITDEPTH, MSG_GETCURRENT).items, std::vector<int>{24});
    EXPECT_EQ(Get(ICAP_UNITS, MSG_GET).items,
              (std::vector<int>{TWUN_INCHES, TWUN_CENTIMETERS, TWUN_PIXELS}));
    const CapabilityAnswer count = Get(CAP_XFERCOUNT, MSG_GET);
    EXPECT_EQ(count.conType, TWON_ONEVALUE);
    EXPECT_EQ(count.itemType, TWTY_INT16);
    // In TWAIN a transfer count of -1 means as many pages as there are.
    EXPECT_EQ(count.items, std::vector<int>{-1});

    constexpr TW_UINT16 Brightness = 0x1101;  // no capability of this scanner
    EXPECT_EQ(Get(Brightness, MSG_GET).rc, TWRC_FAILURE);
    EXPECT_EQ(SourceCondition(), TWCC_BADCAP);
    Close();
}

TEST_F(CapabilityTest, SettingValuesChangesThePages) {
    OpenScanner("width=30;height=20");
    EXPECT_EQ(SetOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_GRAY), TWRC_SUCCESS);
    // Choosing grey moves the bit depth to 8 with it. Afterwards 8 is accepted again and 24 is
    // refused, because the depth must suit the current pixel type.
    EXPECT_EQ(Get(ICAP_BITDEPTH, MSG_GETCURRENT).items, std::vector<int>{8});
    EXPECT_EQ(SetOne(ICAP_BITDEPTH, TWTY_UINT16, 8), TWRC_SUCCESS);
    EXPECT_EQ(SetOne(ICAP_BITDEPTH, TWTY_UINT16, 24), TWRC_FAILURE);
    EXPECT_EQ(SourceCondition(), TWCC_BADVALUE);
    EXPECT_EQ(SetOne(ICAP_UNITS, TWTY_UINT16, TWUN_CENTIMETERS), TWRC_SUCCESS);
    EXPECT_EQ(Get(ICAP_UNITS, MSG_GETCURRENT).items, std::vector<int>{TWUN_CENTIMETERS});
    EXPECT_EQ(SetOne(CAP_XFERCOUNT, TWTY_INT16, 2), TWRC_SUCCESS);
    EXPECT_EQ(SetOne(CAP_XFERCOUNT, TWTY_INT16, 0), TWRC_FAILURE);
    // The bits of a fixed-point number are no pixel type, whatever integer they happen to spell.
    EXPECT_EQ(SetOne(ICAP_PIXELTYPE, TWTY_FIX32, TWPT_RGB), TWRC_FAILURE);
    EXPECT_EQ(SourceCondition(), TWCC_BADVALUE);

    Enable(false);
    // Capabilities are set only before the source is enabled.
    EXPECT_EQ(SetOne(CAP_XFERCOUNT, TWTY_INT16, 3), TWRC_FAILURE);
    EXPECT_EQ(SourceCondition(), TWCC_SEQERROR);
    // Reading stays allowed in the enabled state, and the grey chosen earlier is still in force.
    EXPECT_EQ(Get(ICAP_PIXELTYPE, MSG_GETCURRENT).items, std::vector<int>{TWPT_GRAY});

    Batch batch;
    RunBatch(batch);
    // The refused change to 3 must leave the limit at 2, and 3 would match the default page count,
    // so a batch of two pages shows both that the limit works and that the late change had no
    // effect.
    ASSERT_EQ(batch.dibs.size(), 2u);  // three pages, two asked for
    EXPECT_EQ(DibView(batch.dibs[0]).Header().biBitCount, 8);
    Close();
}

namespace {

// A pixel of a 1-, 8- or 24-bit DIB row, as one number.
uint32_t PixelAt(const DibView& dib, int x, int y) {
    const uint8_t* row = dib.Row(y);
    switch (dib.Header().biBitCount) {
        case 1:
            return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case 8:
            return row[x];
        default:
            return uint32_t(row[3 * x]) | uint32_t(row[3 * x + 1]) << 8 |
                   uint32_t(row[3 * x + 2]) << 16;
    }
}

TW_FIX32 Whole(int value) {
    return TW_FIX32{TW_INT16(value), 0};
}

}  // namespace

// The resolution is offered as a range, any value of which is taken; a frame of the image
// layout cuts every page: its pixels are the whole page's from the frame's corner on, white
// where it reaches beyond the page, in each pixel type.
TEST_F(CapabilityTest, TheResolutionRangeAndAFrameOfTheGlass) {
    struct Frame {
        int left, top, right, bottom;  // pixels
    };
    const Frame frames[] = {{13, 7, 63, 37}, {100, 60, 130, 90}};
    for (const TW_UINT16 pixelType : {TWPT_BW, TWPT_GRAY, TWPT_RGB}) {
        SCOPED_TRACE(pixelType);
        // The whole page of 120 x 80 pixels at 100 dpi.
        OpenScanner("pages=1;width=120;height=80;dpi=100");
        ASSERT_EQ(SetOne(ICAP_PIXELTYPE, TWTY_UINT16, pixelType), TWRC_SUCCESS);
        Enable(false);
        Batch whole;
        RunBatch(whole);
        Close();
        ASSERT_EQ(whole.dibs.size(), 1u);
        const DibView page(whole.dibs[0]);
        const uint32_t white = pixelType == TWPT_BW ? 1 : pixelType == TWPT_GRAY ? 255 : 0xFFFFFF;

        for (const Frame& f : frames) {
            SCOPED_TRACE(f.left);
            OpenScanner("pages=1;width=120;height=80;dpi=100");
            ASSERT_EQ(SetOne(ICAP_PIXELTYPE, TWTY_UINT16, pixelType), TWRC_SUCCESS);
            ASSERT_EQ(SetOne(ICAP_UNITS, TWTY_UINT16, TWUN_PIXELS), TWRC_SUCCESS);
            TW_IMAGELAYOUT layout{
                {Whole(f.left), Whole(f.top), Whole(f.right), Whole(f.bottom)}, 1, 1, 1};
            ASSERT_EQ(Source(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout), TWRC_SUCCESS);
            TW_IMAGELAYOUT answer{};
            ASSERT_EQ(Source(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &answer), TWRC_SUCCESS);
            EXPECT_EQ(answer.Frame.Right.Whole, f.right);
            Enable(false);
            EXPECT_EQ(Source(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout), TWRC_FAILURE);
            EXPECT_EQ(SourceCondition(), TWCC_SEQERROR);
            Batch part;
            RunBatch(part);
            Close();
            ASSERT_EQ(part.dibs.size(), 1u);
            const DibView cut(part.dibs[0]);
            ASSERT_EQ(cut.Header().biWidth, f.right - f.left);
            ASSERT_EQ(cut.Header().biHeight, f.bottom - f.top);
            int differing = 0;
            for (int y = 0; y < f.bottom - f.top; ++y)
                for (int x = 0; x < f.right - f.left; ++x) {
                    const int px = f.left + x, py = f.top + y;
                    const uint32_t expected = px < 120 && py < 80 ? PixelAt(page, px, py) : white;
                    differing += PixelAt(cut, x, y) != expected;
                }
            EXPECT_EQ(differing, 0);
        }
    }

    OpenScanner();
    TW_CAPABILITY capability{ICAP_XRESOLUTION, TWON_DONTCARE, nullptr};
    ASSERT_EQ(Source(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &capability), TWRC_SUCCESS);
    ASSERT_EQ(capability.ConType, TWON_RANGE);
    const HGLOBAL container = capability.hContainer;
    TW_RANGE range{};
    std::memcpy(&range, GlobalLock(container), sizeof range);
    GlobalUnlock(container);
    GlobalFree(container);
    // The container's structures are packed: their fields are read by value, never bound.
    const uint32_t low = range.MinValue, high = range.MaxValue, step = range.StepSize;
    EXPECT_EQ(low, 10u);  // whole numbers: the fraction's half is 0
    EXPECT_EQ(high, 2400u);
    EXPECT_EQ(step, 1u);
    EXPECT_EQ(SetOne(ICAP_XRESOLUTION, TWTY_FIX32, 333), TWRC_SUCCESS);
    EXPECT_EQ(SetOne(ICAP_XRESOLUTION, TWTY_FIX32, 5000), TWRC_FAILURE);
    // The glass is 216 x 356 mm: 9 inches reach past it.
    TW_IMAGELAYOUT beyond{{Whole(0), Whole(0), Whole(9), Whole(1)}, 1, 1, 1};
    EXPECT_EQ(Source(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &beyond), TWRC_FAILURE);
    EXPECT_EQ(SourceCondition(), TWCC_BADVALUE);
    Close();
}

TEST_F(CapabilityTest, AFilteredListNarrowsThePixelTypes) {
    OpenScanner();
    // What the layer sends after restricting to black and white or grey, indexes unset.
    EXPECT_EQ(SetEnumeration(ICAP_PIXELTYPE, {TWPT_BW, TWPT_GRAY}, 2), TWRC_SUCCESS);
    const CapabilityAnswer answer = Get(ICAP_PIXELTYPE, MSG_GET);
    EXPECT_EQ(answer.items, (std::vector<int>{TWPT_BW, TWPT_GRAY}));
    // Colour was current and is no longer in the list, so the current value must move to one that
    // is; with the indexes unset, the first entry is expected. The answer holds an index, hence
    // the lookup.
    EXPECT_EQ(answer.items[std::size_t(answer.current)], TWPT_BW);
    EXPECT_EQ(SetOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_RGB), TWRC_FAILURE);

    // A count beyond the block, or nothing acceptable, is refused.
    EXPECT_EQ(SetEnumeration(ICAP_PIXELTYPE, {TWPT_GRAY}, 100000), TWRC_FAILURE);
    EXPECT_EQ(SourceCondition(), TWCC_BADVALUE);
    // The value 7 is none of the three pixel types offered. Accepting the list would leave no
    // choice at all, so the request fails as a whole.
    EXPECT_EQ(SetEnumeration(ICAP_PIXELTYPE, {7}, 1), TWRC_FAILURE);

    // A reset lifts the restriction, so colour is offered again below. It also answers with a
    // container, which the caller has to free as after a get.
    TW_CAPABILITY reset{ICAP_PIXELTYPE, TWON_DONTCARE, nullptr};
    EXPECT_EQ(Source(DG_CONTROL, DAT_CAPABILITY, MSG_RESET, &reset), TWRC_SUCCESS);
    const HGLOBAL resetContainer = reset.hContainer;
    GlobalFree(resetContainer);
    EXPECT_EQ(Get(ICAP_PIXELTYPE, MSG_GET).items.size(), 3u);
    Close();
}

TEST_F(ScannerTest, SourceTripletsOutOfSequenceFail) {
    OpenScanner();
    MSG foreign{};
    TW_EVENT event{&foreign, MSG_NULL};
    HGLOBAL dib = nullptr;
    TW_USERINTERFACE ui{};
    // Before enabling: no events, no transfers, no disabling.
    EXPECT_EQ(Source(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_FAILURE);
    EXPECT_EQ(SourceCondition(), TWCC_SEQERROR);
    EXPECT_EQ(Transfer(dib), TWRC_FAILURE);
    EXPECT_EQ(SourceCondition(), TWCC_SEQERROR);
    EXPECT_EQ(Source(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_FAILURE);
    EXPECT_EQ(SourceCondition(), TWCC_SEQERROR);
    EXPECT_EQ(Source(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending_), TWRC_FAILURE);
    // An unknown data type is a protocol error, not a sequence error, even though the source is
    // also in a state where most requests are refused.
    EXPECT_EQ(Source(DG_CONTROL, 0x0777, MSG_GET, &pending_), TWRC_FAILURE);
    EXPECT_EQ(SourceCondition(), TWCC_BADPROTOCOL);

    Enable(false);
    EXPECT_EQ(Source(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_FAILURE);
    EXPECT_EQ(SourceCondition(), TWCC_SEQERROR);
    // A message for another window is not the source's; the source may not close while enabled.
    EXPECT_EQ(Source(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_NOTDSEVENT);
    EXPECT_EQ(event.TWMessage, MSG_NULL);
    // The refusal comes from the manager, so its own condition code is read here and not the
    // source's.
    EXPECT_EQ(Manager(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source_), TWRC_FAILURE);
    EXPECT_EQ(ManagerCondition(), TWCC_SEQERROR);
    Close();
}

class ScannerWindowTest : public ScannerTest {
protected:
    // The window is looked up by its title at every call and no pointer is kept, so a null result
    // after Close shows that it is gone.
    QDialog* ScannerWindow() {
        return FindWindow<QDialog>(QString::fromUtf8("Виртуальный сканер"));
    }
    // The click runs its handlers before this returns, and Qt ignores a click on a disabled
    // button. A failed assertion ends only this helper, so the test carries on and fails at its
    // next expectation.
    void Press(const char* text) {
        QDialog* dialog = ScannerWindow();
        ASSERT_NE(dialog, nullptr);
        QPushButton* button = FindButton(dialog, QString::fromUtf8(text));
        ASSERT_NE(button, nullptr);
        button->click();
    }
};

TEST_F(ScannerWindowTest, WindowShowsAboveTheProgramsAlwaysOnTopWindow) {
    QWidget program;
    program.setWindowFlag(Qt::WindowStaysOnTopHint);
    program.show();
    TWindowHandle handle(&program);
    OpenScanner();
    Enable(true, handle.Handle());
    QDialog* dialog = ScannerWindow();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    // The native window must exist before its transient parent can be read. That link keeps the
    // dialog above the program's window, and the dialog also needs the stay-on-top hint, as an
    // ordinary window would sit below one that has it.
    ASSERT_NE(dialog->windowHandle(), nullptr);
    EXPECT_EQ(dialog->windowHandle()->transientParent(), program.windowHandle());
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    // The program disables its window while it waits for the pages; the scanner's window must
    // stay usable all the same.
    program.setEnabled(false);
    // Disabling a QWidget disables its child widgets too, so the tie between the two windows must
    // not pass that state on to the dialog.
    EXPECT_TRUE(dialog->isEnabled());
    Press("Сканировать");
    EXPECT_EQ(NextSourceEvent(), MSG_XFERREADY);
    Close();
    EXPECT_EQ(ScannerWindow(), nullptr);
}

TEST_F(ScannerWindowTest, ScanUsesTheWindowsChoicesAndRemembersThem) {
    OpenScanner("width=40;height=30");
    Enable(true);
    QDialog* dialog = ScannerWindow();
    ASSERT_NE(dialog, nullptr);
    // Nothing is posted until the operator presses a button.
    EXPECT_EQ(NextSourceEvent(), 0xFFFF);
    dialog->findChild<QSpinBox*>()->setValue(2);
    auto combos = dialog->findChildren<QComboBox*>();
    // The boxes are told apart by the entries they hold, not by their order. findText returns -1
    // where an entry is missing, which leaves the other boxes as they were.
    for (QComboBox* combo : combos) {
        const int gray = combo->findText(QString::fromUtf8("Оттенки серого"));
        if (gray >= 0) combo->setCurrentIndex(gray);
        const int dpi = combo->findText("300");
        if (dpi >= 0) combo->setCurrentIndex(dpi);
    }
    Press("Сканировать");
    Batch batch;
    RunBatch(batch);
    ASSERT_EQ(batch.dibs.size(), 2u);
    DibView view(batch.dibs[0]);
    EXPECT_EQ(view.Header().biBitCount, 8);
    EXPECT_EQ(view.Header().biXPelsPerMeter, 11811);
    // With its window the source waits for the next press instead of asking to close.
    EXPECT_EQ(NextSourceEvent(), 0xFFFF);
    // A second press starts a new batch in the same session. It is closed before any page is
    // taken, and the request to close must still arrive.
    Press("Сканировать");
    EXPECT_EQ(NextSourceEvent(), MSG_XFERREADY);
    Press("Закрыть");
    EXPECT_EQ(NextSourceEvent(), MSG_CLOSEDSREQ);
    Close();

    // The file did not exist before this test, so the three values found in it were written by the
    // scanner from the choices made in the window.
    std::ifstream ini(scratch_ / "config/velorin/virtual-scanner.ini");
    std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Pages=2"), std::string::npos) << text;
    EXPECT_NE(text.find("Mode=gray"), std::string::npos) << text;
    EXPECT_NE(text.find("Dpi=300"), std::string::npos) << text;
}

TEST_F(ScannerWindowTest, WindowStoresOnlyWhatTheOperatorChangedFromTheEnvironment) {
    std::filesystem::create_directories(scratch_ / "config/velorin");
    std::ofstream(scratch_ / "config/velorin/virtual-scanner.ini")
        << "[VirtualScanner]\nPages=4\nDpi=100\nMode=rgb\n";
    // The variable's pages and resolution are kept; its mode is changed in the window.
    OpenScanner("pages=2;dpi=50;mode=gray;width=40;height=30");
    Enable(true);
    QDialog* dialog = ScannerWindow();
    ASSERT_NE(dialog, nullptr);
    // Mode is the only choice touched. It differs in all three places: rgb in the file, gray in
    // the variable, bw in the window.
    for (QComboBox* combo : dialog->findChildren<QComboBox*>()) {
        const int bw = combo->findText(QString::fromUtf8("Чёрно-белый"));
        if (bw >= 0) combo->setCurrentIndex(bw);
    }
    Press("Сканировать");
    Batch batch;
    RunBatch(batch);
    EXPECT_EQ(batch.dibs.size(), 2u);
    Close();

    std::ifstream ini(scratch_ / "config/velorin/virtual-scanner.ini");
    std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
    // The batch used the variable's 2 pages, yet the file keeps its 4 pages and 100 dpi. Writing
    // back everything the window showed would have replaced them with 2 and 50.
    EXPECT_NE(text.find("Pages=4"), std::string::npos) << text;
    EXPECT_NE(text.find("Dpi=100"), std::string::npos) << text;
    EXPECT_NE(text.find("Mode=bw"), std::string::npos) << text;
}

// While a batch runs with the window shown, "Отмена" drops the page under way and ends the
// batch, the pages before kept; closing the window lets the page under way arrive and ends
// the batch after it, and the source then asks to be closed.
TEST_F(ScannerWindowTest, CancelOrCloseDuringTheBatchEndsIt) {
    struct Case {
        const char* press;
        TW_UINT16 secondPage;
        TW_UINT16 afterBatch;
    } cases[] = {{"Отмена", TWRC_CANCEL, 0xFFFF}, {"Закрыть", TWRC_XFERDONE, MSG_CLOSEDSREQ}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press);
        OpenScanner("pages=5;width=40;height=30");
        Enable(true);
        QDialog* dialog = ScannerWindow();
        ASSERT_NE(dialog, nullptr);
        QPushButton* scan = FindButton(dialog, QString::fromUtf8("Сканировать"));
        QPushButton* cancel = FindButton(dialog, QString::fromUtf8("Отмена"));
        dialog->activateWindow();
        // Qt gives a widget keyboard focus only in an active window, so the test waits for
        // activation before it sets the focus whose movement it follows.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        scan->setFocus();
        Press("Сканировать");
        ASSERT_EQ(NextSourceEvent(), MSG_XFERREADY);
        HGLOBAL dib = nullptr;
        ASSERT_EQ(Transfer(dib), TWRC_XFERDONE);
        GlobalFree(dib);
        ASSERT_EQ(EndTransfer(), 4);
        // Pressed while the second page is made. The focus went from "Сканировать" to "Отмена",
        // not to "Закрыть", where Enter would close the source.
        QWidget* focused = nullptr;
        // The zero timer fires when events are next processed, which happens inside the Transfer
        // call below while the page is being made. The captured locals are still alive then. The
        // focus is noted before the press, because it has moved back by the time the batch is
        // over.
        QTimer::singleShot(0, [&] {
            focused = dialog->focusWidget();
            Press(c.press);
        });
        EXPECT_EQ(Transfer(dib), c.secondPage);
        if (dib) GlobalFree(dib);
        // Ordinarily three pages would remain after the second of five. Either button brings the
        // count to 0 at once.
        ASSERT_EQ(EndTransfer(), 0);
        // After "Отмена" the source stays open with no event waiting, while "Закрыть" leads to the
        // request to close.
        EXPECT_EQ(NextSourceEvent(), c.afterBatch);
        EXPECT_EQ(focused, cancel);
        // The window is ready for another batch, its focus back on "Сканировать".
        EXPECT_TRUE(scan->isEnabled());
        EXPECT_FALSE(cancel->isEnabled());
        EXPECT_EQ(dialog->focusWidget(), scan);
        Close();
    }
}

TEST_F(ScannerWindowTest, ClosingTheWindowAsksToCloseTheSource) {
    OpenScanner();
    Enable(true);
    ASSERT_NE(ScannerWindow(), nullptr);
    // Closing the dialog directly, as from its title bar, must lead to the same request as the
    // "Закрыть" button, even when no batch has been started.
    ScannerWindow()->close();
    EXPECT_EQ(NextSourceEvent(), MSG_CLOSEDSREQ);
    // The window stays until the application disables the source.
    EXPECT_NE(ScannerWindow(), nullptr);
    Close();
    EXPECT_EQ(ScannerWindow(), nullptr);
}

}  // namespace
