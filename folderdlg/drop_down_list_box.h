#pragma once
// TDropDownListBox: the suggestion list of a TACComboBox. A frameless top-level list that never
// takes the focus or activation, so the keyboard stays in the box while it is shown.
#include <QListWidget>

class TACComboBox;

class TDropDownListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TDropDownListBox(TACComboBox* owner);

    TACComboBox* OwnerBox() const { return owner_; }
    // Highlights the row under the mouse pointer, if there is one.
    void SelectItemUnderCursor();
    // The highlighted row, or -1.
    int HighlightedRow() const;

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void SelectItemAt(const QPoint& viewportPos);

    TACComboBox* owner_;
};
