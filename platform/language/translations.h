#pragma once
// The catalogues of a language put in place for the running application: Velorin's own
// (velorin_<code>.qm from ProgramTranslationsFolder()) and the toolkit's for its dialogs and
// standard buttons (qtbase_<code>.qm). The language becomes CurrentInterfaceLanguage().
#include <optional>
#include <string>

#include "platform/language/interface_language.h"

// The toolkit's catalogue alone (its dialogs and standard buttons); TApplication puts it in
// place for CurrentInterfaceLanguage(), so widget tests see the toolkit speak Russian.
void InstallToolkitTranslations(TInterfaceLanguage language);

// Both catalogues. False, with the reason in `problem`, when Velorin's catalogue was not found: its
// windows then speak Russian, the language their texts are written in. Needs the application
// object.
bool InstallInterfaceTranslations(TInterfaceLanguage language, std::string* problem = nullptr);

// The language a program starts in: `argument` (--lang) when given, else the settings file's
// [Interface] Language when it names one (velorin-scan has none), else the locale's.
TInterfaceLanguage StartLanguage(const TLanguageArgument& argument,
                                 const std::optional<std::string>& settingsFile);
