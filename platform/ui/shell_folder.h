#pragma once
// The folder namespace the shell controls walk: the Desktop at the top, the computer's drives
// folder below it, the volumes below that, and the file system under each volume.
#include <QString>
#include <stdexcept>

// A path the shell cannot parse: no such folder, or no folder at all.
class EInvalidPath : public std::runtime_error {
public:
    explicit EInvalidPath(const QString& path);
};

bool IsComputerFolder(const QString& path);
// An absolute path of an existing directory (the drives folder is none).
bool IsFileSystemFolder(const QString& path);
// The path in its one spelling: the drives folder's parsing name, or an absolute folder path
// without "." / ".." parts and without a trailing delimiter ("/" stays "/"). Raises EInvalidPath
// for anything else.
QString ParseShellPath(const QString& path);
// One level up: a folder's parent; "/" goes to the drives folder, the drives folder to the
// Desktop, and the Desktop stays where it is.
QString ShellParentFolder(const QString& path, const QString& desktop);
// The name the shell shows for a folder.
QString ShellDisplayName(const QString& path, const QString& desktop);
