// The PDF scanning window against the virtual scanner: scanning into the cache, the page
// operations, the preview and closing (its save: pdfscan_window_save_test.cpp).
#include "tests/pdfscan_window_fixture.h"

using namespace pdfscan_window_test;

// The expected positions are fixed numbers, so a layout change has to be repeated in this table.
// The test also pins how the window lives beside its owner: it stays on top, is not modal, opens
// centred on the owner and frees itself when closed.
TEST_F(PdfScanWindow, LayoutAsDesigned) {
    // Closing frees the window because of WA_DeleteOnClose. QPointer turns null at that moment,
    // where a plain pointer would dangle.
    QPointer<TPdfFrm> window = OpenWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Сканирование в PDF"));
    EXPECT_EQ(window->size(), QSize(662, 556));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->parentWidget(), owner.get());
    EXPECT_EQ(window->frameGeometry().center(), owner->frameGeometry().center());
    struct Control {
        QWidget* widget;
        QRect at;
        QString hint;
    };
    const Control controls[] = {
        {window->PngSpeedButton1, {8, 8, 54, 44}, "Сканировать новую страницу (Insert)"},
        {window->delbtn, {68, 8, 44, 44}, "Удалить страницу (Delete)"},
        {window->upbtn, {116, 8, 44, 44}, "Переместить выше (Ctrl+↑)"},
        {window->downbtn, {164, 8, 44, 44}, "Переместить ниже (Ctrl+↓)"},
        {window->rotatebtn, {212, 8, 44, 44}, "Вращать 180 (Ctrl+R)"},
        {window->turnleftbtn, {260, 8, 44, 44}, "Повернуть влево (Ctrl+L)"},
        {window->turnrightbtn, {308, 8, 44, 44}, "Повернуть вправо (Ctrl+Shift+R)"},
        {window->importbtn, {356, 8, 44, 44}, "Добавить изображения из файлов"},
        {window->PngSpeedButton2, {503, 4, 145, 53}, "Сохранить (Ctrl+S)"},
        {window->lv, {4, 61, 181, 487}, ""},
        {window->Panel1, {188, 61, 466, 487}, ""},
        {window->pb, {1, 1, 464, 485}, ""},
    };
    for (const Control& c : controls) {
        // geometry() is relative to the parent widget, which is why the preview sits at 1,1 inside
        // Panel1. The panel's 466 x 487 less one pixel on every side gives its 464 x 485.
        EXPECT_EQ(c.widget->geometry(), c.at) << c.widget->metaObject()->className();
        EXPECT_EQ(c.widget->toolTip(), c.hint);
    }
    EXPECT_EQ(window->PngSpeedButton2->text(), QStringLiteral("Сохранить"));
    EXPECT_EQ(window->Panel1->palette().color(QPalette::Window), QColor(213, 213, 219));
    EXPECT_EQ(window->lv->columnWidth(0), 155);
    EXPECT_EQ(window->lv->iconSize(), QSize(150, 150));
    EXPECT_EQ(window->il->Width(), 150);
    EXPECT_EQ(window->sd.filter, QStringLiteral("PDF|*.pdf"));
    EXPECT_EQ(window->sd.defaultExt, QStringLiteral("pdf"));
    EXPECT_TRUE(window->sd.overwritePrompt);
    EXPECT_NE(window->Handle(), nullptr);

    // Anchors: the save button keeps to the right, the list and the panel grow with the window.
    window->resize(762, 656);
    // The window grew by 100 both ways. The save button moves from x 503 to 603 and so keeps its
    // 14 pixels to the right edge (662 - 503 - 145 = 762 - 603 - 145). The list gains height but
    // no width; the panel, and the preview with it, gains both.
    EXPECT_EQ(window->PngSpeedButton2->geometry(), QRect(603, 4, 145, 53));
    EXPECT_EQ(window->lv->geometry(), QRect(4, 61, 181, 587));
    EXPECT_EQ(window->Panel1->geometry(), QRect(188, 61, 566, 587));
    EXPECT_EQ(window->pb->geometry(), QRect(1, 1, 564, 585));
    window->close();
}

