#include "cli/options.h"

#include <filesystem>
#include <initializer_list>
#include <utility>

#include <QCoreApplication>

#include "platform/codepage/decimal_text.h"

namespace {

using TProblem = std::optional<std::string>;

TParseResult fail(std::string message) {
    return {std::nullopt, std::move(message)};
}

// What a parse keeps beside the options it fills in.
struct TParseState {
    TScanOptions options;
    bool haveCommand = false;
    bool pageSizeGiven = false;
    bool ocrLanguagesGiven = false;
};

// One option of the command line: its names, what must follow it ("--out needs a file name"),
// and what it does with that value; an option that ends the parse leaves the rest unread.
struct TOptionDescription {
    const char* name;
    const char* alias;        // nullptr when it has none
    const char* valueNeeded;  // nullptr when it takes no value
    bool endsParse;
    TProblem (*apply)(TParseState& state, const std::string& option, const std::string& value);
};

TProblem readNumber(const std::string& option, const std::string& text, std::optional<int>& out) {
    out = ParseDecimal<int>(text);
    if (!out) return option + " needs a whole number, not \"" + text + "\"";
    return std::nullopt;
}

// The value of a word option among its names; the error names the option and the words.
template <typename T>
TProblem choose(const std::string& option, const std::string& given,
                std::initializer_list<std::pair<const char*, T>> words, std::optional<T>& out) {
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

// Both sides of a sheet come only from a feeder.
std::string duplexOnGlass() {
    return QCoreApplication::translate("velorin-scan",
                                       "--duplex и --flatbed исключают друг друга: "
                                       "обе стороны листа сканирует только автоподатчик")
        .toStdString();
}

TProblem chooseFeeder(TScannerRequest& scanner, bool feeder) {
    if (scanner.feeder && *scanner.feeder != feeder)
        return "--feeder and --flatbed exclude each other";
    if (!feeder && scanner.duplex) return duplexOnGlass();
    scanner.feeder = feeder;
    return std::nullopt;
}

// Short names keep each row of the table about its option.
using S = TParseState;
using V = const std::string&;

const TOptionDescription kOptions[] = {
    {"--help", "-h", nullptr, true,
     [](S& s, V, V) -> TProblem {
         s.options.command = TScanCommand::Help;
         return std::nullopt;
     }},
    {"--version", nullptr, nullptr, true,
     [](S& s, V, V) -> TProblem {
         s.options.command = TScanCommand::Version;
         return std::nullopt;
     }},
    {"--source", nullptr, "a scanner name", false,
     [](S& s, V, V value) -> TProblem {
         s.options.source = value;
         return std::nullopt;
     }},
    {"--json", nullptr, nullptr, false,
     [](S& s, V, V) -> TProblem {
         s.options.json = true;
         return std::nullopt;
     }},
    {"--show-ui", nullptr, nullptr, false,
     [](S& s, V, V) -> TProblem {
         s.options.showUi = true;
         return std::nullopt;
     }},
    {"--quiet", "-q", nullptr, false,
     [](S& s, V, V) -> TProblem {
         s.options.quiet = true;
         return std::nullopt;
     }},
    {"--dir", nullptr, "a folder", false,
     [](S& s, V, V value) -> TProblem {
         s.options.dir = value;
         return std::nullopt;
     }},
    {"--name", nullptr, "a base name", false,
     [](S& s, V, V value) -> TProblem {
         s.options.name = value;
         return std::nullopt;
     }},
    {"--out", nullptr, "a file name", false,
     [](S& s, V, V value) -> TProblem {
         s.options.out = value;
         return std::nullopt;
     }},
    {"--quality", nullptr, "a value", false,
     [](S& s, V option, V value) -> TProblem {
         std::optional<int> quality;
         if (TProblem problem = readNumber(option, value, quality)) return problem;
         s.options.quality = *quality;
         return std::nullopt;
     }},
    {"--percent", nullptr, "a value", false,
     [](S& s, V option, V value) { return readNumber(option, value, s.options.percent); }},
    {"--width", nullptr, "a value", false,
     [](S& s, V option, V value) { return readNumber(option, value, s.options.width); }},
    {"--height", nullptr, "a value", false,
     [](S& s, V option, V value) { return readNumber(option, value, s.options.height); }},
    {"--mode", nullptr, "a value", false,
     [](S& s, V option, V value) {
         return choose<TModeOption>(
             option, value,
             {{"color", TModeOption::Color}, {"gray", TModeOption::Gray}, {"bw", TModeOption::Bw}},
             s.options.scanner.mode);
     }},
    {"--paper", nullptr, "a value", false,
     [](S& s, V option, V value) {
         return choose<TPaperOption>(option, value,
                                     {{"A4", TPaperOption::A4},
                                      {"A5", TPaperOption::A5},
                                      {"Letter", TPaperOption::Letter},
                                      {"Legal", TPaperOption::Legal},
                                      {"max", TPaperOption::Max}},
                                     s.options.scanner.paper);
     }},
    {"--page-size", nullptr, "a value", false,
     [](S& s, V option, V value) {
         std::optional<TPageSizeOption> size;
         TProblem problem = choose<TPageSizeOption>(
             option, value, {{"a4", TPageSizeOption::A4}, {"scan", TPageSizeOption::Scan}}, size);
         if (size) s.options.pageSize = *size;
         s.pageSizeGiven = true;
         return problem;
     }},
    {"--resolution", nullptr, "a value", false,
     [](S& s, V option, V value) -> TProblem {
         std::optional<int>& resolution = s.options.scanner.resolution;
         if (TProblem problem = readNumber(option, value, resolution)) return problem;
         if (*resolution <= 0) return "--resolution needs dots per inch above 0";
         return std::nullopt;
     }},
    {"--feeder", nullptr, nullptr, false,
     [](S& s, V, V) { return chooseFeeder(s.options.scanner, true); }},
    {"--flatbed", nullptr, nullptr, false,
     [](S& s, V, V) { return chooseFeeder(s.options.scanner, false); }},
    {"--duplex", nullptr, nullptr, false,
     [](S& s, V, V) -> TProblem {
         if (s.options.scanner.feeder == false) return duplexOnGlass();
         s.options.scanner.duplex = true;
         return std::nullopt;
     }},
    {"--compact", nullptr, nullptr, false,
     [](S& s, V, V) -> TProblem {
         s.options.compact = true;
         return std::nullopt;
     }},
    {"--ocr", nullptr, nullptr, false,
     [](S& s, V, V) -> TProblem {
         s.options.ocr = true;
         return std::nullopt;
     }},
    {"--ocr-languages", nullptr, "languages such as rus+eng", false,
     [](S& s, V, V languages) -> TProblem {
         if (languages.empty()) return "--ocr-languages needs languages such as rus+eng";
         s.options.ocrLanguages = languages;
         s.ocrLanguagesGiven = true;
         return std::nullopt;
     }},
    {"--keep", nullptr, "width or height", false,
     [](S& s, V, V side) -> TProblem {
         if (side == "width") {
             s.options.keep = TKeepSide::Width;
         } else if (side == "height") {
             s.options.keep = TKeepSide::Height;
         } else {
             return "--keep takes width or height, not \"" + side + "\"";
         }
         return std::nullopt;
     }},
};

const TOptionDescription* findOption(const std::string& arg) {
    for (const TOptionDescription& option : kOptions)
        if (arg == option.name || (option.alias && arg == option.alias)) return &option;
    return nullptr;
}

// A word that is no option: the command, once.
TProblem takeWord(TParseState& state, const std::string& arg) {
    if (!arg.empty() && arg[0] == '-') return "unknown option " + arg;
    if (state.haveCommand) return "unexpected argument " + arg;
    state.haveCommand = true;
    const std::pair<const char*, TScanCommand> commands[] = {{"sources", TScanCommand::Sources},
                                                             {"files", TScanCommand::Files},
                                                             {"pdf", TScanCommand::Pdf}};
    for (const auto& [word, command] : commands) {
        if (arg == word) {
            state.options.command = command;
            return std::nullopt;
        }
    }
    return "unknown command " + arg + " (sources, files or pdf)";
}

// Options given to a command they do not belong to.
TProblem misplacedOption(const TParseState& state) {
    const TScanOptions& options = state.options;
    const bool resizeGiven = options.percent || options.width || options.height;
    if (options.command != TScanCommand::Files && (!options.dir.empty() || !options.name.empty() ||
                                                   resizeGiven || options.keep != TKeepSide::None))
        return "--dir, --name, --percent, --width, --height and --keep go with files";
    if (options.command != TScanCommand::Pdf && !options.out.empty()) return "--out goes with pdf";
    if (options.command != TScanCommand::Sources && options.json)
        return QCoreApplication::translate("velorin-scan", "--json относится к sources")
            .toStdString();
    if (options.command != TScanCommand::Pdf && (options.compact || state.pageSizeGiven))
        return "--compact and --page-size go with pdf";
    if (options.command != TScanCommand::Pdf && (options.ocr || state.ocrLanguagesGiven))
        return "--ocr and --ocr-languages go with pdf";
    if (state.ocrLanguagesGiven && !options.ocr) return "--ocr-languages needs --ocr";
    const TScannerRequest& scanner = options.scanner;
    const bool scannerGiven =
        scanner.mode || scanner.resolution || scanner.feeder || scanner.duplex || scanner.paper;
    if (scannerGiven && options.command == TScanCommand::Sources)
        return "--mode, --resolution, --feeder, --flatbed, --duplex and --paper go with files or "
               "pdf";
    return std::nullopt;
}

TProblem filesSizeProblem(const TScanOptions& options) {
    if (options.percent && (options.width || options.height))
        return "--percent cannot be combined with --width or --height";
    if (options.keep == TKeepSide::Width && !options.width) return "--keep width needs --width";
    if (options.keep == TKeepSide::Height && !options.height) return "--keep height needs --height";
    return std::nullopt;
}

// The checks of the whole command line, once every argument is read.
TProblem finish(TParseState& state) {
    if (!state.haveCommand) return "no command given (sources, files or pdf)";
    if (TProblem problem = misplacedOption(state)) return problem;
    TScanOptions& options = state.options;
    if (options.command == TScanCommand::Pdf) {
        if (options.out.empty()) return "pdf needs --out FILE";
        // A name without an extension is given the PDF's.
        if (std::filesystem::path(options.out).extension().empty() && options.out.back() != '/')
            options.out += ".pdf";
    }
    if (options.command == TScanCommand::Files) return filesSizeProblem(options);
    return std::nullopt;
}

}  // namespace

const char* ScanUsageText() {
    return "Usage:\n"
           "  velorin-scan sources [--json]\n"
           "  velorin-scan --version\n"
           "  velorin-scan [SCANNER OPTIONS] files --dir DIR --name BASE\n"
           "               [--quality Q] [--percent P | --width W | --height H |\n"
           "                --width W --height H] [--keep width|height]\n"
           "  velorin-scan [SCANNER OPTIONS] pdf --out FILE [--quality Q] [--compact]\n"
           "               [--page-size a4|scan] [--ocr [--ocr-languages L]]\n"
           "SCANNER OPTIONS: [--source NAME] [--show-ui] [--quiet] [--mode color|gray|bw]\n"
           "               [--resolution DPI] [--feeder | --flatbed | --duplex]\n"
           "               [--paper A4|A5|Letter|Legal|max]\n"
           "\n"
           "Scans one batch from the scanner and saves every page.\n"
           "  sources          list the scanners, the default one marked with *\n"
           "  --json           sources as a JSON array: each scanner's name, SANE device\n"
           "                   name, vendor, model, type and what it offers (modes,\n"
           "                   resolutions or range, sources, area), for scripts:\n"
           "                   velorin-scan sources --json | python3 -m json.tool\n"
           "  files            one JPEG file per page: DIR/BASE_1.jpg, DIR/BASE_2.jpg, ...\n"
           "                   (numbers already taken are skipped)\n"
           "  pdf              one PDF file with a page per scanned page (FILE.pdf when\n"
           "                   FILE has no extension)\n"
           "  --compact        grey pages as grey JPEG, black-and-white pages as 1-bit\n"
           "                   images (CCITT G4 or Flate); colour pages as they are\n"
           "  --page-size S    a4: every page A4 (default); scan: each page the size\n"
           "                   it was scanned at its resolution\n"
           "  --ocr            recognise the text of every page and put it under the\n"
           "                   page's image, so the PDF can be searched and copied from\n"
           "  --ocr-languages L  the languages to recognise, joined by + (default\n"
           "                   rus+eng); each needs its Debian package tesseract-ocr-LANG\n"
           "  --source NAME    scan from the named scanner instead of the default one: its\n"
           "                   name as sources prints it, or its SANE device name, e.g.\n"
           "                   --source net:scanhost:test:0\n"
           "  --show-ui        show the scanner's own window (needs a display)\n"
           "  --quiet          no progress lines\n"
           "  --mode M         scan in colour (color), grey (gray) or black and white (bw)\n"
           "  --resolution DPI scan at this resolution\n"
           "  --feeder         take the pages from the document feeder\n"
           "  --flatbed        scan one page from the glass\n"
           "  --duplex         scan both sides of every sheet from the feeder, front\n"
           "                   then back: velorin-scan --duplex pdf --out both.pdf\n"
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
    TParseState state;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const TOptionDescription* option = findOption(arg);
        if (!option) {
            if (TProblem problem = takeWord(state, arg)) return fail(*problem);
            continue;
        }
        std::string value;
        if (option->valueNeeded) {
            if (i + 1 >= args.size()) return fail(arg + " needs " + option->valueNeeded);
            value = args[++i];
        }
        if (TProblem problem = option->apply(state, arg, value)) return fail(*problem);
        if (option->endsParse) return {state.options, {}};
    }
    if (TProblem problem = finish(state)) return fail(*problem);
    return {state.options, {}};
}
