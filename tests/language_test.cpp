// Which language the programs speak: the locale read as gettext reads it, --lang taken out of
// argv before the programs' own parsers, and the settings file's key between the two.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/language/interface_language.h"
#include "platform/language/translations.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr TInterfaceLanguage ru = TInterfaceLanguage::Russian;
constexpr TInterfaceLanguage en = TInterfaceLanguage::English;

TEST(InterfaceLanguage, TheLocaleAsGettextReadsIt) {
    struct Case {
        std::map<std::string, std::string> environment;
        TInterfaceLanguage expected;
    };
    const std::vector<Case> cases = {
        {{}, ru},  // no locale at all
        {{{"LANG", "C"}}, ru},
        {{{"LANG", "POSIX"}}, ru},
        {{{"LANG", "C.UTF-8"}}, ru},
        {{{"LANG", "ru_RU.UTF-8"}}, ru},
        {{{"LANG", "ru_UA"}}, ru},
        {{{"LANG", "de_DE.UTF-8"}}, en},
        {{{"LANG", "en_GB.UTF-8"}}, en},
        {{{"LANG", "uk_UA.UTF-8"}}, en},
        // LC_ALL before LC_MESSAGES before LANG; an empty one does not count.
        {{{"LANG", "ru_RU.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}}, en},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "ru_RU.UTF-8"}, {"LC_MESSAGES", "fr_FR"}}, ru},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", ""}}, en},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "C"}}, ru},
        // LANGUAGE counts only where a locale is set, its first language we speak first.
        {{{"LANGUAGE", "en"}}, ru},
        {{{"LANGUAGE", "en"}, {"LANG", "C.UTF-8"}}, ru},
        {{{"LANGUAGE", "en"}, {"LANG", "ru_RU.UTF-8"}}, en},
        {{{"LANGUAGE", "ru"}, {"LANG", "de_DE.UTF-8"}}, ru},
        {{{"LANGUAGE", "de:fr:ru_RU:en"}, {"LANG", "de_DE.UTF-8"}}, ru},
        {{{"LANGUAGE", ":en_US"}, {"LANG", "ru_RU.UTF-8"}}, en},
        {{{"LANGUAGE", "de:fr"}, {"LANG", "ru_RU.UTF-8"}}, ru},
        {{{"LANGUAGE", "de:fr"}, {"LANG", "de_DE.UTF-8"}}, en},
    };
    for (const Case& c : cases) {
        const auto read = [&](const char* name) -> const char* {
            const auto it = c.environment.find(name);
            return it == c.environment.end() ? nullptr : it->second.c_str();
        };
        std::string shown;
        for (const auto& [name, value] : c.environment) shown += name + "=" + value + " ";
        EXPECT_EQ(InterfaceLanguageFromLocale(read), c.expected) << shown;
    }
}

TEST(InterfaceLanguage, LangIsTakenOutOfTheArguments) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> left;
        bool present;
        std::string given;
        std::optional<TInterfaceLanguage> language;
    };
    const std::vector<Case> cases = {
        {{"prog", "pdf", "--out", "a.pdf"}, {"prog", "pdf", "--out", "a.pdf"}, false, "", {}},
        {{"prog", "--lang", "en", "pdf"}, {"prog", "pdf"}, true, "en", en},
        {{"prog", "pdf", "--lang=ru"}, {"prog", "pdf"}, true, "ru", ru},
        {{"prog", "--lang", "ru", "--lang", "en"}, {"prog"}, true, "en", en},
        {{"prog", "--lang", "de"}, {"prog"}, true, "de", {}},
        {{"prog", "--lang"}, {"prog"}, true, "", {}},
        // After "--" a word is the program's own, even one that reads as the option.
        {{"prog", "--", "--lang", "en"}, {"prog", "--", "--lang", "en"}, false, "", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> storage = c.arguments;
        std::vector<char*> argv;
        for (std::string& argument : storage) argv.push_back(argument.data());
        argv.push_back(nullptr);
        int argc = int(storage.size());
        const TLanguageArgument found = TakeLanguageArgument(argc, argv.data());
        std::vector<std::string> left(argv.begin(), argv.begin() + argc);
        EXPECT_EQ(left, c.left) << c.arguments.size();
        EXPECT_EQ(argv[argc], nullptr);
        EXPECT_EQ(found.present, c.present);
        EXPECT_EQ(found.given, c.given);
        EXPECT_EQ(found.language, c.language);
    }
}

TEST(InterfaceLanguage, ArgumentThenSettingsFileThenLocale) {
    const auto folder = FreshScratchFolder();
    const std::string settings = (folder / "velorin.ini").string();
    ASSERT_EQ(setenv("LANGUAGE", "", 1), 0);
    ASSERT_EQ(setenv("LC_ALL", "de_DE.UTF-8", 1), 0);  // the locale alone says English

    EXPECT_EQ(StartLanguage({}, settings), en);  // no file yet
    std::ofstream(settings) << "[Interface]\nLanguage=ru\n";
    EXPECT_EQ(StartLanguage({}, settings), ru);
    EXPECT_EQ(StartLanguage({}, std::nullopt), en);  // velorin-scan reads no settings file
    EXPECT_EQ(StartLanguage({true, "en", en}, settings), en);
    std::ofstream(settings) << "[Interface]\nLanguage=klingon\n";
    EXPECT_EQ(StartLanguage({}, settings), en);  // a value it does not know is passed over
}

// Both programs refuse a language they do not speak before doing anything else, as a usage
// error; a known one is taken whatever the locale.
TEST(InterfaceLanguage, BothProgramsTakeLang) {
    const QString bin = QString::fromLocal8Bit(std::getenv("VELORIN_BIN_DIR"));
    struct Case {
        QString program;
        QStringList arguments;
        int status;
        QString standardError;
    };
    const std::vector<Case> cases = {
        {"velorin", {"--lang", "xx"}, 2, "--lang takes ru or en, not \"xx\""},
        {"velorin-scan", {"--lang=xx", "sources"}, 2, "--lang takes ru or en, not \"xx\""},
        {"velorin", {"--lang", "en", "--version"}, 0, ""},
        {"velorin-scan", {"--version", "--lang", "ru"}, 0, ""},
    };
    for (const Case& c : cases) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(environment);
        child.start(bin + "/" + c.program, c.arguments);
        ASSERT_TRUE(child.waitForFinished(30000)) << c.program.toStdString();
        EXPECT_EQ(child.exitCode(), c.status) << c.program.toStdString();
        const QString error = QString::fromUtf8(child.readAllStandardError());
        if (c.standardError.isEmpty()) {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        } else {
            EXPECT_TRUE(error.contains(c.standardError)) << error.toStdString();
        }
    }
}

}  // namespace
