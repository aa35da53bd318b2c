#pragma once
// "evaluateexpression": a client's model expression evaluated over the catalog, on the whole model system or on
// one object, answered by the kind of its result (objects as object answers, values as attributes with an empty
// name). The same behaviour as a request topic, registered under the request's name.
//
// A client's expression must not change the catalog and must not hold the program: it is evaluated, and its
// answer built, inside an undo block that is always rolled back, under a bound of evaluation steps; past the
// bound, and for any expression that does not parse or fails, the answer is error 1001.

#include "materials/automation/RequestEvaluator.h"

namespace materials {

// The bound of evaluation steps of a client's expression (every expression node evaluated counts one, in the
// derived members it reads too).
inline constexpr qint64 kExpressionStepLimit = 5000000;
// The bound in force; tests lower it.
qint64 ExpressionStepLimit();
void SetExpressionStepLimit(qint64 steps);

class TComRequestEvaluateExpression : public TComRequestTopic {
public:
    TComRequestEvaluateExpression() : TComRequestTopic(QStringLiteral("evaluateexpression"), 0) {}
    // ClassID (any class, optional), ObjectID (of that class, optional), Options (integer, 0), Expression (text).
    void DeclareParams(TComRequestEvaluator& e) override;
    // Validates, evaluates and answers; the validation's error when it fails.
    void Execute(TComRequestEvaluator& e) override { Evaluate(e); }
    // True when the expression could be evaluated.
    bool Evaluate(TComRequestEvaluator& e);

private:
    TBOParamObject* object_ = nullptr;
};

void RequestEvaluateExpression(TComRequestEvaluator& e);
// Registers the topic under "evaluateexpression" (once; later calls do nothing).
void RegisterExpressionTopic();

}  // namespace materials
