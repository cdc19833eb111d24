// Image files as pages: dropped on the list or chosen with the button, they go through the
// cache as scanned pages do; a file that cannot be read is named, and the others still come.
#include <QDropEvent>
#include <QImageWriter>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

#include "pdfscan/page_import.h"
#include "pdfscan/page_list_view.h"
#include "tests/pdfscan_window_fixture.h"

using namespace pdfscan_window_test;

namespace {

// A picture of one colour with a black corner mark, so its way up can be seen.
QImage Picture(int width, int height, QColor colour, QImage::Format format = QImage::Format_RGB32) {
    QImage image(width, height, format);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 4, height / 4, Qt::black);
    return image;
}

void Write(const QImage& image, const std::string& path, const char* format) {
    QImageWriter writer(QString::fromStdString(path), format);
    ASSERT_TRUE(writer.write(image)) << path << ": " << writer.errorString().toStdString();
}

void DropFiles(TPageListView& list, const QStringList& files, QPoint at) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files) urls << QUrl::fromLocalFile(file);
    data.setUrls(urls);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &drop);
}

}  // namespace

TEST_F(PdfScanWindow, DroppedImagesBecomePagesWhereTheyFallAndBadFilesAreNamed) {
    QPointer<TPdfFrm> window = OpenWindow();
    window->PngSpeedButton1Click();  // three scanned pages
    const std::vector<std::string> scanned = window->PagePaths();
    const std::string files = scratch + "files/";
    std::filesystem::create_directories(files);
    Write(Picture(300, 400, Qt::red), files + "a.jpg", "jpeg");
    // Transparent parts become paper.
    Write(Picture(120, 90, Qt::transparent, QImage::Format_ARGB32), files + "b.png", "png");
    Write(Picture(64, 48, Qt::blue), files + "c.tif", "tiff");
    Write(Picture(50, 70, Qt::green), files + "d.bmp", "bmp");
    pdfscan_test::WriteFileBytes(files + "notes.jpg", "not a picture");
    const std::string png = ReadFileBytes(files + "b.png");
    pdfscan_test::WriteFileBytes(files + "cut.png", png.substr(0, png.size() / 2));
    const QStringList dropped = {
        QString::fromStdString(files + "a.jpg"),    QString::fromStdString(files + "notes.jpg"),
        QString::fromStdString(files + "b.png"),    QString::fromStdString(files + "cut.png"),
        QString::fromStdString(files + "gone.bmp"), QString::fromStdString(files + "c.tif"),
        QString::fromStdString(files + "d.bmp")};

    // On the upper half of page 2: the files go before it, in their order.
    window->lv->scrollToTop();
    const QRect second = window->lv->visualItemRect(window->lv->topLevelItem(1));
    DropFiles(*window->lv, dropped, second.topLeft() + QPoint(10, 5));
    ASSERT_EQ(window->PageCount(), 7);
    const std::vector<std::string> paths = window->PagePaths();
    EXPECT_EQ(paths[0], scanned[0]);
    EXPECT_EQ(paths[5], scanned[1]);
    EXPECT_EQ(paths[6], scanned[2]);
    struct Expected {
        int width, height;
        QColor centre;
    };
    const Expected added[] = {
        {300, 400, Qt::red}, {120, 90, Qt::white}, {64, 48, Qt::blue}, {50, 70, Qt::green}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Each its own private cache file, as a scanned page.
        EXPECT_EQ(ExtractFilePath(paths[std::size_t(i + 1)]), cache);
        EXPECT_EQ(std::filesystem::status(paths[std::size_t(i + 1)]).permissions() &
                      std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        TBitmap page;
        page.LoadFromFile(paths[std::size_t(i + 1)]);
        EXPECT_EQ(page.PixelFormat(), pf24bit);
        EXPECT_EQ(page.Width(), added[i].width);
        EXPECT_EQ(page.Height(), added[i].height);
        const QImage image = ImageOfBitmap(page);
        const QColor centre = image.pixelColor(image.width() * 3 / 4, image.height() * 3 / 4);
        EXPECT_LT(std::abs(centre.red() - added[i].centre.red()) +
                      std::abs(centre.green() - added[i].centre.green()) +
                      std::abs(centre.blue() - added[i].centre.blue()),
                  30)
            << centre.name().toStdString();
    }
    // The added pages are selected, the first of them shown.
    EXPECT_EQ(window->SelectedRows(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(window->Preview().Width(), 300);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text.toStdString(),
              "Файл «notes.jpg» не добавлен: это не изображение JPEG, PNG, TIFF или BMP.\n"
              "Файл «cut.png» не добавлен: файл повреждён.\n"
              "Файл «gone.bmp» не добавлен: файл не найден.");
    EXPECT_EQ(messages[0].owner, window.data());
    window->close();
}

TEST_F(PdfScanWindow, TheImportButtonAddsAfterTheSelectedPage) {
    QPointer<TPdfFrm> window = OpenWindow();
    window->PngSpeedButton1Click();
    const std::vector<std::string> scanned = window->PagePaths();
    Write(Picture(80, 60, Qt::yellow), scratch + "one.png", "png");
    std::vector<FileDialogRequest> asked;
    std::optional<QStringList> chosen = QStringList{QString::fromStdString(scratch + "one.png")};
    seam.filesDialog = [&](const FileDialogRequest& request) {
        asked.push_back(request);
        return chosen;
    };
    Select(*window, 0);
    window->importbtnClick();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, TFileDialogKind::OpenFiles);
    EXPECT_EQ(asked[0].owner, window.data());
    ASSERT_EQ(window->PageCount(), 4);
    EXPECT_EQ(window->PagePaths()[0], scanned[0]);
    EXPECT_EQ(window->PagePaths()[2], scanned[1]);
    EXPECT_EQ(window->SelectedRows(), std::vector<int>{1});
    // Cancelled: nothing.
    chosen.reset();
    window->importbtnClick();
    EXPECT_EQ(window->PageCount(), 4);
    EXPECT_TRUE(messages.empty());
    window->close();
}
