#pragma once
// Where Velorin keeps its files. A build tree and a portable copy keep settings, the help page
// and the page cache beside the executable; an installed program cannot write its own folder
// and keeps them in the user's folders instead. The install marks a program as installed by
// putting the file kInstalledDataFolderFile beside libvelorin-system.so: its one line is the
// data folder, relative to the file's folder, so a moved installed tree still finds it.
#include <optional>
#include <string>

inline constexpr const char* kInstalledDataFolderFile = "installed-data-folder";

// The data folder of an installed program, ending in "/"; none for a build tree or a portable
// copy. Read once per process.
std::optional<std::string> InstalledDataFolder();
// The same rule for a folder that holds libvelorin-system.so, for tests and the above.
std::optional<std::string> InstalledDataFolderBeside(const std::string& libraryFolder);

// The user's home: $HOME when absolute, else the password database; "" when neither.
std::string UserHomeFolder();
// $XDG_CONFIG_HOME/velorin, else ~/.config/velorin; a relative XDG_* value is ignored, as the
// base directory rules ask. No trailing "/".
std::string VelorinConfigDirectory();
// $XDG_CACHE_HOME/velorin, else ~/.cache/velorin; "" when no home is known.
std::string VelorinCacheDirectory();
// The cache base itself ($XDG_CACHE_HOME or ~/.cache), "" when no home is known.
std::string UserCacheHome();
// mkdir -p; the folders it makes are private (0700). False when the folder is not there after.
bool MakePrivateFolders(const std::string& path);
