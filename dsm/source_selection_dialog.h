#pragma once
// The manager's source selection dialog ("Выбор источника"), modal over the application's
// window. Sources whose listing is slow are searched for while it shows.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

struct TSelectionRequest {
    std::vector<std::string> names;  // listed at once
    std::size_t preselected = 0;
    // Run on a worker thread while the dialog shows "Поиск сканеров…"; its names are appended.
    // May be empty.
    std::function<std::vector<std::string>()> searchMore;
};

// The index of the chosen name (among names and then the found ones), or nothing when the
// operator cancelled.
std::optional<std::size_t> RunSourceSelectionDialog(QWidget* parent, TSelectionRequest request);
