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
// What the killed program did to its list: page 2 turned, page 4 moved above page 3.
const std::vector<int> kListOrder = {1, 2, 4, 3, 5};
constexpr int kTurnedPage = 2;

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

class PdfSession : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        GdiplusStartupLayer();
        TWAIN_HideSourceUI(1);
    }
    static void TearDownTestSuite() { GdiplusShutdownLayer(); }
    void SetUp() override {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        scratch = pdfscan_test::ScratchFolder(test);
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
// writes them in the list's order, the turned page turned.
TEST_F(PdfSession, PagesOfAnEndedProgramAreOfferedAndSavedInTheirOrder) {
    const std::vector<TBitmap> reference = ScanReference(owner.get(), scratch + "reference/");
    ASSERT_EQ(reference.size(), 5u);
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
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELORIN_SESSION_CHILD", QString::fromStdString(cache));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QString::fromStdString(ExecutableFilePath()),
                    {"--gtest_filter=PdfSession.ChildScansAndWaits"});
        ASSERT_TRUE(child.waitForStarted(10000));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!fs::exists(scratch + "ready") && std::chrono::steady_clock::now() < until &&
               child.state() == QProcess::Running)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(fs::exists(scratch + "ready")) << "the child did not get ready";
        ::kill(pid_t(child.processId()), signal);
        ASSERT_TRUE(child.waitForFinished(20000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

        TRecordingDialogs dialogs;
        dialogs.replies = {true};
        dialogs.answers = {QString::fromStdString(scratch + "after.pdf")};
        const std::vector<TPdfFrm*> windows = Offer();
        ASSERT_EQ(windows.size(), 1u);
        ASSERT_EQ(windows[0]->PageCount(), 5);
        const QPointer<TPdfFrm> window = windows[0];
        window->PngSpeedButton2Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull()) << "the save did not close the window";
        EXPECT_TRUE(FilesIn(cache).empty());

        const std::string pdf = scratch + "after.pdf";
        ASSERT_EQ(std::system(("pdftoppm -png -r 20 '" + pdf + "' '" + scratch + "p'").c_str()), 0);
        for (int k = 0; k < 5; ++k) {
            SCOPED_TRACE(k + 1);
            const QImage rendered = Small(
                QImage(QString::fromStdString(scratch + "p-" + std::to_string(k + 1) + ".png")));
            ASSERT_FALSE(rendered.isNull());
            std::size_t nearest = 0;
            for (std::size_t i = 1; i < candidates.size(); ++i)
                if (Distance(rendered, candidates[i]) < Distance(rendered, candidates[nearest]))
                    nearest = i;
            const int page = kListOrder[std::size_t(k)];
            EXPECT_EQ(nearest, std::size_t(2 * (page - 1) + (page == kTurnedPage)));
        }
    }
}
