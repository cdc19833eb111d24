#include "app/auto_save_checks.h"

#include "app/file_naming.h"
#include "platform/streams/error_text.h"
#include "platform/streams/files.h"

const char* const NoFolderMessage = "Введите каталог!";
const char* const NoBaseNameMessage = "Введите имя документа(ов)!";
const char* const ForbiddenCharsCaption = "Внимание";

std::string ForbiddenCharsMessage() {
    return "В имени файла не должно быть символов: " + std::string(ForbiddenFileNameChars);
}

std::string NoSuchFolderMessage(const std::string& folder) {
    return "Каталог " + ShownFileName(folder) + " не существует.";
}

const char* const FolderGoneReason = "папка удалена или перемещена.";

std::string FolderGoneMessage(const std::string& folder) {
    // Named as typed, with or without its closing delimiter, whichever way it was found gone.
    std::string named = folder;
    while (named.size() > 1 && named.back() == '/') named.pop_back();
    return "Папка " + ShownFileName(named) +
           " больше недоступна: её удалили или переместили во время сканирования.";
}

bool FolderGone(const std::string& folder) {
    return !DirectoryExists(folder);
}

std::optional<OperatorMessage> CheckAutoSaveFields(const std::string& folder,
                                                   const std::string& baseName) {
    if (folder.empty()) return OperatorMessage{NoFolderMessage, ""};
    if (!DirectoryExists(folder)) return OperatorMessage{NoSuchFolderMessage(folder), ""};
    if (baseName.empty()) return OperatorMessage{NoBaseNameMessage, ""};
    if (!IsValidFileName(baseName)) {
        return OperatorMessage{ForbiddenCharsMessage(), ForbiddenCharsCaption};
    }
    return std::nullopt;
}
