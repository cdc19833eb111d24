#pragma once
// TACComboBox: a combo box with a suggestion list of its own (TDropDownListBox), a frameless,
// never-activated list under the box that shows the entries of ACItems matching the text.
#include <QComboBox>
#include <QStringList>
#include <functional>
#include <memory>

class TDropDownListBox;

enum TAutoCompleteType { actSimple, actSubString, actCustom };

class TACComboBox;
using TCheckStringEvent = std::function<void(TACComboBox* sender, const QString& editText,
                                             const QString& s, bool& addString)>;
using TBeforeACSelectEvent =
    std::function<void(TACComboBox* sender, const QString& selText, bool& setText)>;
// A key typed in the box (the form library's KeyPress): the handler may clear the key to 0.
using TKeyPressEvent = std::function<void(TACComboBox* sender, QChar& key)>;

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

    void ShowACList();
    bool ListShown() const { return FListShown; }
    TDropDownListBox* DropDownList() const { return FDropDownList.get(); }

protected:
    virtual void FilterACItems(const QString& editText);

private:
    QStringList FACItems;
    TAutoCompleteType FACType = actSubString;
    bool FShowACOnChange = true;
    bool FListShown = false;
    std::unique_ptr<TDropDownListBox> FDropDownList;
};
