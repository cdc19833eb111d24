// velorin-scan: scanning to files and to PDF from the command line.
#include <QApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_session.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/scan_command.h"
#include "cli/terminal.h"
#include "velorin_version.h"

int main(int argc, char** argv) {
    const TParseResult parsed = ParseScanArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        SayLine(parsed.error);
        SayLine(ScanText::TryHelp());
        return ExitUsage;
    }
    const TScanOptions& options = *parsed.options;
    if (options.command == TScanCommand::Help) {
        std::fputs(ScanUsageText().c_str(), stdout);
        return ExitSaved;
    }
    if (options.command == TScanCommand::Version) {
        std::printf("velorin-scan %s\n", kVelorinVersion);
        return ExitSaved;
    }
    return RunCliSession(argc, argv, options);
}
