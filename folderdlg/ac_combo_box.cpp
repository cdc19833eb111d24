#include "folderdlg/ac_combo_box.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWindow>
#include <algorithm>

#include "folderdlg/drop_down_list_box.h"

bool ACMatchesSimple(const QString& editText, const QString& s) {
    return s.startsWith(editText, Qt::CaseInsensitive);
}

bool ACMatchesSubString(const QString& editText, const QString& s) {
    return s.contains(editText, Qt::CaseInsensitive);
}

TACComboBox::TACComboBox(QWidget* parent)
    : QComboBox(parent), FDropDownList(std::make_unique<TDropDownListBox>()) {
    setEditable(true);
    // The suggestions are our own list; Qt's inline completion and item insertion on Enter
    // would fight with it.
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { EditTextChanged(); });
    connect(FDropDownList.get(), &TDropDownListBox::RowChosen, this, [this] { HideACList(true); });
    connect(FDropDownList.get(), &TDropDownListBox::Dismissed, this, [this] { HideACList(false); });
    HookParentForm();
}

TACComboBox::~TACComboBox() {
    // FParentForm is a QPointer and turns null if the form is destroyed first.
    if (FParentForm) FParentForm->removeEventFilter(this);
}

QString TACComboBox::Text() const {
    return currentText();
}

void TACComboBox::SetText(const QString& text) {
    setEditText(text);
}

void TACComboBox::SetSimpleStyle(bool simple) {
    FSimpleStyle = simple;
    PlaceSimpleEdit();
    update();
}

// Stretches the edit field over the whole box inside the frame, covering the place of the
// drop-down button.
void TACComboBox::PlaceSimpleEdit() {
    if (!FSimpleStyle || !lineEdit()) return;
    QStyleOptionFrame opt;
    opt.initFrom(this);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, this);
    lineEdit()->setGeometry(rect().adjusted(frame, frame, -frame, -frame));
}

void TACComboBox::paintEvent(QPaintEvent* e) {
    if (!FSimpleStyle) {
        QComboBox::paintEvent(e);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame opt;
    opt.initFrom(this);
    opt.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, this);
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &painter, this);
}

// The missing handler is detected before the list is cleared, so a throw leaves the old rows in
// place. Matches keep the order of FACItems.
void TACComboBox::FilterACItems(const QString& editText) {
    if (FACType == actCustom && !OnCheckString) {
        throw EACComboBoxError("Event handler for OnCheckString is unassigned");
    }
    FDropDownList->clear();
    for (const QString& s : FACItems) {
        bool addString = false;
        switch (FACType) {
            case actSimple:
                addString = ACMatchesSimple(editText, s);
                break;
            case actSubString:
                addString = ACMatchesSubString(editText, s);
                break;
            case actCustom:
                // addString starts as false for each entry; a handler that does not set it leaves
                // the entry out.
                OnCheckString(this, editText, s, addString);
                break;
        }
        if (addString) FDropDownList->addItem(s);
    }
}

// Refilters on each call, so it both opens the list and refreshes one already open. An empty text
// or no match hides it instead.
void TACComboBox::ShowACList() {
    const QString text = Text();
    if (text.isEmpty()) {
        HideACList(false);
        return;
    }
    FilterACItems(text);
    const int n = FDropDownList->count();
    if (n == 0) {
        HideACList(false);
        return;
    }
    const int rows = std::min(n, maxVisibleItems());
    FListShown = true;
    hidePopup();
    // Qt sends ParentChange only to the widget that was moved. If an ancestor was moved to another
    // window, the box learns of it here.
    HookParentForm();

    // A window of its own does not inherit the form's font; it takes the box's.
    FDropDownList->setFont(font());
    const QPoint topLeft = mapToGlobal(QPoint(1, height() - 1));
    const int width = this->width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 2;
    const int rowHeight = std::max(1, FDropDownList->sizeHintForRow(0));
    // With 20 matches, a limit of 8, rows of 18 pixels and a frame of 1, the height is 8 * 18 + 2
    // = 146.
    const int height = rows * rowHeight + 2 * FDropDownList->frameWidth();
    FDropDownList->setGeometry(topLeft.x(), topLeft.y(), std::max(1, width), height);
    // A modal form blocks input to other windows; a window transient for the form is exempt.
    FDropDownList->winId();
    // The winId() call above forces the native window into being; before a first show,
    // windowHandle() could otherwise be null.
    if (QWindow* listWindow = FDropDownList->windowHandle()) {
        if (QWidget* form = window(); form && form->windowHandle()) {
            listWindow->setTransientParent(form->windowHandle());
        }
    }
    FDropDownList->show();
    FDropDownList->raise();
}

void TACComboBox::HideACList(bool accept) {
    FDropDownList->hide();
    const int row = FDropDownList->HighlightedRow();
    // A row of -1 means nothing is highlighted: accepting then only closes the list. The handler
    // can also keep the typed text by clearing setText.
    if (accept && row >= 0) {
        const QString selText = FDropDownList->item(row)->text();
        bool setText = true;
        if (OnBeforeACSelect) OnBeforeACSelect(this, selText, setText);
        if (setText) {
            SetText(selText);
            lineEdit()->selectAll();
        }
    }
    FListShown = false;
}

