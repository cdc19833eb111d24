#include "pdfscan/pdf_frm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <exception>
#include <new>

#include "ocr/blank_page.h"
#include "ocr/page_deskew.h"
#include "ocr/page_recognizer.h"
#include "pdfscan/bitmap_image.h"
#include "pdfscan/page_bitmaps.h"
#include "pdfscan/page_cache.h"
#include "pdfscan/page_geometry.h"
#include "pdfscan/page_list_view.h"
#include "pdfscan/page_messages.h"
#include "pdfscan/page_record.h"
#include "pdfscan/page_texts.h"
#include "pdfscan/paint_box.h"
#include "pdfscan/pdf_export.h"
#include "pdfscan/pdf_glyphs.h"
#include "pdfscan/pdf_settings.h"
#include "pdfscan/save_name.h"
#include "pdfscan/scan_report.h"
#include "pdfscan/thumbnail_delegate.h"
#include "pdfscan/thumbnail_list.h"
#include "platform/gdi/bitmap.h"
#include "platform/streams/files.h"
#include "platform/streams/streams.h"
#include "platform/threads/work_pool.h"
#include "platform/ui/known_folders.h"
#include "platform/ui/speed_button.h"
#include "twain/acquired_pages.h"
#include "twain/twain.h"

namespace {

// The layout's client area; anchored controls keep their distance to its right and bottom.
constexpr int kDesignWidth = 662;
constexpr int kDesignHeight = 556;
constexpr int kThumbnailSize = 150;
const QColor kPanelColour(213, 213, 219);  // 14407125

// The column of the window's own choices, between the page buttons and "Сохранить".
constexpr int kOptionsLeft = 406;
constexpr int kOptionsWidth = 503 - 4 - kOptionsLeft;

// Restores the cursor however the save ends.
class TWaitCursor {
public:
    // Override cursors form a stack, so each push needs exactly one pop. askSaveWithout relies on
    // this: its arrow lies over the wait cursor, and popping it brings the wait cursor back.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

TPngSpeedButton* makeButton(QWidget* parent, const QRect& at, const QString& hint) {
    auto* button = new TPngSpeedButton(parent);
    // Tab reaches it and Space presses it; a click leaves the focus in the list.
    button->setFocusPolicy(Qt::TabFocus);
    button->setGeometry(at);
    button->setToolTip(hint);
    return button;
}

void makePageButton(TPngSpeedButton* button, const QImage& glyph) {
    button->SetFlat(true);
    button->SetLayout(TButtonLayout::GlyphLeft);
    button->SetSpacing(0);
    // The glyph stands right of the one-blank caption.
    button->setLayoutDirection(Qt::RightToLeft);
    button->setText(QStringLiteral(" "));
    button->SetGlyph(glyph);
}

}  // namespace

// Tries 1, 2, 3 and so on until one is missing from the list: {1, 2, 4} gives 3 and an empty list
// gives 1. Order and duplicates in the list do not matter.
int FirstFreeWindowNumber(const std::vector<int>& used) {
    int number = 1;
    while (std::find(used.begin(), used.end(), number) != used.end()) ++number;
    return number;
}

QString CloseQuestion(int pageCount) {
    return TPdfFrm::tr("Закрыть окно? Несохранённые страницы (%1) будут удалены.").arg(pageCount);
}

QString CloseWhileScanningMessage() {
    return TPdfFrm::tr("Идёт сканирование: окно можно закрыть, когда страницы будут получены.");
}

QString PdfWindowCaption(int number, int pageCount) {
    QString caption = TPdfFrm::tr("Сканирование в PDF");
    if (number > 1) caption += QStringLiteral(" (%1)").arg(number);
    if (pageCount > 0) caption += TPdfFrm::tr(" — страниц: %1").arg(pageCount);
    return caption;
}

std::vector<const TPdfFrm*> OtherPdfWindows(const TPdfFrm* except) {
    std::vector<const TPdfFrm*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const auto* window = qobject_cast<const TPdfFrm*>(widget);
        if (window && window != except) windows.push_back(window);
    }
    return windows;
}

