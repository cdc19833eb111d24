// Pages outlive the program: a PDF window's record of its pages, and the offer at the next
// start of what a session that ended without closing its windows left in the cache.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QTreeWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pdfscan/bitmap_image.h"
#include "pdfscan/page_bitmaps.h"
#include "pdfscan/page_cache.h"
#include "pdfscan/page_record.h"
#include "pdfscan/page_recovery.h"
#include "pdfscan/pdf_frm.h"
#include "pdfscan/thumbnail_list.h"
#include "pdfscan_test_support.h"
#include "platform/gdi/bitmap.h"
#include "platform/jpeg/gdiplus.h"
#include "platform/streams/files.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/test_application.h"
#include "twain/twain.h"

namespace {

namespace fs = std::filesystem;

// The scan the killed program made: five small colour pages of the virtual scanner.
const char* const kFivePages = "pages=5;width=200;height=283;dpi=72;mode=rgb";
// What the killed program did to its list: page 2 turned, page 4 moved above page 3, and the
// last page (not square) turned a quarter to the right.
const std::vector<int> kListOrder = {1, 2, 4, 3, 5};
constexpr int kTurnedPage = 2;
constexpr int kQuarterTurnedPage = 5;

std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::set<std::string> RecordsIn(const std::string& folder) {
    std::set<std::string> names;
    for (const std::string& name : FilesIn(folder))
        if (!name.ends_with(".bmp")) names.insert(name);
    return names;
}

// Pages stored in the cache and recorded by a window that then ended without closing: the
// record object goes without removing its files, as when the program is killed.
std::vector<std::string> LeaveEndedSession(const std::string& folder, int pages, int seed) {
    std::vector<std::string> paths;
    TPageRecord record(folder);
    for (int i = 0; i < pages; ++i) {
        TBitmap page;
        pdfscan_test::FillPattern(page, 20, 28, seed + i);
        paths.push_back(StorePageInCache(page, folder, i));
    }
    record.Write(paths);
    return paths;
}

// Runs this test program's child test `test` with variable set to value, and waits until it
// has written the file ready; false when it never did.
bool StartChild(QProcess& child, const char* variable, const std::string& value, const char* test,
                const std::string& ready) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(variable, QString::fromStdString(value));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QString::fromStdString(ExecutableFilePath()),
                {QStringLiteral("--gtest_filter=PdfSession.") + test});
    if (!child.waitForStarted(10000)) return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(ready) && std::chrono::steady_clock::now() < until &&
           child.state() == QProcess::Running)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return fs::exists(ready);
}

// Never 0: that would signal the whole process group, the test runner included.
void Signal(QProcess& child, int signal) {
    if (const pid_t pid = pid_t(child.processId()); pid > 0) ::kill(pid, signal);
}

class PdfSession : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        GdiplusStartupLayer();
        TWAIN_HideSourceUI(1);
    }
    static void TearDownTestSuite() { GdiplusShutdownLayer(); }
    void SetUp() override {
        scratch = pdfscan_test::ScratchFolder();
        cache = scratch + "cash/";
        PrepareCacheFolder(cache);
        owner = std::make_unique<QWidget>();
        owner->show();
    }
    void TearDown() override {
        owner.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::vector<TPdfFrm*> Offer() {
        return OfferAbandonedPages(
            owner.get(), [] { return 85; }, cache);
    }

    std::string scratch;
    std::string cache;
    std::unique_ptr<QWidget> owner;
};

auto& application = AddTestApplication("pdfscan_session_test");

}  // namespace

