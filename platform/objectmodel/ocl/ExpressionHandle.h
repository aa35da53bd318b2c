#pragma once

#include "platform/objectmodel/ocl/Interpreter.h"

#include <functional>
#include <memory>
#include <vector>

namespace om::ocl {

// An expression evaluated on a root value with its variables, kept until anything the evaluation read (a
// member of some object, the extent of a class), the root, a variable or the expression changes: what a
// window's list or grid shows.
//
//   ExpressionHandle h(interpreter, "parts->filterOnType(Material)->select(visible)->orderby(name)");
//   h.setRoot(Value(group));
//   h.onStale = [&] { view.refresh(); };   // told once per kept value that goes stale
//   for (const Value& row : h.value().elements()) ...
class ExpressionHandle {
public:
    explicit ExpressionHandle(Interpreter& interpreter, const QString& expression = {});
    ~ExpressionHandle();
    ExpressionHandle(const ExpressionHandle&) = delete;
    ExpressionHandle& operator=(const ExpressionHandle&) = delete;

    // Parses at once: a ParseError leaves the handle's previous expression in place.
    void setExpression(const QString& expression);
    const QString& expression() const { return text_; }
    void setRoot(const Value& root);
    const Value& root() const { return root_; }
    void setVariable(const QString& name, const Value& value);

    // The value, computed again when stale. Without an expression the value is the root.
    Value value();
    bool isStale() const { return !valid_; }
    // Makes the kept value stale (a reload, a change the model does not report).
    void invalidate();
    // Lets go of every object it holds (its root, its variables, its value) and of its subscriptions, without
    // telling anyone: the system those objects belong to is about to go. The expression stays.
    void release();

    std::function<void()> onStale;
    int evaluations() const { return evaluations_; }

private:
    void dropSubscriptions();

    Interpreter& interpreter_;
    QString text_;
    std::shared_ptr<const Expression> expression_;
    Value root_;
    Variables variables_;
    Value value_;
    bool valid_ = false;
    int evaluations_ = 0;
    std::vector<quint64> subscriptions_;
    // Outlives the handle in listeners the model still holds: a late notification finds it cleared.
    std::shared_ptr<ExpressionHandle*> self_;
};

}  // namespace om::ocl