TPdfFrm::TPdfFrm(QWidget* owner, std::function<int()> jpegQuality, std::string cacheFolder)
    : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint),
      il(std::make_unique<TThumbnailList>(kThumbnailSize, kThumbnailSize)),
      handle_(this),
      jpegQuality_(std::move(jpegQuality)),
      cacheFolder_(cacheFolder.empty() ? DefaultCacheFolder()
                                       : IncludeTrailingPathDelimiter(cacheFolder)) {
    setAttribute(Qt::WA_DeleteOnClose);
    std::vector<int> used;
    for (const TPdfFrm* other : OtherPdfWindows(this))
        if (!other->closed_) used.push_back(other->number_);
    number_ = FirstFreeWindowNumber(used);
    setWindowTitle(PdfWindowCaption(number_));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(13);
    setFont(tahoma);
    resize(kDesignWidth, kDesignHeight);
    // Narrower, "Сохранить" (anchored right) would cover the controls of the top row.
    setMinimumWidth(kDesignWidth);
    createControls();
    FormCreate();
}

TPdfFrm::~TPdfFrm() {
    // The child widgets are destroyed later, by the QWidget destructor, so the list can still be
    // read here for the paths to delete.
    FormDestroy();
}

void TPdfFrm::createControls() {
    PngSpeedButton1 = makeButton(this, {8, 8, 54, 44}, TPdfFrm::tr("Сканировать новую страницу"));
    PngSpeedButton1->SetFlat(true);
    PngSpeedButton1->SetLayout(TButtonLayout::GlyphTop);
    PngSpeedButton1->SetGlyph(ScanPageGlyph(32));

    delbtn = makeButton(this, {68, 8, 44, 44}, TPdfFrm::tr("Удалить страницу"));
    makePageButton(delbtn, DeletePageGlyph());
    upbtn = makeButton(this, {116, 8, 44, 44}, TPdfFrm::tr("Переместить выше"));
    makePageButton(upbtn, MoveUpGlyph());
    downbtn = makeButton(this, {164, 8, 44, 44}, TPdfFrm::tr("Переместить ниже"));
    makePageButton(downbtn, MoveDownGlyph());
    rotatebtn = makeButton(this, {212, 8, 44, 44}, TPdfFrm::tr("Вращать 180"));
    makePageButton(rotatebtn, Rotate180Glyph());
    turnleftbtn = makeButton(this, {260, 8, 44, 44}, TPdfFrm::tr("Повернуть влево"));
    makePageButton(turnleftbtn, TurnLeftGlyph());
    turnrightbtn = makeButton(this, {308, 8, 44, 44}, TPdfFrm::tr("Повернуть вправо"));
    makePageButton(turnrightbtn, TurnRightGlyph());
    importbtn = makeButton(this, {356, 8, 44, 44}, TPdfFrm::tr("Добавить изображения из файлов"));
    makePageButton(importbtn, ImportImagesGlyph());

    // In the free space between the page buttons and "Сохранить": the check box, its words on
    // two lines to fit, over the button of what is done to the pages as they come.
    cbRecognizeText = new QCheckBox(TPdfFrm::tr("Распознать\nтекст"), this);
    cbRecognizeText->setToolTip(TPdfFrm::tr("Распознать текст"));
    const QSize box = cbRecognizeText->sizeHint();
    cbRecognizeText->setGeometry(kOptionsLeft, 6, box.width(), box.height());
    cbRecognizeText->setChecked(RecognizeTextSetting());
    connect(cbRecognizeText, &QCheckBox::toggled, this, [this](bool checked) {
        SetRecognizeTextSetting(checked);
        recognizeTextChanged(checked);
    });
    recognizeTextChanged(cbRecognizeText->isChecked());
    createPageOptions();
    pageoptionsbtn->move(kOptionsLeft,
                         std::max(6 + box.height() + 2, 55 - pageoptionsbtn->height()));

    PngSpeedButton2 = makeButton(this, {503, 4, 145, 53}, QString());
    PngSpeedButton2->SetFlat(false);
    PngSpeedButton2->SetLayout(TButtonLayout::GlyphTop);
    PngSpeedButton2->setText(TPdfFrm::tr("Сохранить"));
    PngSpeedButton2->SetGlyph(SavePdfGlyph(32));

    lv = new TPageListView(this);
    lv->setGeometry(4, 61, 181, 487);
    lv->setColumnCount(2);
    lv->setHeaderLabels({QString(), QString()});
    lv->setColumnWidth(0, 155);
    lv->setColumnHidden(kPathColumn, true);  // the sub-item holds the path, never shown
    lv->header()->setStretchLastSection(false);
    lv->header()->setSectionsClickable(false);
    lv->header()->setSectionsMovable(false);
    lv->setRootIsDecorated(false);
    lv->setIndentation(0);
    lv->setItemsExpandable(false);
    lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lv->setIconSize(QSize(kThumbnailSize, kThumbnailSize));
    lv->setItemDelegateForColumn(0,
                                 new TThumbnailDelegate(QSize(kThumbnailSize, kThumbnailSize), lv));
    // The thumbnail column fits beside the vertical scroll bar; nothing to scroll sideways.
    lv->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Of several selected pages the preview shows the current one, the last clicked.
    connect(lv->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { previewCurrent(); });
    connect(lv, &QTreeWidget::currentItemChanged, this, [this] { previewCurrent(); });
    connect(lv, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { OpenViewer(lv->indexOfTopLevelItem(item)); });
    lv->AcceptsDrops = [this] { return !scanning_; };
    lv->OnMovePages = [this](const std::vector<int>& rows, int beforeRow) {
        MovePagesBefore(rows, beforeRow);
    };
    lv->OnDropFiles = [this](const QStringList& files, int beforeRow) {
        ImportFiles(files, beforeRow);
    };

    Panel1 = new QFrame(this);
    Panel1->setGeometry(188, 61, 466, 487);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(1);
    QPalette panelPalette = Panel1->palette();
    panelPalette.setColor(QPalette::Window, kPanelColour);
    Panel1->setPalette(panelPalette);
    Panel1->setAutoFillBackground(true);

    pb = new TPaintBox(Panel1);
    pb->setGeometry(1, 1, 464, 485);
    pb->OnPaint = [this] { pbPaint(); };

    sd.owner = this;
    sd.kind = TFileDialogKind::Save;
    sd.filter = QStringLiteral("PDF|*.pdf");
    sd.defaultExt = QStringLiteral("pdf");
    sd.overwritePrompt = true;
    sd.hideReadOnly = true;
    sd.resizable = true;

    connect(PngSpeedButton1, &QToolButton::clicked, this, [this] { PngSpeedButton1Click(); });
    connect(delbtn, &QToolButton::clicked, this, [this] { delbtnClick(); });
    connect(upbtn, &QToolButton::clicked, this, [this] { upbtnClick(); });
    connect(downbtn, &QToolButton::clicked, this, [this] { downbtnClick(); });
    connect(rotatebtn, &QToolButton::clicked, this, [this] { rotatebtnClick(); });
    connect(turnleftbtn, &QToolButton::clicked, this, [this] { turnleftbtnClick(); });
    connect(turnrightbtn, &QToolButton::clicked, this, [this] { turnrightbtnClick(); });
    connect(importbtn, &QToolButton::clicked, this, [this] { importbtnClick(); });
    connect(PngSpeedButton2, &QToolButton::clicked, this, [this] { PngSpeedButton2Click(); });

    // Each hint names its key: "Удалить страницу (Delete)".
    const struct {
        TPngSpeedButton* button;
        QKeySequence keys;
        const char* named;
    } keys[] = {
        {PngSpeedButton1, QKeySequence(Qt::Key_Insert), "Insert"},
        {delbtn, QKeySequence(Qt::Key_Delete), "Delete"},
        {upbtn, QKeySequence(Qt::CTRL | Qt::Key_Up), "Ctrl+↑"},
        {downbtn, QKeySequence(Qt::CTRL | Qt::Key_Down), "Ctrl+↓"},
        {rotatebtn, QKeySequence(Qt::CTRL | Qt::Key_R), "Ctrl+R"},
        {turnleftbtn, QKeySequence(Qt::CTRL | Qt::Key_L), "Ctrl+L"},
        {turnrightbtn, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), "Ctrl+Shift+R"},
        {PngSpeedButton2, QKeySequence(Qt::CTRL | Qt::Key_S), "Ctrl+S"},
    };
    for (const auto& key : keys) {
        BindShortcut(key.button, key.keys);
        const QString hint =
            key.button->toolTip().isEmpty() ? key.button->text() : key.button->toolTip();
        key.button->setToolTip(hint + QStringLiteral(" (") + QString::fromUtf8(key.named) +
                               QStringLiteral(")"));
        // A screen reader names the button by its hint without the key.
        if (key.button->text().trimmed().isEmpty()) key.button->setAccessibleName(hint);
    }
}

