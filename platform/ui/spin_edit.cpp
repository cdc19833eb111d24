/*
 * Treats the typed text as the source of the number: typedValue parses and clamps it, and Value,
 * valueFromText and validate build on that. SetValue writes a clamped number back as plain
 * decimal, and leaving the box does the same with whatever was typed. The clamps read min_ and
 * max_, so SetRange stores them first.
 */
#include "platform/ui/spin_edit.h"

#include <QLineEdit>
#include <algorithm>
#include <climits>

TSpinEdit::TSpinEdit(QWidget* parent) : QSpinBox(parent) {
    SetRange(0, 0);
    setSingleStep(1);
}

void TSpinEdit::SetRange(int minValue, int maxValue) {
    min_ = minValue;
    max_ = maxValue;
    // Read under the new bounds but before setRange can rewrite the text: a typed 150 becomes 100
    // for 10 to 100, and junk becomes the new lower bound.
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

std::optional<int> TSpinEdit::typedValue(const QString& text) const {
    bool ok = false;
    const qlonglong typed = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    // Clamped before the cast, so 3000000000 becomes INT_MAX instead of wrapping.
    const int inInt = static_cast<int>(std::clamp<qlonglong>(typed, INT_MIN, INT_MAX));
    return ClampSpinValue(inInt, min_, max_);
}

int TSpinEdit::Value() const {
    return typedValue(lineEdit()->text()).value_or(min_);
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
    return typedValue(text).value_or(min_);
}

QValidator::State TSpinEdit::validate(QString& input, int&) const {
    const QString text = input.trimmed();
    if (text.isEmpty() || text == QLatin1String("-") || text == QLatin1String("+"))
        return QValidator::Intermediate;
    return typedValue(text) ? QValidator::Acceptable : QValidator::Invalid;
}

void TSpinEdit::fixup(QString& input) const {
    input = textFromValue(Value());
}

void TSpinEdit::focusOutEvent(QFocusEvent* event) {
    // The box shows what it will report: the typed number clamped into the range.
    const int value = Value();
    // The number is taken before this call because the base handler may rewrite the text.
    QSpinBox::focusOutEvent(event);
    SetValue(value);
}
