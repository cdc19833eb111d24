#pragma once
// TForm1: the main window. It holds every setting of scanning to files, restores them from the
// settings file at start and stores them when it closes, and launches everything else.
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/page_save_queue.h"
#include "app/settings.h"
#include "platform/system/velorin_system.h"
#include "platform/ui/dialogs.h"

struct TAcquisitionOutcome;

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TBitmap;
class TPngSpeedButton;
class TSpinEdit;
class TWindowHandle;
class TACComboBox;
class TOFDFRM;
class TPagesForNextStart;

// Where the window finds its settings file and its help page; Default() is the program's own
// (platform/streams/program_files.h), tests give their own.
// "Velorin — Canon LiDE 220": the window's title names the scanner a scan opens; "Velorin" alone
// while no scanner is known.
QString MainWindowCaption(const QString& sourceName);

struct TForm1Files {
    std::string settings;  // ProgramSettingsFile()
    std::string help;      // ProgramHelpFile()
    std::string cache{};   // the PDF windows' page cache; empty for DefaultCacheFolder()
    static TForm1Files Default();
};

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr, TForm1Files files = TForm1Files::Default());
    ~TForm1() override;

    // The window's entry in the window registry, as the scanner layer knows it.
    HWND Handle() const;

    // The controls, by their layout names.
    QLabel* Label5;                    // the red warning shown while automatic saving is on
    QPushButton* Button1;              // "Выбрать сканер"
    TPngSpeedButton* PngSpeedButton1;  // "Сканировать": the scan to files
    TPngSpeedButton* PngSpeedButton2;  // "Сканировать в PDF": opens a PDF window
    TPngSpeedButton* PngSpeedButton3;  // the help button (F1)
    QGroupBox* GroupBox1;              // "Размер изображения"
    QRadioButton* RadioButton5;        // size in per cent
    TSpinEdit* SpinEdit1;              // the per cent
    QLabel* Label1;                    // "%" after SpinEdit1
    QGroupBox* GroupBox7;              // the frame of the size in pixels
    QRadioButton* RadioButton6;        // "Привести к": size in pixels
    QCheckBox* CheckBox1;              // "Пропорционально"
    QCheckBox* CheckBox2;              // "ширине": the width is given
    TSpinEdit* SpinEdit3;              // the width in pixels
    QCheckBox* CheckBox3;              // "высоте": the height is given
    TSpinEdit* SpinEdit4;              // the height in pixels
    QGroupBox* GroupBox6;              // "Качество изображения"
    TSpinEdit* SpinEdit2;              // the JPEG quality, also read by the PDF windows
    QLabel* Label2;                    // "%" after SpinEdit2
    QCheckBox* CheckBox4;              // "Не показывать окно сканера"
    QGroupBox* gb;                     // the frame of automatic saving
    QCheckBox* cbAutoSave;             // "Автоматическое сохранение"
    QLabel* Label4;                    // "Имя файла:"
    QLineEdit* Edit2;                  // the base name of the saved files
    QLabel* Label3;                    // "Куда:"
    TACComboBox* cb;                   // the folder of the saved files, with suggestions
    TPngSpeedButton* SpeedButton1;     // "...": the folder chooser
    QLabel* Label6;                    // the credit line; after a scan, what it saved

    // Offers the pages that PDF windows of an ended session left in the cache (the program
    // calls it once the window is shown at start).
    void OfferUnsavedPages();
    // Names the scanner a scan opens in the title and the hint of "Выбрать сканер" (the program
    // calls it once the window is shown at start, and after each choice).
    void ShowChosenSource();
    // A signal asks the program to end (a logout, a shutdown, a kill): the scan under way stops
    // after its page in transfer, questions and dialogs that are open close unanswered, and the
    // event loops end, so what runs inside them (a save) finishes first.
    void EndForSignal();
    // Then, once the loops have ended: every PDF window keeps its pages for the next start, and
    // the settings are stored as at a close.
    void FinishEndForSignal();

    // The controls' states as plain settings, and back (no rule runs when they are shown).
    TMainSettings ControlsState() const;
    void ShowState(const TMainSettings& state);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct TForm1Probe;  // tests drive the private handlers through it

    void createControls();
    void nameControls();
    void connectHandlers();

    void FormCreate();
    void FormClose();
    void FormDestroy();
    void Button1Click(QObject* sender);  // chooses the scanner
    // The scan to files itself; PngSpeedButton1 runs it through scanToFiles.
    void Button2Click(QObject* sender);
    void PngSpeedButton2Click(QObject* sender);  // opens a PDF window
    void PngSpeedButton3Click(QObject* sender);  // opens the help page
    void SpeedButton1Click(QObject* sender);     // the folder chooser for cb
    void RadioButton5Click(QObject* sender);
    void RadioButton6Click(QObject* sender);
    void CheckBox1Click(QObject* sender);
    void CheckBox2Click(QObject* sender);
    void CheckBox3Click(QObject* sender);
    void CheckBox4Click(QObject* sender);
    void cbAutoSaveClick(QObject* sender);
    void Label5MouseEnter(QObject* sender);
    void Label5MouseLeave(QObject* sender);
    void cbKeyPress(QChar& key);  // a key typed into the folder field

    void ApplyAutoSaveState();
    // Saves the page, scanned at dpiX x dpiY (0: not known), under the next automatic name or
    // the one the save dialog gives.
    void SavePage(TBitmap& page, int dpiX, int dpiY);
    // The page, which an ending program cannot ask a name for, kept in the page cache for the
    // next start.
    void keepPageForNextStart(const TBitmap& page);
    // During a scan with automatic names: the page as it arrives, to the queue's workers.
    TPageVerdict SaveArrivingPage(TAcquiredPage& page, TPageSaveQueue& queue);
    // The auto-save checks, and the folder completed with its delimiter in its field; nothing
    // when a check failed (its message shown).
    std::optional<std::string> autoSaveFolder();
    PageSaveOptions pageSaveOptions(int dpiX, int dpiY) const;
    bool IsValidFileName() const;
    // Shows the first failing check's message; true when all pass.
    bool RunAutoSaveChecks();
    // Runs one of the settings rules on the controls' current states and shows the outcome.
    void applyRule(void (TMainSettings::*rule)());
    // The scan command with its note: the pages SavePage wrote go into the credit label after.
    void scanToFiles(QObject* sender);
    // The credit label says what the last scan saved until the operator's next action.
    void showSavedPagesNote();
    void clearSavedPagesNote();
    // The files the save queue wrote go into the note, the pages it could not save into the
    // scan's report; the lines that say why follow them in its box.
    std::vector<std::string> reportSavedPages(const std::vector<TSavedPage>& pages,
                                              TAcquisitionOutcome& outcome);

    TForm1Files FFiles;
    std::unique_ptr<TWindowHandle> FHandle;
    std::unique_ptr<TBitmap> PageBitmap;
    // The folder of the running scan has gone: said once, and each page after it named unsaved.
    bool FFolderGone = false;
    FileDialogRequest sd;                    // the save dialog of a page without automatic names
    std::unique_ptr<TOFDFRM> FFolderDialog;  // made on the first "..." click
    QSize FDesignClientSize;
    std::string FLastSavedFolder;          // where the last page went; the save dialog opens there
    std::vector<std::string> FSavedPages;  // the files the running scan has written
    // The pages an ending program could not ask names for, offered at the next start.
    std::unique_ptr<TPagesForNextStart> FPagesForNextStart;
    QString FCredit;  // Label6's own text
};