TEST_F(PdfSession, OnlyRecordsOfEndedSessionsAreFoundEachOnceInTheirOrder) {
    const std::vector<std::string> ended = LeaveEndedSession(cache, 3, 0);
    // A live window's record is held by its lock and never offered.
    TPageRecord live(cache);
    TBitmap page;
    pdfscan_test::FillPattern(page, 4, 4);
    const std::string livePage = StorePageInCache(page, cache, 3);
    live.Write({livePage});
    // A record naming what is not a page of this folder, a missing page and a page that
    // another record claims already.
    const std::string planted = scratch + "victim.bmp";
    pdfscan_test::WriteFileBytes(planted, "x");
    {
        TPageRecord odd(cache);
        pdfscan_test::WriteFileBytes(odd.Path(), "velorin pages 1\n../victim.bmp\n" +
                                                     ExtractFileName(planted) + "\n77.bmp\n" +
                                                     ExtractFileName(ended[0]) + "\n");
    }

    std::vector<TAbandonedPages> found = FindAbandonedPages(cache);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].pages, ended);
    // While they are offered, a program starting beside this one finds nothing to offer.
    EXPECT_TRUE(FindAbandonedPages(cache).empty());
    // The record with nothing left to offer went at once; the planted file stays.
    EXPECT_EQ(RecordsIn(cache).size(), 4u);  // the ended and the live window's, with locks
    EXPECT_TRUE(fs::exists(planted));

    // Pages whose record went without them are listed nowhere: the next start offers them once,
    // in their numbers' order, and leaves the live window's page alone.
    RemoveAbandonedRecord(found[0], false);
    std::vector<TAbandonedPages> unlisted = FindAbandonedPages(cache);
    ASSERT_EQ(unlisted.size(), 1u);
    EXPECT_EQ(unlisted[0].pages, ended);
    EXPECT_TRUE(FindAbandonedPages(cache).empty());
    RemoveAbandonedRecord(unlisted[0], true);
    EXPECT_TRUE(FindAbandonedPages(cache).empty());
    EXPECT_TRUE(fs::exists(livePage));
    live.Remove();
    EXPECT_TRUE(RecordsIn(cache).empty());
}

// Quarter turns come back with their pages; a record written before turns were kept (no
// "turned" lines) lists unturned pages, and a turn line that makes no sense turns nothing.
TEST_F(PdfSession, RecordsGiveBackEachPagesQuarterTurns) {
    struct Case {
        const char* name;
        std::string turnLines;  // %1 to %3 stand for the names of the three pages
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {"written before turns were kept", "", {0, 0, 0}},
        {"written now", "turned %2 1\nturned %3 3\n", {0, 1, 3}},
        {"nonsense", "turned %1 4\nturned %2\nturned %3 -1\nturned 9.bmp 1\n", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(cache)) fs::remove(entry);
        const std::vector<std::string> pages = LeaveEndedSession(cache, 3, 0);
        std::string turns = c.turnLines;
        for (int i = 0; i < 3; ++i)
            for (std::size_t at;
                 (at = turns.find("%" + std::to_string(i + 1))) != std::string::npos;)
                turns.replace(at, 2, ExtractFileName(pages[std::size_t(i)]));
        for (const std::string& name : RecordsIn(cache))
            if (name.ends_with(".pages"))
                pdfscan_test::WriteFileBytes(
                    cache + name, "velorin pages 1\n" + ExtractFileName(pages[0]) + "\n" +
                                      ExtractFileName(pages[1]) + "\n" + ExtractFileName(pages[2]) +
                                      "\n" + turns);
        std::vector<TAbandonedPages> found = FindAbandonedPages(cache);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].pages, pages);
        EXPECT_EQ(found[0].quarterTurns, c.expected);
        RemoveAbandonedRecord(found[0], true);
    }

    // What a window writes, it reads back.
    for (const auto& entry : fs::directory_iterator(cache)) fs::remove(entry);
    std::vector<std::string> pages;
    {
        TPageRecord record(cache);
        for (int i = 0; i < 2; ++i) {
            TBitmap page;
            pdfscan_test::FillPattern(page, 6, 4, i);
            pages.push_back(StorePageInCache(page, cache, i));
        }
        record.Write(pages, {2, 1});
    }
    std::vector<TAbandonedPages> found = FindAbandonedPages(cache);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].quarterTurns, (std::vector<int>{2, 1}));
    RemoveAbandonedRecord(found[0], true);
}

