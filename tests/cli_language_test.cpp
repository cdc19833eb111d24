// velorin-scan's lines in the language asked for, for every way a run ends: in English no
// Russian word is left, in Russian the lines are Russian, whatever the locale says.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <vector>

#include "tests/cli_scan_fixture.h"

namespace {

bool hasRussian(const QString& text) {
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    return text.contains(cyrillic);
}

TEST(CliLanguage, EveryStatusSpeaksTheLanguageAskedFor) {
    const QString scratch = QString::fromStdString(FreshScratchFolder().string());
    struct Case {
        const char* what;
        QStringList arguments;  // --lang goes in front
        QString scanner;
        int status;
    };
    const std::vector<Case> cases = {
        {"saved", {"pdf", "--out", scratch + "/saved.pdf"}, "pages=2;dpi=30", 0},
        {"nothing scanned", {"pdf", "--out", scratch + "/none.pdf"}, "pages=1;dpi=30;cancel=1", 1},
        {"wrong arguments", {"files", "--dir", scratch + "/no-such", "--name", "doc"}, "", 2},
        {"an unknown option", {"pdf", "--bogus"}, "", 2},
        {"a page lost",
         {"files", "--dir", scratch, "--name", "doc"},
         "pages=2;dpi=30;damaged=2",
         4},
    };
    const QString program = binDir() + "/velorin-scan";
    for (const Case& c : cases) {
        for (const char* language : {"en", "ru"}) {
            // A German locale: English by the locale alone, Russian only by --lang.
            const RunResult run =
                runTool(program, QStringList{"--lang", language} + c.arguments, c.scanner, scratch,
                        {"LANG=de_DE.UTF-8", "LANGUAGE=", "LC_ALL="});
            const std::string name = std::string(c.what) + " (" + language + ")";
            EXPECT_EQ(run.exitCode, c.status) << name << ": " << run.err.toStdString();
            ASSERT_FALSE(run.err.isEmpty()) << name;
            if (std::string(language) == "en") {
                EXPECT_FALSE(hasRussian(run.err)) << name << ": " << run.err.toStdString();
            } else {
                EXPECT_TRUE(hasRussian(run.err)) << name << ": " << run.err.toStdString();
            }
        }
    }
}

}  // namespace
