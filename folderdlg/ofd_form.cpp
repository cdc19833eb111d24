#include "folderdlg/ofd_form.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>

#include "folderdlg/ac_combo_box.h"
#include "folderdlg/chooser_glyphs.h"
#include "folderdlg/folder_completion.h"
#include "folderdlg/new_folder.h"
#include "platform/ini/ini_file.h"
#include "platform/streams/files.h"
#include "platform/streams/program_files.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/shell_combo_box.h"
#include "platform/ui/shell_folder.h"
#include "platform/ui/shell_list_view.h"
#include "platform/ui/speed_button.h"
#include "platform/ui/window_placement.h"

namespace {

// The client area of the 701 x 413 design window.
constexpr QSize kClientSize(685, 374);
constexpr QRect kListRect(103, 32, 574, 309);
const char kSection[] = "OpenFolderDialog";
const char kLastPathKey[] = "LastPath";

// An error escaping a handler is shown by the standard error display, and the window goes on.
template <typename Handler>
void Guarded(Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowException(error);
    }
}

// Hands the widget back with its own type, so that creating, placing and assigning it fit in one
// expression.
template <typename Widget>
Widget* Place(Widget* widget, int left, int top, int width, int height) {
    widget->setGeometry(left, top, width, height);
    return widget;
}

TPngSpeedButton* JumpButton(QWidget* parent, const QString& caption, const QImage& glyph, int top) {
    auto* button = Place(new TPngSpeedButton(parent), 8, top, 89, 83);
    button->setText(caption);
    button->SetGlyph(glyph);
    button->SetLayout(TButtonLayout::GlyphTop);
    button->SetFlat(true);
    return button;
}

TPngSpeedButton* SmallButton(QWidget* parent, const QImage& glyph, int left, int width) {
    auto* button = Place(new TPngSpeedButton(parent), left, 4, width, 22);
    button->SetGlyph(glyph);
    button->SetFlat(true);
    return button;
}

}  // namespace

TOFDFRM::TOFDFRM(QWidget* owner) : QDialog(owner) {
    CreateControls();
    FormCreate();
}

TOFDFRM::~TOFDFRM() {
    FormDestroy();
}

