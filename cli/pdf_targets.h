#pragma once
// Where the PDF files of a run go: the one file named with --out (replaced when it is there, as
// a save over a file is), numbered files when --out holds a pattern or --split cuts the run
// into parts (each the first free number, never over another file, two runs into one folder
// included), or standard output with --out -.
#include <ctime>
#include <optional>
#include <string>

#include "cli/options.h"

// Why nothing could be written into folder ("" the current one), said before a sheet is fed:
// it is not there, is no folder, or cannot be written to.
std::optional<std::string> FolderProblem(const std::string& folder);

// Why a PDF could not be written to target: its folder's problem, the name a folder, or a file
// there that is write-protected; nothing when it can.
std::optional<std::string> PdfTargetProblem(const std::string& target);

class TPdfTargets {
public:
    TPdfTargets(const TScanOptions& options, const std::tm& started);
    // Checked before the scan: nothing is fed that could not be written.
    std::optional<std::string> Problem() const;
    // The path the next part is saved to before it takes its name.
    std::string WritePath();
    // Gives the part saved at path its name: the name (or "-"), or the error's text.
    struct TNamed {
        std::string name;
        std::string error;  // set when it failed; the part is removed then
    };
    TNamed Name(const std::string& path);

private:
    bool toStandardOutput_;
    bool numbered_;
    std::string pattern_;  // --out with date and time filled in, without its ".pdf"
    std::string extension_;
    int parts_ = 0;
};
