#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cli/options.h"

namespace {

TScanOptions parse(std::vector<std::string> args) {
    const TParseResult result = ParseScanArguments(args);
    EXPECT_TRUE(result.options) << result.error;
    return result.options.value_or(TScanOptions{});
}

TEST(CliOptions, CommandsAndValues) {
    TScanOptions files =
        parse({"--source", "Virtual Scanner", "files", "--dir", "/tmp/x", "--name", "doc",
               "--quality", "70", "--width", "1240", "--keep", "width", "--quiet"});
    EXPECT_EQ(files.command, TScanCommand::Files);
    EXPECT_EQ(files.source, "Virtual Scanner");
    EXPECT_EQ(files.dir, "/tmp/x");
    EXPECT_EQ(files.name, "doc");
    EXPECT_EQ(files.quality, 70);
    EXPECT_EQ(files.width, 1240);
    EXPECT_FALSE(files.height);
    EXPECT_EQ(files.keep, TKeepSide::Width);
    EXPECT_TRUE(files.quiet);
    EXPECT_FALSE(files.showUi);

    TScanOptions pdf = parse({"--show-ui", "pdf", "--out", "a.pdf"});
    EXPECT_EQ(pdf.command, TScanCommand::Pdf);
    EXPECT_EQ(pdf.out, "a.pdf");
    EXPECT_EQ(pdf.quality, 85);
    EXPECT_TRUE(pdf.showUi);

    EXPECT_EQ(parse({"sources"}).command, TScanCommand::Sources);
    EXPECT_EQ(parse({"files", "--help"}).command, TScanCommand::Help);
    EXPECT_EQ(parse({"--version", "files"}).command, TScanCommand::Version);
    // The scanner's settings stay unset unless given.
    const TScannerRequest none = pdf.scanner;
    EXPECT_FALSE(none.mode || none.resolution || none.feeder || none.paper);
    EXPECT_FALSE(pdf.compact);
    EXPECT_EQ(pdf.pageSize, TPageSizeOption::A4);
    const TScanOptions scanner =
        parse({"--mode", "bw", "--resolution", "300", "--flatbed", "--paper", "Letter", "pdf",
               "--out", "scans/batch", "--compact", "--page-size", "scan"});
    EXPECT_EQ(scanner.scanner.mode, TModeOption::Bw);
    EXPECT_EQ(scanner.scanner.resolution, 300);
    EXPECT_EQ(scanner.scanner.feeder, false);
    EXPECT_EQ(scanner.scanner.paper, TPaperOption::Letter);
    EXPECT_TRUE(scanner.compact);
    EXPECT_EQ(scanner.pageSize, TPageSizeOption::Scan);
    // A name without an extension is given .pdf; one with any extension is kept.
    EXPECT_EQ(scanner.out, "scans/batch.pdf");
    EXPECT_EQ(parse({"pdf", "--out", "a.PDF"}).out, "a.PDF");
    EXPECT_EQ(parse({"pdf", "--out", "v1.2/batch"}).out, "v1.2/batch.pdf");
    EXPECT_EQ(parse({"--feeder", "files", "--dir", "d", "--name", "n"}).scanner.feeder, true);

    // Out-of-range numbers are kept here; the scan clamps them as the spin boxes do.
    EXPECT_EQ(parse({"files", "--percent", "150"}).percent, 150);
}

TEST(CliOptions, UsageErrors) {
    struct Case {
        std::vector<std::string> args;
        const char* errorPart;
    };
    const Case cases[] = {
        {{}, "no command"},
        {{"scan"}, "unknown command"},
        {{"files", "--bogus"}, "unknown option"},
        {{"files", "--quality"}, "needs a value"},
        {{"files", "--quality", "high"}, "whole number"},
        {{"files", "--percent", "50", "--width", "10"}, "--percent cannot"},
        {{"files", "--keep", "width"}, "--keep width needs --width"},
        {{"files", "--height", "5", "--keep", "depth"}, "width or height"},
        {{"pdf"}, "pdf needs --out"},
        {{"pdf", "--out", "a.pdf", "--dir", "/tmp"}, "go with files"},
        {{"files", "--out", "a.pdf"}, "--out goes with pdf"},
        {{"sources", "extra"}, "unexpected argument"},
        {{"pdf", "--out", "a", "--mode", "grey"}, "--mode takes color|gray|bw, not \"grey\""},
        {{"pdf", "--out", "a", "--paper", "a4"}, "--paper takes A4|A5|Letter|Legal|max"},
        {{"pdf", "--out", "a", "--page-size", "letter"}, "--page-size takes a4|scan"},
        {{"pdf", "--out", "a", "--resolution", "0"}, "above 0"},
        {{"pdf", "--out", "a", "--feeder", "--flatbed"}, "exclude each other"},
        {{"files", "--dir", "/tmp", "--name", "a", "--compact"}, "go with pdf"},
        {{"files", "--dir", "/tmp", "--name", "a", "--page-size", "scan"}, "go with pdf"},
        {{"sources", "--mode", "gray"}, "go with files or pdf"},
    };
    for (const Case& c : cases) {
        const TParseResult result = ParseScanArguments(c.args);
        EXPECT_FALSE(result.options) << c.errorPart;
        EXPECT_NE(result.error.find(c.errorPart), std::string::npos) << "got: " << result.error;
    }
}

// The options are a table apart from the --help text: an option the text names and the table
// lacks would be refused as unknown.
TEST(CliOptions, EveryOptionOfTheHelpIsKnown) {
    const std::string usage = ScanUsageText();
    std::set<std::string> named;
    const std::regex option("--[a-z-]+");
    for (auto it = std::sregex_iterator(usage.begin(), usage.end(), option);
         it != std::sregex_iterator(); ++it)
        named.insert(it->str());
    ASSERT_TRUE(named.count("--page-size"));
    for (const std::string& name : named) {
        // Taken out of argv before the parser sees it (TakeLanguageArgument).
        if (name == "--lang") continue;
        const TParseResult result = ParseScanArguments({"pdf", "--out", "a", name, "1"});
        EXPECT_EQ(result.error.find("unknown option"), std::string::npos) << result.error;
    }
}

}  // namespace