void TPdfFrm::createPageOptions() {
    pageoptionsbtn = new QToolButton(this);
    pageoptionsbtn->setText(tr("Страницы"));
    pageoptionsbtn->setToolTip(tr("Что делать со страницами при сканировании"));
    pageoptionsbtn->setPopupMode(QToolButton::InstantPopup);
    pageoptionsbtn->setAutoRaise(true);
    pageoptionsbtn->setFocusPolicy(Qt::TabFocus);
    auto* menu = new QMenu(pageoptionsbtn);
    actDeskew = menu->addAction(tr("Выпрямлять страницы"));
    actDeskew->setToolTip(tr("Поворачивать страницы, отсканированные с перекосом"));
    actSkipBlank = menu->addAction(tr("Пропускать пустые страницы"));
    for (QAction* action : {actDeskew, actSkipBlank}) action->setCheckable(true);
    actDeskew->setChecked(DeskewSetting());
    actSkipBlank->setChecked(SkipBlankSetting());
    connect(actDeskew, &QAction::toggled, this, [](bool checked) { SetDeskewSetting(checked); });
    connect(actSkipBlank, &QAction::toggled, this,
            [](bool checked) { SetSkipBlankSetting(checked); });
    pageoptionsbtn->setMenu(menu);
    const QSize hint = pageoptionsbtn->sizeHint();
    pageoptionsbtn->resize(std::min(hint.width(), kOptionsWidth), hint.height());
}

