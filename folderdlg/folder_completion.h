#pragma once
// Enter-key folder completion of the two path fields: the main window's folder field holds a
// full folder path, the chooser's name field a name inside the chooser's current folder. On
// Enter each refills its suggestions from one enumeration of folder + fragment + "*".
#include <QChar>
#include <QString>
#include <QStringList>

class TACComboBox;

enum class TCompletionStep {
    Nothing,     // leave the suggestions and the list as they are
    ClearItems,  // empty the suggestions, show nothing
    ShowItems,   // replace the suggestions with items and refresh the list
};

struct TFolderCompletion {
    TCompletionStep step = TCompletionStep::Nothing;
    QStringList items;
};

// The main window's field: text is a full path; the suggestions are full paths.
TFolderCompletion CompleteFolderPath(const QString& text, bool haveSuggestions);
// The chooser's field: text is a name inside folder; the suggestions are names.
TFolderCompletion CompleteFolderName(const QString& folder, const QString& text,
                                     bool haveSuggestions);

// The key-press handlers: only Enter acts, and it is swallowed.
void FolderFieldKeyPress(TACComboBox& cb, QChar& key);
void FolderNameKeyPress(TACComboBox& acb, const QString& currentFolder, QChar& key);
