#include "app/file_naming.h"

#include <sys/stat.h>

#include <set>

#include "app/name_pattern.h"
#include "platform/codepage/shown_text.h"
#include "platform/streams/atomic_file.h"
#include "platform/streams/files.h"

namespace {

bool nameTaken(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

bool IsValidFileName(std::string_view baseName) {
    // The characters are ASCII, so a byte search cannot hit the inside of a UTF-8 letter.
    for (const char forbidden : ForbiddenFileNameChars) {
        if (baseName.find(forbidden) != std::string_view::npos) return false;
    }
    // A line break or an escape in a file name breaks every listing and script that shows it.
    return !HasControlCharacters(baseName);
}

std::string AutomaticFileName(const std::string& folder, const std::string& baseName,
                              std::uint64_t k) {
    return IncludeTrailingPathDelimiter(folder) + NumberedName(baseName, k) + ".jpg";
}

TAutomaticName NextAutomaticName(const std::string& folder, const std::string& baseName,
                                 const TReservedNames& reserved) {
    for (std::uint64_t k = 1;; ++k) {
        std::string path = AutomaticFileName(folder, baseName, k);
        if (!nameTaken(path) && !(reserved && reserved(path)))
            return {folder, baseName, std::move(path)};
    }
}

std::string NextAutomaticFileName(const std::string& folder, const std::string& baseName) {
    return NextAutomaticName(folder, baseName).path;
}

std::string CommitUnderAutomaticName(TAtomicFileWriter& file, const TAutomaticName& name,
                                     const TReservedNames& reserved) {
    // A name found taken here counts as taken from then on, so the search goes on whatever the
    // folder's listing says.
    std::set<std::string> refused;
    std::string path = name.path;
    while (!file.CommitAsNew(path)) {
        refused.insert(path);
        path = NextAutomaticName(name.folder, name.baseName, [&](const std::string& next) {
                   return refused.count(next) != 0 || (reserved && reserved(next));
               }).path;
    }
    return path;
}
