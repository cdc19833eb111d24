// Adding image files as pages: reading them, and the window's import through the page cache.
#include "pdfscan/page_import.h"

#include <QFileInfo>
#include <QImageReader>
#include <QStringList>
#include <QTreeWidgetItem>
#include <algorithm>
#include <new>

#include "pdfscan/bitmap_image.h"
#include "pdfscan/page_cache.h"
#include "pdfscan/page_messages.h"
#include "pdfscan/pdf_frm.h"
#include "platform/gdi/bitmap.h"
#include "platform/ui/known_folders.h"

namespace {

// Each reason is a fragment without a capital or full stop, because RefusedFilesMessage sets it
// after the file name and a colon.
std::string readFailure(QImageReader::ImageReaderError error) {
    switch (error) {
        case QImageReader::FileNotFoundError:
            return TPdfFrm::tr("файл не найден").toStdString();
        case QImageReader::UnsupportedFormatError:
            return TPdfFrm::tr("это не изображение JPEG, PNG, TIFF или BMP").toStdString();
        case QImageReader::InvalidDataError:
            return TPdfFrm::tr("файл повреждён").toStdString();
        case QImageReader::DeviceError:
            return TPdfFrm::tr("ошибка чтения файла").toStdString();
        default:
            return TPdfFrm::tr("файл не удалось прочитать").toStdString();
    }
}

// Qt may have plugins for further formats; this list, compared without regard to case, keeps them
// out even when the reader could decode them.
bool isImportedFormat(const QByteArray& format) {
    static const QByteArray formats[] = {"jpeg", "jpg", "png", "tiff", "tif", "bmp"};
    return std::find(std::begin(formats), std::end(formats), format.toLower()) != std::end(formats);
}

}  // namespace

QString ImportFilter() {
    return TPdfFrm::tr("Изображения (JPEG, PNG, TIFF, BMP)") +
           QStringLiteral("|*.jpg;*.jpeg;*.png;*.tif;*.tiff;*.bmp");
}

// Hands the images to the callback one at a time, so a long document is not collected here first.
// An empty result means success; otherwise it is the reason, and images delivered before the
// failure stay delivered.
std::optional<std::string> ReadImagePages(const QString& path,
                                          const std::function<void(const QImage&)>& page) {
    // A folder fails this test as a missing file does, and gets the same reason.
    if (!QFileInfo(path).isFile()) return readFailure(QImageReader::FileNotFoundError);
    // The format from the file's content, not its name: a renamed file is read as what it is.
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead() || !isImportedFormat(reader.format()))
        return readFailure(QImageReader::UnsupportedFormatError);
    // The reader reports 0 when the format cannot tell its image count; one read is still tried
    // then.
    const int count = std::max(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        // The reader already stands on the first image, so jumps start with the second. A jump
        // that fails ends the file without an error, keeping what was read.
        if (i > 0 && !reader.jumpToNextImage()) break;
        const QImage image = reader.read();
        if (image.isNull()) {
            if (reader.error() == QImageReader::InvalidDataError ||
                reader.error() == QImageReader::UnknownError)
                return readFailure(QImageReader::InvalidDataError);
            return readFailure(reader.error());
        }
        page(image);
    }
    return std::nullopt;
}

QString RefusedFilesMessage(const std::vector<TRefusedFile>& files) {
    QStringList lines;
    for (const TRefusedFile& file : files)
        lines << TPdfFrm::tr("Файл «%1» не добавлен: %2.")
                     .arg(QFileInfo(file.path).fileName(), QString::fromStdString(file.reason));
    return lines.join(QLatin1Char('\n'));
}

// The insertion row moves on only after a stored page, so pages keep the order of the files. A
// three-page file imported at row 2 fills rows 2, 3 and 4, and those are selected at the end.
void TPdfFrm::ImportFiles(const QStringList& files, int beforeRow) {
    if (scanning_ || files.isEmpty()) return;
    int row = std::clamp(beforeRow, 0, PageCount());
    const int firstRow = row;
    std::vector<TRefusedFile> refused;
    for (const QString& file : files) {
        // Both reasons start empty for each file, so one refused file does not stop the next. If
        // both get set, the storing failure is the one reported.
        std::optional<std::string> unstored;
        std::optional<std::string> unread;
        try {
            unread = ReadImagePages(file, [&](const QImage& image) {
                // The callback cannot stop the reader, so after a failed store the file's
                // remaining pages are decoded but dropped.
                if (unstored) return;
                TBitmap page;
                BitmapOfImage(image, page);
                // Stored as a scanned page is: its own cache file, thumbnail and item.
                unstored = ReasonPageNotStored([&] { InsertPageBitmap(page, row); });
                if (!unstored) ++row;
            });
        } catch (const std::bad_alloc&) {
            // Running out of memory ends this file only; pages of it already inserted stay in the
            // list.
            unread = tr("изображение слишком велико для памяти").toStdString();
        }
        if (unstored)
            refused.push_back({file, tr("его не удалось сохранить в кэш (%1)")
                                         .arg(QString::fromStdString(*unstored))
                                         .toStdString()});
        else if (unread)
            refused.push_back({file, *unread});
    }
    if (row > firstRow) {
        std::vector<int> added;
        // The inserted pages are contiguous, from firstRow up to but not including row.
        for (int r = firstRow; r < row; ++r) added.push_back(r);
        selectRows(added, firstRow);
    }
    if (!refused.empty())
        ShowMessageBox(this, RefusedFilesMessage(refused), windowTitle(), TMsgIcon::Warning);
}

void TPdfFrm::importbtnClick() {
    if (scanning_) return;
    FileDialogRequest request;
    request.owner = this;
    request.kind = TFileDialogKind::OpenFiles;
    request.filter = ImportFilter();
    request.folder = PicturesFolderPath();
    const std::optional<QStringList> files = RunFilesDialog(request);
    if (!files) return;
    // After the last selected page, else at the end.
    const std::vector<int> selected = SelectedRows();
    // With rows 1 and 4 selected the import starts at row 5; ImportFiles clamps the row to the
    // list's end.
    ImportFiles(*files, selected.empty() ? PageCount() : selected.back() + 1);
}
