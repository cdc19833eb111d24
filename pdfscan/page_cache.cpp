#include "pdfscan/page_cache.h"

#include "platform/gdi/bitmap.h"
#include "platform/streams/files.h"

std::string DefaultCacheFolder() {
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

void DeleteCacheFiles(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) DeleteFile(path);
}
