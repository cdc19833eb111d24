/*
 * Shows the subfolders of one folder, or the mounted volumes, as a table or as icons. Each of the
 * two models has a table and an icon list that share one selection; the path picks the pair and
 * the style picks the view within it, which CurrentView works out. Navigation meets in GoToPath,
 * which refills or re-roots the model, clears the selection, brings the right view to the front
 * and then signals. Renames in place are checked in the model's setData, and new or renamed
 * folders are sorted in by a delayed sort.
 */
#include "platform/ui/shell_list_view.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListView>
#include <QStackedLayout>
#include <QStandardItemModel>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/shell_folder.h"

namespace {

constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kDateColumn = 3;

// The file system's folders with the column titles in the program's language.
class TFolderModel : public QFileSystemModel {
public:
    using QFileSystemModel::QFileSystemModel;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            switch (section) {
                case 0:
                    return QCoreApplication::translate("ShellListView", "Имя");
                case 1:
                    return QCoreApplication::translate("ShellListView", "Размер");
                case 2:
                    return QCoreApplication::translate("ShellListView", "Тип");
                case 3:
                    return QCoreApplication::translate("ShellListView", "Изменён");
                default:
                    break;
            }
        }
        return QFileSystemModel::headerData(section, orientation, role);
    }

    // Dates in the program's language; the model itself would follow the system's locale.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && index.column() == kDateColumn) {
            return ProgramLocale().toString(lastModified(index), QLocale::ShortFormat);
        }
        return QFileSystemModel::data(index, role);
    }

    // A rename that cannot work is refused with our own message, before the model would try it.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || !index.isValid()) {
            return QFileSystemModel::setData(index, value, role);
        }
        const QString oldName = fileName(index);
        // Outer spaces are dropped, so " New " is taken as "New". An empty or unchanged name ends
        // the edit without a message.
        const QString newName = value.toString().trimmed();
        if (newName.isEmpty() || newName == oldName) return false;
        const QFileInfo parent(filePath(index.parent()));
        QString problem;
        // The order matters: a name with a slash must be caught before the existence test, which
        // would otherwise look in a different folder. The first problem found is the one reported.
        if (newName.contains('/') || newName == "." || newName == "..") {
            problem = QCoreApplication::translate("ShellListView",
                                                  "Имя папки не может содержать символ \"/\".");
        } else if (QFileInfo::exists(parent.filePath() + '/' + newName)) {
            problem = QCoreApplication::translate("ShellListView", "Папка \"%1\" уже существует.")
                          .arg(newName);
        } else if (!parent.isWritable()) {
            problem = QCoreApplication::translate("ShellListView", "Нет доступа к папке \"%1\".")
                          .arg(parent.filePath());
        }
        if (!problem.isEmpty()) {
            ShowMessageBox(
                QApplication::activeWindow(),
                QCoreApplication::translate("ShellListView", "Не удалось переименовать \"%1\": %2")
                    .arg(oldName, problem),
                QString(), TMsgIcon::Error);
            return false;
        }
        // Passes the trimmed name on rather than value, so the name that was checked is the name
        // that is applied.
        return QFileSystemModel::setData(index, newName, role);
    }
};

// The shell's folder icon and type name; the desktop's icon theme may have no folder icon.
class TFolderIconProvider : public QFileIconProvider {
public:
    QIcon icon(const QFileInfo& info) const override {
        const QIcon themed = QFileIconProvider::icon(info);
        // Only folders get the style's icon as a substitute; anything else keeps what the base
        // class gave, even a null icon.
        if (!themed.isNull() || !info.isDir()) return themed;
        return QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    }
    // Overriding one icon overload hides the other of the base class, so this one is repeated to
    // stay callable on this type.
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
    QString type(const QFileInfo& info) const override {
        return info.isDir() ? QCoreApplication::translate("ShellListView", "Папка")
                            : QFileIconProvider::type(info);
    }
};

}  // namespace

