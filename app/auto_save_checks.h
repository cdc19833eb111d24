#pragma once
// The checks of the auto-save fields, run before a scan and before each automatic save.
#include <optional>
#include <string>

// What the operator is told: the text and the caption of a message box with one OK button.
struct OperatorMessage {
    std::string text;
    std::string caption;
};

// The source texts of three of them; the checks give them in the interface's language.
extern const char* const NoFolderMessage;    // "Введите каталог!"
extern const char* const NoBaseNameMessage;  // "Введите имя документа(ов)!"
extern const char* const ForbiddenCharsCaption;  // "Внимание"
std::string ForbiddenCharsMessage();
// A folder typed that is not there (or is no folder): "Каталог «/no/such» не существует."
std::string NoSuchFolderMessage(const std::string& folder);

// The folder that was there when the scan began is gone, however it went (deleted, moved away,
// renamed): "Папка «<folder>» больше недоступна: её удалили или переместили во время
// сканирования." The same words whether a check or a write found it gone.
std::string FolderGoneMessage(const std::string& folder);
// Why each page after it was not saved: "папка удалена или перемещена." (the source text; the
// function gives it in the interface's language).
extern const char* const FolderGoneReason;
std::string FolderGoneReasonText();
// True when the folder of a scan under way is no longer there to save into.
bool FolderGone(const std::string& folder);

// In order, stopping at the first failure: a folder is given, and it exists; the base
// name is not empty (blanks count); the base name has no forbidden character.
std::optional<OperatorMessage> CheckAutoSaveFields(const std::string& folder,
                                                   const std::string& baseName);
