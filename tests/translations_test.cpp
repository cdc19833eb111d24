// The catalogues in data/translations: every text has its English, the Russian interface shows
// the Russian texts as written and the TWAIN layer's English ones in Russian, and no text the
// code shows is missing from them (lupdate over the sources finds nothing new).
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

struct TMessage {
    QString translation;
    bool finished = false;
};
// (context, source) -> its translation.
using TCatalogue = std::map<std::pair<QString, QString>, TMessage>;

TCatalogue readCatalogue(const fs::path& path) {
    QFile file(QString::fromStdString(path.string()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    TCatalogue catalogue;
    QXmlStreamReader xml(&file);
    QString context, source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            TMessage message;
            message.finished = xml.attributes().value(QLatin1String("type")).isEmpty();
            message.translation = xml.readElementText();
            catalogue[{context, source}] = message;
        }
    }
    EXPECT_FALSE(xml.hasError()) << path << ": " << xml.errorString().toStdString();
    return catalogue;
}

fs::path sourceDir() {
    return std::getenv("VELORIN_SOURCE_DIR");
}
fs::path catalogueFile(const char* language) {
    return sourceDir() / "data" / "translations" / (std::string("velorin_") + language + ".ts");
}

std::string named(const std::pair<QString, QString>& key) {
    return (key.first + QStringLiteral(": \"") + key.second + QStringLiteral("\"")).toStdString();
}

bool russian(const QString& text) {
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    return text.contains(cyrillic);
}

// The %1, %2 ... a text carries: a translation that drops or adds one shows the wrong value.
std::multiset<QString> placeholders(const QString& text) {
    static const QRegularExpression marker(QStringLiteral("%\\d"));
    std::multiset<QString> found;
    for (auto it = marker.globalMatch(text); it.hasNext();) found.insert(it.next().captured());
    return found;
}

TEST(Translations, EveryTextHasItsEnglish) {
    const TCatalogue english = readCatalogue(catalogueFile("en"));
    ASSERT_GT(english.size(), 100u);
    for (const auto& [key, message] : english) {
        EXPECT_TRUE(message.finished && !message.translation.isEmpty())
            << "no English for " << named(key);
        EXPECT_FALSE(russian(message.translation)) << named(key);
        EXPECT_EQ(placeholders(message.translation), placeholders(key.second)) << named(key);
        EXPECT_EQ(message.translation.count(QLatin1Char('\n')), key.second.count(QLatin1Char('\n')))
            << "the lines of " << named(key);
    }
}

TEST(Translations, TheRussianInterfaceKeepsTheRussianTexts) {
    const TCatalogue russianCatalogue = readCatalogue(catalogueFile("ru"));
    const TCatalogue english = readCatalogue(catalogueFile("en"));
    std::set<std::pair<QString, QString>> englishKeys, russianKeys;
    for (const auto& entry : english) englishKeys.insert(entry.first);
    for (const auto& entry : russianCatalogue) russianKeys.insert(entry.first);
    EXPECT_EQ(russianKeys, englishKeys) << "the two catalogues list different texts";
    static const QRegularExpression letters(QStringLiteral("[A-Za-z]"));
    for (const auto& [key, message] : russianCatalogue) {
        EXPECT_TRUE(message.finished) << "unfinished: " << named(key);
        if (russian(key.second)) {
            EXPECT_EQ(message.translation, key.second) << "a Russian text changed: " << named(key);
        } else if (key.second.contains(letters)) {
            EXPECT_TRUE(russian(message.translation)) << "no Russian for " << named(key);
        }
        EXPECT_EQ(placeholders(message.translation), placeholders(key.second)) << named(key);
    }
}

