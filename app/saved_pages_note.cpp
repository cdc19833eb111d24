#include "app/saved_pages_note.h"

#include <QCoreApplication>

#include "platform/codepage/shown_text.h"

TSavedPagesNote SavedPagesNoteParts(const std::vector<std::string>& paths) {
    if (paths.empty()) return {};
    TSavedPagesNote note{QCoreApplication::translate("SavedPagesNote", "Сохранено страниц: %1 — ")
                             .arg(paths.size())
                             .toStdString(),
                         paths.front()};
    if (paths.size() > 1) {
        // The last one by its name: the folder is the same for the whole batch.
        const std::string& last = paths.back();
        const std::size_t slash = last.find_last_of('/');
        note.files += " … " + (slash == std::string::npos ? last : last.substr(slash + 1));
    }
    // The folder may come from a settings file: shown, it must not break the label's line.
    note.files = EscapeControlCharacters(note.files);
    return note;
}

std::string SavedPagesNote(const std::vector<std::string>& paths) {
    const TSavedPagesNote note = SavedPagesNoteParts(paths);
    return note.count + note.files;
}
