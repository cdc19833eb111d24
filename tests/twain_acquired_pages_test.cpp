// Taking the pages of an acquisition against a scripted source whose window is hidden: what is
// kept, what is named, the state after each way a scan can go wrong, and that the next scan
// in the same process works.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QTimer>
#include <fstream>
#include <numeric>
#include <stdexcept>
#include <string>

#include "platform/gdi/bitmap.h"
#include "tests/support/scan_watchdog.h"
#include "tests/support/twain_fixture.h"
#include "twain/acquired_pages.h"

namespace {

using Numbers = std::vector<int>;

class AcquiredPages : public TwainFixture {
protected:
    void SetUp() override {
        TwainFixture::SetUp();
        TWAIN_HideSourceUI(1);
    }

    // One acquisition with a handler that paints each page and notes its number; a scan that
    // has not ended after 10 s is ended through the quit message and counts as hung.
    // asTheyArrive: each page is handed over inside its transfer, while the list stays empty.
    TAcquisitionOutcome Scan(const std::function<void(const TAcquiredPage&)>& before = {},
                             bool asTheyArrive = false) {
        kept.clear();
        const TScanWatchdog watchdog;
        TBitmap bitmap;
        const TPageHandler handler = [&](TAcquiredPage& page) {
            if (asTheyArrive) {
                EXPECT_EQ(TWAIN_ImageCount(), 0) << "the page went into the list";
            }
            if (before) before(page);
            page.PaintInto(bitmap);
            kept.push_back(page.Number());
            return TPageVerdict::Kept;
        };
        TAcquisitionOutcome outcome = asTheyArrive ? AcquirePagesAsTheyArrive(window, 0, handler)
                                                   : AcquirePages(window, 0, handler);
        EXPECT_FALSE(watchdog.Fired()) << "the batch did not end";
        return outcome;
    }

    Numbers kept;
};

}  // namespace

