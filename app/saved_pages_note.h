#pragma once
// What the main window's credit label says after a scan with auto-save: how many pages were
// saved and where, "Сохранено страниц: 5 — /home/anna/Сканы/doc_1.jpg … doc_5.jpg".
#include <string>
#include <vector>

// The note for the files written, in order; "" when none was.
std::string SavedPagesNote(const std::vector<std::string>& paths);

// The same note in its two parts: the count, which the label shows whole ("Сохранено страниц:
// 5 — "), and the files, which may be shortened to fit beside it.
struct TSavedPagesNote {
    std::string count;
    std::string files;
};
TSavedPagesNote SavedPagesNoteParts(const std::vector<std::string>& paths);
