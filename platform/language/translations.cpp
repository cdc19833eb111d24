/*
 * Loads translation catalogues and swaps them into the running application, and picks the language
 * to start in. Each catalogue has one static owner, and replace() is the only place that changes
 * it, so at most one of each kind is installed. The toolkit's goes in before the program's; Qt
 * searches the latest installed first.
 */
#include "platform/language/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

#include "platform/ini/ini_file.h"
#include "platform/streams/program_files.h"

namespace {

// Installed for the rest of the process; a later call replaces them.
std::unique_ptr<QTranslator> programTexts;
std::unique_ptr<QTranslator> toolkitTexts;

// Qt keeps only a pointer to an installed translator, so the old one is taken out before the
// assignment destroys it. A null loaded just removes the old one.
void replace(std::unique_ptr<QTranslator>& held, std::unique_ptr<QTranslator> loaded) {
    if (held) QCoreApplication::removeTranslator(held.get());
    held = std::move(loaded);
    if (held) QCoreApplication::installTranslator(held.get());
}

}  // namespace

void InstallToolkitTranslations(TInterfaceLanguage language) {
    const QString code = QString::fromLatin1(InterfaceLanguageCode(language));
    auto toolkit = std::make_unique<QTranslator>();
    if (!toolkit->load(QStringLiteral("qtbase_") + code,
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        toolkit.reset();
    replace(toolkitTexts, std::move(toolkit));
}

bool InstallInterfaceTranslations(TInterfaceLanguage language, std::string* problem) {
    // The language and the toolkit's catalogue stay changed even when the program's catalogue is
    // not found and the result is false.
    SetInterfaceLanguage(language);
    InstallToolkitTranslations(language);
    const QString code = QString::fromLatin1(InterfaceLanguageCode(language));

    const QString folder = QString::fromStdString(ProgramTranslationsFolder());
    auto program = std::make_unique<QTranslator>();
    const QString name = QStringLiteral("velorin_") + code;
    if (!program->load(name, folder)) {
        // Drops the previous language's texts, which would otherwise stay on show.
        replace(programTexts, nullptr);
        if (problem) *problem = (folder + name + QStringLiteral(".qm")).toStdString();
        return false;
    }
    replace(programTexts, std::move(program));
    return true;
}

TInterfaceLanguage StartLanguage(const TLanguageArgument& argument,
                                 const std::optional<std::string>& settingsFile) {
    // A --lang value that was not recognised leaves this empty, and the search goes on to the
    // settings.
    if (argument.language) return *argument.language;
    if (settingsFile) {
        const TIniFile settings(*settingsFile);
        if (const auto stored =
                ParseInterfaceLanguage(settings.ReadString("Interface", "Language", "")))
            return *stored;
    }
    return InterfaceLanguageFromLocale();
}