TShellListView::TShellListView(QWidget* parent)
    : QWidget(parent),
      folders_(new TFolderModel(this)),
      computer_(new QStandardItemModel(this)),
      stack_(new QStackedLayout(this)),
      folderTable_(new QTreeView(this)),
      folderIcons_(new QListView(this)),
      computerTable_(new QTreeView(this)),
      computerIcons_(new QListView(this)) {
    folders_->setIconProvider(&iconProvider());
    // No files are listed, so rows and row counts mean folders. Hidden folders stay out too,
    // because QDir::Hidden is not given.
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    folders_->setReadOnly(false);  // renaming in place renames the folder
    folders_->setRootPath(QString());
    computer_->setHorizontalHeaderLabels({QCoreApplication::translate("ShellListView", "Имя")});

    stack_->setContentsMargins(0, 0, 0, 0);
    for (QTreeView* table : {folderTable_, computerTable_}) {
        // No expanders and no opening of branches: the tree view serves as a flat table of one
        // folder, and going deeper is left to OpenItem.
        table->setRootIsDecorated(false);
        table->setItemsExpandable(false);
        table->setSortingEnabled(true);
        table->sortByColumn(0, Qt::AscendingOrder);
        table->setAllColumnsShowFocus(true);
    }
    folderTable_->setModel(folders_);
    folderIcons_->setModel(folders_);
    // Has to follow setModel on both views, as setModel gives a view a fresh selection model.
    // Sharing one means a folder selected in the table is still selected when the icons are shown.
    folderIcons_->setSelectionModel(folderTable_->selectionModel());
    computerTable_->setModel(computer_);
    computerIcons_->setModel(computer_);
    computerIcons_->setSelectionModel(computerTable_->selectionModel());
    folderTable_->header()->resizeSection(0, 230);
    folderTable_->header()->resizeSection(1, 70);
    folderTable_->header()->resizeSection(2, 110);

    // The model files a new or renamed folder at the end; the list is kept sorted all the same.
    // One sort once the changes of a moment are in, not one per change.
    connect(folders_, &QFileSystemModel::rowsInserted, this, [this] { ScheduleSort(); });
    connect(folders_, &QFileSystemModel::fileRenamed, this, [this] { ScheduleSort(); });

    SetupView(folderTable_, true);
    SetupView(folderIcons_, true);
    SetupView(computerTable_, false);
    SetupView(computerIcons_, false);
    stack_->addWidget(folderTable_);
    stack_->addWidget(folderIcons_);
    stack_->addWidget(computerTable_);
    stack_->addWidget(computerIcons_);

    // Comes after the views are in the stack, because GoToPath ends by bringing one of them to the
    // front. path_ is still empty here and equals no parsed path, so this call is not cut short as
    // a move to the same folder.
    try {
        GoToSpecialFolder(TSpecialFolder::Desktop);
    } catch (const EInvalidPath&) {
        GoToPath(QStringLiteral("/"));  // no home folder at all
    }
}

TShellListView::~TShellListView() = default;

// One provider serves all lists. The model does not take ownership of it, so it is a static that
// outlives the widgets using it.
QAbstractFileIconProvider& TShellListView::iconProvider() {
    static TFolderIconProvider provider;
    return provider;
}

void TShellListView::ScheduleSort() {
    // The zero timer fires once control is back in the event loop: ten rows signalled in one go
    // set the flag once and cause one sort. Having this as its context, the timer is dropped if
    // the widget is destroyed first.
    if (sortPending_) return;
    sortPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before sorting, so a change that arrives from here on schedules a sort of its
        // own.
        sortPending_ = false;
        // Read when the sort runs, so a header click made in the meantime counts. Sorting through
        // the model rather than the view leaves the header's indicator on the user's column.
        const QHeaderView* header = folderTable_->header();
        const int column = header->sortIndicatorSection();
        const Qt::SortOrder order = header->sortIndicatorOrder();
        // The model sorts its entries again only for another column (another order just reads
        // them backwards) or for entries its own watcher found; a folder renamed in place would
        // keep its old row. Sorting by another column first makes the second sort a real one.
        folders_->sort(column == 0 ? 1 : 0, order);
        folders_->sort(column, order);
    });
}

