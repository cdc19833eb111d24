#pragma once
// Which language the windows and velorin-scan speak. Russian is the language the texts are
// written in; English is their translation. The choice is made once, at start, by the first
// of: --lang on the command line, the settings file's [Interface] Language, the locale.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

enum class TInterfaceLanguage { Russian, English };

// "ru" or "en" (the two --lang takes and the settings file stores); nothing for anything else.
std::optional<TInterfaceLanguage> ParseInterfaceLanguage(std::string_view code);
const char* InterfaceLanguageCode(TInterfaceLanguage language);

// The locale's language as gettext reads it: LC_ALL, else LC_MESSAGES, else LANG names the
// locale; where that is unset, C or POSIX, the interface is Russian and LANGUAGE is ignored;
// otherwise LANGUAGE's colon list is walked for the first language Velorin speaks, then the
// locale itself: Russian for ru*, English for every other language.
using TEnvironmentReader = std::function<const char*(const char* name)>;
TInterfaceLanguage InterfaceLanguageFromLocale(const TEnvironmentReader& environment);
TInterfaceLanguage InterfaceLanguageFromLocale();  // this process's environment

// --lang VALUE or --lang=VALUE taken out of argv (argc shrinks), so the programs' own parsers
// never see it; the last one counts. `given` holds the value as typed, `language` nothing when
// it is neither "ru" nor "en".
struct TLanguageArgument {
    bool present = false;
    std::string given;
    std::optional<TInterfaceLanguage> language;
};
TLanguageArgument TakeLanguageArgument(int& argc, char** argv);

// The language this process shows; Russian until SetInterfaceLanguage.
TInterfaceLanguage CurrentInterfaceLanguage();
void SetInterfaceLanguage(TInterfaceLanguage language);
