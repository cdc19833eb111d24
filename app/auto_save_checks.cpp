/*
 * Checks the auto-save folder and base name and words what the operator is told when they fail.
 * CheckAutoSaveFields returns the first failure as a ready message, or nullopt when the fields
 * pass. FolderGone and its two texts serve a scan already under way. Message constants hold
 * Russian source text and are translated when a message is built, so the wording follows the
 * language installed at that moment.
 */
#include "app/auto_save_checks.h"

#include <QCoreApplication>

#include "app/file_naming.h"
#include "platform/streams/error_text.h"
#include "platform/streams/files.h"

namespace {
struct AutoSaveChecks {
    // Supplies tr() with the context "AutoSaveChecks". The QT_TRANSLATE_NOOP entries below must
    // name the same context, or their lookup finds nothing and the source text appears
    // untranslated.
    Q_DECLARE_TR_FUNCTIONS(AutoSaveChecks)
};
std::string shown(const char* text) {
    return AutoSaveChecks::tr(text).toStdString();
}
}  // namespace

const char* const NoFolderMessage = QT_TRANSLATE_NOOP("AutoSaveChecks", "Введите каталог!");
const char* const NoBaseNameMessage =
    QT_TRANSLATE_NOOP("AutoSaveChecks", "Введите имя документа(ов)!");
const char* const ForbiddenCharsCaption = QT_TRANSLATE_NOOP("AutoSaveChecks", "Внимание");

std::string ForbiddenCharsMessage() {
    return AutoSaveChecks::tr("В имени файла не должно быть символов: %1")
        .arg(QString::fromUtf8(ForbiddenFileNameChars.data(),
                               qsizetype(ForbiddenFileNameChars.size())))
        .toStdString();
}

std::string NoSuchFolderMessage(const std::string& folder) {
    return AutoSaveChecks::tr("Каталог %1 не существует.")
        .arg(QString::fromStdString(ShownFileName(folder)))
        .toStdString();
}

const char* const FolderGoneReason =
    QT_TRANSLATE_NOOP("AutoSaveChecks", "папка удалена или перемещена.");

std::string FolderGoneReasonText() {
    return shown(FolderGoneReason);
}

// "/scans//" is named as "/scans"; a lone "/" stays, because the loop stops at one character.
std::string FolderGoneMessage(const std::string& folder) {
    // Named as typed, with or without its closing delimiter, whichever way it was found gone.
    std::string named = folder;
    while (named.size() > 1 && named.back() == '/') named.pop_back();
    return AutoSaveChecks::tr(
               "Папка %1 больше недоступна: её удалили или переместили во время сканирования.")
        .arg(QString::fromStdString(ShownFileName(named)))
        .toStdString();
}

bool FolderGone(const std::string& folder) {
    return !DirectoryExists(folder);
}

std::optional<OperatorMessage> CheckAutoSaveFields(const std::string& folder,
                                                   const std::string& baseName) {
    // Tested before existence, so an empty field gets the request to enter a folder, not a message
    // about a missing one.
    if (folder.empty()) return OperatorMessage{shown(NoFolderMessage), ""};
    if (!DirectoryExists(folder)) return OperatorMessage{NoSuchFolderMessage(folder), ""};
    if (baseName.empty()) return OperatorMessage{shown(NoBaseNameMessage), ""};
    // A base such as "a/b" stops here; this is the only failure that carries a caption.
    if (!IsValidFileName(baseName)) {
        return OperatorMessage{ForbiddenCharsMessage(), shown(ForbiddenCharsCaption)};
    }
    return std::nullopt;
}