// lupdate gathers the texts of the code into a copy of the catalogues: a text the code shows
// that the catalogues lack comes in, a text they keep that the code no longer has goes out.
TEST(Translations, LupdateFindsNothingNew) {
    const fs::path copy = FreshScratchFolder();
    for (const char* language : {"en", "ru"})
        fs::copy_file(catalogueFile(language), copy / catalogueFile(language).filename(),
                      fs::copy_options::overwrite_existing);
    QProcess update;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VELORIN_TS_DIR", QString::fromStdString(copy.string()));
    update.setProcessEnvironment(environment);
    update.start(
        QString::fromStdString((sourceDir() / "scripts" / "update-translations.sh").string()), {});
    ASSERT_TRUE(update.waitForFinished(120000));
    if (update.exitCode() == 3)
        GTEST_SKIP() << "lupdate is not installed (qt6-l10n-tools): the catalogues are not "
                        "compared with the sources";
    ASSERT_EQ(update.exitCode(), 0) << update.readAllStandardError().toStdString();
    EXPECT_TRUE(update.readAllStandardError().isEmpty());

    for (const char* language : {"en", "ru"}) {
        const TCatalogue kept = readCatalogue(catalogueFile(language));
        const TCatalogue gathered = readCatalogue(copy / catalogueFile(language).filename());
        for (const auto& entry : gathered)
            EXPECT_TRUE(kept.count(entry.first))
                << "not in velorin_" << language
                << ".ts (run scripts/update-translations.sh): " << named(entry.first);
        for (const auto& entry : kept)
            EXPECT_TRUE(gathered.count(entry.first)) << "no longer in the code, still in velorin_"
                                                     << language << ".ts: " << named(entry.first);
    }
}

// The string literals of a line of code, comments left out, with \n and \" read as what they
// stand for.
std::vector<QString> literalsOf(const QString& line) {
    std::vector<QString> found;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (!quoted) {
            if (c == QLatin1Char('/') && i + 1 < line.size() && line[i + 1] == QLatin1Char('/'))
                break;
            if (c == QLatin1Char('\'') && i + 2 < line.size()) {
                i += line[i + 1] == QLatin1Char('\\') ? 3 : 2;  // a character literal
                continue;
            }
            quoted = c == QLatin1Char('"');
            current.clear();
        } else if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            const QChar next = line[++i];
            current += next == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : next;
        } else if (c == QLatin1Char('"')) {
            quoted = false;
            found.push_back(current);
        } else {
            current += c;
        }
    }
    return found;
}

// A Russian text written in the code but not through the catalogue (a bare QStringLiteral or
// std::string) is one lupdate never sees, or one it sees elsewhere while this copy is shown as
// written: each Russian literal must be a catalogue text (or part of one) and stand in a call
// of the catalogue, from the line of the call to the end of its statement.
TEST(Translations, NoRussianTextOutsideTheCatalogue) {
    QStringList sources;
    for (const auto& [key, message] : readCatalogue(catalogueFile("en"))) sources << key.second;
    const QString catalogue = sources.join(QChar(0));
    static const QRegularExpression call(
        QStringLiteral("\\btr\\(|translate\\(|QT_TRANSLATE_NOOP|QT_TR_NOOP"));
    for (const char* folder :
         {"app", "cli", "dsm", "folderdlg", "ocr", "pdf", "pdfscan", "platform", "twain"}) {
        for (const auto& entry : fs::recursive_directory_iterator(sourceDir() / folder)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".cpp" && extension != ".h") continue;
            QFile file(QString::fromStdString(entry.path().string()));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
            int number = 0;
            bool inCall = false;
            bool inComment = false;
            while (!file.atEnd()) {
                const QString line = QString::fromUtf8(file.readLine());
                ++number;
                if (line.trimmed().startsWith(QLatin1String("/*"))) inComment = true;
                if (inComment) {
                    inComment = !line.contains(QLatin1String("*/"));
                    continue;
                }
                const std::vector<QString> literals = literalsOf(line);
                // The line's code with its literals taken out: a ";" in a text ends nothing.
                static const QRegularExpression quoted(QStringLiteral("\"(?:[^\"\\\\]|\\\\.)*\""));
                QString code = line;
                code.replace(quoted, QStringLiteral("\"\""));
                code = code.left(code.indexOf(QLatin1String("//")));
                inCall = inCall || code.contains(call);
                for (const QString& literal : literals) {
                    // One letter is no text (a key the terminal reads, say).
                    if (!russian(literal) || literal.size() < 2) continue;
                    EXPECT_TRUE(catalogue.contains(literal) && inCall)
                        << entry.path().string() << ":" << number << " \"" << literal.toStdString()
                        << "\" does not go through the catalogue (tr, translate or "
                           "QT_TRANSLATE_NOOP)";
                }
                if (code.contains(QLatin1Char(';')) || code.contains(QLatin1Char('}')))
                    inCall = false;
            }
        }
    }
}

}  // namespace
