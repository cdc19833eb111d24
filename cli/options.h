#pragma once
// The command line of velorin-scan, parsed into plain values.
#include <optional>
#include <string>
#include <vector>

enum class TScanCommand { Help, Version, Sources, Files, Pdf };
enum class TKeepSide { None, Width, Height };

struct TScanOptions {
    TScanCommand command = TScanCommand::Help;
    std::string source;  // product name; empty = the manager's default source
    bool showUi = false;
    bool quiet = false;

    // files
    std::string dir;
    std::string name;
    std::optional<int> percent;
    std::optional<int> width;
    std::optional<int> height;
    TKeepSide keep = TKeepSide::None;

    // pdf
    std::string out;

    int quality = 85;
};

struct TParseResult {
    std::optional<TScanOptions> options;
    std::string error;  // set when options is empty
};

TParseResult ParseScanArguments(const std::vector<std::string>& args);

// The text of --help.
const char* ScanUsageText();