TEST_F(AcquiredPages, EveryWayABatchEndsKeepsItsGoodPagesAndNamesTheRest) {
    const TW_UINT16 D = TWRC_XFERDONE, C = TWRC_CANCEL, F = TWRC_FAILURE;
    struct Case {
        const char* name;
        std::function<void(ScriptedManager&)> script;
        std::function<void(const TAcquiredPage&)> handler;  // runs before the page is kept
        Numbers kept;
        std::vector<std::string> lines;  // the operator's lines, cancelled pages included
        bool lost;
        const char* reported;  // a text the report box shows, or none
    };
    const Case cases[] = {
        {"bad last page",
         [](ScriptedManager& m) {
             m.batches = {{ScriptedPage{}, ScriptedPage{}, DamagedPage()}};
         },
         {},
         {1, 2},
         {"Страница 3 получена от сканера повреждённой и не сохранена."},
         true,
         nullptr},
        {"bad middle page",
         [](ScriptedManager& m) {
             m.batches = {{ScriptedPage{}, DamagedPage(), ScriptedPage{}}};
         },
         {},
         {1, 3},
         {"Страница 2 получена от сканера повреждённой и не сохранена."},
         true,
         nullptr},
        {"failed transfer mid-batch",
         [&](ScriptedManager& m) {
             m.batches = {Pages({D, F, D})};
         },
         {},
         {1},
         {"Страница 2 не получена: сканер сообщил об ошибке передачи."},
         true,
         nullptr},
        {"cancelled last page",
         [&](ScriptedManager& m) {
             m.batches = {Pages({D, C})};
         },
         {},
         {1},
         {"Страница 2 отменена на сканере."},
         false,
         nullptr},
        {"exception from the manager",
         [&](ScriptedManager& m) {
             m.batches = {Pages({D, D, D})};
             m.hook = RaiseAtTransfer(2);
         },
         {},
         {1},
         {"Страница 2 не получена: сканер сообщил об ошибке передачи."},
         true,
         "driver fault"},
        {"exception from the page handling",
         [&](ScriptedManager& m) {
             m.batches = {Pages({D, D, D})};
         },
         [](const TAcquiredPage& page) {
             if (page.Number() == 2) throw std::runtime_error("handler fault");
         },
         {1, 3},
         {"Страница 2 не сохранена из-за ошибки."},
         true,
         "handler fault"},
        {"a feeder with more than one scan takes",
         [](ScriptedManager& m) {
             ScriptedPage tiny;
             tiny.width = tiny.height = 1;
             m.batches = {std::vector<ScriptedPage>(1001, tiny)};
         },
         {},
         [] {
             Numbers all(999);
             std::iota(all.begin(), all.end(), 1);
             return all;
         }(),
         {"После страницы 999 пакет остановлен: за одно сканирование принимается не больше 999 "
          "страниц, остальные листы не отсканированы."},
         true,
         nullptr},
        {"MSG_ENDXFER refused after page 1 of 3",
         [&](ScriptedManager& m) {
             m.batches = {Pages({D, D, D})};
             m.endXferRc = TWRC_FAILURE;
         },
         {},
         {1},
         {"После страницы 1 сканер не завершил передачу: остальные страницы пакета не получены."},
         true,
         nullptr},
        {"manager that refuses to close",
         [&](ScriptedManager& m) {
             m.batches = {Pages({D})};
             m.closeDsmRc = TWRC_FAILURE;
         },
         {},
         {1},
         {},
         false,
         nullptr},
    };
    // Pages taken after the acquisition or as they arrive: the same pages kept, the same lines.
    for (const bool asTheyArrive : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (asTheyArrive ? ", as they arrive" : ""));
            *dsm = ScriptedManager{};
            dsm->closesWhenHidden = false;
            c.script(*dsm);
            boxes.clear();
            const size_t blocksBefore = GlobalBlocksAlive();
            const TAcquisitionOutcome outcome = Scan(c.handler, asTheyArrive);
            EXPECT_EQ(GlobalBlocksAlive(), blocksBefore) << "a page not freed";
            EXPECT_EQ(kept, c.kept);
            EXPECT_EQ(PageProblemLines(outcome, true), c.lines);
            EXPECT_EQ(outcome.LostPages(), c.lost);
            EXPECT_EQ(TWAIN_CurrentState(), 1);
            EXPECT_FALSE(TWAIN_OperationRunning());
            if (c.reported) {
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_EQ(boxes[0].caption, "TWAIN Error");
                EXPECT_TRUE(boxes[0].text.contains(c.reported)) << boxes[0].text.toStdString();
            } else {
                EXPECT_TRUE(boxes.empty());
            }

            // The next scan in the same process works.
            dsm->delivered.clear();
            dsm->hook = nullptr;
            dsm->closeDsmRc = TWRC_SUCCESS;
            dsm->endXferRc = TWRC_SUCCESS;
            dsm->calls.clear();
            dsm->batches = {Pages({D, D})};
            boxes.clear();
            const size_t blocksBeforeNext = GlobalBlocksAlive();
            const TAcquisitionOutcome next = Scan();
            EXPECT_EQ(GlobalBlocksAlive(), blocksBeforeNext);
            EXPECT_EQ(kept, (Numbers{1, 2}));
            EXPECT_TRUE(next.problems.empty());
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(dsm->Names().front(), "OPENDSM");
            EXPECT_EQ(dsm->Names().back(), "CLOSEDSM");
            EXPECT_EQ(TWAIN_CurrentState(), 1);
            dsm->delivered.clear();
        }
}

TEST_F(AcquiredPages, ScanStartedInsideAnotherIsRefusedAndLeavesItsPages) {
    dsm->batches = {Pages({TWRC_XFERDONE, TWRC_XFERDONE})};
    TAcquisitionOutcome nested;
    bool started = false;
    dsm->hook = [&](const ScriptedCall& call, TW_MEMREF) -> std::optional<TW_UINT16> {
        if (call.name == "NATIVEXFER" && !started) {
            started = true;
            nested = AcquirePages(window, 0, [](TAcquiredPage&) { return TPageVerdict::Kept; });
        }
        return std::nullopt;
    };
    const TAcquisitionOutcome outer = Scan();
    EXPECT_TRUE(nested.refused);
    EXPECT_EQ(nested.delivered, 0);
    EXPECT_EQ(kept, (Numbers{1, 2}));
    EXPECT_FALSE(outer.refused);
}

TEST_F(AcquiredPages, PagesTakenByTheHandlerAreItsOwnAndAStopFreesTheRest) {
    dsm->batches = {Pages({TWRC_XFERDONE, TWRC_XFERDONE, TWRC_XFERDONE})};
    std::vector<HGLOBAL> taken;
    const size_t blocksBefore = GlobalBlocksAlive();
    const TAcquisitionOutcome outcome = AcquirePages(window, 0, [&](TAcquiredPage& page) {
        if (page.Number() == 2) return TPageVerdict::Stop;
        taken.push_back(page.Take());
        return TPageVerdict::Kept;
    });
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.kept, 1);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_GT(GlobalSize(taken[0]), 0u) << "a taken page is the handler's";
    EXPECT_EQ(GlobalBlocksAlive(), blocksBefore + 1) << "the rest are freed";
    TWAIN_FreeDib(taken[0]);
}

