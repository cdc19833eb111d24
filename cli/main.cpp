// velorin-scan: scanning to files and to PDF from the command line.
#include <QCoreApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_session.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/scan_command.h"
#include "cli/terminal.h"
#include "platform/language/translations.h"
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
    TParseResult parsed;
    {
        // The lines of the parse and the help come before the session's application object:
        // one of their own carries the catalogue meanwhile.
        QCoreApplication texts(argc, argv);
        InstallInterfaceTranslations(CurrentInterfaceLanguage());
        parsed = ParseScanArguments(std::vector<std::string>(argv + 1, argv + argc));
        if (!parsed.options) {
            SayLine(parsed.error);
            SayLine(ScanText::TryHelp());
            return ExitUsage;
        }
        if (parsed.options->command == TScanCommand::Help) {
            std::fputs(ScanUsageText().c_str(), stdout);
            return ExitSaved;
        }
        if (parsed.options->command == TScanCommand::Version) {
            std::printf("velorin-scan %s\n", kVelorinVersion);
            return ExitSaved;
        }
    }
    const TScanOptions& options = *parsed.options;
    return RunCliSession(argc, argv, options);
}