void TShellListView::SetupView(QAbstractItemView* view, bool editable) {
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    // The views share one selection over a model of several columns: a click in the icon and
    // list views must select the whole row, or the table's row test would not see it.
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Folders are renamed with the edit key or a click on the selected row; volumes cannot be
    // renamed.
    view->setEditTriggers(editable ? QAbstractItemView::EditKeyPressed |
                                         QAbstractItemView::SelectedClicked
                                   : QAbstractItemView::NoEditTriggers);
    view->setDragEnabled(false);
    view->setAcceptDrops(false);
    connect(view, &QAbstractItemView::clicked, this, [this] { emit Clicked(); });
    // activated follows the platform's habit for opening an item, such as Enter or a double click,
    // while clicked above only reports.
    connect(view, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { OpenItem(index); });
}

bool TShellListView::ShowsComputer() const {
    return IsComputerFolder(path_);
}

QAbstractItemView* TShellListView::CurrentView() const {
    if (ShowsComputer()) {
        return style_ == vsReport ? static_cast<QAbstractItemView*>(computerTable_)
                                  : computerIcons_;
    }
    return style_ == vsReport ? static_cast<QAbstractItemView*>(folderTable_) : folderIcons_;
}

std::vector<QAbstractItemView*> TShellListView::Views() const {
    return {folderTable_, folderIcons_, computerTable_, computerIcons_};
}

void TShellListView::GoToPath(const QString& path) {
    // Throws for a path that is no folder, before anything has changed, so the list stays where it
    // was.
    const QString parsed = ParseShellPath(path);
    if (parsed == path_) return;
    path_ = parsed;
    if (ShowsComputer()) {
        FillComputer();
    } else {
        // The model's root path does not move the views: each has a root index of its own, and
        // both need the new one or a later change of style would show the old folder.
        const QModelIndex root = folders_->setRootPath(path_);
        folderTable_->setRootIndex(root);
        folderIcons_->setRootIndex(root);
    }
    // A selection left over from the previous folder would still be reported by
    // SelectedFolderPath, although its row is no longer shown.
    ClearSelection();
    // The move may have gone from folders to volumes or back, which calls for the other pair of
    // views. The signal comes last, so listeners find path, view and selection settled.
    ApplyViewStyle();
    emit FolderChanged();
}

void TShellListView::GoToSpecialFolder(TSpecialFolder folder) {
    GoToPath(folder == TSpecialFolder::Desktop ? DesktopFolderPath()
                                               : QString::fromLatin1(kComputerParsingName));
}

void TShellListView::GoUp() {
    // On the Desktop the parent is the Desktop itself, so GoToPath returns early and nothing is
    // signalled.
    GoToPath(ShellParentFolder(path_, DesktopFolderPath()));
}

// Runs when the drives folder is entered, so a volume mounted while it is open appears only after
// leaving and coming back. The row shows the label; the mount point needed to open it is kept
// under kPathRole. The model owns the items once they are appended.
void TShellListView::FillComputer() {
    computer_->removeRows(0, computer_->rowCount());
    QFileIconProvider icons;
    for (const TVolume& volume : MountedVolumes()) {
        auto* item = new QStandardItem(icons.icon(QFileIconProvider::Drive), volume.displayName);
        item->setData(volume.rootPath, kPathRole);
        item->setEditable(false);
        computer_->appendRow(item);
    }
}

QModelIndex TShellListView::SelectedIndex() const {
    const QAbstractItemView* view = CurrentView();
    // Selection is single, so there is at most one row; the index returned is that of the name
    // column.
    const QModelIndexList rows = view->selectionModel()->selectedRows(0);
    return rows.isEmpty() ? QModelIndex() : rows.front();
}

QString TShellListView::PathOf(const QModelIndex& index) const {
    if (!index.isValid()) return QString();
    // The two models keep the path in different places: volumes in the item's data, folders in the
    // file system model. An invalid index gives an empty string, which callers take as no
    // selection.
    if (index.model() == computer_) return index.data(kPathRole).toString();
    return folders_->filePath(index.siblingAtColumn(0));
}

QString TShellListView::SelectedFolderPath() const {
    return PathOf(SelectedIndex());
}

