#pragma once
// The raw side of persistence: object contents records that hold member values by member index, the content
// interfaces through which a value is read and written, the value space that finds contents by object id, and the
// persistence adapters that give code below the business classes a typed, named view of one object's contents.

#include "platform/objectmodel/Model.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace om {

// One member's value in an object contents record; the content interfaces below derive from it.
class MemberContent {
public:
    virtual ~MemberContent() = default;
};

class StringContent : public virtual MemberContent {
public:
    static QString interfaceName() { return QStringLiteral("IBoldStringContent"); }
    virtual QString asString() const = 0;
    virtual void setAsString(const QString& value) = 0;
};

// Integer attributes, and Boolean ones as 0 and 1.
class IntegerContent : public virtual MemberContent {
public:
    static QString interfaceName() { return QStringLiteral("IBoldIntegerContent"); }
    virtual qint32 asInteger() const = 0;
    virtual void setAsInteger(qint32 value) = 0;
};

class FloatContent : public virtual MemberContent {
public:
    static QString interfaceName() { return QStringLiteral("IBoldFloatContent"); }
    virtual double asFloat() const = 0;
    virtual void setAsFloat(double value) = 0;
};

class BlobContent : public virtual MemberContent {
public:
    static QString interfaceName() { return QStringLiteral("IBoldBlobContent"); }
    virtual QByteArray asBlob() const = 0;
    virtual void setAsBlob(const QByteArray& value) = 0;
};

// A single link: the object id of the linked object, or none.
class ObjectIdRef : public virtual MemberContent {
public:
    static QString interfaceName() { return QStringLiteral("IBoldObjectIdRef"); }
    virtual std::optional<qint64> id() const = 0;
    virtual void setFromId(std::optional<qint64> id) = 0;
};

// A multi link: the object ids of the linked objects.
class ObjectIdListRef : public virtual MemberContent {
public:
    static QString interfaceName() { return QStringLiteral("IBoldObjectIdListRef"); }
    virtual std::vector<qint64> ids() const = 0;
    virtual void setIds(const std::vector<qint64>& ids) = 0;
};

// The values of one object's members, by member index (inherited members first, as the class numbers them).
class ObjectContents {
public:
    virtual ~ObjectContents() = default;
    virtual qint64 objectId() const = 0;
    virtual MemberContent* memberValue(int index) = 0;
};

// Holds object contents; looks them up by object id (look-up only, nothing is created).
class ValueSpace {
public:
    virtual ~ValueSpace() = default;
    virtual std::shared_ptr<ObjectContents> contents(qint64 id) = 0;
};

// The base adapter: the object contents, the class it stands for and the value space holding the contents. It has
// no interface id of its own; the generated adapter of each class answers for its class's interface and its
// ancestors'. Generated adapters add accessors only, no data.
class PersistenceAdapter {
public:
    PersistenceAdapter(std::shared_ptr<ObjectContents> contents, const ClassInfo* cls, std::shared_ptr<ValueSpace> space)
        : m_contents(std::move(contents)), m_class(cls), m_space(std::move(space)) {}
    virtual ~PersistenceAdapter() = default;

    ObjectContents* Contents() const { return m_contents.get(); }
    const ClassInfo* classInfo() const { return m_class; }
    virtual bool Supports(const QUuid& iid) const { Q_UNUSED(iid); return false; }
    virtual QString AdapterClassName() const { return QStringLiteral("TBoldObjectPersistenceAdapter"); }

protected:
    // The content of a member through the interface its kind needs; a value that lacks it raises
    // "<adapter>.Get_M_<member>: Invalid interface... does not support <interface>".
    template <class C> C* content(int index, QStringView member) const {
        C* c = dynamic_cast<C*>(m_contents->memberValue(index));
        if (!c) invalidInterface(member, C::interfaceName());
        return c;
    }
    // A new adapter of the declared target class over the linked object's contents; none for an empty link or a
    // linked object whose contents the value space does not hold.
    template <class A> std::shared_ptr<A> readLink(int index, QStringView member) const {
        const std::optional<qint64> id = content<ObjectIdRef>(index, member)->id();
        if (!id) return nullptr;
        std::shared_ptr<ObjectContents> target = m_space->contents(*id);
        if (!target) return nullptr;
        return std::make_shared<A>(std::move(target), otherEndClass(index), m_space);
    }
    void writeLink(int index, QStringView member, const PersistenceAdapter* target);
    const ClassInfo* otherEndClass(int index) const;

private:
    [[noreturn]] void invalidInterface(QStringView member, const QString& interfaceName) const;
    std::shared_ptr<ObjectContents> m_contents;
    const ClassInfo* m_class;
    std::shared_ptr<ValueSpace> m_space;
};

