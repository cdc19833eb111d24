#include "folderdlg/folder_completion.h"

#include <algorithm>

#include "folderdlg/ac_combo_box.h"
#include "platform/streams/files.h"

namespace {

constexpr QChar kDelim = QLatin1Char(PathDelim);
constexpr QChar kEnter = QChar(13);

// Names of the entries of folder that begin with fragment, letter case ignored, in name order
// with letter case ignored: the order an operator can read, and not the order in which this
// file system happens to keep them.
QStringList EntriesStartingWith(const QString& folder, const QString& fragment,
                                const QString& prefix) {
    QStringList names;
    for (const TDirEntry& entry :
         FindEntries(folder.toStdString(), (fragment + "*").toStdString())) {
        names << QString::fromStdString(entry.name);
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int folded = QString::compare(a, b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    for (QString& name : names) name.prepend(prefix);
    return names;
}

void Apply(TACComboBox& box, TFolderCompletion completion) {
    switch (completion.step) {
        case TCompletionStep::Nothing:
            return;
        case TCompletionStep::ClearItems:
            box.ACItems().clear();
            return;
        case TCompletionStep::ShowItems:
            box.ACItems() = std::move(completion.items);
            box.ShowACList();
            return;
    }
}

}  // namespace

TFolderCompletion CompleteFolderPath(const QString& text, bool haveSuggestions) {
    // On this platform a root is "/", so "/ho" (3 characters) is not completed; the count is
    // kept as it is on purpose so that both fields behave the same for every other path.
    if (text.size() <= 3 || !text.contains(kDelim)) {
        return {haveSuggestions ? TCompletionStep::ClearItems : TCompletionStep::Nothing, {}};
    }
    if (DirectoryExists(text.toStdString())) return {};

    QString head = text;
    QString fragment;
    for (qsizetype i = text.size() - 2; i >= 0; --i) {
        if (text[i] == kDelim) {
            head = text.left(i + 1);
            fragment = text.mid(i + 1);
            break;
        }
    }
    if (fragment.isEmpty() && !haveSuggestions) return {};
    if (fragment.endsWith(kDelim)) fragment.chop(1);

    TFolderCompletion completion{TCompletionStep::ShowItems, {}};
    if (!fragment.isEmpty()) completion.items = EntriesStartingWith(head, fragment, head);
    return completion;
}

TFolderCompletion CompleteFolderName(const QString& folder, const QString& text,
                                     bool haveSuggestions) {
    if (text.isEmpty() && !haveSuggestions) return {};
    TFolderCompletion completion{TCompletionStep::ShowItems, {}};
    // A virtual folder (the computer's volumes) has no entries to enumerate, and a relative
    // folder would enumerate wherever the program happens to run.
    if (!text.isEmpty() && folder.startsWith(kDelim)) {
        completion.items = EntriesStartingWith(folder, text, QString());
    }
    return completion;
}

void FolderFieldKeyPress(TACComboBox& cb, QChar& key) {
    if (key != kEnter) return;
    key = QChar(0);
    Apply(cb, CompleteFolderPath(cb.Text(), !cb.ACItems().isEmpty()));
}

void FolderNameKeyPress(TACComboBox& acb, const QString& currentFolder, QChar& key) {
    if (key != kEnter) return;
    key = QChar(0);
    Apply(acb, CompleteFolderName(currentFolder, acb.Text(), !acb.ACItems().isEmpty()));
}
