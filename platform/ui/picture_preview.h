#pragma once
// The picture save dialog: Qt's own file dialog with a preview of the selected picture beside
// the file list.
#include <QFileDialog>

class QLabel;

class TSavePictureDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit TSavePictureDialog(QWidget* parent = nullptr);
    QLabel* Preview() const { return preview_; }

private:
    void showPreview(const QString& path);
    QLabel* preview_;
};
