#pragma once
// TPdfFrm: the window that collects scanned pages for one PDF document. Pages live in the page
// cache as BMP files; the list holds a thumbnail and the file path of each page, in page order.
// The window frees itself when closed and then deletes the cache files its list names.
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/windows.h"
#include "platform/ui/dialogs.h"

class QFrame;
class QTreeWidget;
class QTreeWidgetItem;
class TBitmap;
class TPageRecord;
class TPaintBox;
class TPngSpeedButton;
class TThumbnailList;

// The lowest number from 1 up that is not used.
int FirstFreeWindowNumber(const std::vector<int>& used);
// "Сканирование в PDF" for the first window, "Сканирование в PDF (2)" and so on for the others.
QString PdfWindowCaption(int number);
// Asked before a window that holds pages is closed: "Закрыть окно? Несохранённые страницы (3)
// будут удалены."
QString CloseQuestion(int pageCount);
// Said when the window is to close while its pages are still coming from the scanner.
QString CloseWhileScanningMessage();

class TPdfFrm : public QWidget {
    Q_OBJECT
public:
    // jpegQuality: the main window's quality box, read at the moment of saving. cacheFolder: the
    // page cache (with its trailing delimiter); empty means "cash/" beside the executable.
    TPdfFrm(QWidget* owner, std::function<int()> jpegQuality, std::string cacheFolder = {});
    ~TPdfFrm() override;

    HWND Handle() const { return handle_.Handle(); }
    const std::string& CacheFolder() const { return cacheFolder_; }
    const TBitmap& Preview() const { return *PreviewBitmap; }
    // The cache file of every listed page, in page order.
    std::vector<std::string> PagePaths() const;
    int PageCount() const;
    // True while the window's scan takes its pages: they are listed one by one as they come,
    // and the commands that would change the list wait for the scan's end.
    bool Scanning() const { return scanning_; }
    // The item's index into il, and its cache file.
    static int ImageIndexOf(const QTreeWidgetItem* item);
    static std::string PathOf(const QTreeWidgetItem* item);

    // The layout's controls.
    TPngSpeedButton* PngSpeedButton1;  // "Сканировать новую страницу" (Insert)
    TPngSpeedButton* delbtn;           // "Удалить страницу"
    TPngSpeedButton* upbtn;            // "Переместить выше"
    TPngSpeedButton* downbtn;          // "Переместить ниже"
    TPngSpeedButton* rotatebtn;        // "Вращать 180"
    TPngSpeedButton* PngSpeedButton2;    // "Сохранить": the PDF save (Ctrl+S)
    QTreeWidget* lv;                     // the page list: thumbnail, and the hidden cache path
    QFrame* Panel1;                      // the frame of the preview
    TPaintBox* pb;                       // the preview of the selected page
    std::unique_ptr<TThumbnailList> il;  // the thumbnails the page list shows
    FileDialogRequest sd;                // the save dialog of the PDF

    void PngSpeedButton1Click();  // scans pages into the list
    // Stores one page as a new cache file and appends its item; raises when it cannot be stored.
    void AddPageBitmap(TBitmap& bitmap);
    // Appends a page already in the cache (one an ended session left), which the window owns
    // from then on; raises when its file cannot be read.
    void AddCachedPage(const std::string& path);
    // index < 0 appends the thumbnail to il, otherwise inserts it at index.
    void MakeThumbnail(TBitmap& bitmap, int index);
    void lvSelectItem(QTreeWidgetItem* item, bool selected);
    void delbtnClick();
    void upbtnClick();
    void downbtnClick();
    void rotatebtnClick();
    void pbPaint();
    void PngSpeedButton2Click();  // saves the PDF
    // The program is ending on a signal: the window's pages stay in the cache with their record,
    // and the next start offers them. A window whose pages were saved deletes them as ever.
    void KeepPagesForNextStart();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void placeOnFirstShow();
    void FormClose(QCloseEvent* event);
    void FormDestroy();
    void createControls();
    void layoutControls();
    void moveSelectedTo(int neighbourIndex);
    QTreeWidgetItem* selectedItem() const;
    void setItemImage(QTreeWidgetItem* item, int imageIndex);
    void previewChanged();
    void appendPage(TBitmap& bitmap, const std::string& path);
    void showArrivedPage(const TBitmap& page);
    void setScanning(bool scanning);
    void recordPages();
    bool askSaveWithout(const std::vector<int>& unreadable);

    TWindowHandle handle_;
    std::function<int()> jpegQuality_;
    std::string cacheFolder_;
    std::unique_ptr<TBitmap> PreviewBitmap;
    // The list of pages kept beside the cache files while the window lives, made with the
    // first page: what the next start offers when this window ends without closing.
    std::unique_ptr<TPageRecord> record_;
    // The preview stretched to its drawn size, made again only when the page or size changes.
    std::unique_ptr<TBitmap> previewBuffer_;
    int previewGeneration_ = 0;
    int bufferGeneration_ = -1;
    // 1 for the first open PDF window, else the lowest number no other open one carries; the
    // title shows it from 2 on.
    int number_ = 1;
    bool centred_ = false;
    bool closed_ = false;
    bool saved_ = false;
    bool deleting_ = false;
    bool keepPages_ = false;
    bool scanning_ = false;
    bool showingArrived_ = false;  // the preview already holds the page being selected
};
