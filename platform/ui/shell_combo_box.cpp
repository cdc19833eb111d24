/*
 * Fills a drop-down with the way to the current folder and keeps it in step with a linked list
 * view. SetPath is where the folder changes: it checks the path, rebuilds the rows, passes the
 * folder to the list and then signals. A row chosen by the user and a folder change in the list
 * both end up there. The two controls do not call each other endlessly, because each handler first
 * compares the other's path with its own.
 */
#include "platform/ui/shell_combo_box.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QStyledItemDelegate>

#include "platform/ui/dialogs.h"
#include "platform/ui/known_folders.h"
#include "platform/ui/shell_folder.h"
#include "platform/ui/shell_list_view.h"

namespace {

constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kIndentRole = Qt::UserRole + 2;
constexpr int kIndentStep = 10;

// Indents each row of the drop-down by its depth in the namespace.
class TIndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem shifted = option;
        shifted.rect.adjust(index.data(kIndentRole).toInt() * kIndentStep, 0, 0, 0);
        QStyledItemDelegate::paint(painter, shifted, index);
    }
};

// The folders from below root down to path, each with its full path.
QStringList ChainBelow(const QString& root, const QString& path) {
    // Below "/home", the path "/home/a/b" gives "/home/a" and "/home/a/b"; a path equal to root
    // gives nothing. For the root "/" the building starts from an empty string, or the first entry
    // would begin with two slashes.
    QStringList chain;
    QString rest = path.mid(root.size());
    if (rest.startsWith('/')) rest.remove(0, 1);
    QString current = root == "/" ? QString() : root;
    for (const QString& part : rest.split('/', Qt::SkipEmptyParts)) {
        current += '/' + part;
        chain << current;
    }
    return chain;
}

bool IsInside(const QString& path, const QString& folder) {
    if (folder == "/") return path.startsWith('/');
    // The added slash keeps "/media/usb2" from counting as inside "/media/usb".
    return path == folder || path.startsWith(folder + '/');
}

}  // namespace

TShellComboBox::TShellComboBox(QWidget* parent) : QComboBox(parent) {
    setMaxVisibleItems(20);
    setItemDelegate(new TIndentDelegate(this));
    // activated comes only from a choice by the user, so the setCurrentIndex calls in this class
    // do not lead back into ItemChosen.
    connect(this, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { ItemChosen(index); });
    SetPath(DesktopFolderPath());
}

void TShellComboBox::SetPath(const QString& path) {
    // Parsing comes first because it may throw: path, rows and linked list are then still as they
    // were.
    const QString parsed = ParseShellPath(path);
    if (parsed == path_) return;
    // Must be set before the list is moved: the list's FolderChanged comes back during GoToPath,
    // and its handler stops because the paths already agree.
    path_ = parsed;
    Rebuild();
    if (list_ && list_->Path() != path_) list_->GoToPath(path_);
    emit FolderChanged();
}

void TShellComboBox::SetListView(TShellListView* list) {
    // The old list must be cut off first, or it would go on steering this box. The new list's
    // folder is then adopted, not the other way round.
    if (list_) disconnect(list_, nullptr, this, nullptr);
    list_ = list;
    if (!list_) return;
    connect(list_, &TShellListView::FolderChanged, this, [this] {
        if (list_->Path() != path_) SetPath(list_->Path());
    });
    if (list_->Path() != path_) SetPath(list_->Path());
}

void TShellComboBox::AddFolderItem(const QString& path, const QString& name, int indent,
                                   const QIcon& icon) {
    addItem(icon, name);
    setItemData(count() - 1, path, kPathRole);
    setItemData(count() - 1, indent, kIndentRole);
}

void TShellComboBox::Rebuild() {
    rebuilding_ = true;
    clear();
    QFileIconProvider icons;
    const QIcon folderIcon = icons.icon(QFileIconProvider::Folder);
    const QString desktop = DesktopFolderPath();
    const QString computer = QString::fromLatin1(kComputerParsingName);

    AddFolderItem(desktop, DesktopDisplayName(), 0, icons.icon(QFileIconProvider::Desktop));
    // A folder below the Desktop is shown under the Desktop row only. holder then stays empty,
    // matches no volume, and the same chain is not repeated under its volume.
    const bool onDesktop = path_ != desktop && IsInside(path_, desktop);
    if (onDesktop) {
        int indent = 1;
        for (const QString& folder : ChainBelow(desktop, path_)) {
            AddFolderItem(folder, QFileInfo(folder).fileName(), indent++, folderIcon);
        }
    }
    AddFolderItem(computer, ComputerDisplayName(), 1, icons.icon(QFileIconProvider::Computer));

    // The volume holding the current folder is the one with the longest matching root.
    const std::vector<TVolume> volumes = MountedVolumes();
    QString holder;
    if (!onDesktop && !IsComputerFolder(path_) && path_ != desktop) {
        for (const TVolume& volume : volumes) {
            // "/media/usb/a" lies inside both "/" and "/media/usb"; the longer root wins, so the
            // chain hangs below the USB volume.
            if (IsInside(path_, volume.rootPath) && volume.rootPath.size() > holder.size()) {
                holder = volume.rootPath;
            }
        }
    }
    for (const TVolume& volume : volumes) {
        AddFolderItem(volume.rootPath, volume.displayName, 2, icons.icon(QFileIconProvider::Drive));
        if (volume.rootPath != holder) continue;
        // Volumes stand at depth 2, so their folders start at 3: for "/home/a" on "/", "home" gets
        // 3 and "a" gets 4.
        int indent = 3;
        for (const QString& folder : ChainBelow(holder, path_)) {
            AddFolderItem(folder, QFileInfo(folder).fileName(), indent++, folderIcon);
        }
    }
    setCurrentIndex(findData(path_, kPathRole));
    rebuilding_ = false;
}

void TShellComboBox::ItemChosen(int index) {
    if (rebuilding_ || index < 0) return;
    try {
        SetPath(itemData(index, kPathRole).toString());
    } catch (const EInvalidPath& error) {
        // The box already shows the row just picked, whose folder may have vanished since the rows
        // were built. The selection goes back to the folder still current before the message
        // opens.
        setCurrentIndex(findData(path_, kPathRole));
        ShowException(error);
    }
}