TEST_F(PdfScanWindow, ScanAppendsPagesInDeliveryOrder) {
    // Single pages of the same scanner give the reference for page 1 and page 3.
    QPointer<TPdfFrm> window = OpenWindow();
    // No scanner settings are given before this first scan, so it depends on the fixture's
    // default: three pages of 200 x 283. They must also equal the pages of the explicit settings
    // further down, or the byte comparisons there fail.
    window->PngSpeedButton1Click();
    ASSERT_EQ(window->PageCount(), 3);
    EXPECT_EQ(window->PagePaths(),
              (std::vector<std::string>{CachePath(1), CachePath(2), CachePath(3)}));
    EXPECT_EQ(window->il->Count(), 3);
    // Row i refers to thumbnail i as long as nothing was moved or deleted. The tests for moves and
    // deletes show the two numbers drifting apart.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(TPdfFrm::ImageIndexOf(window->lv->topLevelItem(i)), i);
    TBitmap first;
    first.LoadFromFile(CachePath(1));
    EXPECT_EQ(first.Width(), 200);
    EXPECT_EQ(first.Height(), 283);
    EXPECT_EQ(first.PixelFormat(), pf24bit);
    const std::string page1 = ReadFileBytes(CachePath(1));
    const std::string page3 = ReadFileBytes(CachePath(3));
    // The pages must differ in content. If the scanner delivered identical ones, the comparisons
    // after the second scan could not tell which page was left out.
    EXPECT_NE(page1, ReadFileBytes(CachePath(2)));

    // The second of three cancelled: pages 1 and 3 arrive, in that order.
    SetScanner("pages=3;width=200;height=283;dpi=72;mode=rgb;cancel=2");
    window->PngSpeedButton1Click();
    ASSERT_EQ(window->PageCount(), 5);
    // The cancelled page uses up no number: three old pages plus two new ones make five, stored as
    // 4 and 5 without a gap. File 4 repeats page 1 and file 5 repeats page 3, which proves both
    // the omission and the order.
    EXPECT_EQ(ReadFileBytes(CachePath(4)), page1);
    EXPECT_EQ(ReadFileBytes(CachePath(5)), page3);
    EXPECT_TRUE(messages.empty());
    window->close();
}

// The thumbnail has to be right twice: as a picture with white bars beside the page, and as a mask
// that makes those bars transparent so that the list background shows through.
TEST_F(PdfScanWindow, ThumbnailsAreMaskedWithTheListBackground) {
    QPointer<TPdfFrm> window = OpenWindow();
    TBitmap page;
    // The colour goes in as blue, green, red, so 40, 90, 200 is read back below as QColor(200, 90,
    // 40).
    pdfscan_test::FillSolid(page, 200, 283, 40, 90, 200);
    window->AddPageBitmap(page);
    ASSERT_EQ(window->il->Count(), 1);
    // 200 x 283 is portrait: the page spans x 22 to 127; the white bars show the list.
    const QImage picture = window->il->Picture(0);
    // The page is scaled to the full height of 150, which makes it 200 * 150 / 283 = 106 wide and
    // leaves 22 pixels on either side. So x 5 lies in a bar and x 75 in the page.
    EXPECT_EQ(picture.size(), QSize(150, 150));
    EXPECT_EQ(picture.pixelColor(5, 75), QColor(Qt::white));
    EXPECT_EQ(picture.pixelColor(75, 75), QColor(200, 90, 40));
    const QImage mask =
        window->il->Pixmap(0).mask().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(mask.isNull());
    // In a mask, set (black) bits are drawn and clear (white) bits are transparent.
    EXPECT_NE(mask.pixelColor(5, 75), mask.pixelColor(75, 75));
    // One point from the other bar and one near the page's lower left corner (x 23, just inside
    // the edge at 22) show that the mask follows the whole page area and not just its centre.
    // Comparing points with each other avoids relying on how mask bits convert to colours.
    EXPECT_EQ(mask.pixelColor(5, 75), mask.pixelColor(140, 10));
    EXPECT_EQ(mask.pixelColor(75, 75), mask.pixelColor(23, 149));
    EXPECT_EQ(window->lv->topLevelItem(0)->icon(0).availableSizes().value(0), QSize(150, 150));
    window->close();
}

// Two ways of meeting a taken number: files that were in the folder before the window opened, and
// a gap in the window's own numbering after a delete.
TEST_F(PdfScanWindow, NewNamesNeverOverwriteFiles) {
    // Files left from an earlier run stay and are not used.
    std::filesystem::create_directories(cache);
    pdfscan_test::WriteFileBytes(CachePath(1), "old one");
    pdfscan_test::WriteFileBytes(CachePath(2), "old two");
    QPointer<TPdfFrm> window = OpenWindow();
    SetScanner("pages=1;width=120;height=170;dpi=72");
    window->PngSpeedButton1Click();
    // With no pages listed the search begins at 1, finds 1 and 2 taken and settles on 3.
    EXPECT_EQ(window->PagePaths(), std::vector<std::string>{CachePath(3)});
    window->close();
    // The window is freed by a deferred delete, which has to run before the folder is examined.
    // Afterwards 3.bmp is gone, while the two files that the window did not write keep their
    // contents.
    ProcessDeletes();
    EXPECT_EQ(ReadFileBytes(CachePath(1)), "old one");
    EXPECT_EQ(ReadFileBytes(CachePath(2)), "old two");
    EXPECT_EQ(FilesIn(cache), (std::set<std::string>{"1.bmp", "2.bmp"}));

    // Pages 1 to 3 with the first deleted: the search starts at 3, which is taken.
    std::filesystem::remove_all(cache);
    window = OpenWindow();
    SetScanner("pages=3;width=120;height=170;dpi=72");
    window->PngSpeedButton1Click();
    Select(*window, 0);
    window->delbtnClick();
    SetScanner("pages=1;width=120;height=170;dpi=72");
    window->PngSpeedButton1Click();
    // Two pages remain after the delete, so the search begins at 2 + 1 = 3. That file exists,
    // hence 4. Number 1 is free again but is not reused, since the search runs upwards from the
    // page count.
    EXPECT_EQ(window->PagePaths(),
              (std::vector<std::string>{CachePath(2), CachePath(3), CachePath(4)}));
    window->close();
}

