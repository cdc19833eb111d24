#include "cli/options.h"

#include <filesystem>
#include <initializer_list>
#include <utility>

#include "platform/codepage/decimal_text.h"

namespace {

std::optional<int> parseInt(const std::string& text) {
    return ParseDecimal<int>(text);
}

TParseResult fail(std::string message) {
    return {std::nullopt, std::move(message)};
}

// The value of a word option among its names; the error names the option and the words.
template <typename T>
std::optional<std::string> choose(const std::string& option, const std::string& given,
                                  std::initializer_list<std::pair<const char*, T>> words,
                                  std::optional<T>& out) {
    std::string names;
    for (const auto& [word, value] : words) {
        if (given == word) {
            out = value;
            return std::nullopt;
        }
        names += names.empty() ? "" : "|";
        names += word;
    }
    return option + " takes " + names + ", not \"" + given + "\"";
}

}  // namespace

const char* ScanUsageText() {
    return "Usage:\n"
           "  velorin-scan sources\n"
           "  velorin-scan --version\n"
           "  velorin-scan [SCANNER OPTIONS] files --dir DIR --name BASE\n"
           "               [--quality Q] [--percent P | --width W | --height H |\n"
           "                --width W --height H] [--keep width|height]\n"
           "  velorin-scan [SCANNER OPTIONS] pdf --out FILE [--quality Q] [--compact]\n"
           "               [--page-size a4|scan]\n"
           "SCANNER OPTIONS: [--source NAME] [--show-ui] [--quiet] [--mode color|gray|bw]\n"
           "               [--resolution DPI] [--feeder | --flatbed]\n"
           "               [--paper A4|A5|Letter|Legal|max]\n"
           "\n"
           "Scans one batch from the scanner and saves every page.\n"
           "  sources          list the scanners, the default one marked with *\n"
           "  files            one JPEG file per page: DIR/BASE_1.jpg, DIR/BASE_2.jpg, ...\n"
           "                   (numbers already taken are skipped)\n"
           "  pdf              one PDF file with a page per scanned page (FILE.pdf when\n"
           "                   FILE has no extension)\n"
           "  --compact        grey pages as grey JPEG, black-and-white pages as 1-bit\n"
           "                   images (CCITT G4 or Flate); colour pages as they are\n"
           "  --page-size S    a4: every page A4 (default); scan: each page the size\n"
           "                   it was scanned at its resolution\n"
           "  --source NAME    scan from the named scanner instead of the default one\n"
           "  --show-ui        show the scanner's own window (needs a display)\n"
           "  --quiet          no progress lines\n"
           "  --mode M         scan in colour (color), grey (gray) or black and white (bw)\n"
           "  --resolution DPI scan at this resolution\n"
           "  --feeder         take the pages from the document feeder\n"
           "  --flatbed        scan one page from the glass\n"
           "  --paper P        the paper: A4, A5, Letter, Legal or max (the whole area)\n"
           "                   Without these the scanner's stored settings hold; one the\n"
           "                   scanner cannot do ends with status 2 and what it offers.\n"
           "  --quality Q      JPEG quality, 5 to 100 (default 85)\n"
           "  --percent P      shrink every page to P per cent, 10 to 100 (default 100)\n"
           "  --width W        make every page W pixels wide, the height in proportion\n"
           "  --height H       make every page H pixels high, the width in proportion\n"
           "  --width W --height H   make every page exactly W x H pixels, unless\n"
           "  --keep width|height    keeps the proportions of the page, fitted to that side\n"
           "\n"
           "Exit status: 0 pages saved; 1 nothing scanned (cancelled or a scanner error);\n"
           "2 wrong arguments or settings, or an option the scanner cannot do; 3 a file could\n"
           "not be written; 4 pages saved, but at least one came damaged or failed to arrive\n"
           "(each is named on standard error).\n";
}

