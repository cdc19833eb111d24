// The program ended by a signal (a logout, a shutdown, kill, Ctrl+C) at a chosen moment of a
// batch into a PDF window or of its save, and what the next start finds: the pages delivered
// and not saved, no saved page, and no file beyond the pages and their record.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "app/main_form.h"
#include "app/main_loop.h"
#include "pdfscan/page_cache.h"
#include "pdfscan/page_record.h"
#include "pdfscan/pdf_frm.h"
#include "pdfscan_test_support.h"
#include "platform/jpeg/gdiplus.h"
#include "platform/signals/end_signals.h"
#include "platform/streams/files.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/test_application.h"
#include "twain/twain.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A slow scanner's batch: 40 pages, 50 ms each.
const char* const kBatch = "pages=40;width=300;height=424;dpi=36;mode=rgb;delay=50";
// Pages large enough that their save takes a while.
const char* const kSaved = "pages=16;width=1240;height=1754;dpi=150;mode=rgb";
constexpr int kSavedPages = 16;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Touch(const std::string& path, const std::string& text = "") {
    std::ofstream(path) << text;
}

std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

int PagesIn(const std::set<std::string>& names) {
    int pages = 0;
    for (const std::string& name : names) pages += IsCachePageName(name) ? 1 : 0;
    return pages;
}

int PdfPages(const std::string& pdf) {
    QProcess qpdf;
    qpdf.start("qpdf", {"--show-npages", QString::fromStdString(pdf)});
    if (!qpdf.waitForFinished(30000) || qpdf.exitCode() != 0) return -1;
    return QString::fromUtf8(qpdf.readAllStandardOutput()).trimmed().toInt();
}

// A batch with the scanner's window hidden, one started from the scanner's own window, a save.
enum class TStep { Batch, BatchFromTheScannersWindow, Save };

const char* StepName(TStep step) {
    switch (step) {
        case TStep::Batch:
            return "batch";
        case TStep::BatchFromTheScannersWindow:
            return "window";
        case TStep::Save:
            break;
    }
    return "save";
}

struct TEnded {
    bool bySignal = false;  // ended by the signal's default action (after our own end)
    int pagesAtSignal = 0;  // in the cache when the signal was sent
    std::chrono::milliseconds took{};
};

class EndSignal : public ::testing::Test {
protected:
    void SetUp() override {
        scratch = pdfscan_test::ScratchFolder();
        cache = scratch + "cash/";
    }

    // Runs the child for step and ends it with signal at the moment chosen: in a batch once
    // `at` pages are in the cache, in a save once its file is being written (or `at` ms after
    // it began, where the file has no name while it is written); then waits for it to end.
    TEnded RunAndEnd(TStep step, int signal, int at) {
        fs::remove_all(scratch);
        fs::create_directories(scratch + "config");
        fs::create_directories(scratch + "sane.d");
        Touch(scratch + "sane.d/dll.conf");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELORIN_END_CHILD", QString::fromStdString(scratch));
        const bool batch = step != TStep::Save;
        env.insert("VELORIN_END_STEP", StepName(step));
        env.insert("VELORIN_VIRTUAL_SCANNER", batch ? kBatch : kSaved);
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(scratch + "config"));
        env.insert("SANE_CONFIG_DIR", QString::fromStdString(scratch + "sane.d"));
        env.remove("WINDIR");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QString::fromStdString(ExecutableFilePath()),
                    {"--gtest_filter=EndSignal.ChildRunsTheStepAndWaits"});
        EXPECT_TRUE(child.waitForStarted(10000));
        const std::string mark = scratch + (batch ? "scanning" : "saving");
        const auto until = std::chrono::steady_clock::now() + 60s;
        while (!fs::exists(mark) && std::chrono::steady_clock::now() < until &&
               child.state() == QProcess::Running)
            std::this_thread::sleep_for(5ms);
        EXPECT_TRUE(fs::exists(mark)) << "the child did not get there";
        const auto began = std::chrono::steady_clock::now();
        for (;;) {
            const std::set<std::string> names = FilesIn(batch ? cache : scratch);
            if (batch
                    ? PagesIn(names) >= at
                    : std::any_of(
                          names.begin(), names.end(),
                          [](const std::string& name) { return name.starts_with("doc.pdf."); }) ||
                          std::chrono::steady_clock::now() - began >= std::chrono::milliseconds(at))
                break;
            if (child.state() != QProcess::Running || std::chrono::steady_clock::now() > until) {
                ADD_FAILURE() << "the moment never came";
                break;
            }
            std::this_thread::sleep_for(1ms);
        }
        const int pagesAtSignal = PagesIn(FilesIn(cache));
        const auto sent = std::chrono::steady_clock::now();
        // Never 0: that would signal the whole process group, the test runner included.
        if (const pid_t pid = pid_t(child.processId()); pid > 0) ::kill(pid, signal);
        EXPECT_TRUE(child.waitForFinished(30000));
        TEnded ended;
        ended.took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - sent);
        ended.bySignal = child.exitStatus() == QProcess::CrashExit;
        ended.pagesAtSignal = pagesAtSignal;
        return ended;
    }

    std::string scratch;
    std::string cache;
};

