#pragma once
// TACComboBox: a combo box with a suggestion list of its own (TDropDownListBox), a frameless,
// never-activated list under the box that shows the entries of ACItems matching the text.
#include <QComboBox>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>

class TDropDownListBox;

enum TAutoCompleteType { actSimple, actSubString, actCustom };

class TACComboBox;
using TCheckStringEvent = std::function<void(TACComboBox* sender, const QString& editText,
                                             const QString& s, bool& addString)>;
using TBeforeACSelectEvent =
    std::function<void(TACComboBox* sender, const QString& selText, bool& setText)>;
// A key typed in the box (the form library's KeyPress): the handler may clear the key to 0.
using TKeyPressEvent = std::function<void(TACComboBox* sender, QChar& key)>;

// Raised by a refresh of an actCustom box that has no OnCheckString handler.
class EACComboBoxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The matching rules of actSimple and actSubString; letter case is ignored through Unicode case
// folding.
bool ACMatchesSimple(const QString& editText, const QString& s);
bool ACMatchesSubString(const QString& editText, const QString& s);

class TACComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TACComboBox(QWidget* parent = nullptr);
    ~TACComboBox() override;

    QStringList& ACItems() { return FACItems; }
    void SetACItems(const QStringList& items) { FACItems = items; }
    TAutoCompleteType ACType() const { return FACType; }
    void SetACType(TAutoCompleteType type) { FACType = type; }
    bool ShowACOnChange() const { return FShowACOnChange; }
    void SetShowACOnChange(bool show) { FShowACOnChange = show; }
    TCheckStringEvent OnCheckString;
    TBeforeACSelectEvent OnBeforeACSelect;
    TKeyPressEvent OnKeyPress;

    // The text of the edit field.
    QString Text() const;
    void SetText(const QString& text);

    // An edit field without the drop-down button (the form library's simple style).
    void SetSimpleStyle(bool simple);
    bool SimpleStyle() const { return FSimpleStyle; }
    // Rows shown at most in the suggestion list.
    void SetDropDownCount(int count) { setMaxVisibleItems(count); }
    int DropDownCount() const { return maxVisibleItems(); }

    void ShowACList();
    // Hides the list; with accept, the highlighted suggestion (if any) replaces the text.
    void HideACList(bool accept);
    bool ListShown() const { return FListShown; }
    TDropDownListBox* DropDownList() const { return FDropDownList.get(); }

    void showPopup() override;

protected:
    virtual void FilterACItems(const QString& editText);

    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    // The form's window procedure hook: an event filter on the window that holds the box.
    void HookParentForm();
    void ParentWndProc(QEvent* e);
    void EditTextChanged();
    void KeyPress(QChar& key);
    void PlaceSimpleEdit();

    QStringList FACItems;
    TAutoCompleteType FACType = actSubString;
    bool FShowACOnChange = true;
    bool FListShown = false;
    bool FSimpleStyle = false;
    std::unique_ptr<TDropDownListBox> FDropDownList;
    QPointer<QWidget> FParentForm;
};
