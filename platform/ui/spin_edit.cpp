#include "platform/ui/spin_edit.h"

#include <QLineEdit>
#include <climits>

TSpinEdit::TSpinEdit(QWidget* parent) : QSpinBox(parent) {
    SetRange(0, 0);
    setSingleStep(1);
}

void TSpinEdit::SetRange(int minValue, int maxValue) {
    min_ = minValue;
    max_ = maxValue;
    const int kept = Value();
    if (HasBounds()) {
        setRange(min_, std::max(min_, max_));
    } else {
        setRange(INT_MIN, INT_MAX);
    }
    setValue(ClampSpinValue(kept, min_, max_));
}

void TSpinEdit::SetIncrement(int step) {
    setSingleStep(step);
}

int TSpinEdit::Value() const {
    bool ok = false;
    const int typed = lineEdit()->text().trimmed().toInt(&ok);
    if (!ok) return min_;
    return ClampSpinValue(typed, min_, max_);
}

void TSpinEdit::SetValue(int value) {
    setValue(ClampSpinValue(value, min_, max_));
    // setValue leaves a junk text alone when the number did not change.
    lineEdit()->setText(textFromValue(ClampSpinValue(value, min_, max_)));
}

QString TSpinEdit::Text() const {
    return lineEdit()->text();
}

void TSpinEdit::SetText(const QString& text) {
    lineEdit()->setText(text);
}

QString TSpinEdit::textFromValue(int value) const {
    return QString::number(value);
}

int TSpinEdit::valueFromText(const QString& text) const {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : min_;
}
