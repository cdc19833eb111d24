// velorin-scan: scanning to files and to PDF from the command line.
#include <QApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_session.h"
#include "cli/options.h"
#include "cli/scan_command.h"
#include "cli/terminal.h"
#include "platform/language/interface_language.h"
#include "velorin_version.h"

int main(int argc, char** argv) {
    // Taken out first, so the option table never sees it and every line below is in its language.
    const TLanguageArgument language = TakeLanguageArgument(argc, argv);
    if (language.present && !language.language) {
        SayLine("--lang takes ru or en, not \"" + language.given + "\"");
        std::fputs("Try velorin-scan --help.\n", stderr);
        return ExitUsage;
    }
    SetInterfaceLanguage(language.language.value_or(InterfaceLanguageFromLocale()));
    const TParseResult parsed = ParseScanArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        SayLine(parsed.error);
        std::fputs("Try velorin-scan --help.\n", stderr);
        return ExitUsage;
    }
    const TScanOptions& options = *parsed.options;
    if (options.command == TScanCommand::Help) {
        std::fputs(ScanUsageText(), stdout);
        return ExitSaved;
    }
    if (options.command == TScanCommand::Version) {
        std::printf("velorin-scan %s\n", kVelorinVersion);
        return ExitSaved;
    }
    return RunCliSession(argc, argv, options);
}
