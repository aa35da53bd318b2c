#pragma once

#include "materials/units/UnitsCatalogue.h"

#include <QString>

namespace materials {

// How a unit converts to and from the basic unit of its nature. A formula, when given, wins over the
// factor; the factor is how many of the unit make one basic unit. A basic unit has factor 1, no formulas.
struct TUnitConversionRule {
    double FromBasicFactor = 1.0;
    QString FromBasicFormula;
    QString ToBasicFormula;
};

TUnitConversionRule UnitConversionRule(const TXMLBasicUnitType& unit);
// Raises EUnitsCatalogueError when the unit's factor is no number.
TUnitConversionRule UnitConversionRule(const TXMLDerivedUnitType& unit);

// The conversions never raise: a value that cannot be converted (a factor of 0) comes back unchanged,
// and a formula that cannot be read in either decimal form converts every value to 0. Formulas are
// computed through SharedCalcExpression().
double ToBasic(const TUnitConversionRule& unit, double value);
double FromBasic(const TUnitConversionRule& unit, double value);
double ConvertUnits(const TUnitConversionRule& fromUnit, const TUnitConversionRule& toUnit, double value);

}  // namespace materials
