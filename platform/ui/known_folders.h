#pragma once
// The shell's special folders on this platform: the Desktop is the user's XDG desktop folder,
// the computer's drives folder a virtual folder of "/" and the mounted volumes.
#include <QString>
#include <vector>

enum class TSpecialFolder { Desktop, Drives };

// The parsing name of the drives folder; it names no directory.
inline constexpr char kComputerParsingName[] = "computer:///";

// The names the folder boxes show for the two, in the interface's language (the same words as
// the chooser's jump buttons).
QString DesktopDisplayName();
QString ComputerDisplayName();

// XDG_DESKTOP_DIR of $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config), else of the
// environment, else ~/Desktop; the home folder when that folder does not exist.
QString DesktopFolderPath();
// The same for XDG_PICTURES_DIR (else ~/Pictures): where the save dialog starts.
QString PicturesFolderPath();
// The value of key (XDG_DESKTOP_DIR, ...) in the text of a user-dirs.dirs file ("" when it has
// none), and that of XDG_DESKTOP_DIR.
QString ParseUserDirsEntry(const QString& fileText, const QString& key, const QString& home);
QString ParseUserDirsDesktop(const QString& fileText, const QString& home);

struct TVolume {
    QString rootPath;     // "/", "/media/usb"
    QString displayName;  // the label, else the mount point's name
};
// "/" first, then the mounted volumes that hold user files (no pseudo file systems).
std::vector<TVolume> MountedVolumes();