auto& application = AddTestApplication("app_end_signal_test");

}  // namespace

// The program the tests end: the main window with one PDF window on the scratch cache, in the
// program's own loop. "batch" scans 40 pages, "window" the same from the scanner's window (its
// "Сканировать" pressed); "save" scans 16 and saves them as doc.pdf. It marks where it is, then
// waits to be ended.
TEST_F(EndSignal, ChildRunsTheStepAndWaits) {
    const char* folder = std::getenv("VELORIN_END_CHILD");
    if (!folder) GTEST_SKIP() << "run by the tests that end it";
    const std::string root = folder;
    const std::string step = std::getenv("VELORIN_END_STEP");
    GdiplusStartupLayer();
    TRecordingDialogs dialogs;
    dialogs.answers = {QString::fromStdString(root + "doc.pdf")};
    {
        TForm1 form(nullptr, TForm1Files{root + "velorin.ini", root + "help.html"});
        form.show();
        // After the form, which has set its own setting: the scanner's window shown or not.
        TWAIN_HideSourceUI(step == "window" ? 0 : 1);
        auto* window = new TPdfFrm(
            &form, [] { return 85; }, root + "cash/");
        window->show();
        // Presses the scanner window's "Сканировать" once it is there.
        QTimer press;
        QObject::connect(&press, &QTimer::timeout, [&press] {
            for (QWidget* top : QApplication::topLevelWidgets())
                for (auto* button : top->findChildren<QPushButton*>())
                    if (button->text() == QStringLiteral("Сканировать") && button->isVisible()) {
                        press.stop();
                        button->click();
                        return;
                    }
        });
        if (step == "window") press.start(20);
        QTimer::singleShot(0, window, [window, root, step] {
            if (step != "save") {
                Touch(root + "scanning");
                window->PngSpeedButton1Click();
                Touch(root + "scanned", std::to_string(window->PageCount()));
                return;
            }
            window->PngSpeedButton1Click();
            Touch(root + "saving");
            window->PngSpeedButton2Click();
        });
        RunMainWindow(form);
    }
    GdiplusShutdownLayer();
    EndByCaughtSignal();
    ADD_FAILURE() << "the loop ended without a signal";
}

