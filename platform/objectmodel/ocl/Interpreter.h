#pragma once

// The interpreter of model expressions.
//
// - Interpreter: parses (once per text, Parse()/parse()) and evaluates expressions over an ObjectModel;
//   external variables come in a Variables; the localizer and the display decimal separator in Environment.
// - ObjectModel: what the interpreter needs of a model. RuntimeModel adapts the object-model runtime, and
//   RuntimeEvaluator installs the interpreter as the runtime's evaluator of expression-derived members.
// - DerivedMembers (models without their own derivation machinery) and ExpressionHandle (a window's list or
//   grid) keep values until what their evaluation read changes.
// - The program's own operations (OwnOperations.h) and the lookups by text key (ObjectLookup.h).
// - The meaning the language has here (nil, unions, ordering) is set out in Semantics.h.

#include "platform/objectmodel/ocl/Expression.h"
#include "platform/objectmodel/ocl/ObjectModel.h"
#include "platform/objectmodel/ocl/Value.h"

#include <QChar>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace om::ocl {

// External variables of an evaluation (varArgument, varContextType, currentAdmCategory, ...). Names are
// matched without regard to case. Outside text (keys, search text) reaches an expression only this way,
// never formatted into its text.
class Variables {
public:
    Variables() = default;
    Variables(std::initializer_list<std::pair<QString, Value>> values);
    void set(const QString& name, const Value& value);
    void remove(const QString& name);
    const Value* find(const QString& name) const;
    bool isEmpty() const { return values_.isEmpty(); }

private:
    QHash<QString, Value> values_;
};

// Settings of the process that some operations read.
struct Environment {
    // The localizer: translation of a text in a section ("OCLadds" for the translate operation); the text
    // itself when there is none. Unset: every text is its own translation.
    std::function<QString(const QString& section, const QString& text)> translate;
    // The program's display decimal separator, read where a real becomes text (asString); a setting that
    // may change while the program runs. Unset: '.'.
    std::function<QChar()> decimalSeparator;
};

// The environment every interpreter starts with: the program installs its localizer and decimal separator here
// once, so that every expression of the process reads the same settings as the program's own code.
Environment& DefaultEnvironment();

class Interpreter;

// What an operation sees of the evaluation it runs in.
class EvalContext {
public:
    EvalContext(Interpreter& interpreter, const Expression& expression, ReadObserver* observer)
        : interpreter_(interpreter), expression_(expression), observer_(observer) {}
    Interpreter& interpreter() const { return interpreter_; }
    ObjectModel& model() const;
    const Environment& environment() const;
    ReadObserver* observer() const { return observer_; }
    const Expression& expression() const { return expression_; }
    // Raises an evaluation error at the node being evaluated.
    [[noreturn]] void fail(const QString& message) const;
    int position = 0;  // 0-based position of the node being evaluated

private:
    Interpreter& interpreter_;
    const Expression& expression_;
    ReadObserver* observer_;
};

// What a receiver nil does to an operation that is not defined on it.
enum class NilReceiver {
    GivesNil,      // the result is nil (navigation from nil)
    AsEmptyText,   // the operation sees the empty text (text operations)
    Passed,        // the operation is called with nil (type tests)
};

using OperationFunction = std::function<Value(EvalContext& ctx, const Value& receiver, const ValueList& args)>;

struct Operation {
    QString name;
    int minArgs = 0;
    int maxArgs = 0;
    bool onCollection = false;  // written after "->", its receiver taken as a collection
    NilReceiver nilReceiver = NilReceiver::GivesNil;
    OperationFunction function;
};

// The operations the interpreter knows, by name without regard to case. The standard ones and the
// program's own ones are registered alike; a later registration of a name replaces an earlier one.
class OperationRegistry {
public:
    void add(Operation operation);
    const Operation* find(const QString& lowerName, bool onCollection) const;
    QStringList names() const;  // in registration order
    // Changes with every registration, so that lookups kept in expression trees are made again; no two registries
    // of the process share one (parsed trees are shared between interpreters).
    quint64 generation() const { return generation_; }

private:
    quint64 generation_ = NextGeneration();
    static quint64 NextGeneration();
    std::vector<Operation> operations_;
    QHash<QString, int> valueOps_;
    QHash<QString, int> collectionOps_;
};

void RegisterStandardOperations(OperationRegistry& registry);

// Parses (once per text) and evaluates expressions over an object model.
//
//   om::ocl::Interpreter ocl(model);
//   Value v = ocl.evaluate("parts->select(kind=varKind)->first", Value(object), {{"varKind", 1}});
//
// Errors are om::ocl::ParseError and om::ocl::EvalError, both om::ocl::Error; nothing else escapes.
class Interpreter {
public:
    explicit Interpreter(ObjectModel& model);

    ObjectModel& model() const { return model_; }
    Environment& environment() { return environment_; }
    const Environment& environment() const { return environment_; }
    OperationRegistry& operations() { return operations_; }
    const OperationRegistry& operations() const { return operations_; }

    // The parsed expression of a text, parsed on first use and kept.
    std::shared_ptr<const Expression> parse(const QString& text);

    Value evaluate(const QString& text, const Value& self, const Variables& variables = {},
                   ReadObserver* observer = nullptr);
    Value evaluate(const Expression& expression, const Value& self, const Variables& variables = {},
                   ReadObserver* observer = nullptr);

private:
    ObjectModel& model_;
    Environment environment_;
    OperationRegistry operations_;
    QHash<QString, std::shared_ptr<const Expression>> cache_;
};

// Bounds the work of the evaluations on this thread while it lives: every expression node evaluated counts one
// step, in the evaluations of derived members an evaluation causes too. The step past the bound fails the
// evaluation (EvalError), and so does every step after it until the bound goes. An inner bound replaces an outer
// one while it lives.
//
//   om::ocl::StepLimit limit(1000000);
//   interpreter.evaluate(clientText, self);   // an endless or huge evaluation stops with an EvalError
class StepLimit {
public:
    explicit StepLimit(qint64 steps);
    ~StepLimit();
    StepLimit(const StepLimit&) = delete;
    StepLimit& operator=(const StepLimit&) = delete;
    // Steps left (negative once the bound was passed).
    static qint64 Remaining();

private:
    bool outerActive_;
    qint64 outerRemaining_;
};

// Helpers shared by the operations.
QString ValueAsText(EvalContext& ctx, const Value& value);
// The default text of a value, as "asString" gives it, outside an evaluation: for the result of one.
QString ValueAsText(Interpreter& interpreter, const Value& value);
bool IsKindOf(const ObjectModel& model, const Value& value, ClassRef cls);

}  // namespace om::ocl