// The interface `I` (a generated adapter class) of an adapter, or none when the adapter does not answer for it.
template <class I> std::shared_ptr<I> queryInterface(const std::shared_ptr<PersistenceAdapter>& adapter) {
    if (!adapter || !adapter->Supports(I::IID())) return nullptr;
    return std::dynamic_pointer_cast<I>(adapter);
}

// The registry of adapter classes by model class name.
class AdapterRegistry {
public:
    using Factory = std::function<std::shared_ptr<PersistenceAdapter>(std::shared_ptr<ObjectContents>, const ClassInfo*,
                                                                       std::shared_ptr<ValueSpace>)>;
    template <class A> void add() {
        m_factories[A::ModelClassName()] = [](std::shared_ptr<ObjectContents> c, const ClassInfo* cls,
                                              std::shared_ptr<ValueSpace> s) -> std::shared_ptr<PersistenceAdapter> {
            return std::make_shared<A>(std::move(c), cls, std::move(s));
        };
    }
    int count() const { return int(m_factories.size()); }
    // The adapter registered under the name of `cls`, or the base adapter when none is.
    std::shared_ptr<PersistenceAdapter> create(std::shared_ptr<ObjectContents> contents, const ClassInfo* cls,
                                               std::shared_ptr<ValueSpace> space) const;

private:
    std::map<QString, Factory> m_factories;
};

// Object contents held in memory, with a content of the right kind for each member of a class (derived members and
// link-objects lists hold a bare value that supports no content interface).
class MemoryContents : public ObjectContents {
public:
    MemoryContents(const ClassInfo& cls, qint64 id);
    qint64 objectId() const override { return m_id; }
    MemberContent* memberValue(int index) override;
    // Replaces one member's value (to hold a value of another kind than the member's).
    void replace(int index, std::unique_ptr<MemberContent> value);

private:
    qint64 m_id;
    std::vector<std::unique_ptr<MemberContent>> m_values;
};

class MemoryValueSpace : public ValueSpace {
public:
    std::shared_ptr<ObjectContents> contents(qint64 id) override;
    std::shared_ptr<MemoryContents> add(const ClassInfo& cls, qint64 id);

private:
    std::map<qint64, std::shared_ptr<ObjectContents>> m_contents;
};

class Object;
class System;

// Object contents over a live object of an object system: what the outside persistence hands its handlers. Reads
// take the member's value as held, without fetching it; writes load the value (the member becomes Current, the
// object does not become dirty). Links are given by database ids of objects the system holds.
class LiveContents : public ObjectContents {
public:
    explicit LiveContents(Object& object);
    ~LiveContents() override;
    qint64 objectId() const override;
    MemberContent* memberValue(int index) override;
    Object& object() const { return m_object; }

private:
    Object& m_object;
    std::vector<std::unique_ptr<MemberContent>> m_values;  // made on first use
};

// The value space of an object system: contents of the objects it holds, found by database id.
class LiveValueSpace : public ValueSpace {
public:
    explicit LiveValueSpace(System& system) : m_system(system) {}
    std::shared_ptr<ObjectContents> contents(qint64 id) override;

private:
    System& m_system;
};

}  // namespace om
