/*
 * Computes members derived by expressions and caches each value per object and lower-cased member
 * name until something it read changes. An evaluation runs with a Recorder that notes the members
 * and extents read, and value() then subscribes to each of them. The first change reported reaches
 * invalidate(), which drops the value with all its subscriptions and calls onInvalidated; the next
 * value() evaluates afresh. Subscriptions are cancelled through the interpreter's model, which
 * must therefore still exist when this object is destroyed.
 */
#include "platform/objectmodel/ocl/DerivedMembers.h"

#include <QSet>

namespace om::ocl {

namespace {

// Collects what one evaluation reads, without repeats.
class Recorder : public ReadObserver {
public:
    void memberRead(ObjectRef object, MemberRef member) override {
        // An expression reading one member of an object a thousand times leads to one
        // subscription.
        if (seenMembers.insert({quintptr(object.p), quintptr(member.p)})) members.push_back({object, member});
    }
    void extentRead(ClassRef cls) override {
        if (!seenClasses.contains(quintptr(cls.p))) {
            seenClasses.insert(quintptr(cls.p));
            classes.push_back(cls);
        }
    }
    struct Read {
        ObjectRef object;
        MemberRef member;
    };
    std::vector<Read> members;
    std::vector<ClassRef> classes;

private:
    struct PairSet {
        QSet<QPair<quintptr, quintptr>> set;
        // Tells whether the pair was new, which QSet's own insert does not.
        bool insert(QPair<quintptr, quintptr> p) {
            if (set.contains(p)) return false;
            set.insert(p);
            return true;
        }
    } seenMembers;
    QSet<quintptr> seenClasses;
};

}  // namespace

DerivedMembers::DerivedMembers(Interpreter& interpreter) : interpreter_(interpreter) {}

DerivedMembers::~DerivedMembers() {
    // The listeners capture this, so none may stay registered once it is gone.
    for (Entry& e : entries_) dropSubscriptions(e);
}

void DerivedMembers::define(ClassRef cls, const QString& member, const QString& expression) {
    definitions_.insert({quintptr(cls.p), member.toLower()}, interpreter_.parse(expression));
}

const Expression* DerivedMembers::definition(ClassRef cls, const QString& member) const {
    const QString name = member.toLower();
    // The nearest definition wins: one given for a subclass hides its superclass's for objects of
    // that subclass.
    for (ClassRef c = cls; c; c = interpreter_.model().superClass(c)) {
        auto it = definitions_.constFind({quintptr(c.p), name});
        if (it != definitions_.constEnd()) return it->get();
    }
    return nullptr;
}

void DerivedMembers::dropSubscriptions(Entry& entry) {
    for (quint64 id : entry.subscriptions) interpreter_.model().unsubscribe(id);
    entry.subscriptions.clear();
}

Value DerivedMembers::value(ObjectRef object, const QString& member) {
    const Key key{quintptr(object.p), member.toLower()};
    Entry& entry = entries_[key];
    if (entry.valid) return entry.value;
    ObjectModel& model = interpreter_.model();
    const Expression* expression = definition(model.classOf(object), member);
    if (!expression)
        throw EvalError(QStringLiteral("%1.%2 has no derivation").arg(model.className(model.classOf(object)), member),
                        QString(), 0);
    // Still computing means this call came from inside the member's own evaluation, as when A
    // reads B and B reads A; going on would recurse without end.
    if (entry.computing)
        throw EvalError(QStringLiteral("the derivation of %1.%2 depends on itself: \"%3\"")
                            .arg(model.className(model.classOf(object)), member, expression->text()),
                        expression->text(), 0);
    entry.computing = true;
    Recorder recorder;
    Value result;
    ++evaluations_;
    try {
        result = interpreter_.evaluate(*expression, Value(object), {}, &recorder);
    } catch (...) {
        // Looked up again because nested reads may have moved the entry. Left set, the flag would
        // make the next read report a circle.
        entries_[key].computing = false;
        throw;
    }
    // The evaluation may have added entries (derived members it read): look the entry up again.
    Entry& done = entries_[key];
    done.computing = false;
    dropSubscriptions(done);
    // Stays true when nothing was read, so a constant expression is evaluated once and kept.
    bool subscribed = true;
    auto stale = [this, object, name = key.second] { invalidate(object, name); };
    for (const auto& read : recorder.members) {
        const quint64 id = model.subscribeMember(read.object, read.member, stale);
        if (id == 0) subscribed = false;
        else done.subscriptions.push_back(id);
    }
    for (ClassRef cls : recorder.classes) {
        const quint64 id = model.subscribeExtent(cls, stale);
        if (id == 0) subscribed = false;
        else done.subscriptions.push_back(id);
    }
    // A model that cannot tell changes gets a fresh value on every read.
    done.valid = subscribed;
    done.value = result;
    if (!subscribed) dropSubscriptions(done);
    return result;
}

void DerivedMembers::invalidate(ObjectRef object, const QString& memberName) {
    // A copy: the name may belong to the listener that is being dropped below.
    const QString member = memberName;
    auto it = entries_.find({quintptr(object.p), member.toLower()});
    // Several subscriptions may report the same change; only the first finds the entry valid.
    if (it == entries_.end() || !it->valid) return;
    it->valid = false;
    it->value = Value();
    dropSubscriptions(*it);
    // Called last, with the entry already invalid, so a listener that reads the member at once
    // gets a new value.
    if (onInvalidated) onInvalidated(object, member);
}

void DerivedMembers::forget(ObjectRef object) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Keys hold the object's address, so an entry left behind could answer for a later object
        // at the same address.
        if (it.key().first == quintptr(object.p)) {
            dropSubscriptions(*it);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace om::ocl
