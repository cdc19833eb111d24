#pragma once
// TSpinEdit: a spin box with a range (MinValue/MaxValue, both 0 = no bounds) that clamps a
// value set from code, and whose Value is the lower bound (0 without bounds) while its text is
// not a number.
#include <QSpinBox>

#include "platform/ui/spin_range.h"

class TSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget* parent = nullptr);
    void SetRange(int minValue, int maxValue);
    void SetIncrement(int step);
    int MinValue() const { return min_; }
    int MaxValue() const { return max_; }
    bool HasBounds() const { return SpinHasBounds(min_, max_); }
    int Value() const;
    void SetValue(int value);
    // The text as typed, which need not be a number.
    QString Text() const;
    void SetText(const QString& text);

protected:
    // Plain decimal, whatever the locale: the text is what Value reads back.
    QString textFromValue(int value) const override;
    int valueFromText(const QString& text) const override;

private:
    int min_ = 0;
    int max_ = 0;
};
