#pragma once
// The picture save dialog: Qt's own file dialog with a preview beside the file list: of the
// picture file highlighted, else of the page being saved.
#include <QFileDialog>

class QLabel;

class TSavePictureDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit TSavePictureDialog(QWidget* parent = nullptr);
    QLabel* Preview() const { return preview_; }
    // The page being saved, shown while no picture file is highlighted.
    void SetPagePreview(const QImage& page);

private:
    void showPreview(const QString& path);
    void showImage(const QImage& image);
    QLabel* preview_;
    QImage page_;
};
