/*
 * Turns the command line into a TScanOptions or a single error message, without touching files or
 * scanners. One pass from left to right collects options and the command word in whatever order
 * they come; the checks on which options belong together wait until the pass is over, because the
 * command may follow its options. The first error found ends the parse. Numbers are checked here
 * only for being whole numbers that fit an int, not for their permitted range.
 */
#include "cli/options.h"

#include <cerrno>
#include <cstdlib>

namespace {

// Accepts a text only if all of it is a decimal number: "85" gives 85 and "-5" gives -5, while
// "85x", "abc" and the empty text give nothing.
std::optional<int> parseInt(const std::string& text) {
    if (text.empty()) return std::nullopt;
    // strtol sets errno on overflow but never clears it, so a value left by an earlier call would
    // look like a failure.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The int limits matter where long has 64 bits: 3000000000 passes strtol there without an
    // error and is turned away here. An end pointer short of the terminator means that other
    // characters followed the digits.
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int>(value);
}

// A result without options is what tells the caller that parsing failed; the message is printed
// after the program's name.
TParseResult fail(std::string message) {
    return {std::nullopt, std::move(message)};
}

}  // namespace

// Returns a string literal, so the pointer stays valid for the life of the program and nobody
// frees it.
const char* ScanUsageText() {
    return "Usage:\n"
           "  velorin-scan sources\n"
           "  velorin-scan --version\n"
           "  velorin-scan [--source NAME] [--show-ui] [--quiet] files --dir DIR --name BASE\n"
           "               [--quality Q] [--percent P | --width W | --height H |\n"
           "                --width W --height H] [--keep width|height]\n"
           "  velorin-scan [--source NAME] [--show-ui] [--quiet] pdf --out FILE [--quality Q]\n"
           "\n"
           "Scans one batch from the scanner and saves every page.\n"
           "  sources          list the scanners, the default one marked with *\n"
           "  files            one JPEG file per page: DIR/BASE_1.jpg, DIR/BASE_2.jpg, ...\n"
           "                   (numbers already taken are skipped)\n"
           "  pdf              one PDF file with an A4 page per scanned page\n"
           "  --source NAME    scan from the named scanner instead of the default one\n"
           "  --show-ui        show the scanner's own window (needs a display)\n"
           "  --quiet          no progress lines\n"
           "  --quality Q      JPEG quality, 5 to 100 (default 85)\n"
           "  --percent P      shrink every page to P per cent, 10 to 100 (default 100)\n"
           "  --width W        make every page W pixels wide, the height in proportion\n"
           "  --height H       make every page H pixels high, the width in proportion\n"
           "  --width W --height H   make every page exactly W x H pixels, unless\n"
           "  --keep width|height    keeps the proportions of the page, fitted to that side\n"
           "\n"
           "Exit status: 0 pages saved; 1 nothing scanned (cancelled or a scanner error);\n"
           "2 wrong arguments or settings; 3 a file could not be written; 4 pages saved, but\n"
           "at least one came damaged or failed to arrive (each is named on standard error).\n";
}

