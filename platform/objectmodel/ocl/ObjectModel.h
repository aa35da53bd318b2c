#pragma once

#include "platform/objectmodel/ocl/Value.h"

#include <QString>

#include <functional>
#include <vector>

namespace om::ocl {

enum class MemberKind { None, Attribute, SingleLink, MultiLink };

// A member of a class as the model describes it: an attribute, a single link or a multi link.
struct MemberRef {
    const void* p = nullptr;
    MemberKind kind = MemberKind::None;
    explicit operator bool() const { return p != nullptr; }
    friend bool operator==(MemberRef a, MemberRef b) { return a.p == b.p; }
};

// Persistence states of an object, numbered as the expression operation persistenceState reports them.
enum class PersistenceState { Current = 0, Modified = 1, Invalid = 2, Transient = 3, Other = 4 };

// Told of every member and class extent an evaluation reads, so that a derived value can subscribe to
// exactly what it depends on.
class ReadObserver {
public:
    virtual ~ReadObserver() = default;
    virtual void memberRead(ObjectRef object, MemberRef member) = 0;
    virtual void extentRead(ClassRef cls) = 0;
};

// What the interpreter needs of an object model. The runtime implements it by an adapter; tests use a
// small in-memory model. Names of classes and members are matched without regard to case, as the
// expressions of the model write them in any case ("gost_mat", "GOST_MAT", "Gost_Mat").
class ObjectModel {
public:
    virtual ~ObjectModel() = default;
    // Unique to the model for the process's life: a parsed tree, shared between interpreters, keeps the members it
    // found with the model they were found in.
    quint64 serial() const { return serial_; }

    // Classes.
    virtual ClassRef findClass(const QString& name) const = 0;
    virtual QString className(ClassRef cls) const = 0;
    virtual ClassRef superClass(ClassRef cls) const = 0;
    virtual ClassRef classOf(ObjectRef object) const = 0;
    bool isKindOf(ClassRef cls, ClassRef ancestor) const;

    // Members: found on the class or one of its ancestors. A name written in the exact case of a member
    // is preferred to one that matches only without regard to case.
    virtual MemberRef findMember(ClassRef cls, const QString& name) const = 0;
    virtual QString memberName(MemberRef member) const = 0;

    // Reading members. Derived members are computed by the model (which may use the interpreter).
    virtual Value readAttribute(ObjectRef object, MemberRef member) = 0;
    virtual ObjectRef readSingleLink(ObjectRef object, MemberRef member) = 0;
    virtual void readMultiLink(ObjectRef object, MemberRef member, std::vector<ObjectRef>& out) = 0;

    // Extents: allInstances makes the whole class present (it may load it from the database);
    // allLoadedObjects answers the objects already in memory. Both include the subclasses' objects.
    virtual void allInstances(ClassRef cls, std::vector<ObjectRef>& out) = 0;
    virtual void allLoadedObjects(ClassRef cls, std::vector<ObjectRef>& out) = 0;

    // Objects of a class (and subclasses) whose attribute equals a value. The default scans allInstances;
    // a runtime with a database answers it by a query with the value as a bound parameter.
    virtual void findByAttribute(ClassRef cls, const QString& attribute, const Value& value,
                                 std::vector<ObjectRef>& out);
    // Whether findByAttribute answers for this attribute and value by a query instead of a scan. The
    // interpreter then evaluates "Class.allInstances->select(attribute = value)" through findByAttribute,
    // without making the whole extent present; the answer must be what the select would give. Default: no.
    virtual bool queriesAttribute(ClassRef cls, MemberRef attribute, const Value& value) const;

    // Identity and state.
    virtual QString objectIdText(ObjectRef object) const = 0;        // the database identifier as text
    virtual PersistenceState persistenceState(ObjectRef object) const = 0;
    virtual bool isExisting(ObjectRef object) const = 0;              // not deleted, not being deleted
    virtual qint64 identityNumber(ObjectRef object) const = 0;       // stable for the process's life
    virtual ObjectRef objectByIdentity(qint64 number) const = 0;     // a live object only, else none
    virtual ObjectRef objectByDatabaseId(qint64 id) = 0;
    // The text of an object where an expression needs one (asString, asCommaList).
    virtual QString objectText(ObjectRef object, int representation) const;

    // Creating objects and assigning attributes and single links, for the lookups that create what they do
    // not find. The defaults raise: a read-only model creates nothing.
    virtual ObjectRef createObject(ClassRef cls);
    virtual void writeMember(ObjectRef object, MemberRef member, const Value& value);

    // Change notification, for derived values that subscribe to what they read. A model that offers none
    // returns 0 and its derived values are recomputed on every read. A listener may unsubscribe itself or
    // others while it is called: the model calls copies of the listeners it holds.
    using Listener = std::function<void()>;
    virtual quint64 subscribeMember(ObjectRef object, MemberRef member, Listener listener);
    virtual quint64 subscribeExtent(ClassRef cls, Listener listener);
    virtual void unsubscribe(quint64 id);

private:
    static quint64 NextSerial();
    const quint64 serial_ = NextSerial();
};

}  // namespace om::ocl