// The box's own popup and the suggestions exclude each other: ShowACList hides the popup, and this
// hides the suggestions.
void TACComboBox::showPopup() {
    HideACList(false);
    QComboBox::showPopup();
}

void TACComboBox::EditTextChanged() {
    if (FShowACOnChange) ShowACList();
}

// Keeps at most one filter installed, on the current window. A box that is itself a window gets
// none.
void TACComboBox::HookParentForm() {
    QWidget* form = window();
    if (form == this) form = nullptr;
    if (form == FParentForm) return;
    if (FParentForm) FParentForm->removeEventFilter(this);
    FParentForm = form;
    if (FParentForm) FParentForm->installEventFilter(this);
}

// The list is placed in screen coordinates and does not follow the form, so a move or resize would
// leave it stranded.
void TACComboBox::ParentWndProc(QEvent* e) {
    switch (e->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Hide:
            HideACList(false);
            break;
        default:
            break;
    }
}

bool TACComboBox::eventFilter(QObject* watched, QEvent* e) {
    if (watched == FParentForm) ParentWndProc(e);
    // The form's events are only observed; the base class decides what is returned.
    return QComboBox::eventFilter(watched, e);
}

bool TACComboBox::event(QEvent* e) {
    // The base class goes first because it lays out the edit field itself; PlaceSimpleEdit must
    // have the last word.
    const bool result = QComboBox::event(e);
    switch (e->type()) {
        case QEvent::ParentChange:
            HookParentForm();
            break;
        case QEvent::Hide:
            HideACList(false);
            break;
        case QEvent::Show:
        case QEvent::Resize:
        case QEvent::StyleChange:
        case QEvent::FontChange:
        case QEvent::LayoutRequest:
            PlaceSimpleEdit();
            break;
        default:
            break;
    }
    return result;
}

void TACComboBox::KeyPress(QChar& key) {
    if (FListShown && (key == QChar(13) || key == QChar(27))) key = QChar(0);
    if (OnKeyPress) OnKeyPress(this, key);
}

namespace {
// The character a key types, as the form library's KeyPress receives it; null for keys that
// type nothing.
QChar TypedChar(const QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return QChar(13);
        case Qt::Key_Escape:
            return QChar(27);
        case Qt::Key_Backspace:
            return QChar(8);
        default:
            // Only the first character is passed on when a key yields several.
            return e->text().isEmpty() ? QChar() : e->text().front();
    }
}
}  // namespace

void TACComboBox::keyPressEvent(QKeyEvent* e) {
    bool keyDownHandled = false;
    if (FListShown) {
        switch (e->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                HideACList(true);
                keyDownHandled = true;
                break;
            case Qt::Key_Escape:
                HideACList(false);
                keyDownHandled = true;
                break;
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Up:
            case Qt::Key_Down: {
                // The list receives a plain press and release without modifiers, delivered before
                // sendEvent returns, so these local events can live on the stack. OnKeyPress is
                // not called for these keys.
                QKeyEvent down(QEvent::KeyPress, e->key(), Qt::NoModifier);
                QKeyEvent up(QEvent::KeyRelease, e->key(), Qt::NoModifier);
                QApplication::sendEvent(FDropDownList.get(), &down);
                QApplication::sendEvent(FDropDownList.get(), &up);
                e->accept();
                return;
            }
            default:
                break;
        }
    }

    // Remembered before the key acts, since the edit it causes may hide the list.
    const bool wasShown = FListShown;
    const QChar typed = TypedChar(e);
    QChar key = typed;
    if (!typed.isNull()) KeyPress(key);
    // A key that types nothing is null from the start and must not count as swallowed, or Left and
    // Right would stop working. Only a cleared key matters: replacing it with another character
    // has no effect, as the edit field gets the original event.
    const bool swallowed = !typed.isNull() && key.isNull();
    if (keyDownHandled || swallowed) {
        // The key went to the list or a handler swallowed it: nothing else may act on it, or an
        // Enter would press the form's default button and an Esc would close the form.
        e->accept();
        return;
    }
    QComboBox::keyPressEvent(e);
    if (wasShown && e->key() == Qt::Key_Backspace && FShowACOnChange) ShowACList();
}

void TACComboBox::focusOutEvent(QFocusEvent* e) {
    QComboBox::focusOutEvent(e);
    // Leaving the box closes the list without taking the highlighted row.
    HideACList(false);
}

void TACComboBox::wheelEvent(QWheelEvent* e) {
    // The wheel scrolls the suggestions, never the box's own items.
    QWheelEvent copy(e->position(), e->globalPosition(), e->pixelDelta(), e->angleDelta(),
                     e->buttons(), e->modifiers(), e->phase(), e->inverted(), e->source());
    QApplication::sendEvent(FDropDownList->viewport(), &copy);
    // Accepted so that the wheel does not also scroll a parent of the box.
    e->accept();
    FDropDownList->SelectItemUnderCursor();
}