// SIGTERM, SIGHUP or SIGINT during a batch: the batch stops, the pages delivered are stored and
// recorded, and the next start offers exactly them; the program ends within a few seconds.
TEST_F(EndSignal, ABatchStopsAndItsPagesAreOfferedAtTheNextStart) {
    struct Case {
        TStep step;
        int signal;
    };
    for (const Case& c :
         {Case{TStep::Batch, SIGTERM}, Case{TStep::Batch, SIGHUP}, Case{TStep::Batch, SIGINT},
          Case{TStep::BatchFromTheScannersWindow, SIGTERM},
          Case{TStep::BatchFromTheScannersWindow, SIGHUP}}) {
        SCOPED_TRACE(std::string(StepName(c.step)) + " " + strsignal(c.signal));
        const TEnded ended = RunAndEnd(c.step, c.signal, 3);
        EXPECT_TRUE(ended.bySignal);
        EXPECT_LT(ended.took, 5s);
        ASSERT_TRUE(fs::exists(scratch + "scanned")) << "the scan did not come back";
        const int stored = std::atoi(ReadFile(scratch + "scanned").c_str());
        EXPECT_GE(stored, 3);
        EXPECT_LT(stored, 40) << "the batch did not stop";
        const std::set<std::string> left = FilesIn(cache);
        EXPECT_EQ(PagesIn(left), stored);
        EXPECT_EQ(left.size(), std::size_t(stored) + 2) << "the pages, a record and its lock";

        const TCacheFindings found = TidyCacheFolder(cache);
        ASSERT_EQ(found.sessions.size(), 1u);
        EXPECT_EQ(int(found.sessions[0].pages.size()), stored);
        EXPECT_EQ(found.cutOff, 0);
        EXPECT_EQ(found.missing, 0);
    }
}

// Killed during a batch: the next start offers every page stored before, the one in flight
// aside, each of them whole, and nothing cut off stays.
TEST_F(EndSignal, AKilledBatchLosesNoPageButTheOneInFlight) {
    const TEnded ended = RunAndEnd(TStep::Batch, SIGKILL, 3);
    EXPECT_TRUE(ended.bySignal);
    TCacheFindings found = TidyCacheFolder(cache);
    int offered = 0;
    for (TAbandonedPages& session : found.sessions) {
        for (const std::string& page : session.pages) EXPECT_TRUE(CacheFileIsWhole(page)) << page;
        offered += int(session.pages.size());
        RemoveAbandonedRecord(session, true);
    }
    EXPECT_GE(offered, ended.pagesAtSignal - 1);
    EXPECT_TRUE(FilesIn(cache).empty());
}

// A signal during the save: the save completes, the PDF holds every page, and the cache and its
// record are gone, so the next start offers none of the saved pages. Killed instead, either the
// PDF is whole and nothing is offered, or there is no PDF and every page is offered.
TEST_F(EndSignal, ASaveCompletesOrKeepsEveryPage) {
    for (const int signal : {SIGTERM, SIGHUP, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        const TEnded ended = RunAndEnd(TStep::Save, signal, 30);
        EXPECT_TRUE(ended.bySignal);
        const std::string pdf = scratch + "doc.pdf";
        TCacheFindings found = TidyCacheFolder(cache);
        int offered = 0;
        for (const TAbandonedPages& session : found.sessions) offered += int(session.pages.size());
        EXPECT_EQ(found.cutOff, 0);
        EXPECT_EQ(found.missing, 0);
        if (signal != SIGKILL) {
            EXPECT_EQ(PdfPages(pdf), kSavedPages);
            EXPECT_EQ(offered, 0);
            EXPECT_LT(ended.took, 5s);
        } else if (fs::exists(pdf)) {
            EXPECT_EQ(PdfPages(pdf), kSavedPages);
            // A kill in the instant between the PDF taking its name and the record being marked
            // offers the saved pages once more: nothing is lost, the operator sees them twice.
            EXPECT_TRUE(offered == 0 || offered == kSavedPages) << offered;
        } else {
            EXPECT_EQ(offered, kSavedPages);
        }
        // Beside the PDF only the run's own files, the settings stored unless killed; a killed
        // save's temporary file, where the file system gives it a name, is the next save's to
        // remove.
        std::set<std::string> beside = FilesIn(scratch);
        std::set<std::string> expected = {"cash", "config", "sane.d", "saving"};
        if (signal != SIGKILL) expected.insert("velorin.ini");
        if (fs::exists(pdf)) expected.insert("doc.pdf");
        if (signal == SIGKILL) {
            std::erase_if(beside, [](const std::string& name) {
                return name == "velorin.ini" || name.starts_with("doc.pdf.~");
            });
        }
        EXPECT_EQ(beside, expected);
        for (TAbandonedPages& session : found.sessions) RemoveAbandonedRecord(session, true);
        EXPECT_TRUE(FilesIn(cache).empty());
    }
}
