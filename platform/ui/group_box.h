#pragma once
// TGroupBox: a frame whose line runs through the middle of its caption, so a check box or radio
// button placed at the top of the frame sits on the line as the design has it.
#include <QGroupBox>

class TGroupBox : public QGroupBox {
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent* event) override;
};