TParseResult ParseScanArguments(const std::vector<std::string>& args) {
    TScanOptions options;
    bool haveCommand = false;
    bool pageSizeGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        auto number = [&](std::optional<int>& out) -> std::optional<std::string> {
            std::string text;
            if (!value(text)) return arg + " needs a value";
            out = parseInt(text);
            if (!out) return arg + " needs a whole number, not \"" + text + "\"";
            return std::nullopt;
        };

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
            std::optional<int> q;
            if (auto err = number(q)) return fail(*err);
            options.quality = *q;
        } else if (arg == "--percent") {
            if (auto err = number(options.percent)) return fail(*err);
        } else if (arg == "--width") {
            if (auto err = number(options.width)) return fail(*err);
        } else if (arg == "--height") {
            if (auto err = number(options.height)) return fail(*err);
        } else if (arg == "--mode" || arg == "--paper" || arg == "--page-size") {
            std::string word;
            if (!value(word)) return fail(arg + " needs a value");
            std::optional<std::string> err;
            if (arg == "--mode") {
                err = choose<TModeOption>(arg, word,
                                          {{"color", TModeOption::Color},
                                           {"gray", TModeOption::Gray},
                                           {"bw", TModeOption::Bw}},
                                          options.scanner.mode);
            } else if (arg == "--paper") {
                err = choose<TPaperOption>(arg, word,
                                           {{"A4", TPaperOption::A4},
                                            {"A5", TPaperOption::A5},
                                            {"Letter", TPaperOption::Letter},
                                            {"Legal", TPaperOption::Legal},
                                            {"max", TPaperOption::Max}},
                                           options.scanner.paper);
            } else {
                std::optional<TPageSizeOption> size;
                err = choose<TPageSizeOption>(
                    arg, word, {{"a4", TPageSizeOption::A4}, {"scan", TPageSizeOption::Scan}},
                    size);
                if (size) options.pageSize = *size;
                pageSizeGiven = true;
            }
            if (err) return fail(*err);
        } else if (arg == "--resolution") {
            if (auto err = number(options.scanner.resolution)) return fail(*err);
            if (*options.scanner.resolution <= 0)
                return fail("--resolution needs dots per inch above 0");
        } else if (arg == "--feeder" || arg == "--flatbed") {
            const bool feeder = arg == "--feeder";
            if (options.scanner.feeder && *options.scanner.feeder != feeder)
                return fail("--feeder and --flatbed exclude each other");
            options.scanner.feeder = feeder;
        } else if (arg == "--compact") {
            options.compact = true;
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
            return fail("unknown option " + arg);
        } else if (!haveCommand) {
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
    const bool resizeGiven = options.percent || options.width || options.height;
    if (options.command != TScanCommand::Files) {
        if (!options.dir.empty() || !options.name.empty() || resizeGiven ||
            options.keep != TKeepSide::None)
            return fail("--dir, --name, --percent, --width, --height and --keep go with files");
    }
    if (options.command != TScanCommand::Pdf && !options.out.empty())
        return fail("--out goes with pdf");
    if (options.command != TScanCommand::Pdf && (options.compact || pageSizeGiven))
        return fail("--compact and --page-size go with pdf");
    const TScannerRequest& scanner = options.scanner;
    const bool scannerGiven = scanner.mode || scanner.resolution || scanner.feeder || scanner.paper;
    if (scannerGiven && options.command == TScanCommand::Sources)
        return fail("--mode, --resolution, --feeder, --flatbed and --paper go with files or pdf");
    if (options.command == TScanCommand::Pdf && options.out.empty())
        return fail("pdf needs --out FILE");
    // A name without an extension is given the PDF's.
    if (options.command == TScanCommand::Pdf &&
        std::filesystem::path(options.out).extension().empty() && options.out.back() != '/')
        options.out += ".pdf";
    if (options.command == TScanCommand::Files) {
        if (options.percent && (options.width || options.height))
            return fail("--percent cannot be combined with --width or --height");
        if (options.keep == TKeepSide::Width && !options.width)
            return fail("--keep width needs --width");
        if (options.keep == TKeepSide::Height && !options.height)
            return fail("--keep height needs --height");
    }
    return {options, {}};
}
