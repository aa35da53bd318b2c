/*
 * Answers one automation request by validating a class and object pair and listing the categories
 * the object itself holds, one answer object for each.
 */
#include "materials/automation/ComRequestCategories.h"

#include "materials/automation/ObjectAnswers.h"
#include "materials/automation/RequestEvaluator.h"
#include "materials/automation/RequestHelpers.h"
#include "materials/model/ModelCast.h"


#include <memory>

namespace materials {

namespace bo = outside::bosimple;

void RequestGetAdmCategoriesByObject(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    TBOParamClass* cls = p.AddClassParam(RequestClass(e, QStringLiteral("Material")), QStringLiteral("ClassID"));
    cls->AddAllowedClass(RequestClass(e, QStringLiteral("SortamentEx")));
    p.AddObjectParam(cls, QStringLiteral("ObjectID"));
    if (!p.ValidateAll()) return;
    // Parameters count from 0 in the order they were added, so ClassID is 0 and ObjectID is 1.
    auto* object = ModelCast<TSelectedAbleObject>(p.ObjectOf(1));
    if (!object) return;
    for (TAdmCategory* category : object->havingCategories())
        AddObjectAnswer(category, *e.GetResponse()->Objects(), nullptr, nullptr, nullptr, 0);
}

}  // namespace materials
