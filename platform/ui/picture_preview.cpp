/*
 * Adds a preview label to Qt's widget file dialog. Each change of the highlighted entry runs
 * showPreview, which decodes the file and falls back to the stored page image when it gets no
 * picture; showImage puts either one in the label or blanks it.
 */
#include "platform/ui/picture_preview.h"

#include <QGridLayout>
#include <QImageReader>
#include <QLabel>

namespace {
constexpr int kPreviewSide = 180;
}

TSavePictureDialog::TSavePictureDialog(QWidget* parent)
    : QFileDialog(parent), preview_(new QLabel(this)) {
    // The preview needs the widget dialog; the desktop's native one has no room for it.
    setOption(QFileDialog::DontUseNativeDialog, true);
    preview_->setMinimumSize(kPreviewSide, kPreviewSide);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setFrameShape(QFrame::StyledPanel);
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        // columnCount() is one past the last column, so the label gets a new column beside the
        // whole grid.
        grid->addWidget(preview_, 0, grid->columnCount(), grid->rowCount(), 1);
    }
    connect(this, &QFileDialog::currentChanged, this, &TSavePictureDialog::showPreview);
}

void TSavePictureDialog::SetPagePreview(const QImage& page) {
    page_ = page.isNull() ? QImage()
                          : page.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio,
                                        Qt::SmoothTransformation);
    showImage(page_);
}

void TSavePictureDialog::showPreview(const QString& path) {
    QImageReader reader(path);
    // The size is asked for before the pixels, so the reader can scale while decoding: 4000x3000
    // is read as 180x135.
    const QSize size = reader.size();
    if (size.isValid()) {
        reader.setScaledSize(size.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio));
    }
    const QImage image = reader.read();
    showImage(image.isNull() ? page_ : image);
}

void TSavePictureDialog::showImage(const QImage& image) {
    if (image.isNull()) {
        preview_->setPixmap(QPixmap());
        preview_->setText(QString());
        return;
    }
    preview_->setPixmap(QPixmap::fromImage(image));
}
