/*
 * Finds the user's Desktop and Pictures folders and lists the mounted volumes worth showing. A
 * folder lookup takes the first non-empty answer from user-dirs.dirs, the environment and a
 * default below home, then checks that the result is a directory and settles for home otherwise.
 * The volume list is what Qt reports, filtered by file system type and mount point. Nothing found
 * is kept between calls, so each call sees the settings and mounts of that moment.
 */
#include "platform/ui/known_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <QTextStream>

namespace {

QString HomeFolder() {
    const QString home = qEnvironmentVariable("HOME");
    return home.isEmpty() ? QDir::homePath() : home;
}

// A quoted value of the file: "$HOME/Desktop" or an absolute path, with backslash escapes.
QString UnquoteValue(QString value, const QString& home) {
    value = value.trimmed();
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.mid(1, value.size() - 2);
    }
    // A backslash is dropped and the character after it is taken as it stands, so a\"b becomes
    // a"b. A backslash at the very end has nothing to escape and is kept.
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        unescaped += value[i];
    }
    // The name must be the whole value or be followed by a slash, so "$HOMEX/a" is left alone.
    // mid(5) cuts "$HOME" but keeps the slash: with home "/home/u", "$HOME/Desktop" gives
    // "/home/u/Desktop".
    if (unescaped == "$HOME") return home;
    if (unescaped.startsWith("$HOME/")) return home + unescaped.mid(5);
    return unescaped;
}

bool IsUserVolume(const QStorageInfo& volume) {
    static const QSet<QByteArray> pseudoTypes = {
        "proc",     "sysfs",  "tmpfs",      "devtmpfs", "devpts",    "cgroup",
        "cgroup2",  "mqueue", "securityfs", "debugfs",  "tracefs",   "pstore",
        "bpf",      "autofs", "fusectl",    "configfs", "hugetlbfs", "binfmt_misc",
        "efivarfs", "ramfs",  "nsfs",       "overlay",  "squashfs",  "rpc_pipefs"};
    if (!volume.isValid() || !volume.isReady()) return false;
    if (pseudoTypes.contains(volume.fileSystemType())) return false;
    const QString root = volume.rootPath();
    // Compared by whole path parts: "/dev" and "/dev/shm" are refused, "/devel" is not.
    // "/run/media/" is let through because desktops mount removable drives there.
    for (const char* system : {"/proc", "/sys", "/dev", "/run", "/snap", "/boot"}) {
        const QString prefix = QString::fromLatin1(system);
        if (root == prefix || root.startsWith(prefix + '/')) {
            if (!root.startsWith("/run/media/")) return false;
        }
    }
    return QFileInfo(root).isDir();
}

}  // namespace

QString ParseUserDirsEntry(const QString& fileText, const QString& key, const QString& home) {
    // The '=' belongs to the prefix, so a key does not match a longer key that begins with it.
    const QString prefix = key + QLatin1Char('=');
    QString result;
    // The loop does not stop at the first match: when a key is set twice, the last line wins, as
    // it would in a shell.
    for (const QString& rawLine : fileText.split('\n')) {
        const QString line = rawLine.trimmed();
        if (line.startsWith('#') || !line.startsWith(prefix)) continue;
        result = UnquoteValue(line.mid(prefix.size()), home);
    }
    return result;
}

QString ParseUserDirsDesktop(const QString& fileText, const QString& home) {
    return ParseUserDirsEntry(fileText, QStringLiteral("XDG_DESKTOP_DIR"), home);
}

namespace {

// The user's folder of that kind: user-dirs.dirs of $XDG_CONFIG_HOME (default ~/.config), else
// the environment, else the fallback below home; the home folder when it does not exist.
QString UserFolderPath(const QString& key, const QString& fallback) {
    const QString home = HomeFolder();
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty()) configHome = home + "/.config";

    QString folder;
    QFile file(configHome + "/user-dirs.dirs");
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        folder = ParseUserDirsEntry(QString::fromUtf8(file.readAll()), key, home);
    }
    // Empty stands alike for a file that could not be opened, a key it lacks and an empty value;
    // each moves on to the next source.
    if (folder.isEmpty()) folder = qEnvironmentVariable(key.toLatin1().constData());
    if (folder.isEmpty()) folder = home + "/" + fallback;
    folder = QDir::cleanPath(folder);
    // Many installations never create the folder; the home folder is where its files would be.
    if (!QFileInfo(folder).isDir()) folder = QDir::cleanPath(home);
    return folder;
}

}  // namespace

QString DesktopFolderPath() {
    return UserFolderPath(QStringLiteral("XDG_DESKTOP_DIR"), QStringLiteral("Desktop"));
}

QString PicturesFolderPath() {
    return UserFolderPath(QStringLiteral("XDG_PICTURES_DIR"), QStringLiteral("Pictures"));
}

std::vector<TVolume> MountedVolumes() {
    std::vector<TVolume> volumes;
    volumes.push_back({"/", "/"});
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // "/" was added before the loop, so it is skipped here. That also keeps it in the list
        // when its own type is one of those refused, such as "overlay" in a container.
        if (volume.isRoot() || !IsUserVolume(volume)) continue;
        QString name = volume.name();
        // Without a label the last part of the mount point serves: "/media/usb" shows as "usb".
        if (name.isEmpty()) name = QFileInfo(volume.rootPath()).fileName();
        volumes.push_back({volume.rootPath(), name});
    }
    return volumes;
}

QString DesktopDisplayName() {
    return QCoreApplication::translate("TOFDFRM", "Рабочий стол");
}

QString ComputerDisplayName() {
    return QCoreApplication::translate("TOFDFRM", "Компьютер");
}
