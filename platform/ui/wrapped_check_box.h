#pragma once
// A check box whose caption wraps onto more lines when it does not fit its width.
#include <QCheckBox>

class TWrappedCheckBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};
