#pragma once
// TPageListView: the PDF window's page list. Pages are dragged within it to a new place, and
// image files dropped on it are added where they fall; the list itself changes nothing: it
// says what was dropped where, and the window rearranges its pages.
#include <QStringList>
#include <QTreeWidget>
#include <functional>
#include <vector>

class TPageListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TPageListView(QWidget* parent = nullptr);

    // Pages of these rows dropped before beforeRow (the page count: at the end).
    std::function<void(const std::vector<int>& rows, int beforeRow)> OnMovePages;
    // Local files dropped before beforeRow.
    std::function<void(const QStringList& files, int beforeRow)> OnDropFiles;
    // False refuses every drop (the window's scan is taking pages).
    std::function<bool()> AcceptsDrops;

    // The row a drop at this point of the viewport goes before: the row under it, or the next
    // one when the point lies in the lower half of that row; past the last row, the count.
    int DropRowAt(const QPoint& point) const;
    // Where a drag of these pages starts: what a drop onto this list reads back.
    QMimeData* PagesMimeData(const std::vector<int>& rows) const;

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool ownPages(const QMimeData* data) const;
    std::vector<int> rowsIn(const QMimeData* data) const;
    static QStringList localFilesIn(const QMimeData* data);
};
