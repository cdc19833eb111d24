// The command-line tool's scans against the scripted manager: what a misbehaving or cancelling
// source does to the files and the exit status.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <chrono>
#include <filesystem>
#include <thread>

#include "cli/scan_command.h"
#include "platform/jpeg/gdiplus.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/twain_fixture.h"

namespace {

// Gives each test its own scratch folder and scan options that start out in Files mode, writing
// there under the name "doc". Tests script the manager through dsm, run a scan, then compare the
// exit status and the folder's contents.
class CliScripted : public TwainFixture {
protected:
    void SetUp() override {
        TwainFixture::SetUp();
        TWAIN_HideSourceUI(1);
        out = FreshScratchFolder().string();
        options.command = TScanCommand::Files;
        options.dir = out;
        options.name = "doc";
        options.quiet = true;
    }
    // Lists everything in the folder, so a stray leftover fails a comparison as surely as a
    // missing page. Throws if the folder is gone.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(out))
            names.push_back(entry.path().filename().string());
        // directory_iterator promises no order. The sort is by text, which matches page order only
        // while page numbers have one digit.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string out;
    TScanOptions options;
};

using Files = std::vector<std::string>;

// Numbers follow the pages saved, not the transfers tried: the third transfer becomes doc_2,
// leaving no gap for the cancelled one.
TEST_F(CliScripted, CancelledSecondOfThreeSavesPagesOneAndThree) {
    dsm->batches = {Pages({TWRC_XFERDONE, TWRC_CANCEL, TWRC_XFERDONE})};
    EXPECT_EQ(RunFilesScan(options), ExitSaved);
    // The parentheses around Files keep the macro from splitting its argument at the comma.
    EXPECT_EQ(files(), (Files{"doc_1.jpg", "doc_2.jpg"}));
}

TEST_F(CliScripted, PagesDeliveredAreWrittenAndTheStatusSaysWhatWasLost) {
    const TW_UINT16 D = TWRC_XFERDONE, C = TWRC_CANCEL, F = TWRC_FAILURE;
    auto damaged = [] {
        ScriptedPage page;
        // The transfer itself succeeds and yields a real block of 10 bytes, while a
        // BITMAPINFOHEADER takes 40. The block still has to be freed even though no page can be
        // made from it.
        page.makeDib = [] { return GlobalAlloc(GMEM_MOVEABLE, 10); };  // less than a header
        return page;
    };
    struct Case {
        const char* what;
        std::function<void(ScriptedManager&)> script;
        int status;
        Files files;
    };
    const Case cases[] = {
        {"enable fails",
         [](ScriptedManager& m) { m.enableRc = TWRC_FAILURE; },
         ExitNothingScanned,
         {}},
        {"open fails",
         [](ScriptedManager& m) { m.openDsRc = TWRC_FAILURE; },
         ExitNothingScanned,
         {}},
        {"only transfer fails",
         [&](ScriptedManager& m) { m.batches = {Pages({F})}; },
         ExitNothingScanned,
         {}},
        {"window closed", [](ScriptedManager& m) { m.batches.clear(); }, ExitNothingScanned, {}},
        // A cancel is the operator's choice: said, but no error.
        {"last page cancelled",
         [&](ScriptedManager& m) {
             m.batches = {Pages({D, C})};
         },
         ExitSaved,
         {"doc_1.jpg"}},
        {"failed transfer mid-batch",
         [&](ScriptedManager& m) {
             // Unlike a cancel, a failed transfer ends the batch: the third page is never saved,
             // although the script has it ready.
             m.batches = {Pages({D, F, D})};
         },
         ExitPagesLost,
         {"doc_1.jpg"}},
        {"bad last page",
         [&](ScriptedManager& m) {
             m.batches = {{ScriptedPage{}, ScriptedPage{}, damaged()}};
         },
         ExitPagesLost, Files{"doc_1.jpg", "doc_2.jpg"}},
        {"bad middle page",
         [&](ScriptedManager& m) {
             // A damaged page does not end the batch. The page after it is still saved and takes
             // the next free number, doc_2.
             m.batches = {{ScriptedPage{}, damaged(), ScriptedPage{}}};
         },
         ExitPagesLost, Files{"doc_1.jpg", "doc_2.jpg"}},
        {"manager raises on the second page",
         [&](ScriptedManager& m) {
             m.batches = {Pages({D, D, D})};
             // The counter lives inside the hook, and each run of the script builds a new hook, so
             // counting starts from 0 every time.
             m.hook = [n = 0](const ScriptedCall& call,
                              TW_MEMREF) mutable -> std::optional<TW_UINT16> {
                 // The name is tested first, so n counts transfers only. The exception comes out
                 // of the second one, when page 1 has already been handed over and must survive.
                 if (call.name == "NATIVEXFER" && ++n == 2)
                     throw std::runtime_error("driver fault");
                 // An empty result leaves the call to its scripted outcome; a value would replace
                 // the return code.
                 return std::nullopt;
             };
         },
         ExitPagesLost,
         {"doc_1.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Files of the previous case would otherwise be counted as this one's.
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        *dsm = ScriptedManager{};
        c.script(*dsm);
        // Taken after the script has run and just before the scan, so the difference is the scan's
        // alone.
        const size_t blocksBefore = GlobalBlocksAlive();
        EXPECT_EQ(RunFilesScan(options), c.status);
        EXPECT_EQ(files(), c.files);
        // State 1 is TWAIN's pre-session state: whatever went wrong, the session must be wound
        // down completely.
        EXPECT_EQ(TWAIN_CurrentState(), 1);
        EXPECT_EQ(GlobalBlocksAlive(), blocksBefore) << "a page the source handed over not freed";
        dsm->delivered.clear();
        dsm->hook = nullptr;
    }
    // The same process scans again as if nothing had happened.
    *dsm = ScriptedManager{};
    dsm->batches = {Pages({D})};
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    EXPECT_EQ(RunFilesScan(options), ExitSaved);
    EXPECT_EQ(files(), Files{"doc_1.jpg"});
}

// However the folder went, the operator reads one message, in Russian, and the status says the
// writing failed.
TEST_F(CliScripted, FolderThatGoesMidRunEndsWithStatusThreeAndOneMessage) {
    // A sibling of the scratch folder, not a child, so removing the scratch folder does not clear
    // it.
    const std::string moved = out + "-moved";
    struct Case {
        const char* what;
        std::function<void()> gone;
    };
    const Case cases[] = {
        {"deleted", [this] { std::filesystem::remove_all(out); }},
        {"moved away", [&] { std::filesystem::rename(out, moved); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rename needs a free target, and the case before may have removed the scratch folder,
        // so both are put back to a known start.
        std::filesystem::remove_all(moved);
        std::filesystem::create_directories(out);
        *dsm = ScriptedManager{};
        dsm->batches = {Pages({TWRC_XFERDONE, TWRC_XFERDONE, TWRC_XFERDONE})};
        dsm->hook = [&, n = 0](const ScriptedCall& call,
                               TW_MEMREF) mutable -> std::optional<TW_UINT16> {
            // The folder goes during the second of three transfers, and the transfer then carries
            // on as scripted. The scan thus meets the loss while pages are still arriving.
            if (call.name == "NATIVEXFER" && ++n == 2) c.gone();
            return std::nullopt;
        };
        const size_t blocksBefore = GlobalBlocksAlive();
        ::testing::internal::CaptureStderr();
        // The status is kept and checked later, so that nothing but the scan writes to stderr
        // during the capture.
        const int status = RunFilesScan(options);
        const std::string said = ::testing::internal::GetCapturedStderr();
        // The hook holds a reference to this round's case, so it is dropped before the round ends.
        dsm->hook = nullptr;
        EXPECT_EQ(GlobalBlocksAlive(), blocksBefore);
        EXPECT_EQ(status, ExitWriteFailed);
        // Compared whole, not searched: a second message, for instance one per remaining page,
        // would fail here.
        EXPECT_EQ(said, "velorin-scan: Папка «" + out +
                            "» больше недоступна: её удалили или переместили во время "
                            "сканирования.\n");
    }
    std::filesystem::remove_all(moved);
    std::filesystem::create_directories(out);
}

TEST_F(CliScripted, PdfOfScriptedPages) {
    dsm->batches = {Pages({TWRC_XFERDONE, TWRC_XFERDONE})};
    options.command = TScanCommand::Pdf;
    options.out = out + "/pages.pdf";
    // Stops the test on failure, since the checks below need the finished PDF.
    ASSERT_EQ(RunPdfScan(options), ExitSaved);
    QProcess info;
    info.start("pdfinfo", {QString::fromStdString(options.out)});
    ASSERT_TRUE(info.waitForFinished(60000));
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains("Pages:           2"));
}

// The pixel sizes of the images of a PDF, in page order, as a real reader sees them.
std::vector<std::string> pdfImageSizes(const std::string& path) {
    QProcess list;
    list.start("pdfimages", {"-list", QString::fromStdString(path)});
    // Also covers a program that could not be started. The text returned can never equal a size,
    // so the caller's comparison fails and shows the reason.
    if (!list.waitForFinished(60000)) return {"pdfimages did not finish"};
    std::vector<std::string> sizes;
    const QStringList lines = QString::fromUtf8(list.readAllStandardOutput()).split('\n');
    for (qsizetype i = 2; i < lines.size(); ++i) {  // after the two heading lines
        // Columns are padded with runs of spaces, hence the skipping of empty parts. Fields 3 and
        // 4 are width and height: "1 0 image 1200 900 ..." gives "1200 x 900".
        const QStringList fields = lines[i].split(' ', Qt::SkipEmptyParts);
        // The blank piece after the final newline has no fields and is passed over.
        if (fields.size() > 4) sizes.push_back((fields[3] + " x " + fields[4]).toStdString());
    }
    return sizes;
}

// A source that misbehaves with the pages it hands over, in both modes: the pages it did hand
// over whole are written, each one lost is named, the status says so, and nothing is read from
// a block the source has freed (the ASan build aborts on such a read).
TEST_F(CliScripted, SourceFaultsKeepThePagesBeforeAndNameTheLostOne) {
    const TW_UINT16 D = TWRC_XFERDONE;
    struct Case {
        const char* what;
        std::function<void(ScriptedManager&)> script;
        int status;
        int pages;          // written, each the size the source made it
        // Null also demands that stderr stay empty.
        const char* named;  // the line naming what was lost, or null
        const char* size = "4 x 2";
    };
    // Pages large enough that a worker is still reading one when its source frees it.
    std::vector<ScriptedPage> large(3);
    for (ScriptedPage& page : large) {
        page.width = 1200;
        page.height = 900;
    }
    const Case cases[] = {
        {"source frees every page at MSG_ENDXFER",
         [&](ScriptedManager& m) {
             m.batches = {large};
             m.hook = [&m](const ScriptedCall& call, TW_MEMREF) -> std::optional<TW_UINT16> {
                 // ENDXFER can come with no page delivered, and back() on an empty list is
                 // undefined.
                 if (call.name != "ENDXFER" || m.delivered.empty()) return std::nullopt;
                 // While a worker may be reading the page handed over.
                 std::this_thread::sleep_for(std::chrono::milliseconds(2));
                 // The source frees a block the scan was given. All three pages are still expected
                 // whole, so their pixels must not depend on that block once MSG_ENDXFER is sent.
                 GlobalFree(m.delivered.back());
                 return std::nullopt;
             };
         },
         ExitSaved, 3, nullptr, "1200 x 900"},
        {"source hands over page 2 already freed",
         [](ScriptedManager& m) {
             ScriptedPage freed;
             // Returns a handle that is already dead, so the scan has to notice this before
             // reading through it. The message counts pages as scanned: page 2 is named though
             // page 3 is saved.
             freed.makeDib = [] {
                 HGLOBAL dib = ScriptedManager::MakeDib(4, 2, 24, 2);
                 GlobalFree(dib);
                 return dib;
             };
             m.batches = {{ScriptedPage{}, freed, ScriptedPage{}}};
         },
         ExitPagesLost, 2, "Страница 2 получена от сканера повреждённой и не сохранена."},
        {"MSG_ENDXFER fails after page 1 of 3",
         [](ScriptedManager& m) {
             m.batches = {Pages({D, D, D})};
             // Applies to every MSG_ENDXFER, so the first one already fails. Page 1 had arrived
             // before it and is kept.
             m.endXferRc = TWRC_FAILURE;
         },
         ExitPagesLost, 1,
         "После страницы 1 сканер не завершил передачу: остальные страницы пакета не получены."},
        {"MSG_ENDXFER fails after page 2 of 3",
         [](ScriptedManager& m) {
             m.batches = {Pages({D, D, D})};
             m.hook = [n = 0](const ScriptedCall& call,
                              TW_MEMREF) mutable -> std::optional<TW_UINT16> {
                 // Fails only the second MSG_ENDXFER, so two pages are in hand when the batch
                 // breaks off.
                 if (call.name == "ENDXFER" && ++n == 2) return TWRC_FAILURE;
                 return std::nullopt;
             };
         },
         ExitPagesLost, 2,
         "После страницы 2 сканер не завершил передачу: остальные страницы пакета не получены."},
    };
    for (const Case& c : cases) {
        for (const TScanCommand mode : {TScanCommand::Files, TScanCommand::Pdf}) {
            const bool pdf = mode == TScanCommand::Pdf;
            SCOPED_TRACE(std::string(c.what) + (pdf ? ", pdf" : ", files"));
            std::filesystem::remove_all(out);
            std::filesystem::create_directories(out);
            *dsm = ScriptedManager{};
            // Run again for each mode, because the hooks count calls and must start afresh.
            c.script(*dsm);
            options.command = mode;
            options.out = out + "/pages.pdf";
            const size_t blocksBefore = GlobalBlocksAlive();
            ::testing::internal::CaptureStderr();
            const int status = pdf ? RunPdfScan(options) : RunFilesScan(options);
            const std::string said = ::testing::internal::GetCapturedStderr();
            dsm->hook = nullptr;
            EXPECT_EQ(GlobalBlocksAlive(), blocksBefore) << "a page not freed";
            EXPECT_EQ(status, c.status) << said;
            if (c.named)
                EXPECT_NE(said.find(c.named), std::string::npos) << said;
            else
                EXPECT_EQ(said, "");
            // Page count copies of one size: 3 and "1200 x 900" give three equal entries, so one
            // comparison checks both number and dimensions.
            const std::vector<std::string> written(size_t(c.pages), c.size);
            if (pdf) {
                EXPECT_EQ(pdfImageSizes(options.out), written);
            } else {
                std::vector<std::string> sizes;
                for (const std::string& name : files()) {
                    // An unreadable file loads as a null image and shows up as "0 x 0".
                    const QImage page(QString::fromStdString(out + "/" + name));
                    sizes.push_back(std::to_string(page.width()) + " x " +
                                    std::to_string(page.height()));
                }
                EXPECT_EQ(sizes, written);
            }
            EXPECT_EQ(TWAIN_CurrentState(), 1);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Comes after InitGoogleTest, which takes its own flags out of argv first. It must exist
    // before any test runs.
    QApplication application(argc, argv);
    GdiplusStartupLayer();
    // Held in a variable so that the GDI+ layer is shut down after the last test and before the
    // process returns.
    const int status = RUN_ALL_TESTS();
    GdiplusShutdownLayer();
    return status;
}
