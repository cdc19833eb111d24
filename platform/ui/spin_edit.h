#pragma once
// TSpinEdit: a spin box with a range (MinValue/MaxValue, both 0 = no bounds) that clamps a
// value set from code, and whose Value is the lower bound (0 without bounds) while its text is
// not a number. Any number may be typed; when the box is left, its text shows the number
// clamped into the range (150 in a box of 10 to 100 reads 100, never 15).
#include <QSpinBox>
#include <optional>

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
    // Every integer is acceptable while typing, so no keystroke of "150" is refused.
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The typed text as a number in the range; nothing when it is no number.
    std::optional<int> typedValue(const QString& text) const;

    int min_ = 0;
    int max_ = 0;
};