// The cases run one after another in the same window, so the expected count builds up: 0, 2, 2, 4.
// A scan that loses pages must leave those of earlier scans in place.
TEST_F(PdfScanWindow, EveryDeliveredPageIsListedAndEveryLostOneNamed) {
    struct Case {
        const char* scanner;
        int listed;           // pages added by this scan
        const char* message;  // the one box after the scan, or none
    };
    const Case cases[] = {
        {"pages=1;width=120;height=170;cancel=1", 0, nullptr},  // the only page cancelled
        {"pages=3;width=120;height=170;cancel=3", 2, nullptr},  // a null result after two pages
        {"pages=2;width=120;height=170;fail=1,2", 0,
         "Страница 1 не получена: сканер сообщил об ошибке передачи."},  // the batch ends at once
        {"pages=3;width=120;height=170;damaged=3", 2,
         "Страница 3 получена от сканера повреждённой и не сохранена."},
    };
    QPointer<TPdfFrm> window = OpenWindow();
    int listed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scanner);
        SetScanner(c.scanner);
        // Emptied for every case, so that the check for exactly one box concerns the latest scan
        // alone.
        messages.clear();
        window->PngSpeedButton1Click();
        listed += c.listed;
        EXPECT_EQ(window->PageCount(), listed);
        EXPECT_EQ(window->il->Count(), listed);
        // A listed page must have its file: the preview, turning and saving depend on it.
        for (const std::string& path : window->PagePaths())
            EXPECT_TRUE(std::filesystem::exists(path)) << path;
        if (c.message) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, QString::fromUtf8(c.message));
            EXPECT_EQ(messages[0].owner, window.data());
        } else {
            EXPECT_TRUE(messages.empty());
        }
        // The window must be usable again however the scan ended, including after a cancelled or
        // failed transfer.
        EXPECT_TRUE(window->isEnabled());
    }
    window->close();
}

// The scan call returns after the scanner's window has closed, so the test cannot act on that
// window in sequence. A timer does it from within the event loop that runs meanwhile.
TEST_F(PdfScanWindow, ClosingTheScannerWindowAddsNothing) {
    QPointer<TPdfFrm> window = OpenWindow();
    TWAIN_HideSourceUI(0);
    bool dialogSeen = false;
    // Both flags start with the opposite of what is expected. If the timer never meets a dialog,
    // the checks fail instead of passing by default.
    bool windowEnabledMeanwhile = false;
    bool scanEnabledMeanwhile = true;
    // Once the scanner shows its window, close it, as the operator would, without scanning.
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // The scanner's window is not known to the test by pointer, so it is looked up among the
        // top-level widgets. The PDF window is in that list too and is passed over by the cast, as
        // are hidden dialogs.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            if (!dialog || !dialog->isVisible()) continue;
            dialogSeen = true;
            // The state has to be recorded before reject(), because afterwards the scan ends and
            // the buttons are enabled again.
            windowEnabledMeanwhile = window->isEnabled();
            scanEnabledMeanwhile = window->PngSpeedButton1->isEnabled();
            dialog->reject();
            closer.stop();
        }
    });
    closer.start();
    window->PngSpeedButton1Click();
    // The setting belongs to the scanner interface and not to this window, so it is put back as
    // soon as the scan is over.
    TWAIN_HideSourceUI(1);
    EXPECT_TRUE(dialogSeen);
    // The list stays usable while the scanner runs; the commands that change it wait.
    EXPECT_TRUE(windowEnabledMeanwhile);
    EXPECT_FALSE(scanEnabledMeanwhile);
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(window->PageCount(), 0);
    // The cache folder is not created by opening a window or starting a scan; without a delivered
    // page it must not appear.
    EXPECT_FALSE(std::filesystem::exists(cache));
    window->close();
}

