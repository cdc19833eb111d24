#include "pdfscan/page_cache.h"

#include <cstdio>
#include <stdexcept>

#include "platform/gdi/bitmap.h"
#include "platform/streams/files.h"
#include "platform/system/program_folders.h"

std::string DefaultCacheFolder() {
    // An installed program cannot write its own folder: its cache goes to the user's cache
    // folder, made here (private) so that only the cache's own level is left to make; without
    // a home the folder beside the executable is all there is.
    if (InstalledDataFolder()) {
        const std::string velorin = VelorinCacheDirectory();
        if (MakePrivateFolders(velorin)) return velorin + PathDelim + "cash" + PathDelim;
    }
    return ExecutableFolder() + "cash" + PathDelim;
}

std::string NextCacheFilePath(const std::string& folder, int pageCount) {
    int number = pageCount + 1;
    while (EntryExists(folder + std::to_string(number) + ".bmp")) ++number;
    return folder + std::to_string(number) + ".bmp";
}

std::string StorePageInCache(const TBitmap& page, const std::string& folder, int pageCount) {
    if (!DirectoryExists(folder)) CreateDir(folder);
    const std::string path = NextCacheFilePath(folder, pageCount);
    try {
        page.SaveToFile(path);
    } catch (...) {
        // The name was free a moment ago, so whatever stands there now is our broken page.
        DeleteFile(path);
        throw;
    }
    return path;
}

void RewriteCacheFile(const TBitmap& page, const std::string& path) {
    const std::string sideFile = path + ".tmp";
    try {
        page.SaveToFile(sideFile);
    } catch (...) {
        DeleteFile(sideFile);
        throw;
    }
    if (std::rename(sideFile.c_str(), path.c_str()) != 0) {
        DeleteFile(sideFile);
        throw std::runtime_error("Cannot replace file \"" + path + "\".");
    }
}

void DeleteCacheFiles(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) DeleteFile(path);
}
