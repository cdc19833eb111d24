/*
 * Answers questions about paths in two ways: some functions ask the system through calls such as
 * stat, mkdir and readdir, while the others only cut and join strings and never touch the disk.
 * System failures come back as false, an empty string or an empty list rather than as exceptions.
 * The delimiter stays with the folder part when a path is cut, so a file name can be appended to
 * it directly.
 */
#include "platform/streams/files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "platform/streams/name_match.h"

namespace {

// stat follows links, so a link counts as its target and a dangling one as missing.
bool statOf(const std::string& path, struct stat& info) {
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

}  // namespace

bool FileExists(const std::string& path) {
    struct stat info {};
    return statOf(path, info) && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat info {};
    return statOf(path, info) && S_ISDIR(info.st_mode);
}

bool EntryExists(const std::string& path) {
    struct stat info {};
    return statOf(path, info);
}

bool CreateDir(const std::string& path) {
    return !path.empty() && ::mkdir(path.c_str(), 0777) == 0;
}

// unlink removes a link itself, not its target.
bool DeleteFile(const std::string& path) {
    return !path.empty() && ::unlink(path.c_str()) == 0;
}

std::string IncludeTrailingPathDelimiter(const std::string& path) {
    if (!path.empty() && path.back() == PathDelim) return path;
    return path + PathDelim;
}

std::string ExtractFilePath(const std::string& path) {
    const auto slash = path.rfind(PathDelim);
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExtractFileName(const std::string& path) {
    const auto slash = path.rfind(PathDelim);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Searching for either character keeps the search inside the file name: with ".ini", "/a.b/c"
// finds the slash and becomes "/a.b/c.ini", while "/a/c.bin" becomes "/a/c.ini".
std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    const auto dot = path.find_last_of(std::string(".") + PathDelim);
    if (dot == std::string::npos || path[dot] != '.') return path + ext;
    return path.substr(0, dot) + ext;
}

std::string ExecutableFilePath() {
    std::string buffer(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0) return std::string();
    // readlink writes no terminating zero; its count sets the length.
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

std::string ExecutableFolder() {
    return ExtractFilePath(ExecutableFilePath());
}

std::vector<TDirEntry> FindEntries(const std::string& folder, const std::string& pattern) {
    std::vector<TDirEntry> entries;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()),
                                            ::closedir);
    if (!dir) return entries;
    // An empty folder was opened as ".", so its names stay relative to the current directory.
    const std::string base = folder.empty() ? std::string() : IncludeTrailingPathDelimiter(folder);
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.') continue;
        if (!MatchesMask(name, pattern)) continue;
        bool isDirectory = entry->d_type == DT_DIR;
        // Links and file systems without a type in the entry are asked about the target.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            isDirectory = DirectoryExists(base + name);
        }
        entries.push_back({name, isDirectory});
    }
    return entries;
}