// The three pages fail for the same reason, and the operator must get one box that names them
// together, not three boxes in a row.
TEST_F(PdfScanWindow, UnwritableCacheAddsNothingAndSaysSoOncePerScan) {
    // Root may write anywhere; a folder below a regular file cannot exist for anyone.
    pdfscan_test::WriteFileBytes(scratch + "file", "x");
    cache = scratch + "file/cash/";
    QPointer<TPdfFrm> window = OpenWindow();
    window->PngSpeedButton1Click();
    EXPECT_EQ(window->PageCount(), 0);
    EXPECT_EQ(window->il->Count(), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].owner, window.data());
    EXPECT_EQ(messages[0].text.toStdString(),
              "Страницы 1, 2, 3 этого сканирования не удалось сохранить в кэш: папка для файла "
              "не найдена.");
    // Neither a folder nor a partial page file may be left beside the regular file that blocks the
    // path.
    EXPECT_EQ(FilesIn(scratch), std::set<std::string>{"file"});
    window->close();
}

// Both windows write to the same cache folder, yet each has its own list of pages and cleans up by
// that list, not by folder contents or file pattern.
TEST_F(PdfScanWindow, TwoWindowsAreIndependentAndCloseDeletesOnlyTheirFiles) {
    QPointer<TPdfFrm> first = OpenWindow();
    QPointer<TPdfFrm> second = OpenWindow();
    EXPECT_NE(first->Handle(), second->Handle());
    SetScanner("pages=2;width=120;height=170;dpi=72");
    first->PngSpeedButton1Click();
    second->PngSpeedButton1Click();
    EXPECT_EQ(first->PagePaths(), (std::vector<std::string>{CachePath(1), CachePath(2)}));
    // The second window has no pages and searches from 1, but 1 and 2 belong to the first window,
    // so it gets 3 and 4. Looking at the files on disk is what keeps the two apart.
    EXPECT_EQ(second->PagePaths(), (std::vector<std::string>{CachePath(3), CachePath(4)}));
    pdfscan_test::WriteFileBytes(cache + "9.bmp", "someone else's");

    // Closing with unsaved pages raises a question. The test does not set closeAnswer, so it
    // relies on the fixture's default letting the window close.
    first->close();
    ProcessDeletes();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(PageFilesIn(cache), (std::set<std::string>{"3.bmp", "4.bmp", "9.bmp"}));
    EXPECT_EQ(second->PageCount(), 2);

    // A deleted page's file goes at once; the rest go when the window closes.
    Select(*second, 0);
    second->delbtnClick();
    // Row 0 of the second window is 3.bmp. Its file must vanish with the delete itself, while
    // 4.bmp stays until the close.
    EXPECT_EQ(PageFilesIn(cache), (std::set<std::string>{"4.bmp", "9.bmp"}));
    second->close();
    ProcessDeletes();
    EXPECT_EQ(FilesIn(cache), std::set<std::string>{"9.bmp"});
    // The folder stays even when a window has removed its last page from it; other windows and
    // files may still be using it.
    EXPECT_TRUE(DirectoryExists(cache));
}

TEST_F(PdfScanWindow, WindowsGoWithTheirOwner) {
    QPointer<TPdfFrm> window = OpenWindow();
    window->PngSpeedButton1Click();
    ASSERT_EQ(PageFilesIn(cache).size(), 3u);
    // Destroying the owner destroys its child windows directly, without a close event and without
    // a deferred delete. The page files must therefore be removed by the window's destruction, not
    // just by its close handling, and no ProcessDeletes() is needed.
    owner.reset();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(FilesIn(cache).empty());
}

