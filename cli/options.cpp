/*
 * Turns the arguments into a TScanOptions or into one error line. ParseScanArguments walks them
 * once: what findOption knows is handled by its row of kOptions, which writes into the shared
 * TParseState, and anything else goes to takeWord as the command. Options may stand before or
 * after the command, so a row checks only what does not depend on it, and finish() judges the
 * combination after the last argument. The first problem ends the parse. No scanner is asked, but
 * pdfProblem does look at the disk to see whether the target is a folder.
 */
#include "cli/options.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <utility>

#include "app/name_pattern.h"
#include "cli/messages.h"
#include "platform/codepage/decimal_text.h"

namespace {

using TProblem = std::optional<std::string>;

// Empty options are the mark of failure that main() tests. A successful parse is the reverse:
// options set, error text empty.
TParseResult fail(std::string message) {
    return {std::nullopt, std::move(message)};
}

// What a parse keeps beside the options it fills in.
struct TParseState {
    TScanOptions options;
    // Without this flag, a line that names no command would pass for whatever command the options
    // start out with.
    bool haveCommand = false;
    // Page size and languages have defaults, so their values cannot show whether the option was
    // typed. This flag and the next let misplacedOption refuse "files --page-size a4", although a4
    // is the default anyway.
    bool pageSizeGiven = false;
    bool ocrLanguagesGiven = false;
};

// One option of the command line: its names, what must follow it ("--out: нужно указать имя
// файла"), and what it does with that value; an option that ends the parse leaves the rest
// unread.
struct TOptionDescription {
    const char* name;
    const char* alias;             // nullptr when it has none
    std::string (*valueNeeded)();  // nullptr when it takes no value
    bool endsParse;
    // A plain function pointer, so a row's lambda can capture nothing and gets what it needs as
    // arguments. The option is the name as typed, for the error text; the value is empty for an
    // option that takes none.
    TProblem (*apply)(TParseState& state, const std::string& option, const std::string& value);
};

// On failure the target is left empty; on success it may hold a number of either sign, and limits
// are up to the caller.
TProblem readNumber(const std::string& option, const std::string& text, std::optional<int>& out) {
    out = ParseDecimal<int>(text);
    if (!out) return ScanText::NeedsWholeNumber(option, text);
    return std::nullopt;
}

// Leaves the target alone on failure. Because 0 is refused here, a 0 in batchCount or split can
// stand for "not given", which misplacedOption and AcquireBatches build on.
TProblem readCount(const std::string& option, const std::string& text, int& out) {
    const std::optional<int> count = ParseDecimal<int>(text);
    if (!count || *count < 1) return ScanText::NeedsCountFromOne(option, text);
    out = *count;
    return std::nullopt;
}

// A page side of --width or --height: a size no page can have is refused before the scan.
TProblem readPageSide(const std::string& option, const std::string& text, std::optional<int>& out) {
    // Has to come first: after a failed read the optional is empty, and the range check below
    // dereferences it.
    if (TProblem problem = readNumber(option, text, out)) return problem;
    if (*out < 1 || *out > kMaxPageSide)
        return ScanText::PageSideOutOfRange(option, *out, 1, kMaxPageSide);
    return std::nullopt;
}

std::string asciiLower(std::string text) {
    // Only A to Z change, whatever the locale; bytes of other alphabets pass through as they are.
    // That is enough for the ASCII words and the ".pdf" ending compared here.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// One word of a word option: the word written in any case, and whether --help names it (a
// second spelling, "grey", is taken but not listed).
template <typename T>
struct TWord {
    const char* word;
    T value;
    bool listed = true;
};

// The value of a word option among its words; the error names the option and the words.
template <typename T>
TProblem choose(const std::string& option, const std::string& given,
                std::initializer_list<TWord<T>> words, std::optional<T>& out) {
    std::string names;
    for (const TWord<T>& word : words) {
        // Both sides are lowered because the table keeps its words in the spelling the error
        // shows: "a4" finds "A4".
        if (asciiLower(given) == asciiLower(word.word)) {
            out = word.value;
            return std::nullopt;
        }
        // An unlisted spelling is skipped only after the comparison above, so "grey" is still
        // accepted. For --mode the list grows to "color|gray|bw".
        if (!word.listed) continue;
        names += names.empty() ? "" : "|";
        names += word.word;
    }
    return ScanText::TakesWords(option, names, given);
}

// X,Y,W,H in millimetres: four numbers with "." before the decimals (the "," parts them),
// the corner inside the area and a size above 0.
TProblem readArea(const std::string& text, std::optional<TAreaOption>& out) {
    double values[4];
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t comma = text.find(',', start);
        // The first three numbers must be followed by a comma and the fourth must not.
        // "0,0,85.6,54" is cut at 1, 3 and 8, leaving "54"; "0,0,85,6,54" still has a comma after
        // its fourth number and is refused.
        if ((i < 3) != (comma != std::string::npos)) return ScanText::AreaMalformed(text);
        const std::string part = text.substr(start, i < 3 ? comma - start : std::string::npos);
        const char* end = part.data() + part.size();
        const auto [stop, error] = std::from_chars(part.data(), end, values[i]);
        // from_chars stops at the first character it cannot use, so the end is compared to refuse
        // "54mm". It also reads "inf" and "nan", hence isfinite, which stands last because a
        // failed read leaves the value unset.
        if (part.empty() || error != std::errc() || stop != end || !std::isfinite(values[i]))
            return ScanText::AreaMalformed(text);
        // After the fourth number there was no comma, and npos + 1 wraps to 0; the loop ends
        // there, so that start is not used.
        start = comma + 1;
    }
    if (values[0] < 0 || values[1] < 0 || values[2] <= 0 || values[3] <= 0)
        return ScanText::AreaMalformed(text);
    out = TAreaOption{values[0], values[1], values[2], values[3]};
    return std::nullopt;
}

// The feeder setting has three states: empty, true and false. Giving the same option twice is
// accepted, and the opposite one is refused in either order.
TProblem chooseFeeder(TScannerRequest& scanner, bool feeder) {
    if (scanner.feeder && *scanner.feeder != feeder)
        return ScanText::ExcludeEachOther("--feeder", "--flatbed");
    // Catches "--duplex --flatbed"; the --duplex row catches the reverse order. Options are
    // applied as they are typed, so both checks are needed.
    if (!feeder && scanner.duplex) return ScanText::ExcludeEachOther("--duplex", "--flatbed");
    scanner.feeder = feeder;
    return std::nullopt;
}

// Short names keep each row of the table about its option.
using S = TParseState;
using V = const std::string&;

// Rows that just store a value let the last one win: "--quality 50 --quality 90" leaves 90. A new
// option also needs its place in the help text and, if it belongs to certain commands, a check in
// misplacedOption.
const TOptionDescription kOptions[] = {
    {"--help", "-h", nullptr, true,
     [](S& s, V, V) -> TProblem {
         // Replaces a command already read, so "pdf --help" shows the help and does not ask for
         // --out.
         s.options.command = TScanCommand::Help;
         return std::nullopt;
     }},
    {"--version", nullptr, nullptr, true,
     [](S& s, V, V) -> TProblem {
         s.options.command = TScanCommand::Version;
         return std::nullopt;
     }},
    {"--source", nullptr, ScanText::ValueScannerName, false,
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
    {"--dir", nullptr, ScanText::ValueFolder, false,
     [](S& s, V, V value) -> TProblem {
         s.options.dir = value;
         return std::nullopt;
     }},
    {"--name", nullptr, ScanText::ValueBaseName, false,
     [](S& s, V, V value) -> TProblem {
         s.options.name = value;
         return std::nullopt;
     }},
    {"--out", nullptr, ScanText::ValueFileName, false,
     [](S& s, V, V value) -> TProblem {
         s.options.out = value;
         return std::nullopt;
     }},
    {"--quality", nullptr, ScanText::ValueNumber, false,
     [](S& s, V option, V value) -> TProblem {
         // Read through a local because the option itself is a plain int. The range is not checked
         // here: RunCliSession tells the user when the number lies outside it. The same goes for
         // --percent.
         std::optional<int> quality;
         if (TProblem problem = readNumber(option, value, quality)) return problem;
         s.options.quality = *quality;
         return std::nullopt;
     }},
    {"--percent", nullptr, ScanText::ValueNumber, false,
     [](S& s, V option, V value) { return readNumber(option, value, s.options.percent); }},
    {"--width", nullptr, ScanText::ValueNumber, false,
     [](S& s, V option, V value) { return readPageSide(option, value, s.options.width); }},
    {"--height", nullptr, ScanText::ValueNumber, false,
     [](S& s, V option, V value) { return readPageSide(option, value, s.options.height); }},
    {"--mode", nullptr, ScanText::ValueWord, false,
     [](S& s, V option, V value) {
         // The type is named because it cannot be deduced from a braced list.
         return choose<TModeOption>(option, value,
                                    {{"color", TModeOption::Color},
                                     {"colour", TModeOption::Color, false},
                                     {"gray", TModeOption::Gray},
                                     {"grey", TModeOption::Gray, false},
                                     {"bw", TModeOption::Bw}},
                                    s.options.scanner.mode);
     }},
    {"--paper", nullptr, ScanText::ValueWord, false,
     [](S& s, V option, V value) {
         return choose<TPaperOption>(option, value,
                                     {{"A4", TPaperOption::A4},
                                      {"A5", TPaperOption::A5},
                                      {"Letter", TPaperOption::Letter},
                                      {"Legal", TPaperOption::Legal},
                                      {"max", TPaperOption::Max}},
                                     s.options.scanner.paper);
     }},
    {"--page-size", nullptr, ScanText::ValueWord, false,
     [](S& s, V option, V value) {
         std::optional<TPageSizeOption> size;
         TProblem problem = choose<TPageSizeOption>(
             option, value, {{"a4", TPageSizeOption::A4}, {"scan", TPageSizeOption::Scan}}, size);
         // An unknown word leaves the local empty and the default in place; the problem returned
         // below then ends the parse.
         if (size) s.options.pageSize = *size;
         s.pageSizeGiven = true;
         return problem;
     }},
    {"--resolution", nullptr, ScanText::ValueNumber, false,
     [](S& s, V option, V value) -> TProblem {
         std::optional<int>& resolution = s.options.scanner.resolution;
         if (TProblem problem = readNumber(option, value, resolution)) return problem;
         if (*resolution <= 0) return ScanText::ResolutionAboveZero(value);
         return std::nullopt;
     }},
    {"--area", nullptr, ScanText::ValueArea, false,
     [](S& s, V, V value) { return readArea(value, s.options.scanner.area); }},
    {"--batch-count", nullptr, ScanText::ValueNumber, false,
     [](S& s, V option, V value) { return readCount(option, value, s.options.batchCount); }},
    {"--batch-prompt", nullptr, nullptr, false,
     [](S& s, V, V) -> TProblem {
         s.options.batchPrompt = true;
         return std::nullopt;
     }},
    {"--split", nullptr, ScanText::ValueNumber, false,
     [](S& s, V option, V value) { return readCount(option, value, s.options.split); }},
    {"--feeder", nullptr, nullptr, false,
     [](S& s, V, V) { return chooseFeeder(s.options.scanner, true); }},
    {"--flatbed", nullptr, nullptr, false,
     [](S& s, V, V) { return chooseFeeder(s.options.scanner, false); }},
    {"--duplex", nullptr, nullptr, false,
     [](S& s, V, V) -> TProblem {
         // An empty optional is not equal to false, so this is true only after --flatbed, not when
         // neither source was named.
         if (s.options.scanner.feeder == false)
             return ScanText::ExcludeEachOther("--duplex", "--flatbed");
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
    {"--ocr-languages", nullptr, ScanText::ValueLanguages, false,
     [](S& s, V option, V languages) -> TProblem {
         // "--ocr-languages=" does bring a value, an empty one, so the parser's own check for a
         // missing value does not catch it.
         if (languages.empty()) return ScanText::NeedsValue(option, ScanText::ValueLanguages());
         s.options.ocrLanguages = languages;
         s.ocrLanguagesGiven = true;
         return std::nullopt;
     }},
    {"--deskew", nullptr, nullptr, false,
     [](S& s, V, V) -> TProblem {
         s.options.deskew = true;
         return std::nullopt;
     }},
    {"--skip-blank", nullptr, nullptr, false,
     [](S& s, V, V) -> TProblem {
         s.options.skipBlank = true;
         return std::nullopt;
     }},
    {"--split-blank", nullptr, nullptr, false,
     [](S& s, V, V) -> TProblem {
         s.options.splitBlank = true;
         return std::nullopt;
     }},
    {"--keep", nullptr, ScanText::ValueWord, false,
     [](S& s, V option, V side) -> TProblem {
         std::optional<TKeepSide> keep;
         TProblem problem = choose<TKeepSide>(
             option, side, {{"width", TKeepSide::Width}, {"height", TKeepSide::Height}}, keep);
         if (keep) s.options.keep = *keep;
         return problem;
     }},
};

// The pointer leads into the static table and stays good for the whole run. An alias may be null,
// so it is tested before the comparison, which needs a real string.
const TOptionDescription* findOption(const std::string& arg) {
    for (const TOptionDescription& option : kOptions)
        if (arg == option.name || (option.alias && arg == option.alias)) return &option;
    return nullptr;
}

// A word that is no option: the command, once.
TProblem takeWord(TParseState& state, const std::string& arg) {
    // Comes before the command checks, so a mistyped option after "pdf" is called unknown and not
    // an extra argument. A lone "-" ends here too, unless it was taken as the value of the option
    // before it.
    if (!arg.empty() && arg[0] == '-') return ScanText::UnknownOption(arg);
    if (state.haveCommand) return ScanText::UnexpectedArgument(arg);
    state.haveCommand = true;
    const std::pair<const char*, TScanCommand> commands[] = {{"sources", TScanCommand::Sources},
                                                             {"files", TScanCommand::Files},
                                                             {"pdf", TScanCommand::Pdf}};
    // Commands are matched exactly, unlike the words of an option: "PDF" is an unknown command.
    for (const auto& [word, command] : commands) {
        if (arg == word) {
            state.options.command = command;
            return std::nullopt;
        }
    }
    return ScanText::UnknownCommand(arg);
}

// Options given to a command they do not belong to.
TProblem misplacedOption(const TParseState& state) {
    const TScanOptions& options = state.options;
    // Asks whether the options were given, not what they hold, so "--percent 0" counts too.
    const bool resizeGiven = options.percent || options.width || options.height;
    if (options.command != TScanCommand::Files && (!options.dir.empty() || !options.name.empty() ||
                                                   resizeGiven || options.keep != TKeepSide::None))
        return ScanText::GoesWith("--dir, --name, --percent, --width, --height, --keep", "files");
    if (options.command != TScanCommand::Pdf && (!options.out.empty() || options.split))
        return ScanText::GoesWith("--out, --split", "pdf");
    if (options.command != TScanCommand::Sources && options.json)
        return ScanText::GoesWith("--json", "sources");
    if (options.command != TScanCommand::Pdf && (options.compact || state.pageSizeGiven))
        return ScanText::GoesWith("--compact, --page-size", "pdf");
    if (options.command != TScanCommand::Pdf && (options.ocr || state.ocrLanguagesGiven))
        return ScanText::GoesWith("--ocr, --ocr-languages", "pdf");
    // Only a pdf command gets this far with languages given, since the check above has turned the
    // others away.
    if (state.ocrLanguagesGiven && !options.ocr)
        return ScanText::NeedsAlso("--ocr-languages", "--ocr");
    if (options.command != TScanCommand::Pdf &&
        (options.deskew || options.skipBlank || options.splitBlank))
        return ScanText::GoesWith("--deskew, --skip-blank, --split-blank", "pdf");
    const TScannerRequest& scanner = options.scanner;
    // The feeder is tested for being set, so --flatbed, which stores false, counts as given as
    // well.
    const bool scannerGiven = scanner.mode || scanner.resolution || scanner.feeder ||
                              scanner.duplex || scanner.paper || scanner.area ||
                              options.batchCount != 0 || options.batchPrompt;
    if (scannerGiven && options.command == TScanCommand::Sources)
        return ScanText::GoesWith(
            "--mode, --resolution, --feeder, --flatbed, --duplex, --paper, --area, "
            "--batch-count, --batch-prompt",
            "files, pdf");
    // A paper is the whole of it; in the scanner's window the operator chooses the size.
    if (scanner.area && scanner.paper) return ScanText::ExcludeEachOther("--area", "--paper");
    if (scanner.area && options.showUi) return ScanText::ExcludeEachOther("--area", "--show-ui");
    return std::nullopt;
}

TProblem patternProblem(const std::string& pattern) {
    // A fault carries the name of the field that was not recognised, which the error quotes beside
    // the whole pattern.
    if (const auto fault = NamePatternFault(pattern))
        return ScanText::UnknownPatternField(fault->field, pattern);
    return std::nullopt;
}

TProblem filesProblem(const TScanOptions& options) {
    if (options.dir.empty()) return ScanText::CommandNeeds("files", "--dir");
    if (options.name.empty()) return ScanText::CommandNeeds("files", "--name");
    if (TProblem problem = patternProblem(options.name)) return problem;
    if (options.percent && (options.width || options.height)) return ScanText::PercentWithSize();
    // --keep names the side to fit the page to, so that side must have a size: "--keep width
    // --height 800" is refused.
    if (options.keep == TKeepSide::Width && !options.width)
        return ScanText::NeedsAlso("--keep width", "--width");
    if (options.keep == TKeepSide::Height && !options.height)
        return ScanText::NeedsAlso("--keep height", "--height");
    return std::nullopt;
}

bool endsWithPdf(const std::string& name) {
    // The length is tested first, because for a shorter name size() - 4 would wrap round and
    // substr would throw. "Scan.PDF" counts as ending in .pdf.
    return name.size() >= 4 && asciiLower(name.substr(name.size() - 4)) == ".pdf";
}

// A name that can only be a folder: ".", "..", one ending in the delimiter or in "/." or
// "/..", or a folder that is there.
bool namesAFolder(const std::string& name) {
    // The part after the last slash, or the whole name if there is none: "out/" gives an empty
    // part and "a/.." gives "..".
    const std::string last =
        name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
    // With an error code is_directory does not throw; a path that does not exist or cannot be
    // looked at counts as no folder.
    std::error_code unreadable;
    return last.empty() || last == "." || last == ".." ||
           std::filesystem::is_directory(name, unreadable);
}

// Takes the options by non-const reference because it may complete the file name.
TProblem pdfProblem(TScanOptions& options) {
    if (options.out.empty()) return ScanText::CommandNeeds("pdf", "--out");
    // Must come before the ending is added, or "-" would turn into a file called "-.pdf". Standard
    // output is one stream, so the two options that start further files are refused with it.
    if (PdfToStandardOutput(options)) {
        if (options.split) return ScanText::ExcludeEachOther("--out -", "--split");
        if (options.splitBlank) return ScanText::ExcludeEachOther("--out -", "--split-blank");
        return std::nullopt;
    }
    // Tested on the name as typed: if "scans" is a folder, "--out scans" is refused and does not
    // quietly become "scans.pdf".
    if (namesAFolder(options.out)) return ScanText::NameIsAFolder(options.out);
    if (TProblem problem = patternProblem(options.out)) return problem;
    if (!endsWithPdf(options.out)) options.out += ".pdf";
    return std::nullopt;
}

// The checks of the whole command line, once every argument is read.
TProblem finish(TParseState& state) {
    // Comes first because the checks after it compare the command, which means nothing until one
    // was given.
    if (!state.haveCommand) return ScanText::NoCommand();
    if (TProblem problem = misplacedOption(state)) return problem;
    TScanOptions& options = state.options;
    if (options.command == TScanCommand::Pdf) return pdfProblem(options);
    if (options.command == TScanCommand::Files) return filesProblem(options);
    return std::nullopt;
}

// "--name=value" is "--name value"; an argument without "=" has no value of its own.
std::pair<std::string, std::optional<std::string>> splitAtEquals(const std::string& arg) {
    const std::size_t equals = arg.find('=');
    // Only long options are split, at the first "=": "--name=a=b" has the value "a=b", while
    // "-q=1" stays whole and is then an unknown option. "--name=" has a value, an empty one.
    if (arg.rfind("--", 0) != 0 || equals == std::string::npos) return {arg, std::nullopt};
    return {arg.substr(0, equals), arg.substr(equals + 1)};
}

}  // namespace

std::string AreaOptionText(const TAreaOption& area) {
    // Puts the numbers back in the order readArea takes them, so an area can be named as the
    // option it came from.
    return "--area " + DecimalText(area.x) + "," + DecimalText(area.y) + "," +
           DecimalText(area.width) + "," + DecimalText(area.height);
}

bool PdfToStandardOutput(const TScanOptions& options) {
    return options.command == TScanCommand::Pdf && options.out == "-";
}

std::string ScanUsageText() {
    return ScanText::Usage();
}

TParseResult ParseScanArguments(const std::vector<std::string>& args) {
    TParseState state;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto [name, attached] = splitAtEquals(args[i]);
        const TOptionDescription* option = findOption(name);
        if (!option) {
            // Gets the whole argument, not the part before "=", so the error quotes what was
            // typed.
            if (TProblem problem = takeWord(state, args[i])) return fail(*problem);
            continue;
        }
        std::string value;
        if (!option->valueNeeded) {
            if (attached) return fail(ScanText::TakesNoValue(name));
        } else if (attached) {
            value = *attached;
        } else {
            if (i + 1 >= args.size())
                return fail(ScanText::NeedsValue(name, option->valueNeeded()));
            // The next argument is taken whatever it looks like, which is what lets "--out -"
            // through, and the index moves on so that it is not read again as a command.
            value = args[++i];
        }
        if (TProblem problem = option->apply(state, name, value)) return fail(*problem);
        // Returns before finish(), so --help and --version need no command and later arguments are
        // not looked at. A mistake that stands before them is still reported.
        if (option->endsParse) return {state.options, {}};
    }
    if (TProblem problem = finish(state)) return fail(*problem);
    return {state.options, {}};
}
