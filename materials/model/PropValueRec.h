#pragma once
// The property-value record: a value in transit between editors, requests and the model.

#include "materials/model/BusinessModel.h"

namespace materials {

struct TPropValueRec {
    qint32 FormatType = 0;
    // Numbers in the unit the record was filled in.
    double Origin = 0;
    double MinValue = 0;
    double MaxValue = 0;
    double DeltaUpper = 0;
    double DeltaLower = 0;
    QString Text;
    // How the numbers reach the basic unit when loaded: a non-zero scale multiplies them; zero converts them from
    // MUnit (taken as they are without a unit).
    double Scale = 1.0;
    QString SetText;
    TMeasurementUnit* MUnit = nullptr;
    TPropDef* PropDef = nullptr;
    TPropDefEnumItem* EnumItem = nullptr;
};

// The numbers a value takes from a numeric record (format types 1 to 3), in the basic unit it stores them in: what
// TPropValue::LoadFromRecord sets as its origin, minimum and maximum.
struct TStoredNumbers {
    double Origin = 0;
    double Min = 0;
    double Max = 0;
};
TStoredNumbers StoredNumbersOf(const TPropValueRec& pvr);

// The number of a numeric record that the catalog cannot store, none when it can (and for a record of another
// format type): a value holds finite numbers only, once converted to the basic unit and its deviations added (an
// infinite number would be written as the text "inf" and a NaN as no number at all). Every road that writes a value
// asks this before it loads the record, and answers in its own words which of its inputs it refuses.
enum class TRecordNumber { None, Origin, Min, Max };
TRecordNumber UnstorableNumber(const TPropValueRec& pvr);

// a - b to the precision the two carry: 15 significant digits of the larger, so that a difference of two converted
// numbers shows no digits of their rounding (10 rather than 10.0000000000002).
double RoundedDifference(double a, double b);

// A tolerance's deviation is a difference of two values, not a value: converted as the bound it leads to, less the
// converted base, so that it survives units with an offset (°C, °F) in every direction.
template <class Convert>
double ConvertDeviation(const Convert& convert, double base, double deviation) {
    return RoundedDifference(convert(base + deviation), convert(base));
}

}  // namespace materials
