/*
 * Checks how a list of argument strings becomes scan options or a refusal, with no program started
 * and no page scanned. Accepted command lines go through a small helper that unwraps the parsed
 * options, and the tests then compare single fields, both given and left at their defaults.
 * Refused ones are a table of argument lists, each paired with a piece of the Russian message it
 * must produce. The last test takes option names out of the help text and feeds them back to the
 * parser, so the two cannot drift apart unnoticed. The tests share no state and may run in any
 * order.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cli/options.h"

namespace {

// For command lines that should be accepted. A refusal is recorded with the parser's own message
// but does not end the test: the caller gets default options, so the field checks after it may
// fail too and the first failure is the one to read.
TScanOptions parse(std::vector<std::string> args) {
    const TParseResult result = ParseScanArguments(args);
    EXPECT_TRUE(result.options) << result.error;
    return result.options.value_or(TScanOptions{});
}

// Covers options on both sides of the command word, since --source and --show-ui come before it
// and the rest after.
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
    // Only --width was given, so the height must read as not set and not as some number filled in
    // from it.
    EXPECT_FALSE(files.height);
    EXPECT_EQ(files.keep, TKeepSide::Width);
    EXPECT_TRUE(files.quiet);
    EXPECT_FALSE(files.showUi);

    TScanOptions pdf = parse({"--show-ui", "pdf", "--out", "a.pdf"});
    EXPECT_EQ(pdf.command, TScanCommand::Pdf);
    EXPECT_EQ(pdf.out, "a.pdf");
    // No --quality here: 85 is the default.
    EXPECT_EQ(pdf.quality, 85);
    EXPECT_TRUE(pdf.showUi);

    EXPECT_EQ(parse({"sources"}).command, TScanCommand::Sources);
    // Help is given although --dir and --name are absent; without --help the same command is
    // refused for lacking them.
    EXPECT_EQ(parse({"files", "--help"}).command, TScanCommand::Help);
    // The fields in braces are checked while parsing but not filled in: the name comes back
    // exactly as typed.
    EXPECT_EQ(parse({"files", "--dir", "d", "--name", "scan_{date}_{n:04}"}).name,
              "scan_{date}_{n:04}");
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
    // --flatbed and --feeder write the same field, false and true, which is why UsageErrors
    // expects the pair to be refused.
    EXPECT_EQ(scanner.scanner.feeder, false);
    EXPECT_EQ(scanner.scanner.paper, TPaperOption::Letter);
    EXPECT_TRUE(scanner.compact);
    EXPECT_EQ(scanner.pageSize, TPageSizeOption::Scan);
    // .pdf is added unless the name ends in it, in any case.
    EXPECT_EQ(scanner.out, "scans/batch.pdf");
    EXPECT_EQ(parse({"pdf", "--out", "a.PDF"}).out, "a.PDF");
    // The dot in the folder's name is no ending of the file's name.
    EXPECT_EQ(parse({"pdf", "--out", "v1.2/batch"}).out, "v1.2/batch.pdf");
    // The ending is added, not swapped in: taking .2027 for an extension and replacing it would
    // lose the year.
    EXPECT_EQ(parse({"pdf", "--out", "scan_04.01.2027"}).out, "scan_04.01.2027.pdf");
    EXPECT_EQ(parse({"pdf", "--out", "a.pdf.txt"}).out, "a.pdf.txt.pdf");
    // A lone dash is a value of its own and gets no .pdf.
    EXPECT_EQ(parse({"pdf", "--out", "-"}).out, "-");
    EXPECT_EQ(parse({"--feeder", "files", "--dir", "d", "--name", "n"}).scanner.feeder, true);

    // Out-of-range numbers are kept here; the scan clamps them as the spin boxes do.
    EXPECT_EQ(parse({"files", "--dir", "d", "--name", "n", "--percent", "150"}).percent, 150);
}

// A value after "=" is the value after a blank; words are taken in any case, grey beside gray.
TEST(CliOptions, ValuesAfterEqualsAndWordsInAnyCase) {
    // Both spellings are mixed in one command line, before and after the command, so neither
    // depends on the other or on its place.
    const TScanOptions options =
        parse({"--resolution=300", "--mode=Grey", "--paper", "a4", "--batch-count=3",
               "--batch-prompt", "pdf", "--out=scans/x", "--page-size", "SCAN", "--split=2"});
    EXPECT_EQ(options.scanner.resolution, 300);
    EXPECT_EQ(options.scanner.mode, TModeOption::Gray);
    EXPECT_EQ(options.scanner.paper, TPaperOption::A4);
    EXPECT_EQ(options.pageSize, TPageSizeOption::Scan);
    EXPECT_EQ(options.out, "scans/x.pdf");
    EXPECT_EQ(options.batchCount, 3);
    EXPECT_TRUE(options.batchPrompt);
    EXPECT_EQ(options.split, 2);
    EXPECT_EQ(parse({"--mode", "COLOR", "pdf", "--out", "a"}).scanner.mode, TModeOption::Color);
    EXPECT_EQ(parse({"--paper=LETTER", "pdf", "--out", "a"}).scanner.paper, TPaperOption::Letter);
    // The split is at the first "=": --name=a=b gives the option --name and the value a=b.
    // --height=5 is there because --keep is refused without the side it names.
    EXPECT_EQ(parse({"files", "--dir=d", "--name=a=b", "--height=5", "--keep=Height"}).name, "a=b");
}

TEST(CliOptions, AreaInMillimetres) {
    const TScanOptions options = parse({"--area=10,0.5,85.6,54", "pdf", "--out", "card"});
    ASSERT_TRUE(options.scanner.area);
    EXPECT_DOUBLE_EQ(options.scanner.area->x, 10);
    EXPECT_DOUBLE_EQ(options.scanner.area->y, 0.5);
    EXPECT_DOUBLE_EQ(options.scanner.area->width, 85.6);
    EXPECT_DOUBLE_EQ(options.scanner.area->height, 54);
    // The numbers must come back as short as they were typed, 10 and not 10.0, 85.6 with no
    // rounding tail.
    EXPECT_EQ(AreaOptionText(*options.scanner.area), "--area 10,0.5,85.6,54");
    EXPECT_FALSE(parse({"pdf", "--out", "a"}).scanner.area);
}

// Many rows carry a single fault, but some leave out required options too, and these fix which
// fault is reported: "files --width 0" has no --dir, yet the size is what must be named.
TEST(CliOptions, UsageErrors) {
    struct Case {
        std::vector<std::string> args;
        // A part of the message, compared byte for byte, so rewording a message in the parser
        // means changing its rows here.
        const char* errorPart;
    };
    // In the area rows, 0,0,85,6,54 is 85.6 typed with a decimal comma: it splits into five
    // numbers and must be refused, not read as 85 by 6.
    const Case cases[] = {
        {{}, "не указана команда"},
        {{"scan"}, "неизвестная команда scan"},
        {{"files", "--bogus"}, "неизвестный параметр --bogus"},
        {{"files", "--bogus=1"}, "неизвестный параметр --bogus=1"},
        {{"files", "--quality"}, "--quality: нужно указать число"},
        {{"files", "--quality", "high"}, "--quality: нужно целое число, а не «high»"},
        {{"files", "--quiet=yes"}, "--quiet не принимает значения"},
        {{"files", "--dir", "d", "--name", "n", "--percent", "50", "--width", "10"},
         "--percent нельзя"},
        {{"files", "--dir", "d", "--name", "n", "--keep", "width"},
         "--keep width: нужен и --width"},
        {{"files", "--height", "5", "--keep", "depth"}, "--keep: допустимо width|height"},
        {{"files", "--name", "n"}, "files: нужно указать --dir"},
        {{"files", "--dir", "d"}, "files: нужно указать --name"},
        {{"files", "--dir", "d", "--name", "scan_{page}"}, "неизвестное поле {page}"},
        {{"files", "--dir", "d", "--name", "scan_{n"}, "неизвестное поле {n"},
        {{"pdf"}, "pdf: нужно указать --out"},
        {{"pdf", "--out", "a_{n:4}.pdf"}, "неизвестное поле {n:4}"},
        {{"pdf", "--out", "a.pdf", "--dir", "/tmp"}, "только с командой files"},
        {{"files", "--out", "a.pdf"}, "только с командой pdf"},
        {{"files", "--dir", "d", "--name", "n", "--split", "2"}, "только с командой pdf"},
        {{"sources", "extra"}, "лишний аргумент extra"},
        {{"pdf", "--out", "a", "--mode", "grau"}, "--mode: допустимо color|gray|bw, а не «grau»"},
        {{"pdf", "--out", "a", "--paper", "a3"}, "--paper: допустимо A4|A5|Letter|Legal|max"},
        {{"pdf", "--out", "a", "--page-size", "letter"}, "--page-size: допустимо a4|scan"},
        {{"pdf", "--out", "a", "--resolution", "0"}, "больше 0"},
        {{"pdf", "--out", "a", "--feeder", "--flatbed"}, "исключают друг друга"},
        {{"pdf", "--out", "-", "--split", "2"}, "исключают друг друга"},
        {{"pdf", "--out", "a", "--split", "0"}, "--split: нужно целое число от 1"},
        {{"pdf", "--out", "a", "--batch-count", "-1"}, "--batch-count: нужно целое число от 1"},
        {{"files", "--dir", "/tmp", "--name", "a", "--compact"}, "только с командой pdf"},
        {{"files", "--dir", "/tmp", "--name", "a", "--page-size", "scan"}, "только с командой pdf"},
        {{"sources", "--mode", "gray"}, "только с командой files, pdf"},
        {{"sources", "--batch-prompt"}, "только с командой files, pdf"},
        // A size no page can have is refused before the scan.
        {{"files", "--width", "0"}, "--width 0: размер страницы должен быть от 1 до 65500"},
        {{"files", "--width", "-5"}, "--width -5: размер"},
        {{"files", "--height", "-3"}, "--height -3: размер"},
        {{"files", "--width", "99999"}, "--width 99999: размер"},
        // A name that can only be a folder is no file name for a PDF.
        {{"pdf", "--out", "."}, "«.» — каталог"},
        {{"pdf", "--out", ".."}, "«..» — каталог"},
        {{"pdf", "--out", "/tmp"}, "«/tmp» — каталог"},
        {{"pdf", "--out", "scans/"}, "«scans/» — каталог"},
        {{"pdf", "--out", "scans/.."}, "«scans/..» — каталог"},
        {{"files", "--dir", "/tmp", "--name", "a", "--deskew"}, "только с командой pdf"},
        {{"files", "--dir", "/tmp", "--name", "a", "--skip-blank"}, "только с командой pdf"},
        // An area is four numbers in millimetres, its corner inside, its size above 0.
        {{"pdf", "--out", "a", "--area", "0,0,85.6"}, "--area: нужно X,Y,W,H в миллиметрах"},
        {{"pdf", "--out", "a", "--area", "0,0,85.6,54,1"}, "а не «0,0,85.6,54,1»"},
        {{"pdf", "--out", "a", "--area", "0,0,85,6,54"}, "а не «0,0,85,6,54»"},
        {{"pdf", "--out", "a", "--area", "0;0;85;54"}, "а не «0;0;85;54»"},
        {{"pdf", "--out", "a", "--area", "0,,85,54"}, "а не «0,,85,54»"},
        {{"pdf", "--out", "a", "--area", "0,0,0,54"}, "W и H больше 0"},
        {{"pdf", "--out", "a", "--area", "-1,0,85,54"}, "X и Y от 0"},
        {{"pdf", "--out", "a", "--area", "0,0,inf,54"}, "а не «0,0,inf,54»"},
        {{"pdf", "--out", "a", "--area", "0,0,nan,54"}, "а не «0,0,nan,54»"},
        {{"pdf", "--out", "a", "--area", "0,0,85mm,54"}, "а не «0,0,85mm,54»"},
        {{"pdf", "--out", "a", "--area", ""}, "а не «»"},
        {{"pdf", "--out", "a", "--area"}, "--area: нужно указать площадь X,Y,W,H"},
        {{"pdf", "--out", "a", "--area", "0,0,85,54", "--paper", "A4"},
         "--area и --paper исключают друг друга"},
        {{"--show-ui", "pdf", "--out", "a", "--area", "0,0,85,54"},
         "--area и --show-ui исключают друг друга"},
        {{"sources", "--area", "0,0,85,54"}, "только с командой files, pdf"},
    };
    for (const Case& c : cases) {
        const TParseResult result = ParseScanArguments(c.args);
        // Nothing may be parsed alongside an error; the expected part is printed because it tells
        // which row failed.
        EXPECT_FALSE(result.options) << c.errorPart;
        EXPECT_NE(result.error.find(c.errorPart), std::string::npos) << "got: " << result.error;
    }
}

// The options are a table apart from the --help text: an option the text names and the table
// lacks would be refused as unknown.
TEST(CliOptions, EveryOptionOfTheHelpIsKnown) {
    // Kept in a variable because the regex iterators below point into this string, and into the
    // pattern, for as long as they run.
    const std::string usage = ScanUsageText();
    std::set<std::string> named;
    const std::regex option("--[a-z-]+");
    for (auto it = std::sregex_iterator(usage.begin(), usage.end(), option);
         it != std::sregex_iterator(); ++it)
        named.insert(it->str());
    // Without this an empty or unmatched help text would pass, the loop having nothing to try. It
    // also shows that a name with a hyphen inside is taken whole.
    ASSERT_TRUE(named.count("--page-size"));
    for (const std::string& name : named) {
        // Taken out of argv before the parser sees it (TakeLanguageArgument).
        if (name == "--lang") continue;
        // The 1 serves as the value where one is needed. Other refusals are fine here: --dir, for
        // one, belongs to files and not to pdf, but being refused for that proves the table knows
        // it.
        const TParseResult result = ParseScanArguments({"pdf", "--out", "a", name, "1"});
        // This search relies on the exact wording; the --bogus rows of UsageErrors pin the same
        // words, so a reworded message fails there instead of quietly passing here.
        EXPECT_EQ(result.error.find("неизвестный параметр"), std::string::npos) << result.error;
    }
}

}  // namespace
