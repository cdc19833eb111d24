/*
 * Turns language codes, locale names and command-line options into a language value, and holds the
 * one the process shows. The locale walk gets its variables through a callback, so it runs the
 * same on getenv as on a caller's own values. Parsing and detection only return what they find;
 * SetInterfaceLanguage alone changes the atomic that CurrentInterfaceLanguage reads.
 */
#include "platform/language/interface_language.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<TInterfaceLanguage> currentLanguage{TInterfaceLanguage::Russian};

// "ru_RU.UTF-8" -> "ru", "en@quot" -> "en".
std::string_view languagePart(std::string_view locale) {
    return locale.substr(0, locale.find_first_of("_.@"));
}

// Cutting the suffix first makes "C.UTF-8" count as "C".
bool isUnsetLocale(std::string_view locale) {
    const std::string_view language = languagePart(locale);
    return language.empty() || language == "C" || language == "POSIX";
}

std::optional<TInterfaceLanguage> spokenLanguage(std::string_view locale) {
    const std::string_view language = languagePart(locale);
    if (language == "ru") return TInterfaceLanguage::Russian;
    if (language == "en") return TInterfaceLanguage::English;
    return std::nullopt;
}

std::string_view nonEmpty(const char* value) {
    return value ? std::string_view(value) : std::string_view();
}

}  // namespace

std::optional<TInterfaceLanguage> ParseInterfaceLanguage(std::string_view code) {
    if (code == "ru") return TInterfaceLanguage::Russian;
    if (code == "en") return TInterfaceLanguage::English;
    return std::nullopt;
}

const char* InterfaceLanguageCode(TInterfaceLanguage language) {
    return language == TInterfaceLanguage::English ? "en" : "ru";
}

TInterfaceLanguage InterfaceLanguageFromLocale(const TEnvironmentReader& environment) {
    std::string_view locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // A variable that is set but empty counts as missing, so the next name is tried.
        locale = nonEmpty(environment(name));
        if (!locale.empty()) break;
    }
    if (isUnsetLocale(locale)) return TInterfaceLanguage::Russian;
    std::string_view list = nonEmpty(environment("LANGUAGE"));
    while (!list.empty()) {
        const size_t colon = list.find(':');
        // With "de:en" the first pass looks at "de", finds nothing and moves past the colon; the
        // second finds no colon, takes "en" whole and returns English.
        if (const auto language = spokenLanguage(list.substr(0, colon))) return *language;
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    return spokenLanguage(locale).value_or(TInterfaceLanguage::English);
}

TInterfaceLanguage InterfaceLanguageFromLocale() {
    return InterfaceLanguageFromLocale([](const char* name) { return std::getenv(name); });
}

TLanguageArgument TakeLanguageArgument(int& argc, char** argv) {
    TLanguageArgument found;
    // The program name in argv[0] is kept unexamined; with argc 0 nothing is.
    int kept = argc > 0 ? 1 : 0;
    for (int i = kept; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--lang" || argument.starts_with("--lang=")) {
            found.present = true;
            if (argument == "--lang") {
                // The next argument is consumed as the value whatever it looks like, even "--".
                found.given = i + 1 < argc ? argv[++i] : "";
            } else {
                found.given = std::string(argument.substr(std::strlen("--lang=")));
            }
            // Assigned for each occurrence, so "--lang=en --lang=xx" ends with no language.
            found.language = ParseInterfaceLanguage(found.given);
            continue;
        }
        // After "--" everything is an operand of the program's own.
        if (argument == "--") {
            while (i < argc) argv[kept++] = argv[i++];
            break;
        }
        // kept never passes i, so compacting in place overwrites only entries already read.
        argv[kept++] = argv[i];
    }
    argc = kept;
    argv[kept] = nullptr;
    return found;
}

TInterfaceLanguage CurrentInterfaceLanguage() {
    return currentLanguage.load();
}

void SetInterfaceLanguage(TInterfaceLanguage language) {
    currentLanguage.store(language);
}
