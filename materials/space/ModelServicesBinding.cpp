#include "materials/space/ModelServicesBinding.h"

#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/services/APIClasses.h"
#include "materials/services/SupplierVisibility.h"
#include "materials/services/UndoManager.h"
#include "materials/space/ObjectSpace.h"
#include "platform/objectmodel/ocl/ObjectLookup.h"
#include "platform/objectmodel/ocl/RuntimeModel.h"

#include <QSqlQuery>

namespace materials {

namespace {

// The object a key names among the objects in memory (a system that is not the bound object space's). A
// malformed "M"/"P" key raises its conversion error to the caller.
om::Object* bindingObjectInMemory(om::System& system, const QString& className, const QString& key) {
    om::ocl::RuntimeModel model(system);
    om::ocl::Interpreter interpreter(model);
    return om::ocl::RuntimeModel::object(om::ocl::FindObjectByKey(interpreter, className, key));
}

// The database id of the object in memory with the code; -1 when there is none or it was never stored.
qint64 bindingIdInMemory(om::System& system, const QString& table, const QString& code) {
    const om::ClassInfo* cls =
        system.typeSystem().classInfo(table == u"MATERIAL" ? QStringView(u"Material") : QStringView(u"SortamentEx"));
    if (!cls) return -1;
    for (om::Object* object : system.allInstances(*cls))
        if (!object->isDeleted() && object->get(u"code").toString() == code) return object->dbId();
    return -1;
}

}  // namespace

TModelServicesBinding::TModelServicesBinding(TObjectSpace& space)
    : space_(space),
      previousActivate_(space.OnActivate),
      previousUnits_(UnitConversionServices::Installed()),
      previousLookups_(ObjectLookupServices::Installed()),
      previousPresentation_(PresentationServices::Installed()),
      previousFilters_(ConfigurationFilterServices::Installed()),
      previousTypeInfo_(GetDefaultAPIElements()->TypeInfo()) {
    TObjectSpace* bound = &space_;
    // The bound object space's system, none while it is not connected or for another system.
    const auto spaceOf = [bound](const om::System& system) -> TObjectSpace* {
        return bound->GetSystem() == &system ? bound : nullptr;
    };

    // Units come from the measurement manager of the object space; without one the number stays as it was.
    UnitConversionServices& conversion = UnitConversionServices::Installed();
    conversion.toBasicUnit = [spaceOf](om::Object& unit, double value, double& result) {
        TObjectSpace* space = spaceOf(unit.objectSystem());
        TMeasurementManager* units = space ? space->MeasurementManager() : nullptr;
        if (!units) return false;
        result = units->ToBasic(&unit, value);
        return true;
    };
    conversion.fromBasicUnit = [spaceOf](om::Object& unit, double value, double& result) {
        TObjectSpace* space = spaceOf(unit.objectSystem());
        TMeasurementManager* units = space ? space->MeasurementManager() : nullptr;
        if (!units) return false;
        result = units->FromBasic(&unit, value);
        return true;
    };

    // Keys reach the interpreter as values: the lookup runs its queries with bound parameters. An interpreter of
    // its own, over the object space's model, because a lookup may be asked for in the middle of an evaluation.
    ObjectLookupServices& lookups = ObjectLookupServices::Installed();
    lookups.findObjectByKey = [spaceOf](om::System& system, const QString& className,
                                        const QString& key) -> om::Object* {
        TObjectSpace* space = spaceOf(system);
        if (!space || !space->Evaluator()) return bindingObjectInMemory(system, className, key);
        // An outside classifier key names an object of the classification library: its row, or the library's
        // object when the library knows the key.
        TClassificationEngine* classifier = space->ClassificationEngine();
        const om::ClassInfo* cls = system.typeSystem().classInfo(className);
        const om::ClassInfo* element = system.typeSystem().classInfo(u"ClassificationElement");
        if (classifier && cls && element && cls->isA(element) && key.startsWith(u"EK_"))
            return classifier->ObjectByExternalKey(*cls, classifier->AddRoutinePrefix(key.mid(3)));
        if (const om::ocl::ObjectRef known = om::ocl::RecentObjectByKey(space->Evaluator()->model(), className, key))
            return om::ocl::RuntimeModel::object(known);
        om::ocl::Interpreter interpreter(space->Evaluator()->model());
        om::ocl::LookupServices lookup;
        if (classifier) lookup.makeExternalKey = [classifier](const QString& k) { return classifier->AddRoutinePrefix(k); };
        return om::ocl::RuntimeModel::object(om::ocl::FindObjectByKey(interpreter, className, key, lookup));
    };

    // The code is a bound parameter; the table name cannot be one, so only the two tables of coded objects are
    // accepted. The object is read into memory, where the model looks it up by its id.
    lookups.findIdByCode = [spaceOf](om::System& system, const QString& table, const QString& code) -> qint64 {
        if (table != u"MATERIAL" && table != u"SORTAMENTEX") return -1;
        TObjectSpace* space = spaceOf(system);
        if (!space || !space->Persistence()) return bindingIdInMemory(system, table, code);
        QSqlQuery query =
            space->Persistence()->Select(QStringLiteral("SELECT BOLD_ID FROM %1 WHERE CODE=?").arg(table), {code});
        if (!query.next()) return -1;
        const qint64 id = query.value(0).toLongLong();
        const std::vector<om::Object*> found = space->Persistence()->ObjectsByIds({id});
        return found.empty() || found.front()->isDeleted() ? -1 : id;
    };

    lookups.expectStored = [spaceOf](om::Object& object) {
        TObjectSpace* space = spaceOf(object.objectSystem());
        if (!space || !space->Persistence() || object.isNew() || object.isDeleted()) return;
        try {
            space->Persistence()->ExpectStored(object);
        } catch (const EObjectsGone& gone) {
            // It leaves memory as after a refused save: the trees and lists holding it read anew without it.
            if (space->UndoManager()) space->UndoManager()->ForgetGone(gone);
            throw;
        }
    };

    PresentationServices& presentation = PresentationServices::Installed();
    presentation.showInformation = [](const QString& text) { ShowInfoMessage(text); };
    presentation.translate = [](const QString& text) {
        return Tr(text, QString::fromLatin1(kModelTextSection));
    };
    ConfigurationFilterServices::Installed().supplierVisible = [](om::Object& object) {
        // The lists are fetched whole before the check copies them: a list's end taken before its first read
        // would belong to the storage the fetch replaces.
        if (object.isA(u"SupplierGroup")) {
            object.list(u"parts").items();
            return IsSupplierGroupVisible(object);
        }
        object.list(u"material").items();
        object.list(u"sortamentEx").items();
        return IsSupplierVisible(object);
    };

    space_.OnActivate = [this](TObjectSpace& activated) { Activated(activated); };
    if (space_.IsActive()) Activated(space_);
}

void TModelServicesBinding::Activated(TObjectSpace& space) {
    // The API class sets name the classes of the model the object space has just made.
    if (space.GetSystem()) SetAPIElementsTypeInfo(&space.GetSystem()->typeSystem());
    if (previousActivate_) previousActivate_(space);
}

TModelServicesBinding::~TModelServicesBinding() {
    space_.OnActivate = previousActivate_;
    SetAPIElementsTypeInfo(previousTypeInfo_);
    UnitConversionServices::Installed() = previousUnits_;
    ObjectLookupServices::Installed() = previousLookups_;
    PresentationServices& presentation = PresentationServices::Installed();
    presentation.showInformation = previousPresentation_.showInformation;
    presentation.translate = previousPresentation_.translate;
    ConfigurationFilterServices::Installed().supplierVisible = previousFilters_.supplierVisible;
}

}  // namespace materials