// A move swaps the selected row with its neighbour, keeps that page selected and leaves files and
// thumbnails where they are. At either end of the list it does nothing.
TEST_F(PdfScanWindow, MovesSwapNeighboursAndThePreviewFollows) {
    QPointer<TPdfFrm> window = OpenWindow();
    SetScanner("pages=1;width=120;height=170;dpi=72");
    window->PngSpeedButton1Click();
    Select(*window, 0);
    // With one page neither move does anything.
    window->upbtnClick();
    window->downbtnClick();
    EXPECT_EQ(window->PagePaths(), std::vector<std::string>{CachePath(1)});

    SetScanner("pages=2;width=120;height=170;dpi=72");
    window->PngSpeedButton1Click();
    const std::vector<std::string> order = {CachePath(1), CachePath(2), CachePath(3)};
    ASSERT_EQ(window->PagePaths(), order);

    Select(*window, 0);
    window->upbtnClick();  // first page up
    EXPECT_EQ(window->PagePaths(), order);
    EXPECT_EQ(SelectedIndex(*window), 0);
    Select(*window, 2);
    window->downbtnClick();  // last page down
    EXPECT_EQ(window->PagePaths(), order);
    EXPECT_EQ(SelectedIndex(*window), 2);
    // Nothing selected: no move.
    window->lv->clearSelection();
    // Nothing is checked right after this click. A wrong move would show in the next comparison,
    // which expects 2, 1, 3 and gets that only from an unchanged 1, 2, 3.
    window->downbtnClick();

    TBitmap page2;
    page2.LoadFromFile(CachePath(2));
    // The reference comes from the page's file and not from the preview, so the later comparisons
    // also show that the preview holds the right page to begin with.
    const QImage page2Image = ImageOfBitmap(page2);
    Select(*window, 1);
    window->upbtnClick();
    EXPECT_EQ(window->PagePaths(),
              (std::vector<std::string>{CachePath(2), CachePath(1), CachePath(3)}));
    // The thumbnail index travels with its row: page 2 has thumbnail 1 and takes it along to row
    // 0. Without that, the list would show the wrong pictures after a move.
    EXPECT_EQ(TPdfFrm::ImageIndexOf(window->lv->topLevelItem(0)), 1);
    EXPECT_EQ(TPdfFrm::ImageIndexOf(window->lv->topLevelItem(1)), 0);
    EXPECT_EQ(SelectedIndex(*window), 0);
    EXPECT_EQ(ImageOfBitmap(window->Preview()), page2Image);
    window->downbtnClick();
    EXPECT_EQ(window->PagePaths(), order);
    EXPECT_EQ(SelectedIndex(*window), 1);
    EXPECT_EQ(ImageOfBitmap(window->Preview()), page2Image);
    window->close();
}

// After a delete the page that followed is selected and shown, so a second Delete deletes it.
TEST_F(PdfScanWindow, DeleteTwiceDeletesTwoPagesAndThePreviewFollows) {
    SetScanner("pages=4;width=200;height=283;dpi=72;mode=rgb");
    QPointer<TPdfFrm> window = OpenWindow();
    window->PngSpeedButton1Click();
    EXPECT_EQ(SelectedIndex(*window), 3);  // the last page to arrive
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Сканирование в PDF — страниц: 4"));
    window->lv->clearSelection();
    window->delbtnClick();  // nothing selected: nothing happens
    EXPECT_EQ(window->PageCount(), 4);

    // Loaded before the deletes, because the second and third of them remove these very files.
    TBitmap page3, page4;
    page3.LoadFromFile(CachePath(3));
    page4.LoadFromFile(CachePath(4));
    Select(*window, 1);
    window->delbtnClick();
    EXPECT_EQ(window->PagePaths(),
              (std::vector<std::string>{CachePath(1), CachePath(3), CachePath(4)}));
    EXPECT_FALSE(std::filesystem::exists(CachePath(2)));
    // Row 1 held page 2; the pages behind it move up, so row 1 stays selected but is now page 3.
    // The next delete makes it page 4.
    EXPECT_EQ(SelectedIndex(*window), 1);
    EXPECT_EQ(ImageOfBitmap(window->Preview()), ImageOfBitmap(page3));
    EXPECT_EQ(window->il->Count(), 4);  // thumbnails stay, so image indices never shift
    // Row 1 is page 3, whose thumbnail still has index 2. Row numbers and image indices differ
    // from the first delete on, so one must not be used for the other.
    EXPECT_EQ(TPdfFrm::ImageIndexOf(window->lv->topLevelItem(1)), 2);
    window->delbtnClick();
    EXPECT_EQ(window->PagePaths(), (std::vector<std::string>{CachePath(1), CachePath(4)}));
    EXPECT_EQ(SelectedIndex(*window), 1);
    EXPECT_EQ(ImageOfBitmap(window->Preview()), ImageOfBitmap(page4));
    // The last page deleted: the new last one is shown.
    window->delbtnClick();
    EXPECT_EQ(SelectedIndex(*window), 0);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Сканирование в PDF — страниц: 1"));
    window->delbtnClick();
    EXPECT_EQ(window->PageCount(), 0);
    // At zero pages the title loses its count altogether instead of showing 0.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Сканирование в PDF"));
    window->close();
}

// A page whose file has gone leaves the preview as it was.
TEST_F(PdfScanWindow, SelectingAPageWhoseFileHasGoneKeepsThePreview) {
    QPointer<TPdfFrm> window = OpenWindow();
    window->PngSpeedButton1Click();
    Select(*window, 1);
    // Row 1 is on show when the copy is taken. Page 3 loses its file before it is selected, so its
    // picture cannot be loaded and the image of page 2 has to remain.
    const QImage shown = ImageOfBitmap(window->Preview());
    std::filesystem::remove(CachePath(3));
    Select(*window, 2);
    EXPECT_EQ(ImageOfBitmap(window->Preview()), shown);
    window->close();
}