void TPdfFrm::recognizeTextChanged(bool recognize) {
    if (!recognize) {
        texts_.reset();
        return;
    }
    if (texts_) return;
    // Too late once the window's pool has encoded pages: recognition is only slower then.
    TWorkPool::UseHeapPerWorker();
    // Without the languages' data nothing is read now; the save names what to install.
    if (PrepareOcr(kDefaultOcrLanguages)) return;
    texts_ = std::make_unique<TPageTexts>(TWorkPool::Shared(), kDefaultOcrLanguages);
}

// The gaps are negative when the window is larger than the design. At 762 x 656 both are -100: the
// save button moves to x = 603, the list becomes 587 high at its fixed width, and the panel
// becomes 566 x 587.
void TPdfFrm::layoutControls() {
    const int rightGap = kDesignWidth - width();
    const int bottomGap = kDesignHeight - height();
    PngSpeedButton2->move(503 - rightGap, 4);
    lv->resize(181, 487 - bottomGap);
    Panel1->resize(466 - rightGap, 487 - bottomGap);
    pb->setGeometry(1, 1, Panel1->width() - 2, Panel1->height() - 2);
}

void TPdfFrm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutControls();
}

void TPdfFrm::FormCreate() {
    // pbPaint, lvSelectItem and Preview use the bitmap without a null check, so it has to exist
    // before the first event arrives.
    PreviewBitmap = std::make_unique<TBitmap>();
}

void TPdfFrm::closeEvent(QCloseEvent* event) {
    FormClose(event);
}

void TPdfFrm::FormClose(QCloseEvent* event) {
    // The scan's next pages would have nowhere to go.
    if (scanning_) {
        ShowMessageBox(this, CloseWhileScanningMessage(), windowTitle(), TMsgIcon::Information);
        event->ignore();
        return;
    }
    // Closing deletes the pages' cache files: pages that were not saved are lost unless the
    // operator says so.
    if (!saved_ && PageCount() > 0 &&
        !AskYesNo(this, CloseQuestion(PageCount()), windowTitle(), TDefaultAnswer::No)) {
        event->ignore();
        return;
    }
    // The close action is "free": WA_DeleteOnClose destroys the window once it has closed.
    closed_ = true;
    event->accept();
}

void TPdfFrm::KeepPagesForNextStart() {
    // A window saved, or closed by the operator, is already on its way out with its pages.
    if (!saved_ && !closed_) keepPages_ = true;
}

void TPdfFrm::FormDestroy() {
    rememberPlace();
    if (keepPages_) {
        // The record's destruction keeps it, and its lock goes.
        if (PageCount() > 0) recordPages();
    } else {
        const TCacheFolderLock changing(cacheFolder_, TCacheFolderLock::TKind::Shared);
        if (record_)
            record_->RemoveWithPages(PagePaths());
        else
            DeleteCacheFiles(PagePaths());
    }
    PreviewBitmap.reset();
}

