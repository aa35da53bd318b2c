/*
 * Evaluates an expression against a root and keeps the result until something the evaluation read
 * changes. value() runs the interpreter with a HandleReads observer, then subscribes one listener
 * to each member and class extent it recorded. That listener, like a new root, variable or
 * expression, ends in invalidate(), which drops the value and its subscriptions and calls onStale
 * if a value was kept. The next value() starts over.
 */
#include "platform/objectmodel/ocl/ExpressionHandle.h"

#include <QSet>

namespace om::ocl {

namespace {

// What one evaluation of a handle read, without repeats.
class HandleReads : public ReadObserver {
public:
    void memberRead(ObjectRef object, MemberRef member) override {
        const QPair<quintptr, quintptr> key{quintptr(object.p), quintptr(member.p)};
        if (seen.contains(key)) return;
        seen.insert(key);
        members.push_back({object, member});
    }
    void extentRead(ClassRef cls) override {
        if (seenClasses.contains(quintptr(cls.p))) return;
        seenClasses.insert(quintptr(cls.p));
        classes.push_back(cls);
    }
    std::vector<std::pair<ObjectRef, MemberRef>> members;
    std::vector<ClassRef> classes;

private:
    QSet<QPair<quintptr, quintptr>> seen;
    QSet<quintptr> seenClasses;
};

}  // namespace

ExpressionHandle::ExpressionHandle(Interpreter& interpreter, const QString& expression)
    : interpreter_(interpreter), self_(std::make_shared<ExpressionHandle*>(this)) {
    if (!expression.isEmpty()) setExpression(expression);
}

// Both steps matter: clearing the pointer turns a listener already being called into a no-op, and
// unsubscribing stops later calls.
ExpressionHandle::~ExpressionHandle() {
    *self_ = nullptr;
    dropSubscriptions();
}

void ExpressionHandle::setExpression(const QString& expression) {
    // Parsing comes first because it can throw; text_, the kept value and the subscriptions are
    // then still untouched.
    expression_ = expression.isEmpty() ? nullptr : interpreter_.parse(expression);
    text_ = expression;
    invalidate();
}

void ExpressionHandle::setRoot(const Value& root) {
    // The kind is compared too, so a root that compares equal but is of another kind still
    // replaces the old one.
    if (root == root_ && root.kind() == root_.kind()) return;
    root_ = root;
    invalidate();
}

void ExpressionHandle::setVariable(const QString& name, const Value& value) {
    if (const Value* old = variables_.find(name); old && *old == value && old->kind() == value.kind()) return;
    variables_.set(name, value);
    invalidate();
}

void ExpressionHandle::dropSubscriptions() {
    for (quint64 id : subscriptions_) interpreter_.model().unsubscribe(id);
    subscriptions_.clear();
}

void ExpressionHandle::invalidate() {
    dropSubscriptions();
    const bool wasValid = valid_;
    valid_ = false;
    value_ = Value();
    if (wasValid && onStale) {
        // The local copy keeps the callable alive if the callback replaces onStale or destroys the
        // handle; no member is touched after the call.
        const auto notify = onStale;
        notify();
    }
}

void ExpressionHandle::release() {
    dropSubscriptions();
    root_ = Value();
    variables_ = Variables();
    value_ = Value();
    valid_ = false;
}

Value ExpressionHandle::value() {
    if (valid_) return value_;
    if (!expression_) return root_;
    HandleReads reads;
    ++evaluations_;
    Value result = interpreter_.evaluate(*expression_, root_, variables_, &reads);
    dropSubscriptions();
    ObjectModel& model = interpreter_.model();
    std::weak_ptr<ExpressionHandle*> weak = self_;
    auto stale = [weak] {
        if (auto p = weak.lock(); p && *p) (*p)->invalidate();
    };
    bool subscribed = true;
    for (const auto& [object, member] : reads.members) {
        const quint64 id = model.subscribeMember(object, member, stale);
        // A zero id means no subscription was made. One such id is enough to leave the value
        // unkept.
        subscribed = subscribed && id != 0;
        if (id) subscriptions_.push_back(id);
    }
    for (ClassRef cls : reads.classes) {
        const quint64 id = model.subscribeExtent(cls, stale);
        subscribed = subscribed && id != 0;
        if (id) subscriptions_.push_back(id);
    }
    // A model that cannot tell of every change gets a fresh evaluation on every read.
    if (subscribed) {
        value_ = result;
        valid_ = true;
    } else {
        dropSubscriptions();
    }
    return result;
}

}  // namespace om::ocl
