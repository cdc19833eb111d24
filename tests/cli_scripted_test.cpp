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

TEST_F(CliScripted, SourceErrorsScanNothing) {
    struct Case {
        const char* what;
        std::function<void(ScriptedManager&)> script;
    };
    const Case cases[] = {
        {"enable fails", [](ScriptedManager& m) { m.enableRc = TWRC_FAILURE; }},
        {"open fails", [](ScriptedManager& m) { m.openDsRc = TWRC_FAILURE; }},
        {"transfer fails", [](ScriptedManager& m) { m.batches = {Pages({TWRC_FAILURE})}; }},
        {"last page cancelled",
         [](ScriptedManager& m) {
             m.batches = {Pages({TWRC_XFERDONE, TWRC_CANCEL})};
         }},
        {"window closed", [](ScriptedManager& m) { m.batches.clear(); }},
    };
    for (const Case& c : cases) {
        *dsm = ScriptedManager{};
        c.script(*dsm);
        EXPECT_EQ(RunFilesScan(options), ExitNothingScanned) << c.what;
        EXPECT_TRUE(files().empty()) << c.what;
        // Pages the list still held were freed by the tool.
        for (HGLOBAL dib : dsm->delivered) EXPECT_EQ(GlobalSize(dib), 0u) << c.what;
        dsm->delivered.clear();
    }
    // The layer's own message about the failed start reached the seam, as the tool prints it.
    EXPECT_FALSE(boxes.empty());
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
