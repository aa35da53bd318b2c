#pragma once

#include "materials/units/CalcExpress.h"

#include <QChar>
#include <QString>

namespace materials {

// The conversion formula of a measurement unit: a formula in the one variable PARAM that turns a value
// into or out of the basic unit of its nature. The catalogue writes formulas with either decimal
// separator and may leave PARAM out ("*1000"); this class accepts both and never raises.
class TCalcExpression {
public:
    TCalcExpression();

    // Sets the formula: first with every "." read as ",", then with every "," read as "."; "PARAM " is put
    // in front of a text that does not name PARAM. A text rejected both ways sets the formula "0".
    void SetExpression(const QString& text);
    // The text the interpreter accepted last (after the changes above), "0" when none was.
    const QString& Expression() const { return accepted_; }
    // The current formula's value for PARAM = value; 0 when the calculation fails.
    double Evaluate(double value) const;

private:
    bool TryFormula(const QString& text);

    TCalcExpress express_;
    QString accepted_;
    // The last text given and the decimal separator it was read with: the same text is not read again,
    // since every displayed value of a unit converts through the same formula.
    QString lastText_;
    QChar lastSeparator_;
    bool hasLast_ = false;
};

// The one formula object every unit conversion of the program goes through (the program computes on its
// GUI thread only).
TCalcExpression& SharedCalcExpression();

}  // namespace materials
