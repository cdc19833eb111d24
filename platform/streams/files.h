#pragma once
// Files and folders as the program asks about them. Paths are UTF-8; the delimiter is "/".
#include <string>
#include <vector>

constexpr char PathDelim = '/';

// True for an existing entry that is not a folder.
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// True for any existing entry, file or folder.
bool EntryExists(const std::string& path);
// One level; false when it fails or exists already.
bool CreateDir(const std::string& path);
bool DeleteFile(const std::string& path);

std::string IncludeTrailingPathDelimiter(const std::string& path);
// Up to and including the last delimiter ("" when there is none).
std::string ExtractFilePath(const std::string& path);
std::string ExtractFileName(const std::string& path);
// Replaces the extension (from the last "." of the file name), or appends ext when none.
std::string ChangeFileExt(const std::string& path, const std::string& ext);

// The running executable's full path (from /proc/self/exe), and its folder with the delimiter.
std::string ExecutableFilePath();
std::string ExecutableFolder();

struct TDirEntry {
    std::string name;  // the entry's own name, no folder
    bool isDirectory = false;
};
// Entries of folder whose names match pattern ("*" and "?" wildcards, letter case ignored),
// in the order the file system gives them; hidden entries (names starting with ".") and
// "." / ".." are skipped. An unreadable or missing folder gives none.
std::vector<TDirEntry> FindEntries(const std::string& folder, const std::string& pattern);
