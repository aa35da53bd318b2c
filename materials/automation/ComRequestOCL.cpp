/*
 * Evaluates a client's expression and turns the result into response entries. DeclareParams fixes
 * the parameter order that Evaluate relies on; Evaluate validates, opens an undo block, runs the
 * expression under the step bound and passes the result to answerValue. The function and the
 * registered topic share this path.
 */
#include "materials/automation/ComRequestOCL.h"

#include "materials/automation/ObjectAnswers.h"
#include "materials/automation/RequestHelpers.h"
#include "materials/services/UndoManager.h"
#include "materials/space/ObjectSpace.h"

namespace materials {

namespace bo = outside::bosimple;

namespace {

// One value for the whole program, read at the start of each evaluation; a change affects later
// requests.
qint64 stepBound = kExpressionStepLimit;

// Nil and type values add nothing to the response. A collection is answered element by element,
// one level deep: collections inside it are skipped.
void answerValue(TComRequestEvaluator& e, const om::ocl::Value& value, int options) {
    if (value.isObject()) {
        AddObjectAnswer(RequestObjectOf(value), *e.GetResponse()->Objects(), nullptr, nullptr, nullptr, options);
    } else if (value.isCollection()) {
        // Objects loaded together first; then every element in list order.
        RequestObjectsOf(e, value);
        for (const om::ocl::Value& element : value.elements())
            if (!element.isCollection()) answerValue(e, element, options);
    } else if (!value.isNil() && !value.isType()) {
        om::ocl::Interpreter& interpreter = e.ObjectSpace()->Evaluator()->interpreter();
        e.GetResponse()->Attributes()->Add(QString(), om::ocl::ValueAsText(interpreter, value));
    }
}

}  // namespace

qint64 ExpressionStepLimit() { return stepBound; }
void SetExpressionStepLimit(qint64 steps) { stepBound = steps; }

void TComRequestEvaluateExpression::DeclareParams(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    TBOParamClass* cls = p.AddClassParam(nullptr, QStringLiteral("ClassID"));
    cls->SetRequired(false);
    // Kept for Evaluate, which takes its context from it, so DeclareParams must run first on the
    // same topic object and list.
    object_ = p.AddObjectParam(cls, QStringLiteral("ObjectID"));
    object_->SetRequired(false);
    p.AddParam(QStringLiteral("Options"), 0, ptInteger);
    p.AddParam(QStringLiteral("Expression"), kParamRequired, ptText);
}

bool TComRequestEvaluateExpression::Evaluate(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    if (!p.ValidateAll()) return false;
    e.GetResponse()->Clear();
    const int options = p.Items(2)->Value.toInt();
    om::Object* context = object_ ? object_->FoundObject : nullptr;
    const QString expression = p.Items(3)->Value.toString();
    // Whatever the expression or its answer changed is rolled back, on every path.
    TUndoManager* undo = e.UndoManager();
    if (undo) undo->Start(QStringLiteral("evaluateexpression"));
    bool evaluated = true;
    try {
        try {
            om::ocl::Value result;
            {
                const om::ocl::StepLimit limit(stepBound);
                result = EvaluateRequestExpression(e, expression, context);
            }
            answerValue(e, result, options);
        } catch (const om::ocl::Error&) {
            // The error may come midway through a collection, so entries already added are dropped
            // and the client gets the error alone.
            e.GetResponse()->Clear();
            p.AddError(1001, QStringLiteral("Ошибка OCL Expression \"%1\"").arg(expression));
            evaluated = false;
        }
    } catch (...) {
        // Other exceptions pass on to the caller, but the undo block must be closed first.
        if (undo) undo->RollBack();
        throw;
    }
    if (undo) undo->RollBack();
    return evaluated;
}

void RequestEvaluateExpression(TComRequestEvaluator& e) {
    TComRequestEvaluateExpression topic;
    topic.DeclareParams(e);
    topic.Execute(e);
}

void RegisterExpressionTopic() {
    if (!FindTopic(QStringLiteral("evaluateexpression"))) RegisterTopic(std::make_unique<TComRequestEvaluateExpression>());
}

}  // namespace materials
