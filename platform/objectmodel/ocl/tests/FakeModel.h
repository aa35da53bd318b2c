/*
 * Declares a model whose objects are owned by the model and handed out as plain references or as
 * untyped refs that wrap their address. Callers build classes and data through the add, create and
 * set methods, and the interpreter reads the same data through the ObjectModel overrides. Classes,
 * members and objects are never removed while the model lives, so those addresses stay valid and
 * serve as keys throughout. The model also owns the interpreter and the derived members that work
 * on it.
 */
#pragma once

// A small in-memory object model for the interpreter's tests and benchmark: classes with single
// inheritance, attributes, single and multi links, derived members through DerivedMembers, change
// notification, identity numbers and persistence states.
#include "platform/objectmodel/ocl/DerivedMembers.h"
#include "platform/objectmodel/ocl/Interpreter.h"
#include "platform/objectmodel/ocl/ObjectModel.h"

#include <QHash>
#include <QMap>
#include <QString>

#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace om::ocl::testing {

class FakeModel : public ObjectModel {
public:
    // Identified by its address, not its name. An inherited member is one shared Member for all
    // subclasses.
    struct Member {
        QString name;
        MemberKind kind;
        // When true, reads are computed by DerivedMembers and the values stored in the object are
        // not consulted.
        bool derived = false;
    };
    struct Class {
        QString name;
        // Null for a root class, which ends every walk up the chain.
        Class* super = nullptr;
        std::vector<std::unique_ptr<Member>> members;
    };
    struct Object {
        Class* cls = nullptr;
        // A member with no entry reads as a default Value.
        QHash<const Member*, Value> attributes;
        // The pointers do not own their targets; objects_ does. Single links use the same list,
        // and reading one takes the first entry.
        QHash<const Member*, std::vector<Object*>> links;
        QString id;  // database identifier text
        PersistenceState state = PersistenceState::Current;
        // Cleared by destroy while the object itself is kept.
        bool existing = true;
        // Limits what allLoadedObjects returns. A caller can clear it to mimic an object not yet
        // fetched, and allInstances sets it again.
        bool loaded = true;
        qint64 identity = 0;
    };

    FakeModel();
    ~FakeModel() override;

    Class& addClass(const QString& name, const QString& superName = {});
    Member& addMember(const QString& className, const QString& name, MemberKind kind);
    // A member derived by the expression (attribute or link as its kind says).
    Member& addDerived(const QString& className, const QString& name, MemberKind kind, const QString& expression);

    // An empty id makes an unsaved object, which findByAttribute does not return.
    Object& create(const QString& className, const QString& id = {});
    void set(Object& o, const QString& member, const Value& v);
    void setLink(Object& o, const QString& member, Object* target);
    void addLink(Object& o, const QString& member, Object& target);
    void destroy(Object& o);

    ObjectRef ref(const Object& o) const { return ObjectRef{&o}; }
    Value val(const Object& o) const { return Value(ref(o)); }
    // Undoes ref(). Dropping const is valid because create allocates every object as non-const. A
    // null reference gives a null pointer.
    static Object* obj(ObjectRef r) { return const_cast<Object*>(static_cast<const Object*>(r.p)); }

    Interpreter& ocl() { return interpreter_; }
    DerivedMembers& derived() { return derived_; }
    // This counter and the next only grow, so a test can compare them before and after a query to
    // see how the interpreter fetched its objects.
    int allInstancesCalls = 0;
    int findByAttributeCalls = 0;

    // ObjectModel
    ClassRef findClass(const QString& name) const override;
    QString className(ClassRef cls) const override;
    ClassRef superClass(ClassRef cls) const override;
    ClassRef classOf(ObjectRef object) const override;
    MemberRef findMember(ClassRef cls, const QString& name) const override;
    QString memberName(MemberRef member) const override;
    Value readAttribute(ObjectRef object, MemberRef member) override;
    ObjectRef readSingleLink(ObjectRef object, MemberRef member) override;
    void readMultiLink(ObjectRef object, MemberRef member, std::vector<ObjectRef>& out) override;
    void allInstances(ClassRef cls, std::vector<ObjectRef>& out) override;
    void allLoadedObjects(ClassRef cls, std::vector<ObjectRef>& out) override;
    void findByAttribute(ClassRef cls, const QString& attribute, const Value& value, std::vector<ObjectRef>& out) override;
    QString objectIdText(ObjectRef object) const override;
    PersistenceState persistenceState(ObjectRef object) const override;
    bool isExisting(ObjectRef object) const override;
    qint64 identityNumber(ObjectRef object) const override;
    ObjectRef objectByIdentity(qint64 number) const override;
    ObjectRef objectByDatabaseId(qint64 id) override;
    ObjectRef createObject(ClassRef cls) override;
    void writeMember(ObjectRef object, MemberRef member, const Value& value) override;
    quint64 subscribeMember(ObjectRef object, MemberRef member, Listener listener) override;
    quint64 subscribeExtent(ClassRef cls, Listener listener) override;
    void unsubscribe(quint64 id) override;

private:
    Class* classNamed(const QString& name) const;
    const Member* memberNamed(const Class* cls, const QString& name) const;
    void notifyMember(const Object* o, const Member* m);
    void notifyExtent(const Class* cls);

    std::deque<std::unique_ptr<Class>> classes_;
    // Each object has its own allocation, so adding more does not move it. Creation order is kept,
    // and queries return objects in that order.
    std::deque<std::unique_ptr<Object>> objects_;
    qint64 nextIdentity_ = 1000;
    quint64 nextSubscription_ = 1;
    struct Subscription {
        const void* object;  // null for an extent
        const void* target;  // member or class
        Listener listener;
    };
    // Holds the listeners by id. It must stay in step with byTarget_: subscribing adds to both and
    // unsubscribe removes from both.
    std::map<quint64, Subscription> subscriptions_;
    // Finds subscription ids by (object, member), or (null, class) for an extent. Several
    // subscriptions may share one key.
    QMultiHash<QPair<const void*, const void*>, quint64> byTarget_;
    // Declared after the containers and before derived_, which is constructed with a reference to
    // it. Members are destroyed in reverse order, so derived_ goes first and the subscription
    // tables outlive both.
    Interpreter interpreter_;
    DerivedMembers derived_;
};

}  // namespace om::ocl::testing