QString TShellListView::SelectedFolderName() const {
    const QModelIndex index = SelectedIndex();
    // This is the text shown, so for a volume it is the label and not its mount point.
    return index.isValid() ? index.siblingAtColumn(0).data(Qt::DisplayRole).toString() : QString();
}

bool TShellListView::SelectFolder(const QString& name) {
    QAbstractItemView* view = CurrentView();
    const QAbstractItemModel* model = view->model();
    const QModelIndex root = view->rootIndex();
    // The comparison is exact, case included, and the first match wins, as when two volumes bear
    // the same label. The file system model reads folders in the background, so one it has not
    // listed yet is not found and gives false.
    for (int row = 0; row < model->rowCount(root); ++row) {
        const QModelIndex index = model->index(row, 0, root);
        if (index.data(Qt::DisplayRole).toString() == name) {
            view->setCurrentIndex(index);
            // setCurrentIndex moves the keyboard position; the explicit select makes sure that the
            // whole row, and nothing else, is selected.
            view->selectionModel()->select(
                index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            return true;
        }
    }
    return false;
}

void TShellListView::ClearSelection() {
    // Two views are enough, since each icon list shares its table's selection model. clear also
    // drops the current index, not just the selection.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(folderTable_),
                                    static_cast<QAbstractItemView*>(computerTable_)}) {
        view->selectionModel()->clear();
    }
}

void TShellListView::EditFolderName(const QString& path) {
    if (ShowsComputer()) return;
    const QModelIndex index = folders_->index(path);
    if (!index.isValid()) return;
    QAbstractItemView* view = CurrentView();
    view->setCurrentIndex(index);
    // The row is scrolled into view first, so the editor opens where the user can see it.
    view->scrollTo(index);
    view->edit(index);
}

int TShellListView::FolderCount() const {
    const QAbstractItemView* view = CurrentView();
    // Counts the rows loaded so far; straight after a move the background reading may not be done.
    return view->model()->rowCount(view->rootIndex());
}

void TShellListView::OpenItem(const QModelIndex& index) {
    const QString path = PathOf(index);
    if (path.isEmpty()) return;
    // Runs from a view's signal, and an exception must not escape into Qt's event loop. The folder
    // may have been removed since it was listed; the list then stays in the old one.
    try {
        GoToPath(path);
    } catch (const EInvalidPath& error) {
        ShowException(error);
    }
}

void TShellListView::SetViewStyle(TViewStyle style) {
    style_ = style;
    ApplyViewStyle();
}

void TShellListView::ApplyViewStyle() {
    // Both icon lists are set up, the hidden one too, so a later move between folders and volumes
    // finds the style already in place.
    for (QListView* icons : {folderIcons_, computerIcons_}) {
        icons->setWrapping(true);
        icons->setResizeMode(QListView::Adjust);
        switch (style_) {
            case vsIcon:
                icons->setViewMode(QListView::IconMode);
                icons->setFlow(QListView::LeftToRight);
                icons->setWordWrap(true);
                icons->setIconSize(QSize(32, 32));
                icons->setGridSize(QSize(90, 64));
                // Icon mode lets icons be dragged about by default; Static pins them and turns
                // dragging off again, as SetupView has it.
                icons->setMovement(QListView::Static);
                break;
            case vsSmallIcon:
                icons->setViewMode(QListView::ListMode);
                icons->setFlow(QListView::LeftToRight);
                icons->setIconSize(QSize(16, 16));
                icons->setGridSize(QSize(150, 20));
                break;
            case vsList:
            case vsReport:
                icons->setViewMode(QListView::ListMode);
                // Filled downwards and wrapped, the names run in columns side by side. The report
                // style shares these settings, though its table is what is shown.
                icons->setFlow(QListView::TopToBottom);
                icons->setIconSize(QSize(16, 16));
                // An empty size switches the grid off; without it the cells of an icon style used
                // before would remain.
                icons->setGridSize(QSize());
                break;
        }
    }
    stack_->setCurrentWidget(CurrentView());
    // Focus given to this widget goes to the visible view, so the proxy has to change along with
    // the stack.
    setFocusProxy(CurrentView());
}
