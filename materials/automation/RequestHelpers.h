#pragma once
// What the request handlers share: model expressions evaluated over the catalog on one object (a value from a
// client reaches an expression only as a variable, never inside its text), the objects of a result loaded in one
// go, and the business class of a model name.
//
//   for (om::Object* instance : RequestObjects(e, "sortamentEx->select(sortamentMaterial.material = varMaterial)",
//                                              typoSize, {{"varMaterial", RequestValue(material)}}))

#include "materials/model/BusinessModel.h"
#include "platform/objectmodel/ocl/Interpreter.h"

#include <functional>
#include <memory>
#include <vector>

namespace materials {

class TComRequestEvaluator;

// The expression evaluated on the object (none: on the whole model system) with the catalog's interpreter.
// Failures are om::ocl::Error.
om::ocl::Value EvaluateRequestExpression(TComRequestEvaluator& e, const QString& expression, om::Object* self,
                                         const om::ocl::Variables& variables = {});
// The objects of the result, in its order, loaded from the database together.
std::vector<om::Object*> RequestObjects(TComRequestEvaluator& e, const QString& expression, om::Object* self,
                                        const om::ocl::Variables& variables = {});
std::vector<om::Object*> RequestObjectsOf(TComRequestEvaluator& e, const om::ocl::Value& value);
om::ocl::Value RequestValue(const om::Object* object);
om::Object* RequestObjectOf(const om::ocl::Value& value);
// The class of the model name in the evaluator's object system; none when the name names no class.
const om::ClassInfo* RequestClass(TComRequestEvaluator& e, const QString& name);
// Writes what a request changed unless an edit is open (then it goes with that edit). A failed write passes on.
void SaveRequestChanges(TComRequestEvaluator& e);
// Runs a request's changes as one edit: kept and saved when `edit` answers true; rolled back when it answers false
// or throws. A save that fails takes the changes back from memory too (no later save stores them) and passes on.
bool RunRequestEdit(TComRequestEvaluator& e, const std::function<bool()>& edit);

}  // namespace materials
