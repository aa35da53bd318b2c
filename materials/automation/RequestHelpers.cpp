/*
 * Evaluates model expressions for request handlers and controls when their changes reach the
 * database. Results pass through a collection into plain object pointers, fetched as a batch when
 * there are several. Edits go through the space's undo manager when it has one, and otherwise
 * straight to the space.
 */
#include "materials/automation/RequestHelpers.h"

#include "materials/services/UndoManager.h"

#include "materials/automation/RequestEvaluator.h"
#include "materials/services/DatabaseLink.h"
#include "materials/space/ObjectSpace.h"
#include "platform/objectmodel/ocl/RuntimeModel.h"

namespace materials {

om::ocl::Value EvaluateRequestExpression(TComRequestEvaluator& e, const QString& expression, om::Object* self,
                                         const om::ocl::Variables& variables) {
    TObjectSpace* space = e.ObjectSpace();
    // A closed catalog raises an interpreter error, so a handler meets it the same way as a
    // failing expression.
    if (!space || !space->Evaluator()) throw om::ocl::EvalError(QStringLiteral("no catalog is open"), expression, 0);
    return space->Evaluator()->Evaluate(expression, self ? RequestValue(self) : om::ocl::Value(), variables);
}

std::vector<om::Object*> RequestObjectsOf(TComRequestEvaluator& e, const om::ocl::Value& value) {
    std::vector<om::Object*> objects;
    const om::ocl::Value list = value.asCollection();
    objects.reserve(size_t(list.count()));
    // Elements that yield no object are dropped, so the result can be shorter than the collection:
    // three elements, one of them without an object, give two pointers.
    for (const om::ocl::Value& element : list.elements())
        if (om::Object* object = RequestObjectOf(element)) objects.push_back(object);
    if (om::System* system = e.Params().System(); system && objects.size() > 1) FetchObjects(*system, objects);
    return objects;
}

std::vector<om::Object*> RequestObjects(TComRequestEvaluator& e, const QString& expression, om::Object* self,
                                        const om::ocl::Variables& variables) {
    return RequestObjectsOf(e, EvaluateRequestExpression(e, expression, self, variables));
}

om::ocl::Value RequestValue(const om::Object* object) { return om::ocl::RuntimeModel::value(object); }

om::Object* RequestObjectOf(const om::ocl::Value& value) { return om::ocl::RuntimeModel::object(value.toObject()); }

const om::ClassInfo* RequestClass(TComRequestEvaluator& e, const QString& name) {
    om::System* system = e.Params().System();
    return system ? system->typeSystem().classInfo(name) : nullptr;
}

void SaveRequestChanges(TComRequestEvaluator& e) {
    TObjectSpace* space = e.ObjectSpace();
    if (!space) return;
    if (TUndoManager* undo = space->UndoManager()) undo->UpdateDatabase();
    else space->UpdateDatabase();
}

bool RunRequestEdit(TComRequestEvaluator& e, const std::function<bool()>& edit) {
    TObjectSpace* space = e.ObjectSpace();
    TUndoManager* undo = space ? space->UndoManager() : nullptr;
    // With no undo manager there is no edit to open: the callback runs directly, and true is
    // followed by an immediate write if a space exists.
    if (!undo) {
        const bool kept = edit();
        if (kept && space) space->UpdateDatabase();
        return kept;
    }
    // The level on entry is the target of both rollbacks. If it is 1 and the callback fails with
    // the level at 3, RollBack repeats until it is 1 again. That also closes edits left open
    // inside, while an outer edit stays open.
    const int level = undo->Level();
    undo->Start();
    bool kept = false;
    try {
        kept = edit();
    } catch (...) {
        while (undo->Level() > level) undo->RollBack();
        throw;
    }
    if (!kept) {
        while (undo->Level() > level) undo->RollBack();
        return false;
    }
    // A write that fails takes the edit's changes back from memory (the undo manager does) and passes on.
    undo->Commit();
    return true;
}

}  // namespace materials
