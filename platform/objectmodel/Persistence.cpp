/*
 * Connects persistence adapters to the values of an object's members, either stored in memory or
 * passed through to a live object. An adapter asks its contents for a member by index and casts
 * the result to the interface it needs, so the concrete type picked for each member decides which
 * accessors work. Two parallel factories make that choice, one for values kept in the record
 * itself and one for values that read and load through the object's system. Links travel as object
 * ids, which a value space turns back into contents.
 */
#include "platform/objectmodel/Persistence.h"

#include "platform/objectmodel/System.h"

namespace om {

// Must throw: `content` calls this on a failed cast and would otherwise go on to return a null
// pointer that its callers dereference.
void PersistenceAdapter::invalidInterface(QStringView member, const QString& interfaceName) const {
    throw Error(QStringLiteral("%1.Get_M_%2: Invalid interface... does not support %3")
                    .arg(AdapterClassName(), member.toString(), interfaceName));
}

void PersistenceAdapter::writeLink(int index, QStringView member, const PersistenceAdapter* target) {
    ObjectIdRef* ref = content<ObjectIdRef>(index, member);
    // Only the target's id is kept, and a null target empties the link. The target's contents need
    // not be in this adapter's value space, but `readLink` then finds no object.
    ref->setFromId(target ? std::optional<qint64>(target->Contents()->objectId()) : std::nullopt);
}

const ClassInfo* PersistenceAdapter::otherEndClass(int index) const {
    // The class the model declares for the link, which may be an ancestor of the linked object's
    // own class.
    return m_class->memberAt(index)->target;
}

std::shared_ptr<PersistenceAdapter> AdapterRegistry::create(std::shared_ptr<ObjectContents> contents,
                                                            const ClassInfo* cls,
                                                            std::shared_ptr<ValueSpace> space) const {
    // The match is on the exact class name and ancestors are not tried. A class without a factory
    // gets the base adapter, whose `Supports` is false for every interface, so `queryInterface`
    // gives none.
    auto it = m_factories.find(cls->name);
    if (it == m_factories.end()) return std::make_shared<PersistenceAdapter>(std::move(contents), cls, std::move(space));
    return it->second(std::move(contents), cls, std::move(space));
}

namespace {

// Has no content interface, so a cast to one fails and the adapter raises its error.
struct MemoryBare : MemberContent {};

struct MemoryString : StringContent {
    QString v;
    QString asString() const override { return v; }
    void setAsString(const QString& value) override { v = value; }
};

struct MemoryInteger : IntegerContent {
    qint32 v = 0;
    qint32 asInteger() const override { return v; }
    void setAsInteger(qint32 value) override { v = value; }
};

struct MemoryFloat : FloatContent {
    double v = 0;
    double asFloat() const override { return v; }
    void setAsFloat(double value) override { v = value; }
};

struct MemoryBlob : BlobContent {
    QByteArray v;
    QByteArray asBlob() const override { return v; }
    void setAsBlob(const QByteArray& value) override { v = value; }
};

struct MemoryIdRef : ObjectIdRef {
    std::optional<qint64> v;
    std::optional<qint64> id() const override { return v; }
    void setFromId(std::optional<qint64> id) override { v = id; }
};

struct MemoryIdListRef : ObjectIdListRef {
    std::vector<qint64> v;
    std::vector<qint64> ids() const override { return v; }
    void setIds(const std::vector<qint64>& ids) override { v = ids; }
};

std::unique_ptr<MemberContent> contentFor(const MemberInfo& m) {
    // Tested before the kind, since a derived member or a link-objects list may also be a single
    // or multi link and would otherwise get a writable id content.
    if (m.isDerived() || m.isLinkObjects) return std::make_unique<MemoryBare>();
    if (m.kind == MemberKind::SingleLink) return std::make_unique<MemoryIdRef>();
    if (m.kind == MemberKind::MultiLink) return std::make_unique<MemoryIdListRef>();
    switch (m.type) {
    case AttributeType::Integer:
    case AttributeType::Boolean: return std::make_unique<MemoryInteger>();
    case AttributeType::Double: return std::make_unique<MemoryFloat>();
    case AttributeType::Blob: return std::make_unique<MemoryBlob>();
    default: return std::make_unique<MemoryString>();
    }
}

}  // namespace

MemoryContents::MemoryContents(const ClassInfo& cls, qint64 id) : m_id(id) {
    // One value per member, in the class's order, so that a position here is the member index.
    for (const MemberInfo* m : cls.members) m_values.push_back(contentFor(*m));
}

MemberContent* MemoryContents::memberValue(int index) {
    // Null here ends in the same adapter error as a value of the wrong kind.
    if (index < 0 || size_t(index) >= m_values.size()) return nullptr;
    return m_values[size_t(index)].get();
}

// The index must be within the class's members. The old value is destroyed, so a pointer got
// earlier from `memberValue` for it is no longer valid.
void MemoryContents::replace(int index, std::unique_ptr<MemberContent> value) { m_values[size_t(index)] = std::move(value); }

std::shared_ptr<ObjectContents> MemoryValueSpace::contents(qint64 id) {
    auto it = m_contents.find(id);
    return it == m_contents.end() ? nullptr : it->second;
}

std::shared_ptr<MemoryContents> MemoryValueSpace::add(const ClassInfo& cls, qint64 id) {
    auto c = std::make_shared<MemoryContents>(cls, id);
    // Contents already held under this id are replaced; whoever shares the old record keeps it,
    // detached from the space.
    m_contents[id] = c;
    return c;
}

// ---- live contents ----

namespace {

// Stores references and no value, so it must not outlive the object or the member info.
struct LiveMember {
    Object& object;
    const MemberInfo& member;
    Value held() const { return object.objectSystem().heldValue(&object, member); }
    void load(const Value& v) const { object.objectSystem().setLoadedValue(&object, member, v); }
};

struct LiveString : StringContent, LiveMember {
    LiveString(Object& o, const MemberInfo& m) : LiveMember{o, m} {}
    QString asString() const override { return held().toString(); }
    void setAsString(const QString& value) override { load(Value(value)); }
};

struct LiveInteger : IntegerContent, LiveMember {
    LiveInteger(Object& o, const MemberInfo& m) : LiveMember{o, m} {}
    qint32 asInteger() const override { return held().toInt(); }
    void setAsInteger(qint32 value) override {
        // A Boolean member is loaded as a bool, not a number: 0 gives false, 1 and 2 both give
        // true.
        load(member.type == AttributeType::Boolean ? Value(value != 0) : Value(value));
    }
};

struct LiveFloat : FloatContent, LiveMember {
    LiveFloat(Object& o, const MemberInfo& m) : LiveMember{o, m} {}
    double asFloat() const override { return held().toDouble(); }
    void setAsFloat(double value) override { load(Value(value)); }
};

struct LiveBlob : BlobContent, LiveMember {
    LiveBlob(Object& o, const MemberInfo& m) : LiveMember{o, m} {}
    QByteArray asBlob() const override { return held().toBytes(); }
    void setAsBlob(const QByteArray& value) override { load(Value(value)); }
};

struct LiveIdRef : ObjectIdRef, LiveMember {
    LiveIdRef(Object& o, const MemberInfo& m) : LiveMember{o, m} {}
    std::optional<qint64> id() const override {
        Object* target = held().toObject();
        // A linked object with a negative database id reads the same as an empty link.
        if (!target || target->dbId() < 0) return std::nullopt;
        return target->dbId();
    }
    void setFromId(std::optional<qint64> id) override {
        System& system = object.objectSystem();
        // An id the system does not hold loads an empty link; nothing is fetched or created for
        // it. Only this end is set, not the other end's member.
        system.setLoadedLink(&object, member, id ? system.objectByDbId(*id) : nullptr);
    }
};

struct LiveIdListRef : ObjectIdListRef, LiveMember {
    LiveIdListRef(Object& o, const MemberInfo& m) : LiveMember{o, m} {}
    std::vector<qint64> ids() const override {
        std::vector<qint64> out;
        for (Object* o : object.objectSystem().heldList(&object, member))
            if (o->dbId() >= 0) out.push_back(o->dbId());
        return out;
    }
    void setIds(const std::vector<qint64>& ids) override {
        System& system = object.objectSystem();
        std::vector<Object*> targets;
        for (qint64 id : ids)
            if (Object* o = system.objectByDbId(id)) targets.push_back(o);
        system.setLoadedLinks(&object, member, targets);
    }
};

std::unique_ptr<MemberContent> liveContentFor(Object& o, const MemberInfo& m) {
    if (m.isDerived() || m.isLinkObjects) return std::make_unique<MemoryBare>();
    if (m.kind == MemberKind::SingleLink) return std::make_unique<LiveIdRef>(o, m);
    if (m.kind == MemberKind::MultiLink) return std::make_unique<LiveIdListRef>(o, m);
    switch (m.type) {
    case AttributeType::Integer:
    case AttributeType::Boolean: return std::make_unique<LiveInteger>(o, m);
    case AttributeType::Double: return std::make_unique<LiveFloat>(o, m);
    case AttributeType::Blob: return std::make_unique<LiveBlob>(o, m);
    default: return std::make_unique<LiveString>(o, m);
    }
}

}  // namespace

LiveContents::LiveContents(Object& object) : m_object(object), m_values(size_t(object.classInfo().memberCount())) {}
LiveContents::~LiveContents() = default;

qint64 LiveContents::objectId() const { return m_object.dbId(); }

MemberContent* LiveContents::memberValue(int index) {
    if (index < 0 || index >= m_object.classInfo().memberCount()) return nullptr;
    auto& v = m_values[size_t(index)];
    if (!v) v = liveContentFor(m_object, *m_object.classInfo().memberAt(index));
    return v.get();
}

std::shared_ptr<ObjectContents> LiveValueSpace::contents(qint64 id) {
    Object* o = m_system.objectByDbId(id);
    return o ? std::make_shared<LiveContents>(*o) : nullptr;
}

}  // namespace om