void TPdfFrm::recordPages() {
    const TCacheFolderLock changing(cacheFolder_, TCacheFolderLock::TKind::Shared);
    try {
        if (!record_) record_ = std::make_unique<TPageRecord>(cacheFolder_);
        std::vector<int> quarterTurns;
        for (int i = 0; i < PageCount(); ++i)
            quarterTurns.push_back(QuarterTurnsOf(lv->topLevelItem(i)));
        record_->Write(PagePaths(), quarterTurns);
    } catch (const std::exception&) {
        // The pages stay usable; only an end without closing would not offer them again.
    }
}

int TPdfFrm::PageCount() const {
    return lv->topLevelItemCount();
}

std::vector<std::string> TPdfFrm::PagePaths() const {
    std::vector<std::string> paths;
    paths.reserve(PageCount());
    for (int i = 0; i < PageCount(); ++i) paths.push_back(PathOf(lv->topLevelItem(i)));
    return paths;
}

std::vector<TListedPage> TPdfFrm::ListedPages() const {
    std::vector<TListedPage> pages;
    pages.reserve(PageCount());
    for (int i = 0; i < PageCount(); ++i) {
        const QTreeWidgetItem* item = lv->topLevelItem(i);
        pages.push_back({PathOf(item), QuarterTurnsOf(item) % 2 != 0});
    }
    return pages;
}

