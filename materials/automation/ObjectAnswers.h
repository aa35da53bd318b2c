#pragma once
// Object answers: one business object as an answer object of the business-object library, with its identifiers,
// names, property values, sizes, class details and related objects, switched by the request's "Options" bits.
// Every request that answers objects goes through AddObjectAnswer, so the format is the same whatever asked.

#include "materials/model/BusinessModel.h"
#include "outside/bosimple/RequestResponse.h"

#include <QStringList>

namespace materials {

// The "Options" bits of requests.
enum TAnswerOption : int {
    optGetProperties = 1,
    optGetSizes = 2,
    optGetParentObject = 4,
    optLegacyObjectAsRoot = 8,
    optExcludeInherited = 16,
    optGetTypoSizes = 32,
    optAbility = 64,
    optHideInherited = 128,
};

// Appends X's answer to the collection, or fills Target when given. ListLeaf (a material or sortament) names the
// other side of a sortament material; Filter (property codes) limits the property values when not empty.
// A negative options value answers only the identifiers and, with bit 1, the property values.
void AddObjectAnswer(om::Object* x, outside::bosimple::ObjectCollection& collection, outside::bosimple::Object* target,
                     om::Object* listLeaf, const QStringList* filter, int options);

QString AnswerName(om::Object* x, om::Object* listLeaf);
om::Object* PropertyOwner(om::Object* x, om::Object* listLeaf);

// Steps of the answer, for handlers that build answers of their own shape.
void AddPropertyValue(TPropValue* value, om::Object* owner, outside::bosimple::AttributeCollection& properties);
void AddValueFields(TPropValue* value, outside::bosimple::AttributeCollection& into);
void AddUnitFields(TMeasurementUnit* unit, outside::bosimple::AttributeCollection& into);
void AddDesignationField(TSortamentEx* instance, outside::bosimple::AttributeCollection& into);

}  // namespace materials
