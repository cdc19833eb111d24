// The manual pages as man shows them: the English ones under LANG=C (no UTF-8) print no warning
// and no empty quotes, naming the Russian buttons in Latin letters; the Russian ones under a
// UTF-8 locale print no warning either.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <cstdlib>
#include <string>

namespace {

// Renders the manual pages with the system's man program in a controlled environment and checks
// what a reader would see. showPage gathers one run's text and warnings into a TShown, and the
// tests look at ran first, because a page that failed to render has no text and would pass every
// check for something absent. Both tests skip where haveMan finds no man to run.
struct TShown {
    QString page;
    QString warnings;
    bool ran = false;
};

TShown showPage(const std::string& page, const QString& lang) {
    QProcess man;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL and LC_MESSAGES outrank LANG, and LANGUAGE outranks it for messages, so a value left
    // over from the caller's desktop would override the locale under test.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) environment.remove(name);
    environment.insert("LANG", lang);
    environment.insert("MANWIDTH", "80");
    environment.insert("MAN_KEEP_FORMATTING", "0");
    man.setProcessEnvironment(environment);
    // The run needs VELORIN_SOURCE_DIR in its environment, naming the folder that holds docs.
    const std::string path = std::string(std::getenv("VELORIN_SOURCE_DIR")) + "/docs/" + page;
    man.start(QStringLiteral("man"), {QStringLiteral("-l"), QString::fromStdString(path)});
    TShown shown;
    // A man that does not start, crashes or takes over a minute leaves ran false and both texts
    // empty.
    if (!man.waitForFinished(60000) || man.exitStatus() != QProcess::NormalExit) return shown;
    shown.ran = man.exitCode() == 0;
    // Filled and justified: words stand apart by any blanks or a line break.
    shown.page = QString::fromUtf8(man.readAllStandardOutput()).simplified();
    shown.warnings = QString::fromUtf8(man.readAllStandardError());
    return shown;
}

// A man that is not installed never starts, so waitForFinished returns false and the exit code is
// not consulted.
bool haveMan() {
    QProcess probe;
    probe.start(QStringLiteral("man"), {QStringLiteral("--version")});
    return probe.waitForFinished(10000) && probe.exitCode() == 0;
}

TEST(ManualPages, EnglishWithoutAUtf8Locale) {
    if (!haveMan()) GTEST_SKIP() << "man (man-db) is not installed: the pages are not rendered";
    for (const char* page : {"velorin.1", "velorin-scan.1"}) {
        const TShown shown = showPage(page, QStringLiteral("C"));
        ASSERT_TRUE(shown.ran) << page << ": " << shown.warnings.toStdString();
        EXPECT_TRUE(shown.warnings.isEmpty()) << page << ": " << shown.warnings.toStdString();
        EXPECT_FALSE(shown.page.contains(QStringLiteral("\"\""))) << page;
        EXPECT_FALSE(shown.page.contains(QStringLiteral("\" \""))) << page;
        EXPECT_FALSE(shown.page.contains(QStringLiteral("( )"))) << page;
        EXPECT_FALSE(shown.page.contains(QRegularExpression(QStringLiteral("[^\\x{0}-\\x{7F}]"))))
            << page << " shows characters a C locale has not";
        // showPage has folded line breaks into single blanks, so the two words match even where
        // the line was broken between them.
        EXPECT_TRUE(shown.page.contains(QStringLiteral("Select scanner"))) << page;
    }
}

TEST(ManualPages, UnderAUtf8LocaleInBothLanguages) {
    if (!haveMan()) GTEST_SKIP() << "man (man-db) is not installed: the pages are not rendered";
    for (const char* page : {"velorin.1", "velorin-scan.1", "ru/velorin.1", "ru/velorin-scan.1"}) {
        const TShown shown = showPage(page, QStringLiteral("C.UTF-8"));
        ASSERT_TRUE(shown.ran) << page << ": " << shown.warnings.toStdString();
        EXPECT_TRUE(shown.warnings.isEmpty()) << page << ": " << shown.warnings.toStdString();
        EXPECT_TRUE(shown.page.contains(QString::fromUtf8("Выбрать сканер"))) << page;
    }
}

}  // namespace
