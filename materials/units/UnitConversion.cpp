/*
 * Converts values by going through the basic unit: ToBasic undoes the source unit and FromBasic
 * applies the target one, each preferring a formula to the factor.
 */
#include "materials/units/UnitConversion.h"

#include "materials/units/CalcExpression.h"

namespace materials {

TUnitConversionRule UnitConversionRule(const TXMLBasicUnitType&) { return {}; }

TUnitConversionRule UnitConversionRule(const TXMLDerivedUnitType& unit) {
    return {unit.FromBasicFactor(), unit.FromBasicFormula(), unit.ToBasicFormula()};
}

namespace {

double ComputeUnitFormula(const QString& formula, double value) {
    // The shared object may still hold another conversion's formula, so it is set before every
    // evaluation.
    TCalcExpression& expression = SharedCalcExpression();
    expression.SetExpression(formula);
    return expression.Evaluate(value);
}

}  // namespace

double ToBasic(const TUnitConversionRule& unit, double value) {
    if (!unit.ToBasicFormula.isEmpty()) return ComputeUnitFormula(unit.ToBasicFormula, value);
    // A factor of 0 would make every value infinite: such a unit leaves its values as they are.
    if (unit.FromBasicFactor == 0.0) return value;
    return value / unit.FromBasicFactor;
}

double FromBasic(const TUnitConversionRule& unit, double value) {
    if (!unit.FromBasicFormula.isEmpty()) return ComputeUnitFormula(unit.FromBasicFormula, value);
    return value * unit.FromBasicFactor;
}

double ConvertUnits(const TUnitConversionRule& fromUnit, const TUnitConversionRule& toUnit, double value) {
    // For example, 2 with the ToBasicFormula "PARAM*0.0254" becomes 0.0508, and a target factor of
    // 1000 then gives 50.8.
    return FromBasic(toUnit, ToBasic(fromUnit, value));
}

}  // namespace materials
