// The command-line tool's scans against the scripted manager: what a misbehaving or cancelling
// source does to the files and the exit status.
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <filesystem>

#include "cli/scan_command.h"
#include "platform/jpeg/gdiplus.h"
#include "tests/support/twain_fixture.h"

namespace {

class CliScripted : public TwainFixture {
protected:
    void SetUp() override {
        TwainFixture::SetUp();
        TWAIN_HideSourceUI(1);
        out = std::string(getenv("VELORIN_TEST_TMP")) + "/" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        options.command = TScanCommand::Files;
        options.dir = out;
        options.name = "doc";
        options.quiet = true;
    }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(out))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string out;
    TScanOptions options;
};

using Files = std::vector<std::string>;

TEST_F(CliScripted, CancelledSecondOfThreeSavesPagesOneAndThree) {
    dsm->batches = {Pages({TWRC_XFERDONE, TWRC_CANCEL, TWRC_XFERDONE})};
    EXPECT_EQ(RunFilesScan(options), ExitSaved);
    EXPECT_EQ(files(), (Files{"doc_1.jpg", "doc_2.jpg"}));
}

TEST_F(CliScripted, PagesDeliveredAreWrittenAndTheStatusSaysWhatWasLost) {
    const TW_UINT16 D = TWRC_XFERDONE, C = TWRC_CANCEL, F = TWRC_FAILURE;
    auto damaged = [] {
        ScriptedPage page;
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
             m.batches = {{ScriptedPage{}, damaged(), ScriptedPage{}}};
         },
         ExitPagesLost, Files{"doc_1.jpg", "doc_2.jpg"}},
        {"manager raises on the second page",
         [&](ScriptedManager& m) {
             m.batches = {Pages({D, D, D})};
             m.hook = [n = 0](const ScriptedCall& call,
                              TW_MEMREF) mutable -> std::optional<TW_UINT16> {
                 if (call.name == "NATIVEXFER" && ++n == 2)
                     throw std::runtime_error("driver fault");
                 return std::nullopt;
             };
         },
         ExitPagesLost,
         {"doc_1.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        *dsm = ScriptedManager{};
        c.script(*dsm);
        EXPECT_EQ(RunFilesScan(options), c.status);
        EXPECT_EQ(files(), c.files);
        EXPECT_EQ(TWAIN_CurrentState(), 1);
        // Every page the source handed over has been freed by the tool.
        for (HGLOBAL dib : dsm->delivered) EXPECT_EQ(GlobalSize(dib), 0u);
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

TEST_F(CliScripted, FolderThatGoesMidRunEndsWithStatusThreeAndTheReason) {
    dsm->batches = {Pages({TWRC_XFERDONE, TWRC_XFERDONE, TWRC_XFERDONE})};
    dsm->hook = [this](const ScriptedCall& call, TW_MEMREF) -> std::optional<TW_UINT16> {
        if (call.name == "NATIVEXFER") std::filesystem::remove_all(out);
        return std::nullopt;
    };
    ::testing::internal::CaptureStderr();
    const int status = RunFilesScan(options);
    const std::string said = ::testing::internal::GetCapturedStderr();
    dsm->hook = nullptr;
    EXPECT_EQ(status, ExitWriteFailed);
    EXPECT_NE(said.find("папка для файла не найдена"), std::string::npos) << said;
    EXPECT_EQ(said.find("Введите каталог!"), std::string::npos) << said;
    for (HGLOBAL dib : dsm->delivered) EXPECT_EQ(GlobalSize(dib), 0u);
    std::filesystem::create_directories(out);
}

TEST_F(CliScripted, PdfOfScriptedPages) {
    dsm->batches = {Pages({TWRC_XFERDONE, TWRC_XFERDONE})};
    options.command = TScanCommand::Pdf;
    options.out = out + "/pages.pdf";
    ASSERT_EQ(RunPdfScan(options), ExitSaved);
    QProcess info;
    info.start("pdfinfo", {QString::fromStdString(options.out)});
    ASSERT_TRUE(info.waitForFinished(60000));
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains("Pages:           2"));
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    GdiplusStartupLayer();
    const int status = RUN_ALL_TESTS();
    GdiplusShutdownLayer();
    return status;
}
