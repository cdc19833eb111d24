/*
 * Turns the folder and base name typed for automatic saving into nullopt, when saving may go
 * ahead, or into the one message that the main window shows before giving up.
 */
#include "app/auto_save_checks.h"

#include "app/file_naming.h"
#include "platform/streams/files.h"

const char* const NoFolderMessage = "Введите каталог!";
const char* const NoBaseNameMessage = "Введите имя документа(ов)!";
const char* const ForbiddenCharsCaption = "Внимание";

std::string ForbiddenCharsMessage() {
    // The explicit std::string is needed: + cannot join a literal and a string_view.
    return "В имени файла не должно быть символов: " + std::string(ForbiddenFileNameChars);
}

std::optional<OperatorMessage> CheckAutoSaveFields(const std::string& folder,
                                                   const std::string& baseName) {
    // Asked again for every page, so a folder removed during a scan is noticed.
    if (folder.empty() || !DirectoryExists(folder)) return OperatorMessage{NoFolderMessage, ""};
    if (baseName.empty()) return OperatorMessage{NoBaseNameMessage, ""};
    if (!IsValidFileName(baseName)) {
        return OperatorMessage{ForbiddenCharsMessage(), ForbiddenCharsCaption};
    }
    return std::nullopt;
}
