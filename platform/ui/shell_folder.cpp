/*
 * Defines the one spelling of a folder path and the steps up the tree that the shell controls
 * share. ParseShellPath looks at the disk and throws; the parent and name functions work on the
 * text alone and expect a path already in that spelling.
 */
#include "platform/ui/shell_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "platform/ui/known_folders.h"

EInvalidPath::EInvalidPath(const QString& path)
    : std::runtime_error(QCoreApplication::translate("ShellListView", "Путь не найден: \"%1\"")
                             .arg(path)
                             .toStdString()) {}

bool IsComputerFolder(const QString& path) {
    return path == QLatin1String(kComputerParsingName);
}

bool IsFileSystemFolder(const QString& path) {
    return path.startsWith('/') && QFileInfo(path).isDir();
}

QString ParseShellPath(const QString& path) {
    // Tested first, since the drives folder is no directory and would be refused below.
    if (IsComputerFolder(path)) return path;
    if (!IsFileSystemFolder(path)) throw EInvalidPath(path);
    return QDir::cleanPath(path);
}

QString ShellParentFolder(const QString& path, const QString& desktop) {
    // Ends the walk up: "/media/usb" leads to "/media", "/", the drives folder and then the
    // Desktop, which is its own parent.
    if (path == desktop) return desktop;
    if (IsComputerFolder(path)) return desktop;
    if (path == "/") return QString::fromLatin1(kComputerParsingName);
    const QString parent = QFileInfo(path).absolutePath();
    return parent.isEmpty() ? QStringLiteral("/") : parent;
}

QString ShellDisplayName(const QString& path, const QString& desktop) {
    if (path == desktop) return DesktopDisplayName();
    if (IsComputerFolder(path)) return ComputerDisplayName();
    if (path == "/") return path;
    return QFileInfo(path).fileName();
}
