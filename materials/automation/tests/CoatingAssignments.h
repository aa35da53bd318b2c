#pragma once
// Coating assignments on an object system in memory: the coatings application, a material in a group, a coating and
// the enumerated property "Вид покрытия" it is assigned under.

#include "materials/automation/Location.h"
#include "materials/model/BusinessModel.h"
#include "platform/objectmodel/ocl/RuntimeModel.h"

#include <gtest/gtest.h>

#include <memory>

namespace materials::automationtest {

class AutomationCoatingTest : public ::testing::Test {
protected:
    AutomationCoatingTest() : system(CreateBusinessSystem()), evaluator(std::make_unique<om::ocl::RuntimeEvaluator>(*system)) {
        app = system->create<TExtApp>();
        app->setObjectID(QStringLiteral("V8943CC341FC850DD81E8B47B07BDC637"));
        group = system->create<TMaterialGroup>();
        group->setName(QStringLiteral("Стали"));
        material = system->create<TMaterial>();
        material->setName(QStringLiteral("Сталь 20"));
        material->setPartOf(group);
        coating = system->create<TCoating>();
        coating->setName(QStringLiteral("Цинк"));
        prop = system->create<TPropDef>();
        prop->setName(QStringLiteral("Вид покрытия"));
        item = system->create<TPropDefEnumItem>();
        item->setPropDef(prop);
        item->setItemValue(QStringLiteral("Гальваническое"));
    }
    ~AutomationCoatingTest() override {
        evaluator.reset();
        system.reset();
    }
    // The coating assigned to the object under the enumeration item.
    TAssemblyMember* Assign(TPropHavingObject* object) {
        TAssembly* assembly = FindOrCreateAssembly(app, object, coating, true);
        TAssemblyMember* member = nullptr;
        for (TAssemblyMember* m : assembly->members())
            if (m->refPHO() == coating) member = m;
        member->setEnumItem(item);
        return member;
    }

    std::unique_ptr<om::System> system;
    std::unique_ptr<om::ocl::RuntimeEvaluator> evaluator;
    TExtApp* app;
    TMaterialGroup* group;
    TMaterial* material;
    TCoating* coating;
    TPropDef* prop;
    TPropDefEnumItem* item;
};

}  // namespace materials::automationtest
