#pragma once
// The manager's source selection dialog ("Выбор источника"), modal over the application's
// window. Sources whose listing is slow are searched for while it shows.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QWidget;

struct TSearchResult {
    std::vector<std::string> names;  // appended
    // Names listed at once that the search found under another name (index, new name).
    std::vector<std::pair<std::size_t, std::string>> renamed;
};

struct TSelectionRequest {
    std::vector<std::string> names;  // listed at once
    std::size_t preselected = 0;
    // A search for more sources runs elsewhere while the dialog shows "Поиск сканеров…"; the
    // dialog asks whether it is over, then takes its names. Both empty when nothing is searched.
    // The dialog never waits for the search: "Отмена" and "Выбрать" answer at once.
    std::function<bool()> searchDone;
    std::function<TSearchResult()> searchResult;
};

// The index of the chosen name (among names and then the found ones), or nothing when the
// operator cancelled.
std::optional<std::size_t> RunSourceSelectionDialog(QWidget* parent, TSelectionRequest request);