TEST_F(PdfSession, TheOfferOpensKeepsOrDeletesThePages) {
    struct Case {
        const char* name;
        std::vector<bool> replies;
        bool opened;
        bool pagesKept;
        bool offeredAgain;
    };
    const Case cases[] = {
        {"Да opens them", {true}, true, true, false},
        {"Нет, then Да deletes them", {false, true}, false, false, false},
        {"Нет, then Нет keeps them for the next start", {false, false}, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(cache)) fs::remove(entry);
        const std::vector<std::string> first = LeaveEndedSession(cache, 2, 0);
        const std::vector<std::string> second = LeaveEndedSession(cache, 1, 9);
        TRecordingDialogs dialogs;
        dialogs.replies = c.replies;
        const std::vector<TPdfFrm*> windows = Offer();

        ASSERT_GE(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text.toStdString(),
                  "Найдены несохранённые страницы прошлого сеанса (3). Открыть их в окне PDF?");
        EXPECT_EQ(dialogs.boxes[0].buttons, TMsgButtons::YesNo);
        if (!c.opened) {
            ASSERT_EQ(dialogs.boxes.size(), 2u);
            EXPECT_EQ(dialogs.boxes[1].text.toStdString(),
                      "Удалить несохранённые страницы прошлого сеанса (3)?");
            EXPECT_EQ(dialogs.boxes[1].defaultAnswer, TDefaultAnswer::No) << "Enter keeps them";
        }
        ASSERT_EQ(windows.size(), c.opened ? 2u : 0u);
        if (c.opened) {
            // One window for each ended one, its pages in their order, now recorded as its.
            EXPECT_EQ(windows[0]->PagePaths(), first);
            EXPECT_EQ(windows[1]->PagePaths(), second);
            EXPECT_EQ(windows[0]->il->Count(), 2);
            EXPECT_EQ(RecordsIn(cache).size(), 4u);
            EXPECT_TRUE(FindAbandonedPages(cache).empty());
        }
        for (const std::string& path : first) EXPECT_EQ(fs::exists(path), c.pagesKept) << path;
        EXPECT_EQ(FindAbandonedPages(cache).size(), c.offeredAgain ? 2u : 0u);
        for (TPdfFrm* window : windows) window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (c.opened) {
            EXPECT_TRUE(FilesIn(cache).empty());  // closed: the pages go as ever
        }
    }
}

TEST_F(PdfSession, PagesThatCannotBeReadAgainAreNamed) {
    const std::vector<std::string> pages = LeaveEndedSession(cache, 3, 0);
    // Whole as its header counts it, but no picture.
    pdfscan_test::WriteFileBytes(pages[1], std::string("BM\x10\0\0\0broken....", 16));
    TRecordingDialogs dialogs;
    dialogs.replies = {true};
    const std::vector<TPdfFrm*> windows = Offer();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->PagePaths(), (std::vector<std::string>{pages[0], pages[2]}));
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].owner, windows[0]);
    EXPECT_EQ(dialogs.boxes[1].text.toStdString(),
              "Страницу 2 прошлого сеанса не удалось прочитать из кэша.");
    windows[0]->close();
}

// The program the tests below end: it scans five pages into the cache named in
// VELORIN_SESSION_CHILD, turns one, moves one, says it is ready and waits to be ended.
TEST_F(PdfSession, ChildScansAndWaits) {
    const char* childCache = std::getenv("VELORIN_SESSION_CHILD");
    if (!childCache) GTEST_SKIP() << "run by the tests that end it";
    setenv("VELORIN_VIRTUAL_SCANNER", kFivePages, 1);
    auto* window = new TPdfFrm(
        owner.get(), [] { return 85; }, childCache);
    window->show();
    window->PngSpeedButton1Click();
    ASSERT_EQ(window->PageCount(), 5);
    window->lv->setCurrentItem(window->lv->topLevelItem(kTurnedPage - 1));
    window->rotatebtnClick();
    window->lv->setCurrentItem(window->lv->topLevelItem(3));
    window->upbtnClick();
    window->lv->setCurrentItem(window->lv->topLevelItem(kQuarterTurnedPage - 1));
    window->turnrightbtnClick();
    std::ofstream(std::string(childCache) + "../ready") << "ready";
    for (;;) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
}

namespace {

// The pages of the scan as the virtual scanner delivers them, untouched.
std::vector<TBitmap> ScanReference(QWidget* owner, const std::string& folder) {
    TRecordingDialogs closing;  // "Закрыть окно?" with unsaved pages is answered "Да"
    setenv("VELORIN_VIRTUAL_SCANNER", kFivePages, 1);
    QPointer<TPdfFrm> window = new TPdfFrm(
        owner, [] { return 85; }, folder);
    window->PngSpeedButton1Click();
    std::vector<TBitmap> pages(std::size_t(window->PageCount()));
    for (std::size_t i = 0; i < pages.size(); ++i) pages[i].LoadFromFile(window->PagePaths()[i]);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return pages;
}

QImage Small(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB888)
        .scaled(60, 85, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

long Distance(const QImage& a, const QImage& b) {
    long sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (int x = 0; x < 3 * a.width(); ++x) sum += std::abs(int(p[x]) - int(q[x]));
    }
    return sum;
}

}  // namespace