// A half turn has to reach three places that must agree: the page file, the thumbnail and the
// preview. A second half turn must bring back the first state exactly.
TEST_F(PdfScanWindow, TurningChangesFileThumbnailAndPreviewAndTwiceRestores) {
    QPointer<TPdfFrm> window = OpenWindow();
    window->PngSpeedButton1Click();
    window->lv->clearSelection();
    window->rotatebtnClick();  // nothing selected
    const std::string before = ReadFileBytes(CachePath(2));
    const QImage thumbnailBefore = window->il->Picture(1);
    Select(*window, 1);
    window->rotatebtnClick();

    TBitmap expected;
    // Read back after the turn, so the comparison is between preview and file as they now stand.
    expected.LoadFromFile(CachePath(2));
    EXPECT_NE(ReadFileBytes(CachePath(2)), before);
    EXPECT_EQ(ImageOfBitmap(window->Preview()), ImageOfBitmap(expected));
    // The new thumbnail replaces the old one under the same index. Adding it at the end would make
    // the count 4 and leave the row pointing to the old picture.
    EXPECT_EQ(window->il->Count(), 3);
    EXPECT_NE(window->il->Picture(1), thumbnailBefore);
    EXPECT_EQ(window->il->Picture(1),
              window->il->Picture(1).mirrored(true, true).mirrored(true, true));
    // A leftover .tmp beside the page would outlive the turn, so none may remain.
    EXPECT_FALSE(std::filesystem::exists(CachePath(2) + ".tmp"));

    window->rotatebtnClick();
    // Equal byte for byte, headers and row padding included: turning a page must not lose or
    // re-encode anything, however often it is done.
    EXPECT_EQ(ReadFileBytes(CachePath(2)), before);
    EXPECT_EQ(window->il->Picture(1), thumbnailBefore);
    EXPECT_EQ(TPdfFrm::ImageIndexOf(window->lv->topLevelItem(1)), 1);

    // A turn whose file has gone changes nothing and is reported.
    std::filesystem::remove(CachePath(3));
    Select(*window, 2);
    // Selecting the page whose file is gone has already left the old preview standing; the failed
    // turn must not disturb it either.
    const QImage preview = ImageOfBitmap(window->Preview());
    window->rotatebtnClick();
    EXPECT_EQ(ImageOfBitmap(window->Preview()), preview);
    // One message for the whole test, so the click without a selection and the two good turns
    // stayed silent. The count is taken before close(), which asks a question of its own.
    EXPECT_EQ(messages.size(), 1u);
    window->close();
}

TEST_F(PdfScanWindow, ScreenshotWithThreePages) {
    SetScanner("pages=3;width=620;height=877;dpi=75;mode=rgb");
    QPointer<TPdfFrm> window = OpenWindow();
    window->PngSpeedButton1Click();
    Select(*window, 1);
    // Pending paint and layout events are handled first, so that the picture shows the page just
    // selected.
    QCoreApplication::processEvents();
    const QImage shot = window->grab().toImage();
    const char* folder = std::getenv("VELORIN_SCREENSHOT_DIR");
    // The picture is written just when the environment variable names a folder; the colour checks
    // below run either way.
    if (folder) {
        QDir().mkpath(QString::fromLocal8Bit(folder));
        shot.save(QString::fromLocal8Bit(folder) + "/pdf-window.png");
    }
    // The preview is drawn from the panel's top-left; to its right the panel colour shows.
    const QPoint panel = window->Panel1->mapTo(window.data(), QPoint(0, 0));
    // At a height of 485 the page is 620 * 485 / 877, about 343 pixels wide. The panel has 464
    // inside its border, so a point 20 pixels to the right of the page still lies on bare panel.
    const QSize drawn(RoundedPreviewWidth(620, 877, 485), 485);
    EXPECT_NE(shot.pixelColor(panel + QPoint(1 + drawn.width() / 2, 1 + 240)),
              QColor(213, 213, 219));
    EXPECT_EQ(shot.pixelColor(panel + QPoint(1 + drawn.width() + 20, 240)), QColor(213, 213, 219));
    window->close();
}

