#pragma once
// The search for the sources of the providers that list slowly (device discovery), kept for the
// whole process: while the operator has chosen no source, the default is the first device it
// found, and the windows must learn that without waiting and without a search per connection.
// It runs on a thread of its own, holding the providers it searches with, so it goes on after
// the connection that started it has closed (the library stays loaded).
#include <functional>
#include <optional>
#include <vector>

#include "dsm/data_source.h"

// A source the search found: its identity and the names it goes by.
struct TSearchedSource {
    TW_IDENTITY identity;
    TSourceProvider::TNames names;
};
using TSearchedSources = std::vector<TSearchedSource>;
using TDeviceSearchFunction = std::function<TSearchedSources()>;

// Starts the search unless one runs or one has ended in this process.
void StartDeviceSearch(TDeviceSearchFunction search);
// What the last search that ended found, or nothing before one has ended.
std::optional<TSearchedSources> DeviceSearchResult();
// The result, starting the search when none ran and waiting for it. On the thread of a widget
// application the windows go on painting and taking clicks meanwhile, as under the selection
// dialog; nothing when the application ended that wait (it is quitting) first.
std::optional<TSearchedSources> WaitForDeviceSearch(TDeviceSearchFunction search);
// A newer list, from the selection dialog's own search.
void RememberDeviceSearch(TSearchedSources found);
// Before the library is really unloaded: waits for a running search, whose code goes with it.
void EndDeviceSearch();
