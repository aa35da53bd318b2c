#include "quillon/ui/NumberBox.h"

#include "quillon/ui/UiCommon.h"

#include <QLocale>
#include <QRegularExpression>

namespace quillon {

namespace {

// The typed text as the C locale reads it: either separator a point, the box's prefix, suffix and blanks dropped.
QString numberText(const QDoubleSpinBox& box, const QString& text) {
    QString number = text;
    if (!box.prefix().isEmpty() && number.startsWith(box.prefix())) number.remove(0, box.prefix().size());
    if (!box.suffix().isEmpty() && number.endsWith(box.suffix())) number.chop(box.suffix().size());
    number = number.trimmed();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    return number;
}

}  // namespace

NumberBox::NumberBox(QWidget* parent) : QDoubleSpinBox(parent) {
    // No group separators: a comma typed is the decimal separator, never a thousands mark.
    setLocale(QLocale::c());
}

QString NumberBox::textFromValue(double value) const {
    return QLocale::c().toString(value, 'f', decimals()).replace(QLatin1Char('.'), DisplayDecimalSeparator());
}

double NumberBox::valueFromText(const QString& text) const {
    return QLocale::c().toDouble(numberText(*this, text));
}

QValidator::State NumberBox::validate(QString& text, int&) const {
    const QString number = numberText(*this, text);
    // A sign, digits and at most one separator with no more than the box's decimals after it.
    static const QRegularExpression shape(QStringLiteral(R"(^[-+]?\d*(\.\d*)?$)"));
    if (!shape.match(number).hasMatch()) return QValidator::Invalid;
    const qsizetype point = number.indexOf(QLatin1Char('.'));
    if (point >= 0 && number.size() - point - 1 > decimals()) return QValidator::Invalid;
    bool ok = false;
    const double value = QLocale::c().toDouble(number, &ok);
    if (!ok) return QValidator::Intermediate;
    if (value < minimum() || value > maximum()) return QValidator::Intermediate;
    return QValidator::Acceptable;
}

}  // namespace quillon
