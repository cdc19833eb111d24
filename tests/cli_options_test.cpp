/*
 * Feeds argument lists to ParseScanArguments without starting the program. Accepted lists go
 * through parse, which reports an unexpected refusal and hands back the options for field-by-field
 * checks. Refused lists stand in a table, each paired with a fragment of its expected message. The
 * tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "cli/options.h"

namespace {

TScanOptions parse(std::vector<std::string> args) {
    const TParseResult result = ParseScanArguments(args);
    EXPECT_TRUE(result.options) << result.error;
    // A refusal is recorded above but does not stop the test; default options stand in, so the
    // caller's checks never read an empty optional.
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
    // Help and version win over a command on either side of it: --help comes after files here,
    // --version before it below.
    EXPECT_EQ(parse({"files", "--help"}).command, TScanCommand::Help);
    EXPECT_EQ(parse({"--version", "files"}).command, TScanCommand::Version);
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
    };
    for (const Case& c : cases) {
        const TParseResult result = ParseScanArguments(c.args);
        EXPECT_FALSE(result.options) << c.errorPart;
        // Only a fragment is searched for, so the wording around it may change; the whole message
        // is printed when the fragment is missing.
        EXPECT_NE(result.error.find(c.errorPart), std::string::npos) << "got: " << result.error;
    }
}

}  // namespace