// Expects the arguments without the program name. An option given twice keeps its last value.
TParseResult ParseScanArguments(const std::vector<std::string>& args) {
    TScanOptions options;
    bool haveCommand = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next argument whatever it looks like, so "--percent -5" reads -5 as the number
        // and not as an unknown option. Advancing i keeps the loop from meeting the value again as
        // an argument of its own.
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        // The result is the error text, so an empty optional means success, the reverse of value()
        // above.
        auto number = [&](std::optional<int>& out) -> std::optional<std::string> {
            std::string text;
            if (!value(text)) return arg + " needs a value";
            out = parseInt(text);
            if (!out) return arg + " needs a whole number, not \"" + text + "\"";
            return std::nullopt;
        };

        // Returns at once, so what follows --help is not looked at and no command is required; a
        // mistake standing before it is still reported first.
        if (arg == "--help" || arg == "-h") {
            options.command = TScanCommand::Help;
            return {options, {}};
        } else if (arg == "--version") {
            options.command = TScanCommand::Version;
            return {options, {}};
        } else if (arg == "--source") {
            if (!value(options.source)) return fail("--source needs a scanner name");
        } else if (arg == "--show-ui") {
            options.showUi = true;
        } else if (arg == "--quiet" || arg == "-q") {
            options.quiet = true;
        } else if (arg == "--dir") {
            if (!value(options.dir)) return fail("--dir needs a folder");
        } else if (arg == "--name") {
            if (!value(options.name)) return fail("--name needs a base name");
        } else if (arg == "--out") {
            if (!value(options.out)) return fail("--out needs a file name");
        } else if (arg == "--quality") {
            // Quality is read through a temporary because it is a plain int with a default;
            // percent, width and height stay optional, so that the checks below can tell whether
            // they were given.
            std::optional<int> q;
            if (auto err = number(q)) return fail(*err);
            options.quality = *q;
        } else if (arg == "--percent") {
            if (auto err = number(options.percent)) return fail(*err);
        } else if (arg == "--width") {
            if (auto err = number(options.width)) return fail(*err);
        } else if (arg == "--height") {
            if (auto err = number(options.height)) return fail(*err);
        } else if (arg == "--keep") {
            std::string side;
            if (!value(side)) return fail("--keep needs width or height");
            if (side == "width") {
                options.keep = TKeepSide::Width;
            } else if (side == "height") {
                options.keep = TKeepSide::Height;
            } else {
                return fail("--keep takes width or height, not \"" + side + "\"");
            }
        } else if (!arg.empty() && arg[0] == '-') {
            // Values were already consumed with their options, so a leading dash here can only be
            // an option that no branch knows.
            return fail("unknown option " + arg);
        } else if (!haveCommand) {
            // The first bare word is the command; a second one, as in "files pdf", ends up in the
            // last branch as unexpected.
            haveCommand = true;
            if (arg == "sources") {
                options.command = TScanCommand::Sources;
            } else if (arg == "files") {
                options.command = TScanCommand::Files;
            } else if (arg == "pdf") {
                options.command = TScanCommand::Pdf;
            } else {
                return fail("unknown command " + arg + " (sources, files or pdf)");
            }
        } else {
            return fail("unexpected argument " + arg);
        }
    }

    if (!haveCommand) return fail("no command given (sources, files or pdf)");
    // Tests whether a value is present, not what it is, so "--percent 0" counts as given.
    const bool resizeGiven = options.percent || options.width || options.height;
    // Options of another command are refused instead of silently ignored. Texts count as given
    // only when they are not empty.
    if (options.command != TScanCommand::Files) {
        if (!options.dir.empty() || !options.name.empty() || resizeGiven ||
            options.keep != TKeepSide::None)
            return fail("--dir, --name, --percent, --width, --height and --keep go with files");
    }
    if (options.command != TScanCommand::Pdf && !options.out.empty())
        return fail("--out goes with pdf");
    if (options.command == TScanCommand::Pdf && options.out.empty())
        return fail("pdf needs --out FILE");
    if (options.command == TScanCommand::Files) {
        // A percentage already fixes both sides, so a size in pixels beside it would contradict
        // it.
        if (options.percent && (options.width || options.height))
            return fail("--percent cannot be combined with --width or --height");
        // The kept side is the one the page is fitted to, so its length must be known: "--width
        // 800 --keep width" passes, "--height 600 --keep width" does not.
        if (options.keep == TKeepSide::Width && !options.width)
            return fail("--keep width needs --width");
        if (options.keep == TKeepSide::Height && !options.height)
            return fail("--keep height needs --height");
    }
    // Values out of range pass as they are; RunCliSession reports them later, when the limits are
    // applied.
    return {options, {}};
}
