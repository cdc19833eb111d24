#include "app/main_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "app/auto_save_checks.h"
#include "app/file_naming.h"
#include "app/page_saver.h"
#include "app/saved_pages_note.h"
#include "folderdlg/ac_combo_box.h"
#include "folderdlg/folder_completion.h"
#include "folderdlg/ofd_form.h"
#include "pdfscan/bitmap_image.h"
#include "pdfscan/page_recovery.h"
#include "pdfscan/pages_for_next_start.h"
#include "pdfscan/pdf_frm.h"
#include "pdfscan/scan_report.h"
#include "platform/codepage/shown_text.h"
#include "platform/gdi/bitmap.h"
#include "platform/ini/ini_file.h"
#include "platform/language/interface_language.h"
#include "platform/streams/error_text.h"
#include "platform/streams/files.h"
#include "platform/streams/program_files.h"
#include "platform/system/windows.h"
#include "platform/threads/work_pool.h"
#include "platform/ui/application.h"
#include "platform/ui/group_box.h"
#include "platform/ui/known_folders.h"
#include "platform/ui/speed_button.h"
#include "platform/ui/spin_edit.h"
#include "platform/ui/window_placement.h"
#include "platform/ui/wrapped_check_box.h"
#include "twain/acquired_pages.h"
#include "twain/twain.h"

