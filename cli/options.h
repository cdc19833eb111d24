#pragma once
// The command line of velorin-scan, parsed into plain values.
#include <optional>
#include <string>
#include <vector>

enum class TScanCommand { Help, Version, Sources, Files, Pdf };
enum class TKeepSide { None, Width, Height };
enum class TModeOption { Color, Gray, Bw };
enum class TPaperOption { A4, A5, Letter, Legal, Max };
enum class TPageSizeOption { A4, Scan };

// A part of the scan area, in millimetres from its top left corner.
struct TAreaOption {
    double x = 0, y = 0, width = 0, height = 0;
};

// What the scanner is asked for before it starts; an unset value keeps the scanner's stored
// setting.
struct TScannerRequest {
    std::optional<TModeOption> mode;
    std::optional<int> resolution;  // dots per inch
    std::optional<bool> feeder;     // true --feeder, false --flatbed
    bool duplex = false;            // --duplex: both sides of every sheet, from the feeder
    std::optional<TPaperOption> paper;
    std::optional<TAreaOption> area;  // in place of the paper
};

// "--area 0,0,85.6,54", as the option is named in a refusal.
std::string AreaOptionText(const TAreaOption& area);

// The largest page side --width and --height take: JPEG's own limit.
inline constexpr int kMaxPageSide = 65500;

struct TScanOptions {
    TScanCommand command = TScanCommand::Help;
    std::string source;  // product name; empty = the manager's default source
    bool showUi = false;
    bool quiet = false;
    bool json = false;  // sources as JSON
    TScannerRequest scanner;
    int batchCount = 0;        // acquisitions in a row (a flatbed's pages); 0: not given
    bool batchPrompt = false;  // ask on the terminal before each further acquisition

    // files
    std::string dir;
    std::string name;
    std::optional<int> percent;
    std::optional<int> width;
    std::optional<int> height;
    TKeepSide keep = TKeepSide::None;

    // pdf
    std::string out;  // "-": standard output
    int split = 0;    // a new file every split pages; 0: one file
    bool compact = false;
    TPageSizeOption pageSize = TPageSizeOption::A4;
    bool ocr = false;          // recognised text under every page
    std::string ocrLanguages;  // empty: the default languages
    bool deskew = false;       // every page turned straight before it is written
    bool skipBlank = false;    // blank pages left out, each named
    bool splitBlank = false;   // a blank sheet ends one file and the next page starts another

    int quality = 85;
};

struct TParseResult {
    std::optional<TScanOptions> options;
    std::string error;  // set when options is empty
};

TParseResult ParseScanArguments(const std::vector<std::string>& args);

// True when the PDF goes to standard output.
bool PdfToStandardOutput(const TScanOptions& options);

// The text of --help.
std::string ScanUsageText();