// However the program ends without closing its window (killed, or ended by a signal from the
// system or the terminal), the next start offers the pages, and "Да" gives a window whose save
// writes them in the list's order, the turned pages turned: the quarter-turned one upright on
// a landscape page, as the killed window would have saved it.
TEST_F(PdfSession, PagesOfAnEndedProgramAreOfferedAndSavedInTheirOrder) {
    const std::vector<TBitmap> reference = ScanReference(owner.get(), scratch + "reference/");
    ASSERT_EQ(reference.size(), 5u);
    TBitmap quarterTurned;
    quarterTurned.Assign(reference[kQuarterTurnedPage - 1]);
    RotateQuarter(quarterTurned, true);
    const QImage quarterImage = ImageOfBitmap(quarterTurned).convertToFormat(QImage::Format_RGB888);
    std::vector<QImage> candidates;  // page k untouched at 2k, turned at 2k + 1
    for (const TBitmap& page : reference) {
        TBitmap turned;
        turned.Assign(page);
        Rotate180(turned);
        candidates.push_back(Small(ImageOfBitmap(page)));
        candidates.push_back(Small(ImageOfBitmap(turned)));
    }

    for (const int signal : {SIGKILL, SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        for (const auto& entry : fs::directory_iterator(cache)) fs::remove(entry);
        fs::remove(scratch + "ready");
        QProcess child;
        ASSERT_TRUE(StartChild(child, "VELORIN_SESSION_CHILD", cache, "ChildScansAndWaits",
                               scratch + "ready"))
            << "the child did not get ready";
        Signal(child, signal);
        ASSERT_TRUE(child.waitForFinished(20000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

        TRecordingDialogs dialogs;
        dialogs.replies = {true};
        dialogs.answers = {QString::fromStdString(scratch + "after.pdf")};
        const std::vector<TPdfFrm*> windows = Offer();
        ASSERT_EQ(windows.size(), 1u);
        ASSERT_EQ(windows[0]->PageCount(), 5);
        EXPECT_EQ(TPdfFrm::QuarterTurnsOf(windows[0]->lv->topLevelItem(kQuarterTurnedPage - 1)), 1);
        const QPointer<TPdfFrm> window = windows[0];
        window->PngSpeedButton2Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull()) << "the save did not close the window";
        EXPECT_TRUE(FilesIn(cache).empty());

        const std::string pdf = scratch + "after.pdf";
        ASSERT_EQ(std::system(("pdftoppm -png -r 20 '" + pdf + "' '" + scratch + "p'").c_str()), 0);
        ASSERT_EQ(
            std::system(("pdfinfo -f 1 -l 5 '" + pdf + "' | tr -s ' ' > '" + scratch + "info.txt'")
                            .c_str()),
            0);
        const std::string sizes = pdfscan_test::ReadFileBytes(scratch + "info.txt");
        for (int k = 0; k < 5; ++k) {
            SCOPED_TRACE(k + 1);
            const char* const shape = k + 1 == kQuarterTurnedPage ? "842 x 595" : "595 x 842";
            EXPECT_NE(sizes.find("Page " + std::to_string(k + 1) + " size: " + shape),
                      std::string::npos)
                << sizes;
            const QImage pdfPage =
                QImage(QString::fromStdString(scratch + "p-" + std::to_string(k + 1) + ".png"))
                    .convertToFormat(QImage::Format_RGB888);
            ASSERT_FALSE(pdfPage.isNull());
            if (k + 1 == kQuarterTurnedPage) {
                // Upright on its landscape page, not the portrait scan squeezed across.
                const QImage expected = quarterImage.scaled(pdfPage.size(), Qt::IgnoreAspectRatio,
                                                            Qt::SmoothTransformation);
                const QImage squeezed =
                    ImageOfBitmap(reference[std::size_t(k)])
                        .convertToFormat(QImage::Format_RGB888)
                        .scaled(pdfPage.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                EXPECT_LT(Distance(pdfPage, expected), Distance(pdfPage, squeezed));
                continue;
            }
            const QImage rendered = Small(pdfPage);
            std::size_t nearest = 0;
            for (std::size_t i = 1; i < candidates.size(); ++i)
                if (Distance(rendered, candidates[i]) < Distance(rendered, candidates[nearest]))
                    nearest = i;
            const int page = kListOrder[std::size_t(k)];
            EXPECT_EQ(nearest, std::size_t(2 * (page - 1) + (page == kTurnedPage)));
        }
    }
}

namespace {

void CutOff(const std::string& page) {
    fs::resize_file(page, fs::file_size(page) / 2);
}

int PagesIn(const std::string& folder) {
    int pages = 0;
    for (const std::string& name : FilesIn(folder)) pages += name.ends_with(".bmp") ? 1 : 0;
    return pages;
}

std::vector<std::string> Names(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const std::string& path : paths) names.push_back(ExtractFileName(path));
    return names;
}

}  // namespace

// What the start finds that no window can offer as it stands: each kind is found, named by its
// count or removed, and nothing is left but pages and records that still mean something.
TEST_F(PdfSession, CacheFilesThatAreNotWholeAreFoundAtTheNextStart) {
    struct Case {
        const char* name;
        std::function<void(const std::string& cache)> leave;
        std::vector<std::vector<std::string>> offered;  // page names, per session
        int cutOff;
        int missing;
        std::set<std::string> pagesLeft;
    };
    const auto page = [](const std::string& cache, int number) {
        TBitmap bitmap;
        pdfscan_test::FillPattern(bitmap, 6, 8, number);
        return StorePageInCache(bitmap, cache, number - 1);
    };
    const Case cases[] = {
        {"a listed page cut off",
         [](const std::string& cache) { CutOff(LeaveEndedSession(cache, 3, 0)[1]); },
         {{"1.bmp", "3.bmp"}},
         1,
         0,
         {"1.bmp", "3.bmp"}},
        {"a listed page gone",
         [](const std::string& cache) { fs::remove(LeaveEndedSession(cache, 3, 0)[1]); },
         {{"1.bmp", "3.bmp"}},
         0,
         1,
         {"1.bmp", "3.bmp"}},
        {"whole pages no record lists, offered in their order",
         [&](const std::string& cache) {
             page(cache, 10);
             page(cache, 2);
         },
         {{"2.bmp", "10.bmp"}},
         0,
         0,
         {"2.bmp", "10.bmp"}},
        {"a page no record lists, cut off",
         [&](const std::string& cache) { CutOff(page(cache, 4)); },
         {},
         1,
         0,
         {}},
        {"a page made but never written",
         [](const std::string& cache) { pdfscan_test::WriteFileBytes(cache + "5.bmp", ""); },
         {},
         1,
         0,
         {}},
        {"the record of a window that was removing its saved pages",
         [](const std::string& cache) {
             std::vector<std::string> pages;
             {
                 TPageRecord record(cache);
                 for (int i = 0; i < 3; ++i) {
                     TBitmap bitmap;
                     pdfscan_test::FillPattern(bitmap, 6, 8, i);
                     pages.push_back(StorePageInCache(bitmap, cache, i));
                 }
                 record.Write(pages);
                 pdfscan_test::WriteFileBytes(record.Path(),
                                              "velorin pages 1 removing\n1.bmp\n2.bmp\n3.bmp\n");
             }
             fs::remove(pages[0]);  // stopped after the first
         },
         {},
         0,
         0,
         {}},
        {"a turn's side file, a lock without its record",
         [](const std::string& cache) {
             LeaveEndedSession(cache, 1, 0);
             pdfscan_test::WriteFileBytes(cache + "1.bmp.turn-AbC123", "BM");
             pdfscan_test::WriteFileBytes(cache + "window-Zz9Zz9.lock", "");
         },
         {{"1.bmp"}},
         0,
         0,
         {"1.bmp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(cache)) fs::remove(entry);
        c.leave(cache);
        TCacheFindings found = TidyCacheFolder(cache);
        std::vector<std::vector<std::string>> offered;
        for (const TAbandonedPages& session : found.sessions)
            offered.push_back(Names(session.pages));
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(found.cutOff, c.cutOff);
        EXPECT_EQ(found.missing, c.missing);
        std::set<std::string> pages;
        for (const std::string& name : FilesIn(cache))
            if (name.ends_with(".bmp")) pages.insert(name);
        EXPECT_EQ(pages, c.pagesLeft);
        // Each session offered is a record with its lock; nothing else is left.
        EXPECT_EQ(RecordsIn(cache).size(), 2 * found.sessions.size());
        for (TAbandonedPages& session : found.sessions) RemoveAbandonedRecord(session, true);
        EXPECT_TRUE(FilesIn(cache).empty());
    }
}

// A page a live window has just stored and not yet listed, while the window holds the folder,
// is no start's to offer or remove; nor is a page a live window's record lists.
TEST_F(PdfSession, ALiveWindowsPagesAreLeftAlone) {
    TPageRecord live(cache);
    TBitmap bitmap;
    pdfscan_test::FillPattern(bitmap, 6, 8);
    const std::string listed = StorePageInCache(bitmap, cache, 0);
    live.Write({listed});
    CutOff(LeaveEndedSession(cache, 1, 5)[0]);  // an ended session's page that is removed
    {
        const TCacheFolderLock storing(cache, TCacheFolderLock::TKind::Shared);
        const std::string unlisted = StorePageInCache(bitmap, cache, 1);
        pdfscan_test::WriteFileBytes(cache + "7.bmp", "");  // being written
        const TCacheFindings found = TidyCacheFolder(cache);
        EXPECT_TRUE(found.sessions.empty());
        EXPECT_EQ(found.cutOff, 1);
        EXPECT_TRUE(fs::exists(unlisted));
        EXPECT_TRUE(fs::exists(cache + "7.bmp"));
        live.Write({listed, unlisted});
    }
    fs::remove(cache + "7.bmp");
    EXPECT_TRUE(TidyCacheFolder(cache).sessions.empty());
    EXPECT_EQ(PagesIn(cache), 2);
    live.Remove();
}

// The offer names what it removed or could not find, before its question, or alone when no
// page is left to offer.
TEST_F(PdfSession, TheOfferNamesPagesCutOffOrMissing) {
    const std::vector<std::string> pages = LeaveEndedSession(cache, 3, 0);
    CutOff(pages[0]);
    {
        TRecordingDialogs dialogs;
        dialogs.replies = {false, false};
        EXPECT_TRUE(Offer().empty());
        ASSERT_EQ(dialogs.boxes.size(), 2u);
        EXPECT_EQ(dialogs.boxes[0].text.toStdString(),
                  "Удалены страницы прошлого сеанса, записанные в кэш не полностью (1).\n"
                  "Найдены несохранённые страницы прошлого сеанса (2). Открыть их в окне PDF?");
    }
    fs::remove(pages[1]);
    fs::remove(pages[2]);
    TRecordingDialogs dialogs;
    EXPECT_TRUE(Offer().empty());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].buttons, TMsgButtons::Ok);
    EXPECT_EQ(dialogs.boxes[0].text.toStdString(),
              "Не найдены в кэше страницы прошлого сеанса (2).");
    EXPECT_TRUE(FilesIn(cache).empty());
}

// The program the next test kills: it stores many small pages with their record, says it is
// ready, and on "go" removes them with their record as a window does once its pages are saved.
TEST_F(PdfSession, ChildRemovesSavedPagesWhenTold) {
    const char* childCache = std::getenv("VELORIN_REMOVING_CHILD");
    if (!childCache) GTEST_SKIP() << "run by the test that kills it";
    const std::string folder = childCache;
    TPageRecord record(folder);
    std::vector<std::string> pages;
    TBitmap bitmap;
    pdfscan_test::FillPattern(bitmap, 2, 2);
    for (int i = 0; i < 3000; ++i) pages.push_back(StorePageInCache(bitmap, folder, i));
    record.Write(pages);
    std::ofstream(folder + "../ready") << "ready";
    while (!fs::exists(folder + "../go")) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    record.RemoveWithPages(pages);
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

// Killed while it removes the pages of a saved document, a window leaves nothing the next start
// offers: the record said first that its pages were going, and the start finishes the removal.
TEST_F(PdfSession, AWindowKilledWhileRemovingSavedPagesLeavesNothingToOffer) {
    QProcess child;
    ASSERT_TRUE(StartChild(child, "VELORIN_REMOVING_CHILD", cache, "ChildRemovesSavedPagesWhenTold",
                           scratch + "ready"))
        << "the child did not get ready";
    std::ofstream(scratch + "go") << "go";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (fs::exists(cache + "1.bmp") && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    Signal(child, SIGKILL);
    ASSERT_TRUE(child.waitForFinished(20000));
    ASSERT_GT(PagesIn(cache), 0) << "killed too late: every page was gone already";

    const TCacheFindings found = TidyCacheFolder(cache);
    EXPECT_TRUE(found.sessions.empty());
    EXPECT_EQ(found.missing, 0);
    EXPECT_TRUE(FilesIn(cache).empty());
}
