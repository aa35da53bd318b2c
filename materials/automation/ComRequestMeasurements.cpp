/*
 * Answers requests for measurement entities, their units and the units chosen by the user. The two
 * requests for a single element go through requiredMeasurement, which declares and validates
 * ObjectID and then looks the element up with FindMeasurement; on a null result they add nothing
 * to the response. The tree request starts from the entities without a parent and follows their
 * parts. The user's units are answered as attributes of the response itself, not as objects.
 */
#include "materials/automation/ComRequestMeasurements.h"

#include "materials/automation/ComRequest.h"
#include "materials/automation/RequestEvaluator.h"
#include "materials/automation/RequestHelpers.h"
#include "materials/model/ModelCast.h"
#include "materials/services/RegistryConfig.h"
#include "materials/space/ObjectSpace.h"

namespace materials {

namespace bo = outside::bosimple;

namespace {

void addEntity(bo::ObjectCollection& into, TMeasurementEntity* entity, bo::ObjectPtr* added = nullptr) {
    bo::ObjectPtr answer = into.Add(QStringLiteral("MeasurementEntity"), entity->ID(), entity->caption());
    if (added) *added = answer;
}

// Code and Basic keep their types (an integer and a Boolean), so that clients need not parse texts.
void addUnit(bo::ObjectCollection& into, TMeasurementUnit* unit) {
    bo::ObjectPtr answer = into.Add(unit->classID(), unit->ID(), unit->designation());
    bo::AttributeCollection& a = *answer->Attributes();
    a.Add(QStringLiteral("Designation"), unit->designation());
    a.Add(QStringLiteral("Description"), unit->caption());
    a.AttributeByName(QStringLiteral("Code"))->SetAsInteger(std::int32_t(unit->okeiCode()));
    a.AttributeByName(QStringLiteral("Basic"))->SetAsBoolean(unit->isBasic());
}

// Hangs the parts of each entity below its own answer and sorts them by caption at each level; the
// first list must come sorted from the caller. An object that is not an entity is skipped together
// with its parts.
void addEntityTree(TComRequestEvaluator& e, bo::ObjectCollection& into, const std::vector<om::Object*>& entities) {
    for (om::Object* object : entities) {
        auto* entity = ModelCast<TMeasurementEntity>(object);
        if (!entity) continue;
        bo::ObjectPtr answer;
        addEntity(into, entity, &answer);
        addEntityTree(e, *answer->Objects(), RequestObjects(e, QStringLiteral("parts->orderby(caption)"), entity));
    }
}

// The required "ObjectID" of a measurement class: the element, or the validation's error 2 when none has that ID.
om::Object* requiredMeasurement(TComRequestEvaluator& e, const QString& className) {
    TBOParams& p = e.Params();
    // This must be the first parameter added to the request, since Items(0) below is read as
    // ObjectID.
    p.AddParam(QStringLiteral("ObjectID"), kParamRequired, ptText);
    if (!p.ValidateAll()) return nullptr;
    const QString id = p.Items(0)->Value.toString();
    om::Object* found = FindMeasurement(e, className, id);
    if (!found)
        p.AddError(2, QStringLiteral("Объект класса \"%1\" с идентификатором \"%2\" не существует").arg(className, id));
    return found;
}

}  // namespace

// Goes through the elements of the class one by one and compares IDs as texts; the first match
// wins, and an empty ID matches nothing. The class name goes into the expression as it stands, so
// it has to be one the model knows.
om::Object* FindMeasurement(TComRequestEvaluator& e, const QString& className, const QString& id) {
    if (id.isEmpty()) return nullptr;
    for (om::Object* element : RequestObjects(e, className + QStringLiteral(".allInstances"), nullptr))
        if (element->get(u"ID").toString() == id) return element;
    return nullptr;
}

void RequestMeasurementEntities(TComRequestEvaluator& e) {
    addEntityTree(e, *e.GetResponse()->Objects(),
                  RequestObjects(e, QStringLiteral("MeasurementEntity.allInstances->select(partOf=nil)->orderby(caption)"), nullptr));
}

void RequestMeasurementEntity(TComRequestEvaluator& e) {
    auto* entity = ModelCast<TMeasurementEntity>(requiredMeasurement(e, QStringLiteral("MeasurementEntity")));
    if (!entity) return;
    bo::ObjectPtr answer;
    addEntity(*e.GetResponse()->Objects(), entity, &answer);
    // The units hang below the entity's answer, in the order the entity gives them.
    for (TMeasurementUnit* unit : entity->unitsOrdered()) addUnit(*answer->Objects(), unit);
}

void RequestMeasurementUnit(TComRequestEvaluator& e) {
    if (auto* unit = ModelCast<TMeasurementUnit>(requiredMeasurement(e, QStringLiteral("MeasurementUnit"))))
        addUnit(*e.GetResponse()->Objects(), unit);
}

void RequestMeasurementUserUnits(TComRequestEvaluator& e) {
    // The stored bindings are read again, so a choice made since the program started is answered.
    try {
        GetRegistryConfig()->LoadMeasurementBindings();
    } catch (const std::exception&) {
        // Without a user configuration every entity answers the unit it has.
    }
    // Each entity becomes one attribute, with the entity's ID as its name and the ID of the user's
    // unit as its value.
    bo::AttributeCollection& answer = *e.GetResponse()->Attributes();
    for (om::Object* object :
         RequestObjects(e, QStringLiteral("MeasurementEntity.allInstances->orderby(caption)"), nullptr))
        if (auto* entity = ModelCast<TMeasurementEntity>(object)) answer.Add(entity->ID(), entity->userUnitID());
}

}  // namespace materials
