#pragma once
// Display texts of property values: in a unit, in the basic unit, marked for two-sided tolerances, and the bare
// text of a size without its prefix and suffix.

#include "materials/model/BusinessModel.h"

namespace materials {

// Whether the value's property is of the number kind, and whether the value belongs to a typo-size.
bool PropValueIsNumeric(TPropValue* value);
bool PropValueIsSize(TPropValue* value);
// The measurement entity of a property definition; none without one.
TMeasurementEntity* PropDefMeasurementEntity(TPropDef* propDef);
// The unit the user chose for the value's measurement entity; none without an entity.
TMeasurementUnit* PropValueUserUnit(TPropValue* value);

QString FormatPropValue(TPropValue* value, TMeasurementUnit* unit);
QString FormatPropValueBasic(TPropValue* value);
// `format`, followed by a line feed and "2" for a tolerance whose deviations are neither a symmetric plus-minus
// pair nor both zero.
QString GetDerivedFormatType(TPropValue* value);
// `format` of a size without as many characters as its prefix and suffix have, a line feed appended when the
// derived format type holds one.
QString GetHintOfSize(TPropValue* value);

}  // namespace materials
