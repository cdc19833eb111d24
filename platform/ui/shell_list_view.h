#pragma once
// TShellListView: the sub-folders of one folder of the shell namespace (files are not listed),
// sorted, renamable in place, as large icons, small icons, a list or a table.
#include <QString>
#include <QWidget>
#include <vector>

#include "platform/ui/known_folders.h"

class QAbstractFileIconProvider;
class QAbstractItemView;
class QFileSystemModel;
class QListView;
class QModelIndex;
class QStackedLayout;
class QStandardItemModel;
class QTreeView;

enum TViewStyle { vsIcon = 0, vsSmallIcon = 1, vsList = 2, vsReport = 3 };

class TShellListView : public QWidget {
    Q_OBJECT
public:
    explicit TShellListView(QWidget* parent = nullptr);
    ~TShellListView() override;

    // The folder shown: a full path, or the drives folder's parsing name.
    QString Path() const { return path_; }
    // Raise EInvalidPath when the shell cannot parse the path or provide the folder.
    void GoToPath(const QString& path);
    void GoToSpecialFolder(TSpecialFolder folder);
    void GoUp();

    // The highlighted folder ("" when none): its full path and the name shown for it.
    QString SelectedFolderPath() const;
    QString SelectedFolderName() const;
    // Highlights the listed folder shown under that name; false when there is none (yet).
    bool SelectFolder(const QString& name);
    void ClearSelection();
    // Starts renaming the listed folder at path.
    void EditFolderName(const QString& path);
    // Folders listed so far (a folder's entries arrive in the background).
    int FolderCount() const;

    TViewStyle ViewStyle() const { return style_; }
    void SetViewStyle(TViewStyle style);
    // The view that shows the folder now; it takes the focus given to the list.
    QAbstractItemView* CurrentView() const;
    // All four views, table and icons of folders and of the computer's volumes, in a fixed
    // order: a window puts them one after the other into its tab order, and Tab reaches the
    // one shown.
    std::vector<QAbstractItemView*> Views() const;

signals:
    // The list has moved to another folder.
    void FolderChanged();
    void Clicked();

private:
    static QAbstractFileIconProvider& iconProvider();
    bool ShowsComputer() const;
    QModelIndex SelectedIndex() const;
    QString PathOf(const QModelIndex& index) const;
    void OpenItem(const QModelIndex& index);
    void FillComputer();
    void ApplyViewStyle();
    void SetupView(QAbstractItemView* view, bool editable);
    void ScheduleSort();

    QString path_;
    TViewStyle style_ = vsReport;
    bool sortPending_ = false;
    QFileSystemModel* folders_;     // child of this
    QStandardItemModel* computer_;  // child of this
    QStackedLayout* stack_;
    QTreeView* folderTable_;
    QListView* folderIcons_;
    QTreeView* computerTable_;
    QListView* computerIcons_;
};
