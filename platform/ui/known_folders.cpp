#include "platform/ui/known_folders.h"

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
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        unescaped += value[i];
    }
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
    for (const char* system : {"/proc", "/sys", "/dev", "/run", "/snap", "/boot"}) {
        const QString prefix = QString::fromLatin1(system);
        if (root == prefix || root.startsWith(prefix + '/')) {
            if (!root.startsWith("/run/media/")) return false;
        }
    }
    return QFileInfo(root).isDir();
}

}  // namespace

QString ParseUserDirsDesktop(const QString& fileText, const QString& home) {
    QString result;
    for (const QString& rawLine : fileText.split('\n')) {
        const QString line = rawLine.trimmed();
        if (line.startsWith('#') || !line.startsWith("XDG_DESKTOP_DIR=")) continue;
        result = UnquoteValue(line.mid(int(sizeof("XDG_DESKTOP_DIR=")) - 1), home);
    }
    return result;
}

QString DesktopFolderPath() {
    const QString home = HomeFolder();
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty()) configHome = home + "/.config";

    QString desktop;
    QFile file(configHome + "/user-dirs.dirs");
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        desktop = ParseUserDirsDesktop(QString::fromUtf8(file.readAll()), home);
    }
    if (desktop.isEmpty()) desktop = qEnvironmentVariable("XDG_DESKTOP_DIR");
    if (desktop.isEmpty()) desktop = home + "/Desktop";
    desktop = QDir::cleanPath(desktop);
    // Many installations never create the folder; the home folder is where its files would be.
    if (!QFileInfo(desktop).isDir()) desktop = QDir::cleanPath(home);
    return desktop;
}

std::vector<TVolume> MountedVolumes() {
    std::vector<TVolume> volumes;
    volumes.push_back({"/", "/"});
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isRoot() || !IsUserVolume(volume)) continue;
        QString name = volume.name();
        if (name.isEmpty()) name = QFileInfo(volume.rootPath()).fileName();
        volumes.push_back({volume.rootPath(), name});
    }
    return volumes;
}
