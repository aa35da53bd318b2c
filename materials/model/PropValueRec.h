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

}  // namespace materials
