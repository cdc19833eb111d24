#pragma once
// TPdfFrm: the window that collects scanned pages for one PDF document. Pages live in the page
// cache as BMP files; the list holds a thumbnail and the file path of each page, in page order.
// The window frees itself when closed and then deletes the cache files its list names.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pdfscan/page_list_view.h"
#include "platform/system/windows.h"
#include "platform/ui/dialogs.h"

class QAction;
class QFrame;
class QToolButton;
class QTreeWidgetItem;
class TBitmap;
class TPageRecord;
class TPageTexts;
class TPageViewer;
class TPaintBox;
class TPngSpeedButton;
class TThumbnailList;
struct TListedPage;

// The lowest number from 1 up that is not used.
int FirstFreeWindowNumber(const std::vector<int>& used);
// "Сканирование в PDF" for the first window, "Сканирование в PDF (2)" and so on for the others;
// with pages, their count follows: "Сканирование в PDF (2) — страниц: 3".
QString PdfWindowCaption(int number, int pageCount = 0);
// Asked before a window that holds pages is closed: "Закрыть окно? Несохранённые страницы (3)
// будут удалены."
QString CloseQuestion(int pageCount);
// Said when the window is to close while its pages are still coming from the scanner.
QString CloseWhileScanningMessage();

class TPdfFrm;
// The PDF windows that exist but except: open ones, and closed ones until they are deleted.
std::vector<const TPdfFrm*> OtherPdfWindows(const TPdfFrm* except);

class QCheckBox;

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
    // The same with each page's turn across, as the save writes them.
    std::vector<TListedPage> ListedPages() const;
    int PageCount() const;
    // The rows of the selected pages, in page order.
    std::vector<int> SelectedRows() const;
    // True while the window's scan takes its pages: they are listed one by one as they come,
    // and the commands that would change the list wait for the scan's end.
    bool Scanning() const { return scanning_; }
    // The item's index into il, its cache file, and its quarter turns to the right (0 to 3)
    // since it came.
    static int ImageIndexOf(const QTreeWidgetItem* item);
    static std::string PathOf(const QTreeWidgetItem* item);
    static int QuarterTurnsOf(const QTreeWidgetItem* item);

    // The layout's controls.
    TPngSpeedButton* PngSpeedButton1;  // "Сканировать новую страницу" (Insert)
    TPngSpeedButton* delbtn;           // "Удалить страницу"
    TPngSpeedButton* upbtn;            // "Переместить выше"
    TPngSpeedButton* downbtn;          // "Переместить ниже"
    TPngSpeedButton* rotatebtn;        // "Вращать 180"
    TPngSpeedButton* turnleftbtn;      // "Повернуть влево" (Ctrl+L)
    TPngSpeedButton* turnrightbtn;     // "Повернуть вправо" (Ctrl+Shift+R)
    TPngSpeedButton* importbtn;  // "Добавить изображения из файлов"
    TPngSpeedButton* PngSpeedButton2;  // "Сохранить": the PDF save (Ctrl+S)
    TPageListView* lv;                 // the page list: thumbnail, and the hidden cache path
    QFrame* Panel1;                    // the frame of the preview
    TPaintBox* pb;                     // the preview of the selected page
    QCheckBox* cbRecognizeText;  // "Распознать текст": the save writes the text layer
    // "Страницы": what is done to each scanned page as it comes, in its menu.
    QToolButton* pageoptionsbtn;
    QAction* actDeskew;                  // "Выпрямлять страницы"
    QAction* actSkipBlank;               // "Пропускать пустые страницы"
    std::unique_ptr<TThumbnailList> il;  // the thumbnails the page list shows
    FileDialogRequest sd;                // the save dialog of the PDF

    void PngSpeedButton1Click();  // scans pages into the list
    // Stores one page as a new cache file and appends its item; raises when it cannot be stored.
    void AddPageBitmap(TBitmap& bitmap);
    // The same for a page put before the page at row (the page count: at the end).
    void InsertPageBitmap(TBitmap& bitmap, int row);
    // Appends a page already in the cache (one an ended session left, turned quarterTurns to
    // the right since it came), which the window owns from then on; raises when its file cannot
    // be read.
    void AddCachedPage(const std::string& path, int quarterTurns = 0);
    // index < 0 appends the thumbnail to il, otherwise inserts it at index.
    void MakeThumbnail(TBitmap& bitmap, int index);
    void lvSelectItem(QTreeWidgetItem* item, bool selected);
    // The page operations act on every selected page; afterwards a page is selected and shown.
    void delbtnClick();
    void upbtnClick();
    void downbtnClick();
    void rotatebtnClick();
    void turnleftbtnClick();
    void turnrightbtnClick();
    // The pages of these rows, in their order, put before the page at beforeRow (the page
    // count: at the end), as a drag in the list does.
    void MovePagesBefore(const std::vector<int>& rows, int beforeRow);
    // Image files as pages before the page at beforeRow, through the cache as scanned pages
    // go; the files that cannot be read or stored are named once at the end, the others come.
    void ImportFiles(const QStringList& files, int beforeRow);
    void importbtnClick();  // asks for the files and adds them after the selected pages
    // Shows the page of this row at full size in the window's viewer (double-click or Enter).
    void OpenViewer(int row);
    TPageViewer* Viewer() const;
    void pbPaint();
    void PngSpeedButton2Click();  // saves the PDF
    // The words recognised of the listed pages as they came; null while "Распознать текст" is
    // off (or its languages' data is missing, which the save names).
    TPageTexts* Texts() const { return texts_.get(); }
    // The program is ending on a signal: the window's pages stay in the cache with their record,
    // and the next start offers them. A window whose pages were saved deletes them as ever.
    void KeepPagesForNextStart();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Where an item keeps its page: the image index and quarter turns as data of column 0, the
    // cache file as the text of the hidden second column.
    static constexpr int kImageIndexRole = Qt::UserRole + 1;
    static constexpr int kQuarterTurnsRole = Qt::UserRole + 2;
    static constexpr int kPathColumn = 1;

    void FormCreate();
    // The first window opens centred over its owner, later ones where the operator left the
    // last one and at its size, each set off from the others already open.
    void placeOnFirstShow();
    void rememberPlace();
    void FormClose(QCloseEvent* event);
    void FormDestroy();
    void createControls();
    void layoutControls();
    void moveSelectedBy(int step);
    void applyOrder(const std::vector<int>& order, const std::vector<int>& movedRows);
    void selectRows(const std::vector<int>& rows, int currentRow);
    void turnSelected(int quarters);
    void turnPage(QTreeWidgetItem* item, int quarters);
    void previewCurrent();
    void pagesChanged();
    void setItemImage(QTreeWidgetItem* item, int imageIndex);
    void previewChanged();
    void insertPage(TBitmap& bitmap, const std::string& path, int row, int quarterTurns = 0);
    void showArrivedPage(const TBitmap& page);
    void setScanning(bool scanning);
    void recordPages();
    bool askSaveWithout(const std::vector<int>& unreadable);
    void recognizeTextChanged(bool recognize);
    void createPageOptions();

    TWindowHandle handle_;
    std::function<int()> jpegQuality_;
    std::string cacheFolder_;
    std::unique_ptr<TBitmap> PreviewBitmap;
    // The list of pages kept beside the cache files while the window lives, made with the
    // first page: what the next start offers when this window ends without closing.
    std::unique_ptr<TPageRecord> record_;
    std::unique_ptr<TPageTexts> texts_;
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
    QPointer<TPageViewer> viewer_;  // made on the first look, closed with the window
    // The cache file the preview shows: selecting its page again reads nothing.
    std::string shownPath_;
};
