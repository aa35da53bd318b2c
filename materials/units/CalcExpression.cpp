/*
 * Adapts formula text to the interpreter and remembers the last text read. SetExpression tries the
 * comma form and then the point form through TryFormula, and Evaluate computes whatever formula
 * was set last, so the two calls belong together.
 */
#include "materials/units/CalcExpression.h"

#include "materials/foundation/DecimalSeparator.h"

namespace materials {

TCalcExpression::TCalcExpression() : accepted_(QStringLiteral("0")) {
    express_.Variables().append(QStringLiteral("PARAM"));
}

bool TCalcExpression::TryFormula(const QString& text) {
    QString formula = text;
    if (!formula.toUpper().contains(QLatin1String("PARAM"))) formula.prepend(QLatin1String("PARAM "));
    try {
        express_.SetFormula(formula);
    } catch (const ECalcExpressError&) {
        return false;
    }
    accepted_ = formula;
    return true;
}

void TCalcExpression::SetExpression(const QString& text) {
    const QChar separator = DecimalSeparator();
    // The separator is part of the key because the interpreter reads numbers with it, so the same
    // text may need the other form after a change.
    if (hasLast_ && text == lastText_ && separator == lastSeparator_) return;
    // The comma form first: it is the form the program's own separator usually takes.
    if (!TryFormula(QString(text).replace(u'.', u',')) && !TryFormula(QString(text).replace(u',', u'.'))) {
        // A rejected text can leave a partly read formula behind, so 0 is set explicitly.
        express_.SetFormula(QStringLiteral("0"));
        accepted_ = QStringLiteral("0");
    }
    lastText_ = text;
    lastSeparator_ = separator;
    hasLast_ = true;
}

double TCalcExpression::Evaluate(double value) const {
    const double values[] = {value};
    return express_.Calculate(values);
}

TCalcExpression& SharedCalcExpression() {
    static TCalcExpression expression;
    return expression;
}

}  // namespace materials