void TOFDFRM::CreateControls() {
    setObjectName(QStringLiteral("OFDFRM"));
    setWindowTitle(TOFDFRM::tr("Открыть каталог"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    setFont(font);
    resize(kClientSize);
    setMinimumSize(kClientSize);

    PngSpeedButton1 = JumpButton(this, TOFDFRM::tr("Рабочий стол"), DesktopGlyph(32), 32);
    PngSpeedButton2 = JumpButton(this, TOFDFRM::tr("Компьютер"), ComputerGlyph(32), 128);
    Label1 = Place(new QLabel(TOFDFRM::tr("Папка:"), this), 55, 8, 40, 16);
    cb = Place(new TShellComboBox(this), 103, 4, 257, 25);
    PngSpeedButton3 = SmallButton(this, FolderUpGlyph(16), 363, 23);
    PngSpeedButton4 = SmallButton(this, NewFolderGlyph(16), 391, 23);
    PngSpeedButton5 = SmallButton(this, ViewStyleGlyph(16), 419, 33);
    PngSpeedButton3->setToolTip(TOFDFRM::tr("Вверх на один уровень"));
    PngSpeedButton4->setToolTip(TOFDFRM::tr("Создать новую папку"));
    PngSpeedButton5->setToolTip(TOFDFRM::tr("Вид"));

    LV = new TShellListView(this);
    LV->setGeometry(kListRect);
    LV->SetViewStyle(vsReport);
    cb->SetListView(LV);

    Label2 = Place(new QLabel(TOFDFRM::tr("Имя папки:"), this), 103, 348, 66, 16);
    acb = Place(new TACComboBox(this), 176, 344, 221, 24);
    acb->SetSimpleStyle(true);
    acb->SetDropDownCount(16);
    acb->SetACType(actSimple);
    acb->SetShowACOnChange(true);
    Button1 = Place(new QPushButton(TOFDFRM::tr("Выбрать"), this), 400, 343, 97, 25);
    // Enter belongs to the name field's completion, never to this button.
    Button1->setAutoDefault(false);
    Button1->setDefault(false);

    pmViewStyle = new QMenu(this);
    N1 = pmViewStyle->addAction(TOFDFRM::tr("Обычные значки"));
    N2 = pmViewStyle->addAction(TOFDFRM::tr("Список"));
    N3 = pmViewStyle->addAction(TOFDFRM::tr("Таблица"));
    const std::pair<QAction*, TViewStyle> tags[] = {{N1, vsIcon}, {N2, vsList}, {N3, vsReport}};
    for (const auto& [item, style] : tags) {
        item->setCheckable(true);
        item->setData(int(style));
    }
    N3->setChecked(true);

    // acb, cb, the list, Button1: the list is whichever of its views shows the folder.
    QWidget* previous = cb;
    setTabOrder(acb, cb);
    for (QWidget* view : LV->Views()) {
        setTabOrder(previous, view);
        previous = view;
    }
    setTabOrder(previous, Button1);

    connect(PngSpeedButton1, &QAbstractButton::clicked, this, [this] { PngSpeedButton1Click(); });
    connect(PngSpeedButton2, &QAbstractButton::clicked, this, [this] { PngSpeedButton2Click(); });
    connect(PngSpeedButton3, &QAbstractButton::clicked, this, [this] { PngSpeedButton3Click(); });
    connect(PngSpeedButton4, &QAbstractButton::clicked, this, [this] { PngSpeedButton4Click(); });
    PngSpeedButton5->installEventFilter(this);
    connect(pmViewStyle, &QMenu::triggered, this, [this](QAction* a) { ItemViewStyleClick(a); });
    connect(LV, &TShellListView::Clicked, this, [this] { LVClick(); });
    connect(Button1, &QAbstractButton::clicked, this, [this] { Button1Click(); });
    acb->OnKeyPress = [this](TACComboBox*, QChar& key) { acbKeyPress(key); };
}

void TOFDFRM::FormCreate() {
    // Connected before the restore below, so that a folder change made there reaches lvDirChange
    // too.
    connect(LV, &TShellListView::FolderChanged, this, [this] { lvDirChange(); });
    const TIniFile ini(ProgramSettingsFile());
    // Also passed as the default value, so that settings without a stored path compare equal below
    // and change nothing.
    const QString current = cb->Path();
    const QString lastPath =
        QString::fromStdString(ini.ReadString(kSection, kLastPathKey, current.toStdString()));
    // An empty value is what a run without a current folder wrote: nothing to restore.
    if (lastPath.isEmpty() || lastPath == current) return;
    Guarded([&] {
        cb->SetPath(lastPath);
        // Compared with what the combo box now reports and not with lastPath, so the list follows
        // the folder that was really set.
        if (LV->Path() != cb->Path()) LV->GoToPath(cb->Path());
    });
}

void TOFDFRM::FormDestroy() {
    // Runs inside the destructor, where an escaping exception would end the program, so a failed
    // write must be caught here.
    Guarded([&] {
        TIniFile ini(ProgramSettingsFile());
        // Saved however the window was closed, cancelling included. This is the current folder,
        // not the highlighted one that GetSelectedPath prefers.
        ini.WriteString(kSection, kLastPathKey, cb->Path().toStdString());
    });
}

int TOFDFRM::ShowModal() {
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void TOFDFRM::setVisible(bool visible) {
    // Showing a window that is already visible must neither move it again nor replace the held
    // object.
    if (visible && !isVisible()) {
        // Placed here rather than by the toolkit, whose guess at the frame misses on a first
        // opening; and above a PDF window that stays on top, or the program would seem to hang.
        KeepAboveStayOnTopWindows(this);
        CentreOverOwner(this);
        stayOnTopLowered_ = std::make_unique<TStayOnTopWindowsLowered>(this);
    }
    QDialog::setVisible(visible);
    // Released after the window is hidden. Resetting an empty pointer does nothing, so hiding a
    // window that was never shown is harmless.
    if (!visible) stayOnTopLowered_.reset();
}

void TOFDFRM::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    acb->setFocus(Qt::OtherFocusReason);
}

void TOFDFRM::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The list grows with the window; the name row stays under it.
    const int dx = width() - kClientSize.width();
    // The minimum size keeps both differences from going negative. At 785 x 474 both are 100: the
    // list becomes 674 x 409 and the label moves to y 448. The positions below repeat those in
    // CreateControls and have to change together with them.
    const int dy = height() - kClientSize.height();
    LV->setGeometry(kListRect.adjusted(0, 0, dx, dy));
    Label2->move(103, 348 + dy);
    acb->move(176, 344 + dy);
    Button1->move(400, 343 + dy);
}

bool TOFDFRM::eventFilter(QObject* watched, QEvent* event) {
    if (watched == PngSpeedButton5 && event->type() == QEvent::MouseButtonRelease) {
        const auto* release = static_cast<QMouseEvent*>(event);
        // A release after dragging off the button opens nothing. Which mouse button was released
        // is not checked, so a right click opens the menu too.
        if (PngSpeedButton5->rect().contains(release->position().toPoint())) {
            PngSpeedButton5MouseUp();
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString TOFDFRM::GetSelectedPath() {
    const QString selected = LV->SelectedFolderPath();
    if (!selected.isEmpty()) return selected;
    const QString folder = cb->Path();
    if (!acb->Text().isEmpty()) {
        QString typed = folder;
        // The delimiter is added just where it is missing: "/srv" and "docs" give "/srv/docs", "/"
        // and "docs" give "/docs". With an empty folder nothing is added, and the typed text
        // stands as a path of its own.
        if (!typed.isEmpty() && !typed.endsWith(QLatin1Char(PathDelim))) typed += PathDelim;
        typed += acb->Text();
        if (IsFileSystemFolder(typed)) return typed;
    }
    // Also reached when the typed text names no folder, so a mistyped name yields the current
    // folder. The result can be empty if the combo box has no path.
    return folder;
}

void TOFDFRM::SyncViewStyleMenu() {
    N1->setChecked(false);
    N2->setChecked(false);
    N3->setChecked(false);
    switch (LV->ViewStyle()) {
        case vsIcon:
            N1->setChecked(true);
            break;
        case vsList:
            N2->setChecked(true);
            break;
        case vsReport:
            N3->setChecked(true);
            break;
        // This style has no menu item, so all three stay unchecked.
        case vsSmallIcon:
            break;
    }
}

void TOFDFRM::PngSpeedButton1Click() {
    Guarded([&] { LV->GoToSpecialFolder(TSpecialFolder::Desktop); });
}

void TOFDFRM::PngSpeedButton2Click() {
    Guarded([&] { LV->GoToSpecialFolder(TSpecialFolder::Drives); });
}

void TOFDFRM::PngSpeedButton3Click() {
    Guarded([&] { LV->GoUp(); });
}

void TOFDFRM::PngSpeedButton4Click() {
    // The drives folder is no place for folders.
    if (!IsFileSystemFolder(LV->Path())) return;
    // The folder is created before EditFolderName is called; if creation throws, Guarded shows the
    // error and no name is edited.
    Guarded([&] { LV->EditFolderName(CreateNewFolder(LV->Path())); });
}

void TOFDFRM::PngSpeedButton5MouseUp() {
    // Unlike exec, popup returns at once, so the release that led here still goes on to the button
    // and ends its pressed state.
    pmViewStyle->popup(QCursor::pos());
}

void TOFDFRM::ItemViewStyleClick(QAction* item) {
    LV->SetViewStyle(static_cast<TViewStyle>(item->data().toInt()));
    // The items are checkable without an exclusive group, so a click toggles just the one clicked;
    // picking the current style would even uncheck it. This sets the marks from the list's real
    // style.
    SyncViewStyleMenu();
}

void TOFDFRM::LVClick() {
    const QString name = LV->SelectedFolderName();
    // Without a selected name, the text already typed is kept.
    if (!name.isEmpty()) acb->SetText(name);
}

void TOFDFRM::lvDirChange() {
    // The name belonged to the folder just left. Were "docs" kept on moving from "/srv" to "/tmp",
    // GetSelectedPath would go on to try "/tmp/docs".
    acb->SetText(QString());
}

void TOFDFRM::acbKeyPress(QChar& key) {
    FolderNameKeyPress(*acb, cb->Path(), key);
}

void TOFDFRM::Button1Click() {
    if (IsFileSystemFolder(GetSelectedPath())) {
        accept();
        return;
    }
    ShowMessageBox(this, TOFDFRM::tr("Выберете нужный каталог!"), TOFDFRM::tr("Каталог не выбран!"),
                   TMsgIcon::Information);
}
