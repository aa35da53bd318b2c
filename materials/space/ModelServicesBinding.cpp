#include "materials/space/ModelServicesBinding.h"

#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/services/APIClasses.h"
#include "materials/services/SupplierVisibility.h"
#include "materials/services/UndoManager.h"
#include "materials/model/ObjectImages.h"
#include "materials/space/ObjectSpace.h"
#include "platform/objectmodel/ocl/ObjectLookup.h"
#include "platform/objectmodel/ocl/RuntimeModel.h"

#include <QSqlQuery>

namespace materials {

namespace {

// Units come from the measurement manager of the object space; without one the number stays as it was.
class TSpaceUnits : public UnitConversionServices {
public:
    explicit TSpaceUnits(TObjectSpace& space) : space_(space) {}
    bool ToBasicUnit(om::Object& unit, double value, double& result) override {
        TMeasurementManager* units = space_.MeasurementManager();
        if (!units) return false;
        result = units->ToBasic(&unit, value);
        return true;
    }
    bool FromBasicUnit(om::Object& unit, double value, double& result) override {
        TMeasurementManager* units = space_.MeasurementManager();
        if (!units) return false;
        result = units->FromBasic(&unit, value);
        return true;
    }

private:
    TObjectSpace& space_;
};

// Lookups that read the catalog; without an evaluator or a persistence, the objects in memory (the model's own).
class TSpaceLookups : public ObjectLookupServices {
public:
    explicit TSpaceLookups(TObjectSpace& space) : space_(space) {}

    // Keys reach the interpreter as values: the lookup runs its queries with bound parameters. An interpreter of
    // its own, over the object space's model, because a lookup may be asked for in the middle of an evaluation.
    om::Object* FindObjectByKey(om::System& system, const QString& className, const QString& key) override {
        if (!space_.Evaluator()) return ObjectLookupServices::FindObjectByKey(system, className, key);
        // An outside classifier key names an object of the classification library: its row, or the library's
        // object when the library knows the key.
        TClassificationEngine* classifier = space_.ClassificationEngine();
        const om::ClassInfo* cls = system.typeSystem().classInfo(className);
        const om::ClassInfo* element = system.typeSystem().classInfo(u"ClassificationElement");
        if (classifier && cls && element && cls->isA(element) && key.startsWith(u"EK_"))
            return classifier->ObjectByExternalKey(*cls, classifier->AddRoutinePrefix(key.mid(3)));
        if (const om::ocl::ObjectRef known = om::ocl::RecentObjectByKey(space_.Evaluator()->model(), className, key))
            return om::ocl::RuntimeModel::object(known);
        om::ocl::Interpreter interpreter(space_.Evaluator()->model());
        om::ocl::LookupServices lookup;
        if (classifier) lookup.makeExternalKey = [classifier](const QString& k) { return classifier->AddRoutinePrefix(k); };
        return om::ocl::RuntimeModel::object(om::ocl::FindObjectByKey(interpreter, className, key, lookup));
    }

    // The code is a bound parameter; the table name cannot be one, so only the two tables of coded objects are
    // accepted. The object is read into memory, where the model looks it up by its id.
    om::Object* FindObjectByCode(om::System& system, const QString& table, const QString& code) override {
        if (table != u"MATERIAL" && table != u"SORTAMENTEX") return nullptr;
        if (!space_.Persistence()) return ObjectLookupServices::FindObjectByCode(system, table, code);
        QSqlQuery query =
            space_.Persistence()->Select(QStringLiteral("SELECT BOLD_ID FROM %1 WHERE CODE=?").arg(table), {code});
        if (!query.next()) return nullptr;
        const qint64 id = query.value(0).toLongLong();
        const std::vector<om::Object*> found = space_.Persistence()->ObjectsByIds({id});
        return found.empty() || found.front()->isDeleted() ? nullptr : system.objectByDbId(id);
    }

    void ExpectStored(om::Object& object) override {
        if (!space_.Persistence() || object.isNew() || object.isDeleted()) return;
        try {
            space_.Persistence()->ExpectStored(object);
        } catch (const EObjectsGone& gone) {
            // It leaves memory as after a refused save: the trees and lists holding it read anew without it.
            if (space_.UndoManager()) space_.UndoManager()->ForgetGone(gone);
            throw;
        }
    }

private:
    TObjectSpace& space_;
};

class TSpacePresentation : public PresentationServices::Forward {
public:
    TSpacePresentation(const TServiceChain<PresentationServices>& chain, TObjectSpace& space)
        : Forward(chain), space_(space) {}
    int ObjectImageIndex(om::Object& object) override { return GetObjectImageIndex(object); }
    void ShowInformation(const QString& text) override { ShowInfoMessage(text); }
    QString Translate(const QString& text) override {
        return Tr(text, QString::fromLatin1(TModelServicesBinding::kModelTextSection));
    }
    // The window the subsystem owning it registered for the row in the space's registry.
    TObjectWindowRoutine ObjectWindow(const om::Object& object, const QString& row) override {
        if (const TObjectWindow* window = space_.Extensions().Find<TObjectWindow>(row)) return window->Routine();
        return Forward::ObjectWindow(object, row);
    }

private:
    TObjectSpace& space_;
};

class TSpaceFilters : public ConfigurationFilterServices::Forward {
public:
    using Forward::Forward;
    bool SupplierVisible(om::Object& object) override {
        // The lists are fetched whole before the check copies them: a list's end taken before its first read
        // would belong to the storage the fetch replaces.
        if (object.isA(u"SupplierGroup")) {
            object.list(u"parts").items();
            return IsSupplierGroupVisible(object);
        }
        object.list(u"material").items();
        object.list(u"sortamentEx").items();
        return IsSupplierVisible(object);
    }
};

}  // namespace

TModelServicesBinding::TModelServicesBinding(TObjectSpace& space)
    : space_(space), previousActivate_(space.OnActivate), previousTypeInfo_(GetDefaultAPIElements()->TypeInfo()) {
    TModelServices& services = space_.Services();
    installs_.Add<UnitConversionServices, TSpaceUnits>(services, space_);
    installs_.Add<ObjectLookupServices, TSpaceLookups>(services, space_);
    installs_.Add<PresentationServices, TSpacePresentation>(services, services, space_);
    installs_.Add<ConfigurationFilterServices, TSpaceFilters>(services, services);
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
}

}  // namespace materials
