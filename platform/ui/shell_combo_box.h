#pragma once
// TShellComboBox: the current folder of the shell namespace with the way to it (the Desktop,
// the drives folder, the volumes and the current folder's parents), each with the shell's
// icon. Linked to a TShellListView, each follows the other's folder.
#include <QComboBox>
#include <QPointer>

class TShellListView;

class TShellComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TShellComboBox(QWidget* parent = nullptr);

    // The current folder: a full path, or the drives folder's parsing name.
    QString Path() const { return path_; }
    // Raises EInvalidPath when the shell cannot parse the path.
    void SetPath(const QString& path);
    void SetListView(TShellListView* list);

signals:
    void FolderChanged();

private:
    void Rebuild();
    void AddFolderItem(const QString& path, const QString& name, int indent, const QIcon& icon);
    void ItemChosen(int index);

    QString path_;
    QPointer<TShellListView> list_;
    bool rebuilding_ = false;
};
