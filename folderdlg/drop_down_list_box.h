#pragma once
// TDropDownListBox: the suggestion list of a TACComboBox. A frameless top-level list that never
// takes the focus or activation, so the keyboard stays in the box while it is shown. It knows
// nothing of its box: it says when a row was clicked or when it should go, and the box decides.
#include <QListWidget>

class TDropDownListBox : public QListWidget {
    Q_OBJECT
public:
    TDropDownListBox();

    // Highlights the row under the mouse pointer, if there is one.
    void SelectItemUnderCursor();
    // The highlighted row, or -1.
    int HighlightedRow() const;

signals:
    // A highlighted row was clicked.
    void RowChosen();
    // The program lost the active window: the list goes without a choice, as a native
    // drop-down does.
    void Dismissed();

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void SelectItemAt(const QPoint& viewportPos);
};
