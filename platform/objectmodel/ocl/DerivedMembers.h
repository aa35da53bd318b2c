#pragma once

#include "platform/objectmodel/ocl/Interpreter.h"

#include <QHash>
#include <QPair>

#include <functional>
#include <memory>
#include <vector>

namespace om::ocl {

// Members derived by expressions. A value is computed on first read, kept, and dropped when anything
// its evaluation read (a member of some object, the extent of a class) changes; the next read computes
// it again. Each expression is parsed once, when it is defined.
//
// The model reads a derived member through value(); it reports changes of the members it holds to the
// listeners it was given by subscribeMember(), including changes of derived members, which this class
// announces through onInvalidated.
class DerivedMembers {
public:
    explicit DerivedMembers(Interpreter& interpreter);
    ~DerivedMembers();
    DerivedMembers(const DerivedMembers&) = delete;
    DerivedMembers& operator=(const DerivedMembers&) = delete;

    // Declares the member derived by the expression on the class and its subclasses; a definition on a
    // subclass overrides it there. Throws ParseError for an expression that does not parse.
    void define(ClassRef cls, const QString& member, const QString& expression);
    // The expression deriving the member for objects of the class, or null.
    const Expression* definition(ClassRef cls, const QString& member) const;

    // The member's value for the object.
    Value value(ObjectRef object, const QString& member);
    // Drops the kept value (and tells onInvalidated); the next read computes it again.
    void invalidate(ObjectRef object, const QString& member);
    // Drops every value kept for an object that goes away.
    void forget(ObjectRef object);

    // Called when a kept value becomes stale, so that the model tells the readers of that member.
    std::function<void(ObjectRef object, const QString& member)> onInvalidated;

    // Number of evaluations so far (what a test of "recomputed only when needed" counts).
    int evaluations() const { return evaluations_; }

private:
    struct Entry {
        Value value;
        bool valid = false;
        bool computing = false;
        std::vector<quint64> subscriptions;
    };
    using Key = QPair<quintptr, QString>;
    void dropSubscriptions(Entry& entry);

    Interpreter& interpreter_;
    QHash<QPair<quintptr, QString>, std::shared_ptr<const Expression>> definitions_;
    QHash<Key, Entry> entries_;
    int evaluations_ = 0;
};

}  // namespace om::ocl