std::vector<int> TPdfFrm::SelectedRows() const {
    std::vector<int> rows;
    for (QTreeWidgetItem* item : lv->selectedItems()) rows.push_back(lv->indexOfTopLevelItem(item));
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Without an item the index is -1, which MakeThumbnail would take as a request to append.
int TPdfFrm::ImageIndexOf(const QTreeWidgetItem* item) {
    return item ? item->data(0, kImageIndexRole).toInt() : -1;
}

std::string TPdfFrm::PathOf(const QTreeWidgetItem* item) {
    return item ? item->text(kPathColumn).toStdString() : std::string();
}

int TPdfFrm::QuarterTurnsOf(const QTreeWidgetItem* item) {
    return item ? item->data(0, kQuarterTurnsRole).toInt() : 0;
}

// The icon keeps its own pixmap, so changing an image in il does not alter what the item shows
// until this is called again.
void TPdfFrm::setItemImage(QTreeWidgetItem* item, int imageIndex) {
    item->setData(0, kImageIndexRole, imageIndex);
    item->setIcon(0, QIcon(il->Pixmap(imageIndex)));
}

// The new generation tells pbPaint that its stretched copy is out of date even when the next page
// has the same size. Call it after PreviewBitmap has been changed.
void TPdfFrm::previewChanged() {
    ++previewGeneration_;
    pb->update();
}

void TPdfFrm::setScanning(bool scanning) {
    scanning_ = scanning;
    // The list stays usable to look at the pages; what would change it waits for the scan.
    for (TPngSpeedButton* button : {PngSpeedButton1, delbtn, upbtn, downbtn, rotatebtn, turnleftbtn,
                                    turnrightbtn, importbtn, PngSpeedButton2})
        button->setEnabled(!scanning);
}

void TPdfFrm::PngSpeedButton1Click() {
    if (scanning_) {
        // Its own scan is still taking pages (the button is off meanwhile): refused as another
        // window's scan would be.
        TAcquisitionOutcome refused;
        refused.refused = true;
        ShowAcquisitionReport(this, refused);
        return;
    }
    // The acquisition runs its own message loop, in which this window may be destroyed.
    const QPointer<TPdfFrm> self(this);
    // Pages that could not be stored are named once the scan is through, with the first reason.
    std::vector<int> unstored;
    std::string reason;
    std::vector<int> blank;  // left out, as the operator asked, and named after the scan
    const bool skipBlank = actSkipBlank->isChecked();
    const bool deskew = actDeskew->isChecked();
    TAcquisitionOutcome outcome;
    {
        setScanning(true);
        TWAIN_KeepCallerEnabled(1);
        const auto scanOver = qScopeGuard([&] {
            TWAIN_KeepCallerEnabled(0);
            if (self) setScanning(false);
        });
        outcome = AcquirePagesAsTheyArrive(Handle(), 0, [&](TAcquiredPage& page) {
            // Closed meanwhile: there is nowhere left to list the pages.
            if (!self) return TPageVerdict::Stop;
            TBitmap bitmap;
            page.PaintInto(bitmap);
            const int dpi = page.DpiX();
            // The raw page goes before its file is written: the window holds one copy of it.
            TWAIN_FreeDib(page.Take());
            if (skipBlank && IsBlankPage(bitmap, dpi)) {
                blank.push_back(page.Number());
                return TPageVerdict::Skipped;
            }
            if (deskew) DeskewPage(bitmap);
            const auto noteUnstored = [&](const std::string& why) {
                if (unstored.empty()) reason = why;
                unstored.push_back(page.Number());
                return TPageVerdict::Skipped;
            };
            // The rest of the scan goes on; the page is named below.
            if (auto why = ReasonPageNotStored([&] { AddPageBitmap(bitmap); }))
                return noteUnstored(*why);
            showArrivedPage(bitmap);
            return TPageVerdict::Kept;
        });
    }
    if (!self) return;
    std::vector<std::string> more;
    if (!unstored.empty()) more.push_back(UnstoredPagesMessage(unstored, reason));
    std::vector<std::string> notes;
    if (!blank.empty()) notes.push_back(BlankPagesSkippedMessage(blank));
    ShowAcquisitionReport(this, outcome, more, notes);
}

void TPdfFrm::showArrivedPage(const TBitmap& page) {
    // The page just stored is the one to look at; its pixels are shared, not read back.
    PreviewBitmap->Assign(page);
    QTreeWidgetItem* last = lv->topLevelItem(PageCount() - 1);
    shownPath_ = PathOf(last);
    // That page alone, even with Shift held.
    lv->setCurrentItem(last, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    previewChanged();
}

void TPdfFrm::AddPageBitmap(TBitmap& bitmap) {
    InsertPageBitmap(bitmap, PageCount());
}

void TPdfFrm::InsertPageBitmap(TBitmap& bitmap, int row) {
    // Held until the record lists the page, so a start tidying the folder never takes it for
    // a page nobody listed.
    const TCacheFolderLock changing(cacheFolder_, TCacheFolderLock::TKind::Shared);
    const std::string path = StorePageInCache(bitmap, cacheFolder_, PageCount());
    try {
        insertPage(bitmap, path, row);
    } catch (...) {
        // Without an item nobody would ever delete the file.
        DeleteFile(path);
        throw;
    }
}

void TPdfFrm::AddCachedPage(const std::string& path, int quarterTurns) {
    TBitmap page;
    page.LoadFromFile(path);
    insertPage(page, path, PageCount(), quarterTurns);
}

void TPdfFrm::insertPage(TBitmap& bitmap, const std::string& path, int row, int quarterTurns) {
    // Thumbnails are only appended, so the other items' image indices hold.
    MakeThumbnail(bitmap, -1);
    auto* item = new QTreeWidgetItem;
    item->setData(0, kQuarterTurnsRole, quarterTurns % 4);
    lv->insertTopLevelItem(std::clamp(row, 0, PageCount()), item);
    setItemImage(item, il->Count() - 1);
    item->setText(kPathColumn, QString::fromStdString(path));
    pagesChanged();
    if (texts_) texts_->Recognize(path, bitmap);
}

void TPdfFrm::pagesChanged() {
    recordPages();
    setWindowTitle(PdfWindowCaption(number_, PageCount()));
}

// Inserting moves the images from index on up by one, while the items keep their old numbers. A
// caller that replaces an image must therefore delete the one at index + 1, as rotatebtnClick
// does.
void TPdfFrm::MakeThumbnail(TBitmap& bitmap, int index) {
    const std::unique_ptr<TBitmap> thumbnail =
        MakeThumbnailBitmap(bitmap, il->Width(), il->Height());
    const QImage image = ImageOfBitmap(*thumbnail);
    const QColor mask = lv->palette().color(QPalette::Base);
    if (index < 0)
        il->AddMasked(image, mask);
    else
        il->InsertMasked(index, image, mask);
}

void TPdfFrm::lvSelectItem(QTreeWidgetItem* item, bool selected) {
    if (!selected || !item || deleting_) return;
    const std::string path = PathOf(item);
    if (!FileExists(path)) return;
    try {
        PreviewBitmap->LoadFromFile(path);
    } catch (const std::exception& error) {
        ShowException(error);
        return;
    }
    shownPath_ = path;
    previewChanged();
}

void TPdfFrm::previewCurrent() {
    QTreeWidgetItem* current = lv->currentItem();
    if (!current || !current->isSelected() || PathOf(current) == shownPath_) return;
    lvSelectItem(current, true);
}

void TPdfFrm::pbPaint() {
    if (PreviewBitmap->Width() == 0) return;
    // A paint that comes while the canvas is already locked more than once is dropped.
    if (pb->LockCount() > 1) return;
    const TCanvasLock lock(*pb);
    const TDrawSize size = PreviewDrawSize(PreviewBitmap->Width(), PreviewBitmap->Height(),
                                           Panel1->width(), Panel1->height());
    // Stretching is repeated only for a new generation or a new drawn size, so uncovering the
    // window just draws the buffer again. The generations start at 0 and -1, which can not match
    // before the first buffer is made.
    if (!previewBuffer_ || bufferGeneration_ != previewGeneration_ ||
        previewBuffer_->Width() != size.width || previewBuffer_->Height() != size.height) {
        previewBuffer_ = MakePreviewBitmap(*PreviewBitmap, size);
        // Noted only after the buffer has been made; if making it throws, the next paint tries
        // again.
        bufferGeneration_ = previewGeneration_;
    }
    if (QPainter* painter = pb->Painter(); painter && !previewBuffer_->Empty())
        painter->drawImage(0, 0, ImageOfBitmap(*previewBuffer_));
}

// Called by WritePagesAsPdf while the wait cursor of PngSpeedButton2Click is in force. Answering
// No, the default, makes the result declined.
bool TPdfFrm::askSaveWithout(const std::vector<int>& unreadable) {
    // The question waits for the operator, not the save: the plain cursor meanwhile.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const bool yes = AskYesNo(this, QString::fromStdString(UnreadablePagesQuestion(unreadable)),
                              QString(), TDefaultAnswer::No);
    QApplication::restoreOverrideCursor();
    return yes;
}

void TPdfFrm::PngSpeedButton2Click() {
    if (scanning_) return;
    if (PageCount() == 0) {
        ShowMessageBox(this, TPdfFrm::tr("Нет страниц для сохранения: сначала отсканируйте их."),
                       windowTitle(), TMsgIcon::Information);
        return;
    }
    std::string languages;
    if (cbRecognizeText->isChecked()) {
        languages = kDefaultOcrLanguages;
        if (const auto problem = PrepareOcr(languages)) {
            ShowMessageBox(
                this, tr("Текст не может быть распознан: %1").arg(QString::fromStdString(*problem)),
                QString(), TMsgIcon::Error);
            return;
        }
    }
    // In the folder of the last PDF saved, in this run or an earlier one, else the user's
    // pictures: never wherever the program happened to be started; the name from the day.
    const QString folder =
        QString::fromStdString(PdfSaveFolder(PicturesFolderPath().toStdString()));
    const QDate today = QDate::currentDate();
    sd.folder = folder;
    sd.fileName = QString::fromStdString(
        SuggestedPdfName(folder.toStdString(), today.year(), today.month(), today.day()));
    const std::optional<QString> target = RunFileDialog(sd);
    if (!target) return;
    PdfExportResult result;
    try {
        const TWaitCursor wait;
        result = WritePagesAsPdf(
            ListedPages(), target->toStdString(), jpegQuality_,
            [this](const std::vector<int>& unreadable) { return askSaveWithout(unreadable); },
            TWorkPool::Shared(), languages, texts_.get());
    } catch (...) {
        result = FailedPdfSave(std::current_exception());
    }
    if (result.declined) return;  // the window keeps every page for another try
    if (!result.saved) {
        // A failed save keeps the window, its pages and their cache files for another try.
        ShowMessageBox(this, QString::fromStdString(PdfSaveFailureMessage(result)), QString(),
                       TMsgIcon::Error);
        return;
    }
    NoteSavedPdf(target->toStdString());
    saved_ = true;  // the pages are in the file: closing asks nothing
    // Said at once, before the window's close: a program killed in between leaves a record whose
    // pages the next start removes, never the saved pages offered as unsaved.
    if (record_) {
        const TCacheFolderLock changing(cacheFolder_, TCacheFolderLock::TKind::Shared);
        try {
            record_->MarkRemoving(PagePaths());
        } catch (const std::exception&) {
            // Unmarked (a full disk): the close removes the record first all the same.
        }
    }
    if (!result.unrecognisedPages.empty())
        ShowMessageBox(this,
                       QString::fromStdString(UnrecognisedPagesMessage(result.unrecognisedPages)),
                       windowTitle(), TMsgIcon::Warning);
    close();
}
