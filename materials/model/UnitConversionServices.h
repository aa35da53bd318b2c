#pragma once
// The measurement manager as the model's measurement units reach it (TMeasurementUnit::ToBasicUnit and back).

#include "materials/model/ServiceChain.h"
#include "platform/objectmodel/Object.h"

namespace materials {

class UnitConversionServices {
public:
    virtual ~UnitConversionServices() = default;
    // A number of `unit` to the basic unit of its entity and back. False when the conversion fails (the callers then
    // keep the number as it was). The model's own: every conversion fails.
    virtual bool ToBasicUnit(om::Object& unit, double value, double& result);
    virtual bool FromBasicUnit(om::Object& unit, double value, double& result);

    class Forward;
};

// Every member handed on to the services below it in the chain: the base of one that serves a few members.
class UnitConversionServices::Forward : public UnitConversionServices {
public:
    explicit Forward(const TServiceChain<UnitConversionServices>& chain) : chain_(chain) {}
    bool ToBasicUnit(om::Object& unit, double value, double& result) override {
        return Next().ToBasicUnit(unit, value, result);
    }
    bool FromBasicUnit(om::Object& unit, double value, double& result) override {
        return Next().FromBasicUnit(unit, value, result);
    }

protected:
    UnitConversionServices& Next() const { return chain_.Below(*this); }

private:
    const TServiceChain<UnitConversionServices>& chain_;
};

}  // namespace materials
