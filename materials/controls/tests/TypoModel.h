#pragma once
// A small object model for the tests that evaluate expressions: typo sizes with a value and an order.

#include "platform/objectmodel/System.h"
#include "platform/objectmodel/ocl/RuntimeModel.h"

#include <memory>

namespace materials::testing {

inline const char* kTypoModelDescription = "model\tTypo\tRoot\n"
                                           "class\tRoot\t-\tconcrete,persistent\tROOT\t00000000-0000-0000-0000-000000000001\n"
                                           "attr\tname\tString\tpersistent\t-\tlength=50\n"
                                           "end\n"
                                           "class\tTypoSize\tRoot\tconcrete,persistent\tTYPO\t00000000-0000-0000-0000-000000000002\n"
                                           "attr\titemValue\tString\tpersistent\t-\tlength=50\n"
                                           "attr\titemOrder\tInteger\tpersistent\t-\tinitial=0\n"
                                           "end\n";

// The object system and its expression interpreter; unsaved objects are marked saved before the system goes,
// so that the system frees each object once.
class TypoWorld {
public:
    TypoWorld() {
        auto types = om::TypeSystem::build(QString::fromUtf8(kTypoModelDescription));
        errors = types->errors();
        if (!errors.isEmpty()) return;
        system = std::make_unique<om::System>(types);
        ocl = std::make_unique<om::ocl::RuntimeEvaluator>(*system);
    }
    ~TypoWorld() {
        if (!system) return;
        qint64 id = 1000;
        for (om::Object* o : system->dirtyObjects())
            if (!o->isDeleted()) system->markSaved(o, ++id);
        ocl.reset();
        system.reset();
    }
    om::Object* AddTypo(const QString& value, int order) {
        om::Object* o = system->create(u"TypoSize");
        o->set(u"itemValue", value);
        o->set(u"itemOrder", order);
        return o;
    }

    QStringList errors;
    std::unique_ptr<om::System> system;
    std::unique_ptr<om::ocl::RuntimeEvaluator> ocl;
};

}  // namespace materials::testing
