/*
 * Finds folders from the environment, the password database and the place this library was loaded
 * from. The lookups create nothing on disk; MakePrivateFolders does that. An unknown home travels
 * up as an empty string through the cache functions, while the configuration folder falls back to
 * the current directory.
 */
#include "platform/system/program_folders.h"

#include <dlfcn.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

// The address of a function defined here leads dladdr to the binary holding it. Links are resolved
// before the name is cut off, so the marker is sought beside the real file.
std::string libraryFolder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&InstalledDataFolder), &info) || !info.dli_fname) return {};
    std::string library = info.dli_fname;
    char resolved[PATH_MAX];
    if (realpath(library.c_str(), resolved)) library = resolved;
    const auto slash = library.rfind('/');
    return slash == std::string::npos ? std::string(".") : library.substr(0, slash);
}

std::string absoluteEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

}  // namespace

std::optional<std::string> InstalledDataFolderBeside(const std::string& folder) {
    std::ifstream marker(folder + "/" + kInstalledDataFolderFile);
    std::string line;
    if (!marker || !std::getline(marker, line)) return std::nullopt;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty()) return std::nullopt;
    // With folder /opt/v/lib, the line "../share" gives /opt/v/lib/../share, which realpath turns
    // into /opt/v/share. A path that cannot be resolved is kept as built.
    std::string data = line[0] == '/' ? line : folder + "/" + line;
    char resolved[PATH_MAX];
    if (realpath(data.c_str(), resolved)) data = resolved;
    if (data.back() != '/') data += '/';
    return data;
}

std::optional<std::string> InstalledDataFolder() {
    static const std::optional<std::string> folder = [] {
        const std::string library = libraryFolder();
        return library.empty() ? std::nullopt : InstalledDataFolderBeside(library);
    }();
    return folder;
}

std::string UserHomeFolder() {
    if (std::string home = absoluteEnvironment("HOME"); !home.empty()) return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives 0 with found left null, so both are tested. pw_dir points into
    // buffer and is copied on return.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

std::string VelorinConfigDirectory() {
    if (std::string xdg = absoluteEnvironment("XDG_CONFIG_HOME"); !xdg.empty())
        return xdg + "/velorin";
    const std::string home = UserHomeFolder();
    return (home.empty() ? std::string(".") : home) + "/.config/velorin";
}

std::string UserCacheHome() {
    if (std::string xdg = absoluteEnvironment("XDG_CACHE_HOME"); !xdg.empty()) return xdg;
    const std::string home = UserHomeFolder();
    return home.empty() ? home : home + "/.cache";
}

std::string VelorinCacheDirectory() {
    const std::string cache = UserCacheHome();
    return cache.empty() ? cache : cache + "/velorin";
}

bool MakePrivateFolders(const std::string& path) {
    if (path.empty()) return false;
    // For "/a/b" this makes "/a", then "/a/b"; starting at 1 skips the root.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (!prefix.empty() && mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat info {};
    // EEXIST also comes from a plain file, so only stat shows that a folder is there.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