// The box belongs to the owner, and so does the PDF window. A box that blocked the whole
// application would stop the PDF window as well, though it has nothing to do with the question.
TEST_F(PdfScanWindow, BoxOfTheOwnerHoldsUpTheOwnerAloneAndComesAboveThisWindow) {
    QPointer<TPdfFrm> window = OpenWindow();
    // Counts the windows the box blocks.
    struct BlockedWindows : QObject {
        std::set<QObject*> blocked;
        // Qt sends WindowBlocked to a window when a modal one begins to block it. Returning false
        // lets the event continue, so watching does not alter the behaviour.
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::WindowBlocked) blocked.insert(watched);
            return false;
        }
    } watcher;
    owner->installEventFilter(&watcher);
    window->installEventFilter(&watcher);
    const auto box = CreateMessageBox(owner.get(), "Введите каталог!", "", TMsgIcon::None);
    // show() returns at once, unlike exec(), so the checks can run while the box is up.
    box->show();
    // The PDF window stays on top itself, so a box without the same flag could open behind it and
    // hold up the owner unseen.
    EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(watcher.blocked, std::set<QObject*>{owner.get()});
    box->hide();
}

// Each key does what its button does, wherever the focus is in the window.
TEST_F(PdfScanWindow, KeysWorkTheButtons) {
    SetScanner("pages=3;width=120;height=170;dpi=72");
    QPointer<TPdfFrm> window = OpenWindow();
    window->activateWindow();
    // Shortcuts are delivered to the active window, and activation may take a while, hence the
    // wait before the first key.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.data()));
    window->lv->setFocus();
    QTest::keyClick(window.data(), Qt::Key_Insert);  // scans
    ASSERT_EQ(window->PageCount(), 3);
    const std::vector<std::string> scanned = window->PagePaths();

    struct Case {
        const char* key;
        Qt::Key code;
        Qt::KeyboardModifiers modifiers;
        int selectedAfter;
        std::vector<std::string> pagesAfter;
    };
    // Every case starts where the previous one ended. With page 2 selected, Ctrl+Up gives 2, 1, 3
    // with row 0 selected; Ctrl+Down restores 1, 2, 3 with row 1; Delete removes page 2, and page
    // 3 moves up into row 1.
    const Case cases[] = {
        {"Ctrl+Up", Qt::Key_Up, Qt::ControlModifier, 0, {scanned[1], scanned[0], scanned[2]}},
        {"Ctrl+Down", Qt::Key_Down, Qt::ControlModifier, 1, scanned},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, 1, {scanned[0], scanned[2]}},
    };
    Select(*window, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        QTest::keyClick(window->lv, c.code, c.modifiers);
        EXPECT_EQ(window->PagePaths(), c.pagesAfter);
        EXPECT_EQ(SelectedIndex(*window), c.selectedAfter);
    }

    Select(*window, 0);
    struct Turn {
        const char* key;
        Qt::KeyboardModifiers modifiers;
        Qt::Key code;
        int quarterTurnsAfter;
    };
    // The turns add up on the same page: a half turn makes 2, a quarter to the left takes it to 1,
    // a quarter to the right back to 2. Reordering the table changes the expected numbers.
    const Turn turns[] = {
        {"Ctrl+R", Qt::ControlModifier, Qt::Key_R, 2},
        {"Ctrl+L", Qt::ControlModifier, Qt::Key_L, 1},
        {"Ctrl+Shift+R", Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_R, 2},
    };
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.key);
        const std::string before = ReadFileBytes(scanned[0]);
        QTest::keyClick(window->lv, t.code, t.modifiers);
        EXPECT_NE(ReadFileBytes(scanned[0]), before);
        EXPECT_EQ(TPdfFrm::QuarterTurnsOf(window->lv->topLevelItem(0)), t.quarterTurnsAfter);
    }

    // The path must be set before the key is sent, because saving asks for it during the key
    // press.
    answer = QString::fromStdString(scratch + "keys.pdf");
    QTest::keyClick(window->lv, Qt::Key_S, Qt::ControlModifier);  // saves and closes
    ProcessDeletes();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(std::filesystem::exists(scratch + "keys.pdf"));
    EXPECT_TRUE(messages.empty()) << "a saved window closes without asking";
}

// Closing a window with pages deletes them: the operator is asked first. An empty window and
// one whose pages were just saved close without a word.
TEST_F(PdfScanWindow, ClosingAWindowWithPagesAsksFirst) {
    QPointer<TPdfFrm> window = OpenWindow();
    window->PngSpeedButton1Click();
    const std::vector<std::string> paths = window->PagePaths();

    closeAnswer = IDNO;
    EXPECT_FALSE(window->close());
    // Runs any pending delete, so a window that stayed visible but was already due to be freed
    // would be noticed.
    ProcessDeletes();
    // Must stop the test on failure, since the lines below use the window.
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("Закрыть окно? Несохранённые страницы (3) будут удалены."));
    EXPECT_EQ(messages[0].buttons, TMsgButtons::YesNo);
    EXPECT_EQ(messages[0].defaultAnswer, TDefaultAnswer::No) << "Enter keeps the pages";
    EXPECT_EQ(messages[0].owner, window.data());
    for (const std::string& path : paths) EXPECT_TRUE(std::filesystem::exists(path));

    closeAnswer = IDYES;
    EXPECT_TRUE(window->close());
    ProcessDeletes();
    EXPECT_TRUE(window.isNull());
    // The paths were copied at the start; the window that listed them no longer exists.
    for (const std::string& path : paths) EXPECT_FALSE(std::filesystem::exists(path));

    messages.clear();
    QPointer<TPdfFrm> empty = OpenWindow();
    EXPECT_TRUE(empty->close());
    EXPECT_TRUE(messages.empty());
}

