#include "app/file_naming.h"

#include "platform/codepage/shown_text.h"
#include "platform/streams/files.h"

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
    return IncludeTrailingPathDelimiter(folder) + baseName + "_" + std::to_string(k) + ".jpg";
}

std::string NextAutomaticFileName(const std::string& folder, const std::string& baseName) {
    std::uint64_t k = 1;
    while (EntryExists(AutomaticFileName(folder, baseName, k))) ++k;
    return AutomaticFileName(folder, baseName, k);
}
