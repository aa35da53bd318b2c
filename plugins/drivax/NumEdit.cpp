/*
 * Filters the keys typed into a number field, formats the numbers set by code and colours the text
 * red when its number is outside the limits. The text is the source of the number: Value parses it
 * anew and stores the result in value_, with which SetValue compares. Limits clamp what SetValue
 * puts in, while typed text is only coloured.
 */
#include "plugins/drivax/NumEdit.h"

#include "plugins/common/TextRoutines.h"

#include <QKeyEvent>

#include <cmath>

namespace plugins::drivax {

TNumEdit::TNumEdit(QWidget* parent) : QLineEdit(parent), normalPalette_(palette()) {
    setText(ShownNumbers(QStringLiteral("0.00")));
    setFixedWidth(55);
    connect(this, &QLineEdit::textChanged, this, &TNumEdit::onTextChanged);
}

double TNumEdit::Clamp(double x) const {
    // Equal limits, such as 0 and 0, mean no limits.
    if (minValue_ == maxValue_) {
        return x;
    }
    if (x < minValue_) {
        return minValue_;
    }
    return x > maxValue_ ? maxValue_ : x;
}

QString TNumEdit::FormattedValue(double x) const {
    if (valueType_ == NumEditValueType::vtNmInteger) {
        return QString::number(std::llround(x));
    }
    return TrimPrintable(CommaDecimalText(FormatFixed(20, decimals_, x)));
}

double TNumEdit::Value() const {
    bool ok = false;
    value_ = FieldNumberOk(text(), ok);
    return value_;
}

void TNumEdit::SetValue(double x) {
    const double c = Clamp(x);
    if (c == value_) {
        return;
    }
    value_ = c;
    setText(FormattedValue(c));
    update();
}

void TNumEdit::SetMinValue(double v) {
    if (v != minValue_) {
        minValue_ = v;
        // The new limit may exclude the present number, so it is clamped again.
        SetValue(value_);
    }
}

void TNumEdit::SetMaxValue(double v) {
    if (v != maxValue_) {
        maxValue_ = v;
        SetValue(value_);
    }
}

void TNumEdit::SetRange(double minValue, double maxValue) {
    SetMinValue(minValue);
    SetMaxValue(maxValue);
}

void TNumEdit::SetDecimals(int decimals) {
    if (decimals == decimals_) {
        return;
    }
    decimals_ = decimals;
    if (valueType_ == NumEditValueType::vtNmFloat) {
        setText(FormattedValue(Value()));
    }
    update();
}

void TNumEdit::SetValueType(NumEditValueType type) {
    if (type == valueType_) {
        return;
    }
    valueType_ = type;
    // The number itself can change: 2.6 turned to integer leaves 3 in the text, and Value then
    // returns 3.
    setText(FormattedValue(Value()));
}

bool TNumEdit::FilterCharacter(QChar& c) const {
    const QString current = text();
    if (c == u'-') {
        return !refuseMinus_ && !current.contains(u'-');
    }
    if (c == u'.' || c == u',') {
        // Both keys give the separator the field shows; c is changed for the caller, which sends
        // on the replacement.
        c = ShownDecimalSeparator;
        return valueType_ == NumEditValueType::vtNmFloat && !current.contains(ShownDecimalSeparator) && !current.contains(u'.');
    }
    // isDigit also accepts the digits of other scripts, hence the ASCII bound.
    return c.isDigit() && c.unicode() < 128;
}

void TNumEdit::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    if (typed.size() != 1 || !typed.at(0).isPrint()) {
        QLineEdit::keyPressEvent(event);  // backspace, moves, shortcuts
        return;
    }
    QChar c = typed.at(0);
    if (!FilterCharacter(c)) {
        event->ignore();
        return;
    }
    if (c != typed.at(0)) {
        // QLineEdit inserts the text of the event, so a changed character needs a new event.
        QKeyEvent replaced(event->type(), event->key(), event->modifiers(), QString(c));
        QLineEdit::keyPressEvent(&replaced);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TNumEdit::focusInEvent(QFocusEvent* event) {
    setText(FormattedValue(Value()));
    QLineEdit::focusInEvent(event);
}

void TNumEdit::onTextChanged(const QString& text) {
    bool ok = false;
    const double v = FieldNumberOk(text, ok);
    // With limits 63 and 100, typing 80 passes through 8, which clamps to 63 and so shows red
    // until the 0 follows.
    inRange_ = Clamp(v) == v;
    if (inRange_) {
        setPalette(normalPalette_);
    } else {
        QPalette red = normalPalette_;
        red.setColor(QPalette::Text, Qt::red);
        setPalette(red);
    }
}

}  // namespace plugins::drivax