// While the pages arrive, the source's word on how many are still to come, this one among
// them: none before the first page ended, then its count, and none from a feeder that cannot
// tell (0xFFFF); a new acquisition forgets the last one's.
TEST_F(AcquiredPages, ThePagesStillToComeAreTheSourcesWord) {
    auto feeder = Pages({TWRC_XFERDONE, TWRC_XFERDONE, TWRC_XFERDONE, TWRC_XFERDONE});
    feeder[1].pendingAfter = 0xFFFF;
    const struct {
        std::vector<ScriptedPage> batch;
        std::vector<int> said;
    } cases[] = {
        {Pages({TWRC_XFERDONE, TWRC_XFERDONE, TWRC_XFERDONE}), {-1, 2, 1}},
        {feeder, {-1, 3, -1, 1}},
    };
    for (const auto& c : cases) {
        dsm->batches = {c.batch};
        std::vector<int> said;
        Scan([&](const TAcquiredPage&) { said.push_back(TWAIN_PagesStillToCome()); }, true);
        EXPECT_EQ(said, c.said);
    }
}

// The process's address space now, in bytes (VmSize).
size_t addressSpaceInUse() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) return size_t(std::stoull(line.substr(7))) * 1024;
    return 0;
}

TEST_F(AcquiredPages, PageTooLargeForMemoryIsNamedAndTheNextOneKept) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit under an address space limit";
#else
    // A 1-bit page of 8192 x 8192 holds in 8 MB; painted at 24 bits it needs 192 MB, more than
    // the address space left to the process here.
    HGLOBAL big = ScriptedManager::MakeDib(8192, 8192, 1, 1);
    ASSERT_NE(big, nullptr);
    ScriptedPage bigPage;
    bigPage.makeDib = [big] { return big; };
    dsm->closesWhenHidden = false;
    dsm->batches = {{bigPage, ScriptedPage{}}};
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = addressSpaceInUse() + (64u << 20);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    const TAcquisitionOutcome outcome = Scan();
    setrlimit(RLIMIT_AS, &saved);
    EXPECT_EQ(kept, (Numbers{2}));
    EXPECT_EQ(PageProblemLines(outcome, true),
              (std::vector<std::string>{"Страница 1 слишком велика для памяти и не сохранена."}));
    EXPECT_TRUE(outcome.LostPages());
    EXPECT_EQ(GlobalSize(big), 0u);
#endif
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // With an event dispatcher the loop waits for the source, as in the program: a batch that
    // never ended would hang here.
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}

// The windows' one box after a scan names a batch the scanner cut short, as velorin-scan does.
TEST_F(AcquiredPages, TheWindowsReportNamesABatchCutShortByARefusedEndOfTransfer) {
    dsm->batches = {Pages({TWRC_XFERDONE, TWRC_XFERDONE, TWRC_XFERDONE})};
    dsm->endXferRc = TWRC_FAILURE;
    const TAcquisitionOutcome outcome = Scan();
    EXPECT_EQ(kept, (Numbers{1}));
    const std::optional<TAcquisitionReport> report = AcquisitionReport(outcome);
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->error);
    EXPECT_EQ(report->text,
              "После страницы 1 сканер не завершил передачу: остальные страницы пакета не "
              "получены.");
}

// A refused scan is said in a plain box; one where nothing went wrong says nothing, unless the
// window has lines of its own.
TEST(AcquisitionReport, SaysTheBusyScannerPlainlyAndNothingForACleanScan) {
    TAcquisitionOutcome refused;
    refused.refused = true;
    const std::optional<TAcquisitionReport> busy = AcquisitionReport(refused, {"ignored"});
    ASSERT_TRUE(busy);
    EXPECT_EQ(busy->text, ScannerBusyMessage);
    EXPECT_FALSE(busy->error);

    TAcquisitionOutcome clean;
    clean.problems = {{2, TPageTrouble::Cancelled, {}}};
    EXPECT_FALSE(AcquisitionReport(clean));
    const std::optional<TAcquisitionReport> own = AcquisitionReport(clean, {"one", "two"});
    ASSERT_TRUE(own);
    EXPECT_EQ(own->text, "one\ntwo");
    EXPECT_TRUE(own->error);
}
