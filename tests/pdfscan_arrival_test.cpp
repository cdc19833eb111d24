// The PDF window takes each page as it arrives from a slow scanner: listed, stored, recorded,
// selected and shown before the next one is made, with the list usable meanwhile; and a program
// killed in the middle of a batch leaves every page it had listed to the next start.
#include <signal.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <iostream>
#include <map>

#include "pdfscan/page_record.h"
#include "pdfscan/page_recovery.h"
#include "platform/streams/files.h"
#include "tests/pdfscan_window_fixture.h"
#include "twain/acquired_pages.h"

using namespace pdfscan_window_test;

namespace {

// The page files the window's record lists, read as the next start would read them.
std::vector<std::string> RecordedPages(const std::string& cache) {
    for (const auto& entry : std::filesystem::directory_iterator(cache)) {
        if (entry.path().extension() != ".pages") continue;
        std::ifstream in(entry.path());
        std::vector<std::string> pages;
        std::string line;
        std::getline(in, line);  // the header
        while (std::getline(in, line))
            if (!line.empty()) pages.push_back(line);
        return pages;
    }
    return {};
}

// What the window showed at one moment while its batch ran.
struct Moment {
    int listed = 0;
    std::size_t files = 0;
    std::size_t recorded = 0;
    int selected = -1;
    bool previewIsLast = false;
    bool listUsable = false;
    bool commandsOff = false;
};

}  // namespace

class PdfArrival : public PdfScanWindow {};

TEST_F(PdfArrival, EachPageIsListedStoredAndShownBeforeTheNextIsMade) {
    SetScanner("pages=4;width=200;height=283;dpi=72;mode=rgb;delay=150");
    QPointer<TPdfFrm> window = OpenWindow();
    std::map<int, Moment> seen;  // by pages listed
    bool lookedAtFirst = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!window->Scanning() || window->PageCount() == 0) return;
        Moment moment;
        moment.listed = window->PageCount();
        moment.files = PageFilesIn(cache).size();
        moment.recorded = RecordedPages(cache).size();
        moment.selected = SelectedIndex(*window);
        TBitmap last;
        last.LoadFromFile(window->PagePaths().back());
        moment.previewIsLast = ImageOfBitmap(window->Preview()) == ImageOfBitmap(last);
        moment.listUsable = window->isEnabled() && window->lv->isEnabled();
        moment.commandsOff = !window->PngSpeedButton1->isEnabled() &&
                             !window->delbtn->isEnabled() && !window->upbtn->isEnabled() &&
                             !window->downbtn->isEnabled() && !window->rotatebtn->isEnabled() &&
                             !window->PngSpeedButton2->isEnabled();
        seen.emplace(moment.listed, moment);
        if (moment.listed == 2 && !lookedAtFirst) {
            // The operator looks at the first page while the third is being made.
            lookedAtFirst = true;
            Select(*window, 0);
            TBitmap first;
            first.LoadFromFile(window->PagePaths()[0]);
            EXPECT_EQ(ImageOfBitmap(window->Preview()), ImageOfBitmap(first));
        }
    });
    watch.start();
    window->PngSpeedButton1Click();
    watch.stop();

    ASSERT_EQ(window->PageCount(), 4);
    EXPECT_TRUE(lookedAtFirst);
    for (int listed = 1; listed <= 3; ++listed) {
        SCOPED_TRACE(listed);
        ASSERT_TRUE(seen.count(listed)) << "no moment with this many pages listed";
        const Moment& moment = seen[listed];
        EXPECT_EQ(moment.files, std::size_t(listed));
        EXPECT_EQ(moment.recorded, std::size_t(listed));
        EXPECT_TRUE(moment.listUsable);
        EXPECT_TRUE(moment.commandsOff);
        if (listed != 2) {  // on 2 the operator chose the first page meanwhile
            EXPECT_EQ(moment.selected, listed - 1);
            EXPECT_TRUE(moment.previewIsLast);
        }
    }
    // The last page to arrive is selected and shown; every command is back.
    EXPECT_EQ(SelectedIndex(*window), 3);
    EXPECT_FALSE(window->Scanning());
    EXPECT_TRUE(window->delbtn->isEnabled() && window->PngSpeedButton1->isEnabled() &&
                window->PngSpeedButton2->isEnabled());
    EXPECT_TRUE(messages.empty());
    window->close();
}