// The name read out by assistive tools is the hint without the shortcut in brackets: "Удалить
// страницу (Delete)" becomes "Удалить страницу". The import hint has no brackets and is used
// whole. The save button has a caption and is not in the table.
TEST_F(PdfScanWindow, ButtonsWithoutCaptionAreNamedByTheirHints) {
    QPointer<TPdfFrm> window = OpenWindow();
    const std::pair<QWidget*, const char*> buttons[] = {
        {window->PngSpeedButton1, "Сканировать новую страницу"},
        {window->delbtn, "Удалить страницу"},
        {window->upbtn, "Переместить выше"},
        {window->downbtn, "Переместить ниже"},
        {window->rotatebtn, "Вращать 180"},
        {window->turnleftbtn, "Повернуть влево"},
        {window->turnrightbtn, "Повернуть вправо"},
        {window->importbtn, "Добавить изображения из файлов"},
    };
    for (const auto& [button, name] : buttons)
        EXPECT_EQ(button->accessibleName(), QString::fromUtf8(name));
    window->close();
}

// A thumbnail is drawn as the page looks, in a thin frame; the selected one keeps its picture
// and is marked by a coloured frame instead.
TEST_F(PdfScanWindow, ThumbnailsAreFramedAndTheSelectedOneKeepsItsPicture) {
    QPointer<TPdfFrm> window = OpenWindow();
    for (const int blue : {40, 90, 200}) {
        TBitmap page;
        // A square page fills the 150 x 150 picture without bars, so the pixel just outside the
        // picture belongs to the frame. The differing blue values tell the rows apart.
        pdfscan_test::FillSolid(page, 200, 200, blue, 120, 30);
        window->AddPageBitmap(page);
    }
    Select(*window, 1);
    QCoreApplication::processEvents();
    // visualItemRect() answers in viewport coordinates, so the viewport is grabbed and not the
    // whole list; otherwise the list's border would shift the points.
    const QImage shot = window->lv->viewport()->grab().toImage();
    const QColor frame = TThumbnailDelegate::FrameColour();
    const QColor selected = TThumbnailDelegate::SelectedColour(window->lv->palette());
    struct Row {
        int index;
        QColor page;
        QColor frame;
    };
    const Row rows[] = {{0, QColor(30, 120, 40), frame}, {1, QColor(30, 120, 90), selected}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        const QRect cell = window->lv->visualItemRect(window->lv->topLevelItem(row.index));
        // 150 for the picture and one pixel of frame above and below.
        EXPECT_GE(cell.height(), 152);
        QRect picture(QPoint(), QSize(150, 150));
        picture.moveCenter(cell.center());
        // The selected row must show its page colour unchanged; the usual selection tint over the
        // picture would alter this pixel.
        EXPECT_EQ(shot.pixelColor(picture.center()), row.page);
        EXPECT_EQ(shot.pixelColor(picture.left() - 1, picture.center().y()), row.frame);
    }
    window->close();
}

// Tab goes round every button of the window as well as the list.
TEST_F(PdfScanWindow, EveryButtonIsReachedWithTab) {
    QPointer<TPdfFrm> window = OpenWindow();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.data()));
    window->lv->setFocus();
    std::set<QWidget*> reached;
    // Nine buttons and the list make ten stops, so 20 presses are enough for two rounds. The list
    // is the starting point and is not recorded then, so finding it afterwards proves that the
    // round closes.
    for (int i = 0; i < 20; ++i) {
        // The key goes to whichever widget has the focus now, as the previous press has moved it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.insert(QApplication::focusWidget());
    }
    for (QWidget* button : std::initializer_list<QWidget*>{
             window->PngSpeedButton1, window->delbtn, window->upbtn, window->downbtn,
             window->rotatebtn, window->turnleftbtn, window->turnrightbtn, window->importbtn,
             window->PngSpeedButton2})
        EXPECT_TRUE(reached.count(button)) << button->toolTip().toStdString();
    EXPECT_TRUE(reached.count(window->lv));
    window->close();
}