namespace {

// The credit at the bottom right; the note of saved pages widens it to the left, up to this
// distance from the window's left edge.
constexpr int kCreditWidth = 177;
constexpr int kNoteLeft = 8;

std::string HelpNotOpenedMessage(const std::string& path) {
    return QCoreApplication::translate("TForm1",
                                       "Справку не удалось открыть: не найдена программа для "
                                       "просмотра страниц HTML. Файл справки: %1.")
        .arg(QString::fromStdString(ShownFileName(path)))
        .toStdString();
}

// The page as the save dialog shows it: small, the dialog has room for 180 pixels.
QImage PagePreviewImage(const TBitmap& page) {
    const QImage image = ImageOfBitmap(page);
    return image.isNull() ? image
                          : image.scaled(360, 360, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// The client area that the design's outer size of 377 x 363 leaves inside a sizeable frame.
constexpr int kClientWidth = 361;
constexpr int kClientHeight = 324;
constexpr int kFontPixels = 13;
const char* const kAutoSaveHint =
    QT_TRANSLATE_NOOP("TForm1", "К имени файла прибавляется порядковый номер");

QString qs(const char* utf8) {
    return QString::fromUtf8(utf8);
}
QString qs(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

template <class Widget>
Widget* place(Widget* widget, int left, int top, int width, int height) {
    widget->setGeometry(left, top, width, height);
    return widget;
}

TSpinEdit* spinEdit(QWidget* parent, int minValue, int maxValue, int step, int value) {
    auto* edit = new TSpinEdit(parent);
    edit->SetRange(minValue, maxValue);
    edit->SetIncrement(step);
    edit->SetValue(value);
    return edit;
}

// A check box or radio button that sits on its frame's caption line hides the line behind it.
void onCaptionLine(QWidget* widget) {
    widget->setAutoFillBackground(true);
}

// Grows a control whose caption would be cut in this style's metrics; the design sizes were
// made for narrower indicators and fonts.
void fitCaption(QWidget* widget) {
    const QSize hint = widget->sizeHint();
    if (hint.width() > widget->width()) widget->resize(hint.width(), widget->height());
}

}  // namespace

TForm1Files TForm1Files::Default() {
    // The help page speaks the interface's language.
    const bool english = CurrentInterfaceLanguage() == TInterfaceLanguage::English;
    return TForm1Files{ProgramSettingsFile(),
                       ProgramHelpFile(english ? "help_en.html" : "help.html")};
}

TForm1::TForm1(QWidget* parent, TForm1Files files)
    : QWidget(parent), FFiles(std::move(files)), FDesignClientSize(kClientWidth, kClientHeight) {
    setWindowTitle(QStringLiteral("Velorin"));
    QFont designFont(QStringLiteral("Tahoma"));
    designFont.setPixelSize(kFontPixels);
    setFont(designFont);
    resize(FDesignClientSize);
    CentreWhenShown(this);  // centred on the screen by its frame
    FHandle = std::make_unique<TWindowHandle>(this);

    sd.owner = this;
    sd.kind = TFileDialogKind::SavePicture;
    sd.filter = QStringLiteral("JPEG Image File (*.jpg)|*.jpg");
    sd.defaultExt = QStringLiteral("jpg");
    sd.overwritePrompt = true;
    sd.hideReadOnly = true;
    sd.resizable = true;

    createControls();
    nameControls();
    connectHandlers();
    FormCreate();
}

TForm1::~TForm1() {
    FormDestroy();
}

HWND TForm1::Handle() const {
    return FHandle ? FHandle->Handle() : nullptr;
}

void TForm1::createControls() {
    Label5 = place(new QLabel(tr("Внимание! Автоматическое сохранение!"), this), 8, 3, 271, 16);
    {
        QFont font = Label5->font();
        font.setBold(true);
        font.setItalic(true);
        Label5->setFont(font);
        QPalette palette = Label5->palette();
        palette.setColor(QPalette::WindowText, Qt::red);
        Label5->setPalette(palette);
        Label5->setCursor(Qt::PointingHandCursor);
        Label5->setToolTip(tr(kAutoSaveHint));
        fitCaption(Label5);  // the label sizes itself to its text
    }

    Button1 = place(new QPushButton(tr("Выбрать сканер"), this), 8, 23, 160, 29);
    PngSpeedButton1 = place(new TPngSpeedButton(this), 8, 58, 160, 62);
    PngSpeedButton1->setText(tr("Сканировать"));
    PngSpeedButton1->SetGlyph(FlatbedScannerGlyph(32));
    PngSpeedButton1->SetLayout(TButtonLayout::GlyphTop);
    PngSpeedButton2 = place(new TPngSpeedButton(this), 8, 125, 161, 59);
    PngSpeedButton2->setText(tr("Сканировать в PDF"));
    PngSpeedButton2->SetGlyph(FlatbedScannerGlyph(32));
    PngSpeedButton2->SetLayout(TButtonLayout::GlyphTop);
    PngSpeedButton3 = place(new TPngSpeedButton(this), 332, 2, 23, 23);
    PngSpeedButton3->SetGlyph(QuestionMarkGlyph(16));
    PngSpeedButton3->SetFlat(true);
    PngSpeedButton3->setToolTip(tr("Справка (F1)"));
    PngSpeedButton3->setAccessibleName(tr("Справка"));  // its hint without the key
    PngSpeedButton1->setToolTip(tr("Сканировать в файлы JPEG (Ctrl+Enter)"));
    PngSpeedButton2->setToolTip(tr("Открыть окно сканирования в PDF (Ctrl+P)"));
    // Tab reaches the scan buttons and help too, and Space presses them.
    for (TPngSpeedButton* button : {PngSpeedButton1, PngSpeedButton2, PngSpeedButton3})
        button->setFocusPolicy(Qt::TabFocus);

    GroupBox1 = place(new TGroupBox(tr("Размер изображения"), this), 194, 25, 162, 147);
    RadioButton5 = place(new QRadioButton(GroupBox1), 6, 23, 13, 14);
    SpinEdit1 =
        place(spinEdit(GroupBox1, PercentMin, PercentMax, PercentStep, 100), 22, 17, 58, 26);
    Label1 = place(new QLabel(qs("%"), GroupBox1), 83, 21, 12, 16);
    GroupBox7 = place(new TGroupBox(qs("   "), GroupBox1), 7, 49, 148, 93);
    RadioButton6 = place(new QRadioButton(tr("Привести к"), GroupBox7), 10, -1, 84, 17);
    onCaptionLine(RadioButton6);
    fitCaption(RadioButton6);
    // The two radio buttons sit in different frames; the handlers keep them exclusive.
    RadioButton5->setAutoExclusive(false);
    RadioButton6->setAutoExclusive(false);
    RadioButton5->setChecked(true);
    CheckBox1 = place(new QCheckBox(tr("Пропорционально"), GroupBox7), 6, 17, 133, 17);
    CheckBox1->setChecked(true);
    CheckBox2 = place(new QCheckBox(tr("ширине"), GroupBox7), 6, 40, 69, 17);
    CheckBox2->setChecked(true);
    CheckBox3 = place(new QCheckBox(tr("высоте"), GroupBox7), 6, 64, 68, 17);
    SpinEdit3 = place(spinEdit(GroupBox7, 0, 0, SizeStep, 200), 88, 35, 53, 26);
    SpinEdit4 = place(spinEdit(GroupBox7, 0, 0, SizeStep, 100), 88, 60, 53, 26);

    GroupBox6 = place(new TGroupBox(tr("Качество изображения"), this), 194, 172, 162, 51);
    SpinEdit2 = place(spinEdit(GroupBox6, QualityMin, QualityMax, QualityStep, 85), 8, 20, 57, 26);
    Label2 = place(new QLabel(qs("%"), GroupBox6), 69, 23, 12, 16);

    CheckBox4 =
        place(new TWrappedCheckBox(tr("Не показывать окно сканера"), this), 12, 191, 165, 30);

    gb = place(new TGroupBox(QString(), this), 8, 225, 344, 77);
    cbAutoSave = place(new QCheckBox(tr("Автоматическое сохранение"), gb), 13, 0, 193, 17);
    onCaptionLine(cbAutoSave);
    cbAutoSave->setToolTip(tr(kAutoSaveHint));
    Label4 = place(new QLabel(tr("Имя файла:"), gb), 8, 20, 70, 16);
    Edit2 = place(new QLineEdit(gb), 84, 17, 255, 24);
    Label3 = place(new QLabel(tr("Куда:"), gb), 8, 48, 32, 16);
    cb = place(new TACComboBox(gb), 48, 44, 265, 24);
    cb->SetSimpleStyle(true);
    cb->setCompleter(nullptr);  // its own suggestion list replaces the platform's completion
    cb->SetDropDownCount(16);
    cb->SetACType(actSimple);
    cb->SetShowACOnChange(false);
    SpeedButton1 = place(new TPngSpeedButton(gb), 316, 45, 23, 22);
    SpeedButton1->setText(qs("..."));
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextOnly);

    FCredit = tr("Velorin: сканирование документов");
    Label6 = place(new QLabel(FCredit, this), 358 - kCreditWidth, 310, kCreditWidth, 13);
    {
        QFont font = Label6->font();
        font.setItalic(true);
        font.setPixelSize(11);
        Label6->setFont(font);
        Label6->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Label6->setEnabled(false);
    }
}

void TForm1::nameControls() {
    const std::pair<QWidget*, const char*> names[] = {
        {Label5, "Label5"},
        {Button1, "Button1"},
        {PngSpeedButton1, "PngSpeedButton1"},
        {PngSpeedButton2, "PngSpeedButton2"},
        {PngSpeedButton3, "PngSpeedButton3"},
        {GroupBox1, "GroupBox1"},
        {RadioButton5, "RadioButton5"},
        {SpinEdit1, "SpinEdit1"},
        {Label1, "Label1"},
        {GroupBox7, "GroupBox7"},
        {RadioButton6, "RadioButton6"},
        {CheckBox1, "CheckBox1"},
        {CheckBox2, "CheckBox2"},
        {SpinEdit3, "SpinEdit3"},
        {CheckBox3, "CheckBox3"},
        {SpinEdit4, "SpinEdit4"},
        {GroupBox6, "GroupBox6"},
        {SpinEdit2, "SpinEdit2"},
        {Label2, "Label2"},
        {CheckBox4, "CheckBox4"},
        {gb, "gb"},
        {cbAutoSave, "cbAutoSave"},
        {Label4, "Label4"},
        {Edit2, "Edit2"},
        {Label3, "Label3"},
        {cb, "cb"},
        {SpeedButton1, "SpeedButton1"},
        {Label6, "Label6"},
    };
    for (const auto& [widget, name] : names) widget->setObjectName(QLatin1String(name));
}

void TForm1::connectHandlers() {
    auto on = [this](QAbstractButton* button, void (TForm1::*handler)(QObject*)) {
        connect(button, &QAbstractButton::clicked, this, [this, button, handler] {
            clearSavedPagesNote();
            RunHandler([&] { (this->*handler)(button); });
        });
    };
    on(Button1, &TForm1::Button1Click);
    on(PngSpeedButton1, &TForm1::scanToFiles);
    on(PngSpeedButton2, &TForm1::PngSpeedButton2Click);
    on(PngSpeedButton3, &TForm1::PngSpeedButton3Click);
    on(SpeedButton1, &TForm1::SpeedButton1Click);
    on(RadioButton5, &TForm1::RadioButton5Click);
    on(RadioButton6, &TForm1::RadioButton6Click);
    on(CheckBox1, &TForm1::CheckBox1Click);
    on(CheckBox2, &TForm1::CheckBox2Click);
    on(CheckBox3, &TForm1::CheckBox3Click);
    on(CheckBox4, &TForm1::CheckBox4Click);
    on(cbAutoSave, &TForm1::cbAutoSaveClick);
    BindShortcut(PngSpeedButton1, QKeySequence(Qt::CTRL | Qt::Key_Return));
    BindShortcut(PngSpeedButton1, QKeySequence(Qt::CTRL | Qt::Key_Enter));
    BindShortcut(PngSpeedButton2, QKeySequence(Qt::CTRL | Qt::Key_P));
    BindShortcut(PngSpeedButton3, QKeySequence(Qt::Key_F1));
    Label5->installEventFilter(this);
    cb->OnKeyPress = [this](TACComboBox*, QChar& key) { RunHandler([&] { cbKeyPress(key); }); };
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // While the note is shown: a press of a key or a mouse button in this window ends it.
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
        clearSavedPagesNote();
    }
    if (watched == Label5) {
        if (event->type() == QEvent::Enter) Label5MouseEnter(Label5);
        if (event->type() == QEvent::Leave) Label5MouseLeave(Label5);
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The help button keeps its distance to the right edge, the credit to the bottom right.
    const int dx = width() - FDesignClientSize.width();
    const int dy = height() - FDesignClientSize.height();
    PngSpeedButton3->move(332 + dx, 2);
    Label6->move(358 + dx - Label6->width(), 310 + dy);
}

TMainSettings TForm1::ControlsState() const {
    TMainSettings state;
    state.quality = SpinEdit2->Value();
    state.percent = SpinEdit1->Value();
    state.resizeByPercent = RadioButton5->isChecked();
    state.resizeToSize = RadioButton6->isChecked();
    state.proportional = CheckBox1->isChecked();
    state.fitWidth = CheckBox2->isChecked();
    state.fitHeight = CheckBox3->isChecked();
    state.width = SpinEdit3->Value();
    state.height = SpinEdit4->Value();
    state.hideSourceUI = CheckBox4->isChecked();
    state.autoSave = cbAutoSave->isChecked();
    state.fileName = Edit2->text().toStdString();
    state.folder = cb->Text().toStdString();
    return state;
}

void TForm1::ShowState(const TMainSettings& state) {
    // A value that did not change keeps its text as typed.
    auto showValue = [](TSpinEdit* edit, int value) {
        if (edit->Value() != value) edit->SetValue(value);
    };
    showValue(SpinEdit2, state.quality);
    showValue(SpinEdit1, state.percent);
    RadioButton5->setChecked(state.resizeByPercent);
    RadioButton6->setChecked(state.resizeToSize);
    CheckBox1->setChecked(state.proportional);
    CheckBox2->setChecked(state.fitWidth);
    CheckBox3->setChecked(state.fitHeight);
    showValue(SpinEdit3, state.width);
    showValue(SpinEdit4, state.height);
    CheckBox4->setChecked(state.hideSourceUI);
    cbAutoSave->setChecked(state.autoSave);
    if (Edit2->text().toStdString() != state.fileName) Edit2->setText(qs(state.fileName));
    if (cb->Text().toStdString() != state.folder) cb->SetText(qs(state.folder));
}

void TForm1::applyRule(void (TMainSettings::*rule)()) {
    TMainSettings state = ControlsState();
    (state.*rule)();
    ShowState(state);
}

void TForm1::FormCreate() {
    PageBitmap = std::make_unique<TBitmap>();
    PageBitmap->SetPixelFormat(pf24bit);
    TMainSettings state = ControlsState();
    if (auto message = UnusableSettingsFileMessage(FFiles.settings)) {
        // Shown once the loop runs, over the window it speaks of rather than before it.
        QTimer::singleShot(0, this,
                           [this, text = qs(*message)] { ShowMessageBox(this, text, QString()); });
    } else {
        LoadMainSettings(TIniFile(FFiles.settings), state);
    }
    ShowState(state);
    CheckBox4Click(CheckBox4);
    ApplyAutoSaveState();
}

void TForm1::FormClose() {
    TIniFile ini(FFiles.settings);
    StoreMainSettings(ini, ControlsState());
}

void TForm1::FormDestroy() {
    PageBitmap.reset();
    // Its own destruction stores the folder it was showing.
    FFolderDialog.reset();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Closing the main window ends the program: its PDF windows go first (each asks before it
    // deletes unsaved pages), or they alone would keep the program running with no main window.
    // One the operator keeps open keeps the main window open too.
    bool pdfWindowKept = false;
    for (TPdfFrm* frm : findChildren<TPdfFrm*>(Qt::FindDirectChildrenOnly))
        if (!frm->close()) pdfWindowKept = true;
    if (pdfWindowKept) {
        event->ignore();
        return;
    }
    // Settings that cannot be stored are reported; the window closes all the same, since
    // keeping it open would not make the file writable.
    RunHandler([this] { FormClose(); });
    // A scanner loop running for a PDF window takes this and ends its acquisition.
    PostQuitMessage(0);
    event->accept();
}

void TForm1::ApplyAutoSaveState() {
    const bool on = cbAutoSave->isChecked();
    for (QObject* child : gb->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (control && control->objectName() != QLatin1String("cbAutoSave")) {
            control->setEnabled(on);
        }
    }
    Label5->setVisible(on);
}

void TForm1::Label5MouseEnter(QObject*) {
    QFont font = Label5->font();
    font.setUnderline(true);
    Label5->setFont(font);
}

void TForm1::Label5MouseLeave(QObject*) {
    QFont font = Label5->font();
    font.setUnderline(false);
    Label5->setFont(font);
}

void TForm1::RadioButton5Click(QObject*) {
    // A click never unticks a radio button.
    RadioButton5->setChecked(true);
    applyRule(&TMainSettings::ResizeByPercentClicked);
}

void TForm1::RadioButton6Click(QObject*) {
    RadioButton6->setChecked(true);
    applyRule(&TMainSettings::ResizeToSizeClicked);
}

void TForm1::CheckBox1Click(QObject*) {
    applyRule(&TMainSettings::ProportionalClicked);
}
void TForm1::CheckBox2Click(QObject*) {
    applyRule(&TMainSettings::FitWidthClicked);
}
void TForm1::CheckBox3Click(QObject*) {
    applyRule(&TMainSettings::FitHeightClicked);
}
void TForm1::cbAutoSaveClick(QObject*) {
    ApplyAutoSaveState();
}

void TForm1::PngSpeedButton3Click(QObject*) {
    const std::string& path = FFiles.help;
    if (FileExists(path)) {
        // Nothing to show a page with: said, with where the page is, rather than nothing.
        if (!ShellOpenDocument(this, qs(path)))
            ShowMessageBox(this, qs(HelpNotOpenedMessage(path)), QString());
    } else {
        ShowMessageBox(this, tr("Файл справки не найден."), QString());
    }
}

bool TForm1::IsValidFileName() const {
    return ::IsValidFileName(Edit2->text().toStdString());
}

bool TForm1::RunAutoSaveChecks() {
    const auto problem = CheckAutoSaveFields(cb->Text().toStdString(), Edit2->text().toStdString());
    if (!problem) return true;
    ShowMessageBox(this, qs(problem->text), qs(problem->caption));
    return false;
}

void TForm1::scanToFiles(QObject* sender) {
    FSavedPages.clear();
    // However the scan ends, what it saved is told.
    struct TNote {
        TForm1* form;
        ~TNote() { form->showSavedPagesNote(); }
    } note{this};
    Button2Click(sender);
}

void TForm1::showSavedPagesNote() {
    const bool autoSave = cbAutoSave->isChecked();
    const TSavedPagesNote note = SavedPagesNoteParts(FSavedPages);
    const QString count = qs(note.count);
    const QString text = count + qs(note.files);
    FSavedPages.clear();
    if (!autoSave || text.isEmpty()) return;
    // The note takes the whole bottom line, its right edge kept; the count stays whole and the
    // files are cut in the middle to the room beside it.
    const QRect credit = Label6->geometry();
    Label6->setGeometry(kNoteLeft, credit.y(), credit.right() + 1 - kNoteLeft, credit.height());
    const QFontMetrics metrics = Label6->fontMetrics();
    const int room = std::max(0, Label6->width() - metrics.horizontalAdvance(count));
    Label6->setText(count + metrics.elidedText(qs(note.files), Qt::ElideMiddle, room));
    Label6->setToolTip(text);
    Label6->setEnabled(true);
    qApp->installEventFilter(this);
}

void TForm1::clearSavedPagesNote() {
    if (Label6->toolTip().isEmpty()) return;
    qApp->removeEventFilter(this);
    const QRect note = Label6->geometry();
    Label6->setGeometry(note.right() + 1 - kCreditWidth, note.y(), kCreditWidth, note.height());
    Label6->setText(FCredit);
    Label6->setToolTip(QString());
    Label6->setEnabled(false);
}

std::optional<std::string> TForm1::autoSaveFolder() {
    if (!RunAutoSaveChecks()) return std::nullopt;
    if (!cb->Text().endsWith(QLatin1Char(PathDelim))) {
        cb->SetText(cb->Text() + QLatin1Char(PathDelim));
    }
    return cb->Text().toStdString();
}

PageSaveOptions TForm1::pageSaveOptions(int dpiX, int dpiY) const {
    PageSaveOptions options = PageSaveOptionsFrom(ControlsState());
    options.scanDpiX = dpiX;
    options.scanDpiY = dpiY;
    return options;
}

void TForm1::SavePage(TBitmap& page, int dpiX, int dpiY) {
    std::string path;
    std::optional<TAutomaticName> automatic;
    if (cbAutoSave->isChecked()) {
        const std::optional<std::string> folder = autoSaveFolder();
        if (!folder) return;
        automatic = NextAutomaticName(*folder, Edit2->text().toStdString());
        path = automatic->path;
    } else if (TWAIN_StopRequested()) {
        // The program is ending: there is nobody to answer a save dialog now, so the page is
        // kept for the next start, which offers it in a PDF window.
        keepPageForNextStart(page);
        return;
    } else {
        // In the folder of the last saved page, else the user's pictures: never wherever the
        // program happened to be started. The page being saved is shown beside the files.
        sd.folder = FLastSavedFolder.empty() ? PicturesFolderPath() : qs(FLastSavedFolder);
        sd.preview = PagePreviewImage(page);
        const std::optional<QString> chosen = RunFileDialog(sd);
        sd.preview = QImage();
        // A dialog the ending program closed unanswered: the page is kept all the same.
        if (!chosen && TWAIN_StopRequested()) keepPageForNextStart(page);
        if (!chosen) return;
        sd.fileName = *chosen;
        path = chosen->toStdString();
    }
    try {
        if (automatic) {
            savePageAsJpeg(page, pageSaveOptions(dpiX, dpiY), *automatic);
            path = automatic->path;
        } else {
            savePageAsJpeg(page, pageSaveOptions(dpiX, dpiY), path);
        }
        FLastSavedFolder = ExtractFilePath(path);
        FSavedPages.push_back(path);
    } catch (const EInvalidPageSize& error) {
        // This page only: the scan goes on with the next one.
        ShowMessageBox(this, qs(error.what()), tr(InvalidPageSizeCaption));
    }
}

void TForm1::keepPageForNextStart(const TBitmap& page) {
    try {
        if (!FPagesForNextStart)
            FPagesForNextStart = std::make_unique<TPagesForNextStart>(FFiles.cache);
        FPagesForNextStart->Keep(page);
    } catch (const std::exception& error) {
        // Nobody is left to read a box: the page is named where the program's end is seen.
        std::fprintf(stderr, "velorin: %s\n", EscapeControlCharacters(error.what()).c_str());
    }
}

TPageVerdict TForm1::SaveArrivingPage(TAcquiredPage& page, TPageSaveQueue& queue) {
    // The checks passed when the scan began: a folder that fails them now has gone, and every
    // page from here on is named unsaved after one message.
    if (FolderGone(cb->Text().toStdString())) {
        if (!FFolderGone)
            ShowMessageBox(this, qs(FolderGoneMessage(cb->Text().toStdString())), QString(),
                           TMsgIcon::Error);
        FFolderGone = true;
        page.SetNotKeptReason(FolderGoneReasonText());
        return TPageVerdict::Skipped;
    }
    // The checks and the messages come page by page, in order, as SavePage's do.
    const std::optional<std::string> folder = autoSaveFolder();
    if (!folder) return TPageVerdict::Kept;
    try {
        queue.Save(page, pageSaveOptions(page.DpiX(), page.DpiY()), *folder,
                   Edit2->text().toStdString());
        FLastSavedFolder = *folder;
    } catch (const EInvalidPageSize& error) {
        ShowMessageBox(this, qs(error.what()), tr(InvalidPageSizeCaption));
    }
    return TPageVerdict::Kept;
}

void TForm1::Button1Click(QObject*) {
    TWAIN_SelectImageSource(Handle());
    ShowChosenSource();
}

QString MainWindowCaption(const QString& sourceName) {
    if (sourceName.isEmpty()) return QStringLiteral("Velorin");
    return QStringLiteral("Velorin — ") + sourceName;
}

void TForm1::ShowChosenSource() {
    char name[64]{};
    const QString source =
        TWAIN_DefaultSourceName(name, sizeof name) ? QString::fromUtf8(name) : QString();
    setWindowTitle(MainWindowCaption(source));
    Button1->setToolTip(source.isEmpty() ? QString() : tr("Выбран: %1").arg(source));
}

void TForm1::CheckBox4Click(QObject* sender) {
    const auto* box = qobject_cast<const QCheckBox*>(sender);
    TWAIN_HideSourceUI(box && box->isChecked() ? 1 : 0);
}

void TForm1::Button2Click(QObject*) {
    if (!cbAutoSave->isChecked()) {
        // Every page the scanner delivered is saved, however the scan ended, each through its
        // own save dialog in page order once the scanner is done; SavePage tells the operator
        // about a page it cannot save.
        const TAcquisitionOutcome outcome = AcquirePages(Handle(), 0, [this](TAcquiredPage& page) {
            page.PaintInto(*PageBitmap);
            SavePage(*PageBitmap, page.DpiX(), page.DpiY());
            return TPageVerdict::Kept;
        });
        ShowAcquisitionReport(this, outcome);
        return;
    }
    if (!RunAutoSaveChecks()) return;
    // With automatic names each page goes, as it arrives, to a worker that makes it into a file;
    // the files are written in page order while the scanner goes on. A page that could not be
    // written is reported after the scan, as if it had failed at its turn.
    TPageSaveQueue queue(TWorkPool::Shared());
    FFolderGone = false;
    TAcquisitionOutcome outcome = AcquirePagesAsTheyArrive(
        Handle(), 0, [this, &queue](TAcquiredPage& page) { return SaveArrivingPage(page, queue); });
    const std::vector<std::string> why = reportSavedPages(queue.Finish(), outcome);
    ShowAcquisitionReport(this, outcome, why);
}

std::vector<std::string> TForm1::reportSavedPages(const std::vector<TSavedPage>& pages,
                                                  TAcquisitionOutcome& outcome) {
    // Every page not saved is in the summary, only the files written in the note, and the first
    // failure's text (the file and the reason) closes the summary's box: one box for the
    // operator, never the layer's own for what is a disk's error. A folder gone is said in the
    // words a check that found it gone uses, unless that was said already.
    std::vector<std::string> why;
    for (const TSavedPage& page : pages) {
        if (page.result == TSavedPage::TResult::Written) FSavedPages.push_back(page.path);
        const std::optional<TPageTrouble> trouble = TroubleOf(page);
        if (!trouble) continue;
        if (*trouble == TPageTrouble::Error && why.empty() && !FFolderGone) {
            const bool gone = FolderGone(page.folder);
            why.push_back(gone ? FolderGoneMessage(page.folder) : page.message);
            FFolderGone = gone;
        }
        NoteLostAfterKeeping(outcome, page.pageNumber, *trouble);
    }
    return why;
}

void TForm1::PngSpeedButton2Click(QObject*) {
    // Owned by this window; it deletes itself when closed.
    auto* frm = new TPdfFrm(
        this, [this] { return SpinEdit2->Value(); }, FFiles.cache);
    frm->show();
}

void TForm1::OfferUnsavedPages() {
    OfferAbandonedPages(
        this, [this] { return SpinEdit2->Value(); }, FFiles.cache);
}

void TForm1::EndForSignal() {
    TWAIN_RequestStop();
    // Wakes a scanner loop waiting for its next message.
    PostQuitMessage(0);
    // Every event loop ends, a dialog's too (it answers as if closed), and any started from
    // now on returns at once.
    QCoreApplication::exit(0);
}

void TForm1::FinishEndForSignal() {
    for (TPdfFrm* frm : findChildren<TPdfFrm*>(Qt::FindDirectChildrenOnly))
        frm->KeepPagesForNextStart();
    RunHandler([this] { FormClose(); });
}

void TForm1::SpeedButton1Click(QObject*) {
    if (!FFolderDialog) FFolderDialog = std::make_unique<TOFDFRM>(this);
    if (FFolderDialog->ShowModal() != 1) return;
    QString folder = FFolderDialog->GetSelectedPath();
    if (!folder.endsWith(QLatin1Char(PathDelim))) folder += QLatin1Char(PathDelim);
    cb->SetText(folder);
}

void TForm1::cbKeyPress(QChar& key) {
    FolderFieldKeyPress(*cb, key);
}