// While pages come, what would change the list or end the window waits: the handlers do
// nothing, closing is refused with a word, a second scan is refused as another window's is.
TEST_F(PdfArrival, CommandsThatWouldDisturbTheBatchWaitForItsEnd) {
    SetScanner("pages=3;width=120;height=170;dpi=72;delay=100");
    QPointer<TPdfFrm> window = OpenWindow();
    bool tried = false;
    std::vector<std::string> pathsBefore;
    std::vector<std::string> pathsAfterTries;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (tried || !window->Scanning() || window->PageCount() < 2) return;
        tried = true;
        Select(*window, 1);
        pathsBefore = window->PagePaths();
        window->delbtnClick();
        window->upbtnClick();
        window->rotatebtnClick();
        window->PngSpeedButton2Click();
        EXPECT_FALSE(window->close());
        window->PngSpeedButton1Click();
        pathsAfterTries = window->PagePaths();
    });
    watch.start();
    window->PngSpeedButton1Click();
    watch.stop();

    ASSERT_TRUE(tried);
    EXPECT_EQ(pathsAfterTries, pathsBefore);
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(window->PagePaths(),
              (std::vector<std::string>{CachePath(1), CachePath(2), CachePath(3)}));
    EXPECT_TRUE(dialogs.empty());  // no save dialog
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, CloseWhileScanningMessage());
    EXPECT_EQ(messages[0].owner, window.data());
    EXPECT_EQ(messages[1].text, QString::fromUtf8(ScannerBusyMessage));
    window->close();
}

// The program the test below kills: it scans slowly into the cache named in
// VELORIN_ARRIVAL_CHILD and says on standard output how many pages its list holds.
TEST_F(PdfArrival, ChildScansSlowly) {
    const char* childCache = std::getenv("VELORIN_ARRIVAL_CHILD");
    if (!childCache) GTEST_SKIP() << "run by the test that kills it";
    SetScanner("pages=60;width=200;height=283;dpi=72;mode=rgb;delay=150");
    cache = childCache;
    QPointer<TPdfFrm> window = OpenWindow();
    int told = 0;
    QTimer watch;
    watch.setInterval(2);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (window->PageCount() == told) return;
        told = window->PageCount();
        std::cout << "listed " << told << std::endl;
    });
    watch.start();
    window->PngSpeedButton1Click();
    FAIL() << "the batch ended before the kill";
}

TEST_F(PdfArrival, KilledInTheMiddleOfABatchItsListedPagesAreOfferedAtTheNextStart) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELORIN_ARRIVAL_CHILD", QString::fromStdString(cache));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setReadChannel(QProcess::StandardOutput);
    child.start(QString::fromStdString(ExecutableFilePath()),
                {"--gtest_filter=PdfArrival.ChildScansSlowly"});
    ASSERT_TRUE(child.waitForStarted(10000));
    int listed = 0;
    const auto readListed = [&] {
        while (child.canReadLine()) {
            const QString line = QString::fromUtf8(child.readLine()).trimmed();
            if (line.startsWith(QStringLiteral("listed ")))
                listed = std::max(listed, line.mid(7).toInt());
        }
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (listed < 3 && std::chrono::steady_clock::now() < until &&
           child.state() == QProcess::Running) {
        child.waitForReadyRead(100);
        readListed();
    }
    ASSERT_GE(listed, 3) << "the child listed no pages";
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(20000));
    readListed();
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    // Every page the killed program had listed is offered; at most the one being written when
    // it was killed comes on top, if its record was through.
    TRecordingDialogs answers;
    answers.replies = {true};
    const std::vector<TPdfFrm*> windows = OfferAbandonedPages(
        owner.get(), [] { return 85; }, cache);
    ASSERT_EQ(windows.size(), 1u);
    const int offered = windows[0]->PageCount();
    EXPECT_GE(offered, listed);
    EXPECT_LE(offered, listed + 1);
    ASSERT_FALSE(answers.boxes.empty());
    EXPECT_EQ(answers.boxes[0].text.toStdString(),
              "Найдены несохранённые страницы прошлого сеанса (" + std::to_string(offered) +
                  "). Открыть их в окне PDF?");
    for (int i = 0; i < offered; ++i) EXPECT_EQ(windows[0]->PagePaths()[i], CachePath(i + 1));
    windows[0]->close();
}
