#pragma once
// The visibility of coatings and suppliers under the user's configuration, where it needs more than the objects
// in memory.

#include "materials/model/ServiceChain.h"
#include "platform/objectmodel/Object.h"

namespace materials {

class ConfigurationFilterServices {
public:
    virtual ~ConfigurationFilterServices() = default;
    // Whether a coating is assigned, under the filter property definition, to the filter object or one of its parent
    // groups (the automation server's rule). The model's own: no coating fits.
    virtual bool CoatingFitsFilter(om::Object& coating, const QString& objectId, const QString& propDefId);
    // Whether a supplier or a supplier group is visible while the user's configuration checks applicability, its
    // lists read from the database first. The model's own: the members already in memory are read.
    virtual bool SupplierVisible(om::Object& supplierOrGroup);

    class Forward;
};

// Every member handed on to the services below it in the chain: the base of one that serves a few members.
class ConfigurationFilterServices::Forward : public ConfigurationFilterServices {
public:
    explicit Forward(const TServiceChain<ConfigurationFilterServices>& chain) : chain_(chain) {}
    bool CoatingFitsFilter(om::Object& coating, const QString& objectId, const QString& propDefId) override {
        return Next().CoatingFitsFilter(coating, objectId, propDefId);
    }
    bool SupplierVisible(om::Object& supplierOrGroup) override { return Next().SupplierVisible(supplierOrGroup); }

protected:
    ConfigurationFilterServices& Next() const { return chain_.Below(*this); }

private:
    const TServiceChain<ConfigurationFilterServices>& chain_;
};

}  // namespace materials
