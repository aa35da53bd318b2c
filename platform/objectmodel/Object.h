#pragma once
// Objects of the object-model runtime: typed member storage, links kept consistent at both ends, derived members
// that are never read stale, creation and deletion hooks, persistence states and dirty tracking.

#include "platform/objectmodel/Model.h"
#include "platform/objectmodel/OpenTable.h"

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace om {

class Object;
class ObjectList;
class System;

// Held values come in chunks of this many: an object whose members a list reads one column at a time makes the chunk
// of that column's member alone, not a value for each of the class's members.
inline constexpr size_t kHeldChunk = 8;

namespace detail {
struct DerivationFrame;
// The derivation running on this thread (Object.cpp): members read while one runs are subscribed for it.
extern constinit thread_local DerivationFrame* t_derivation;
}  // namespace detail

struct ObjectInit {
    const ClassInfo* cls = nullptr;
    System* system = nullptr;
    // The object's held block, made with its record by `new (init)`; taken by the object's constructor.
    mutable quint8* held = nullptr;
};

// The persistence state of an object or of one of its members.
//   Transient: never stored (transient class or member).  Modified: changed or new, not yet saved.
//   Current: as stored.  Invalid: not fetched yet (read from the persistence on first use).  Deleted: deleted,
//   its deletion not yet saved.
enum class PersistenceState { Current, Modified, Invalid, Transient, Deleted };

// A counted reference to one of the runtime's shared structures (chains of parents, subscription tokens): `T` keeps
// its count in `refs` and frees itself in `T::release` when the last reference goes. An object system and what it
// shares are used on one thread, so the counts are plain integers.
template <class T> class Counted {
public:
    constexpr Counted() = default;
    Counted(std::nullptr_t) {}
    // Takes a structure just made (count 0) or adds a reference to a counted one.
    explicit Counted(T* p) : m_p(p) {
        if (m_p) ++m_p->refs;
    }
    Counted(const Counted& other) : m_p(other.m_p) {
        if (m_p) ++m_p->refs;
    }
    Counted(Counted&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    Counted& operator=(Counted other) noexcept {
        std::swap(m_p, other.m_p);
        return *this;
    }
    ~Counted() {
        if (m_p) reset();  // a reference moved away costs a test
    }
    void reset() {
        if (m_p && --m_p->refs == 0) T::release(m_p);
        m_p = nullptr;
    }
    // Gives the reference up without counting it off (the caller counts it off).
    T* take() {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    friend bool operator==(const Counted& a, const Counted& b) { return a.m_p == b.m_p; }
    friend bool operator==(const Counted& a, std::nullptr_t) { return a.m_p == nullptr; }

private:
    T* m_p = nullptr;
};

// A list that is one object followed by the objects of another such list (the chain of parents of a tree node):
// the list below a node shares the list of the node above instead of copying it. Null is the empty list.
struct ObjectChain {
    Object* head = nullptr;
    Counted<const ObjectChain> tail;
    mutable quint32 refs = 0;
    // Frees the node and, node by node rather than down the stack, the nodes above that no other list shares.
    static void release(const ObjectChain* chain);
    // Nodes come from a pool of the thread: a stale chain frees as many nodes as deriving it again makes.
    static void* operator new(std::size_t size);
    static void operator delete(void* node, std::size_t size);
};
using ChainRef = Counted<const ObjectChain>;
inline ChainRef makeChain(Object* head, ChainRef tail) { return ChainRef(new ObjectChain{head, std::move(tail)}); }

// What a subscription names: a derived member's owner (the member and generation are the subscription's) or an outside
// subscriber; cleared when either goes, so that a subscription left behind is ignored. An object's token is the
// record of its own subscriptions too (its `Extra`), so that a derivation reads one record of the object.
struct SubscriberToken {
    Object* object = nullptr;
    class Subscriber* subscriber = nullptr;
    quint32 refs = 0;
    bool ofObject = false;  // an object's record
    static void release(SubscriberToken* token);
};
using TokenRef = Counted<SubscriberToken>;

// The result of one derivation: a value (attributes, single links) or a list (multi links), the latter given either
// as `list` or as a `chain`.
struct Derivation {
    Object& self;
    const MemberInfo& member;
    Value value;
    std::vector<Object*> list;
    ChainRef chain;  // when set, the list derived (and `list` is not used)
    // The stale levels above that deriveChain derived itself, each as its own derivation would have (the evaluator
    // counts them with this one).
    size_t levelsAbove = 0;
    // Makes the member stale whenever anything that the dotted member path from `self` reaches changes
    // ("description.strings"). Members read during a derivation are subscribed without this call.
    void subscribe(QStringView path);
    // Derives the list as "link->union(link.member)", `member` being the one derived (the chain of parents of a
    // tree: "partOf->union(partOf.allParents)"): the object at the single link `link` followed by that object's own
    // list, shared rather than copied, so that a chain of N stale lists costs N steps. Reads and subscribes what the
    // expression reads. Answers false, deriving nothing, when the object above derives the member by another
    // expression (a subclass's own): the expression is evaluated then.
    bool deriveChain(const MemberInfo& link);

private:
    // Derives the stale levels above `above` from the top down; answers how many it derived without the evaluator.
    static size_t deriveStaleLevelsAbove(Object* above, const MemberInfo& link, const MemberInfo& own);
    // Derives `level`'s member `own` as `up` followed by `up`'s chain, `up` (its `link`) being derived as a chain
    // already: the subscriptions and the chain its derivation through the evaluator makes, without the evaluator;
    // in `node` (unused, count 0) when one is given.
    static void deriveLevel(Object* level, Object* up, const MemberInfo& link, const MemberInfo& own, ObjectChain* node);
};

// Receives the change notifications of the members it subscribed to (System::subscribe).
class Subscriber {
public:
    Subscriber();
    virtual ~Subscriber();
    Subscriber(const Subscriber&) = delete;
    Subscriber& operator=(const Subscriber&) = delete;
    // `object`'s `member` changed or may have changed (a derived member went stale). The subscription is spent:
    // subscribe again to hear of the next change.
    virtual void receive(Object& object, const MemberInfo& member) = 0;

private:
    friend class System;
    friend class Object;
    TokenRef m_token;
};

// Computes expression-derived members: the model-expression interpreter plugs in here. Members that the
// evaluation reads through this runtime are subscribed automatically; an evaluation that depends on the set of
// objects of a class calls System::subscribeToExtent.
class ExpressionEvaluator {
public:
    virtual ~ExpressionEvaluator() = default;
    virtual void evaluate(Derivation& derivation) = 0;
};

// The persistence plugs in here: it fetches members not loaded yet and the members read from an outside source.
class PersistenceController {
public:
    virtual ~PersistenceController() = default;
    // Must give the member its value through System::setLoadedValue / System::setLoadedLinks. A link-objects list
    // of a loaded object comes here too when it is read first (the persistence reads it with its role).
    virtual void fetchMember(Object& object, const MemberInfo& member) = 0;

    // The stored objects of a class and its subclasses are loaded into the system (once per class: later calls
    // do nothing). A persistence without extents loads nothing.
    virtual void loadExtent(const ClassInfo& cls) { Q_UNUSED(cls); }
    // Whether findByAttribute answers for `attribute` by a query (a stored attribute).
    virtual bool queriesAttribute(const ClassInfo& cls, const MemberInfo& attribute) const {
        Q_UNUSED(cls);
        Q_UNUSED(attribute);
        return false;
    }
    // The objects of the class (and subclasses) whose attribute equals `value`: the stored ones found by a query
    // with the value bound (never formatted into the statement), corrected by what memory holds. Called only for
    // attributes queriesAttribute accepts.
    virtual std::vector<Object*> findByAttribute(const ClassInfo& cls, const MemberInfo& attribute, const Value& value) {
        Q_UNUSED(cls);
        Q_UNUSED(attribute);
        Q_UNUSED(value);
        return {};
    }
};

// Hears every change of the object system (undo, persistence, windows).
class SystemObserver {
public:
    virtual ~SystemObserver() = default;
    virtual void objectCreated(Object&) {}
    virtual void objectDeleting(Object&) {}  // before its hooks run and its links are removed
    virtual void objectDeleted(Object&) {}   // links removed; freed right after when it was never stored
    virtual void objectRestored(Object&) {}  // a deleted object brought back (System::restoreObject)
    // An attribute or single link of `object` changed; `oldValue` is what it held before.
    virtual void memberChanged(Object&, const MemberInfo&, const Value& /*oldValue*/) {}
    virtual void linkInserted(Object&, const MemberInfo&, Object* /*target*/, int /*index*/) {}
    virtual void linkRemoved(Object&, const MemberInfo&, Object* /*target*/, int /*index*/) {}
    // About `count` objects are about to change one after another (System::expectChanges): room may be made for them.
    virtual void changesExpected(size_t /*count*/) {}
};

class Object {
public:
    explicit Object(const ObjectInit& init);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // An object made by `new (init) T(init)` (the system's factories) takes its memory from its system's arena of
    // object records: a hundred thousand objects read at once are no trips through the heap, and their memory is taken
    // in huge pages rather than first touched one page at a time. A plain `new T(init)` takes it from the heap.
    // `delete` gives either back where it came from; an object of the arena goes before its system.
    static void* operator new(std::size_t size, const ObjectInit& init);
    static void* operator new(std::size_t size);
    static void operator delete(void* object, std::size_t size);
    static void operator delete(void* object, const ObjectInit& init);  // a constructor that threw

    const ClassInfo& classInfo() const { return *m_class; }
    System& objectSystem() const { return *m_system; }
    bool isA(QStringView className) const;

    // Identity: `serial` is unique in memory for the life of the system, `dbId` is the database id (-1 until stored).
    quint64 serial() const { return m_serial; }
    qint64 dbId() const { return m_dbId; }
    // The text key of the object: "P" and the database id, or "M" and the serial of an object not yet stored.
    QString locatorKey() const;
    bool isNew() const { return m_dbId < 0; }
    bool isDeleted() const { return m_state == PersistenceState::Deleted; }
    PersistenceState persistenceState() const { return m_state; }
    // Answered in place for a held member (a save asks it of each member of every object it writes).
    PersistenceState memberState(int index) const {
        const MemberInfo& m = *m_class->members[size_t(index)];
        if (m_state == PersistenceState::Deleted) return PersistenceState::Deleted;
        if (m_state == PersistenceState::Transient || !m.persistent || m.isDerived() || m.isLinkObjects)
            return PersistenceState::Transient;
        const int at = m_class->slotMap[size_t(index)];
        const quint8 flags = at >= 0 ? heldFlags()[at] : derivedFlags(index);
        if (!(flags & kFetchedFlag)) return PersistenceState::Invalid;
        if (isNew() || (flags & kModifiedFlag)) return PersistenceState::Modified;
        return PersistenceState::Current;
    }
    // Asks the processor for the object's record, or for its members' state bytes, ahead of their use (forEachAhead).
    void prefetchRecord() const { __builtin_prefetch(this); }
    void prefetchState() const {
        if (m_held) __builtin_prefetch(m_held);
    }
    // Whether the member was changed since it was loaded or saved (a new object's members count only when set).
    bool memberModified(int index) const;

    // Generic member access, by index or by name (names ignore case). Unknown names raise the runtime's message.
    const MemberInfo& memberInfo(QStringView name) const;
    Value get(int index);
    Value get(QStringView name) { return get(memberInfo(name).index); }
    void set(int index, const Value& value);
    void set(QStringView name, const Value& value) { set(memberInfo(name).index, value); }
    Object* link(int index) { return get(index).toObject(); }
    ObjectList& list(int index);
    ObjectList& list(QStringView name) { return list(memberInfo(name).index); }

    // Deletes the object: hooks, cascades, link objects and links (System::deleteObject).
    void deleteObject();

    // Checks what generated code expects of a member: its name at `index`, of the expected kind. Generated code
    // names a member by the same literal at every access: a literal that fitted once is known by its address.
    const MemberInfo& checkedMember(int index, QStringView name, MemberShape shape) const {
        if (size_t(index) < m_class->members.size()) {
            const MemberInfo* m = m_class->members[size_t(index)];
            if (name.utf16() && m->checkedName(name.utf16(), shape)) return *m;
        }
        return checkMember(index, name, shape);
    }
    // The linked object of a single link after checking that it is an object of the model class `targetClass` or
    // of a subclass (generated code); another object raises an AssertionFailed.
    Object* checkedLink(int index, QStringView name, QStringView targetClass);

    // Hooks of the object-model framework, overridden by the hand-written behaviour of the business classes.
    // An override calls its ancestor's version first unless its class's behaviour says otherwise.
    virtual void CompleteCreate() {}
    virtual void PrepareDelete() {}
    virtual void ReceiveEventFromOwned(Object* originator, const MemberInfo& member) {
        Q_UNUSED(originator);
        Q_UNUSED(member);
    }
    virtual bool MayUpdate() { return true; }
    virtual void Destroy() {}
    // Code derivation: compute `d.value` (or `d.list`) and answer true; answer false for members the class does not
    // derive (an override hands those to its ancestor).
    virtual bool DeriveMember(Derivation& d) { Q_UNUSED(d); return false; }
    // Reverse derivation of a settable member: write `value` into the members it derives from and answer true.
    virtual bool ReverseDeriveMember(const MemberInfo& member, const Value& value) {
        Q_UNUSED(member);
        Q_UNUSED(value);
        return false;
    }

protected:
    // What get() answers, without the copy (a generated accessor converts it at once): valid until the object changes.
    const Value& readValue(const MemberInfo& member) {
        if (const Value* held = heldValueAtOnce(member.index)) return *held;
        return readMember(member.index, member);
    }

private:
    friend class System;
    const MemberInfo& checkMember(int index, QStringView name, MemberShape shape) const;
    friend class ObjectList;
    friend struct Derivation;
    friend struct SubscriberToken;
    struct Slot;
    struct Extra;
    // A held member's state byte and value, a derived member's slot (made, with the others of its chunk, when one of them is first used); valueOf and
    // flagsOf serve both kinds. A held multi link has no value.
    quint8& flagsOf(int index);
    Value& valueOf(int index);
    Value& derivedValueOf(int index);  // valueOf a member without a held value
    Slot& derivedSlot(int index);
    Slot* madeDerivedSlot(int index) const;  // the slot if its chunk is made, without making it
    Slot* makeDerivedChunk(size_t chunk);
    // Asks the processor ahead of a derivation of `derived` reading the held single link `link` (a long chain's levels
    // derived in turn): first for the object's tables (its record read already), then for the slot and the value.
    void prefetchTables() const;
    void prefetchSlotAndLink(int derived, int link) const;
    quint8* heldFlags() const { return m_held; }
    // Whether a held multi link's list is read from the store already.
    bool listFetched(const MemberInfo& member) const {
        const int at = m_class->slotMap[size_t(member.index)];
        return at >= 0 && (heldFlags()[at] & kFetchedFlag);
    }
    // The held block: the state bytes, rounded up to whole words, then the table of the held values' chunks.
    static size_t heldFlagBytes(const ClassInfo& c) { return (size_t(c.heldSlots) + 7) & ~size_t(7); }
    Value** heldChunks() const { return reinterpret_cast<Value**>(m_held + heldFlagBytes(*m_class)); }
    static size_t heldBlockBytes(const ClassInfo& c);
    Value* makeHeldChunk(size_t chunk);
    Value* makeHeldChunk(size_t chunk, const Value* initial);  // its values copied from `initial`
    quint8 derivedFlags(int index) const;  // flagsOf a member without a held state byte
    static constexpr quint8 kFetchedFlag = 1, kModifiedFlag = 2;  // the state byte's Fetched and Modified
    ObjectList& listOf(int index, const MemberInfo* member);  // the list of a multi link, made on first use
    ObjectList& derivedListOf(int index, const MemberInfo* member);  // listOf a derived one (kept in its slot)
    ObjectList** makeListChunk(size_t chunk);
    ObjectList* heldListOf(int index) const;                   // the list if made, without making it
    Extra& extra();
    void makeExtra();
    void track(int index);
    void ensureDerived(int index);
    void ensureFetched(int index);
    void fetch(int index);  // ensureFetched of a member not read yet
    // What get() reads (tracked, fetched or derived first), without the copy; null for a multi link.
    const Value& readMember(int index, const MemberInfo& member);
    // The held value of a member read outside a derivation when it is fetched and its chunk made, which is what
    // nearly every read finds: answered in place, without the calls of readMember (a list of codes or names reads
    // a few members of a hundred thousand objects). Null when readMember has to do more.
    const Value* heldValueAtOnce(int index) const {
        if (detail::t_derivation) return nullptr;
        const int at = m_class->valueMap[size_t(index)];
        if (at < 0 || !(heldFlags()[m_class->slotMap[size_t(index)]] & kFetchedFlag)) return nullptr;
        const Value* chunk = heldChunks()[size_t(at) / kHeldChunk];
        return chunk ? chunk + size_t(at) % kHeldChunk : nullptr;
    }
    void setAttribute(const MemberInfo& m, const Value& value);

    const ClassInfo* m_class;
    System* m_system;
    // Held members: their state bytes, then the table of their values in chunks of kHeldChunk, each chunk made when
    // one of its members is first used (System's arena). A read of a hundred thousand objects for one column makes
    // the chunk of that member alone, not a value for each of the class's members. The block itself lies after the
    // record of an object made by `new (init)`, else it is a block of the system's arena.
    quint8* m_held = nullptr;
    // Derived members, in chunks of kDerivedChunk slots, each made on the first use of one of its members and kept
    // (a slot never moves while the object lives); the table of chunks (System's arena) is made with the first.
    Slot** m_derived = nullptr;
    // Held multi links, by the class's list map, in chunks of kListChunk made on first use (a table of the chunks made
    // with the first); the tables and the lists are blocks of the system's arena, as the held block: coding a hundred
    // thousand objects makes a list or two of each of them, not as many trips through the heap and its fresh pages,
    // nor a table of all of their class's lists.
    ObjectList*** m_lists = nullptr;
    Extra* m_extra = nullptr;  // subscriptions and the like, made on first use; counted (a token of its readers)
    quint64 m_serial;
    qint64 m_dbId = -1;
    PersistenceState m_state = PersistenceState::Modified;
    int m_extentPos = -1;
    bool m_deleting = false;
    int m_dirtyPos = -1;  // position in the system's dirty list
};

// The index of a member, by its name, in the classes of objects met one after another: looked up when the class
// changes, not for each object of a run over thousands of one class.
class MemberIndex {
public:
    explicit MemberIndex(QStringView name) : m_name(name) {}
    int in(const Object& object) {
        if (&object.classInfo() != m_class) {
            m_index = object.memberInfo(m_name).index;
            m_class = &object.classInfo();
        }
        return m_index;
    }

private:
    QStringView m_name;
    const ClassInfo* m_class = nullptr;
    int m_index = -1;
};

// Before the use of objects[i] in a pass over many objects: asks for the records and state bytes of the objects
// some places ahead. A pass over a hundred thousand objects (a save) otherwise waits on memory for each object in
// turn, where these waits overlap.
inline void prefetchAhead(const std::vector<Object*>& objects, size_t i) {
    constexpr size_t kAhead = 8;
    if (i + 2 * kAhead < objects.size()) objects[i + 2 * kAhead]->prefetchRecord();
    if (i + kAhead < objects.size()) objects[i + kAhead]->prefetchState();
}

// `visit` for each object in turn, with prefetchAhead.
template <class Visit>
void forEachAhead(const std::vector<Object*>& objects, Visit&& visit) {
    for (size_t i = 0; i < objects.size(); ++i) {
        prefetchAhead(objects, i);
        visit(objects[i]);
    }
}

// Where each object of a long list stands (OpenTable): a list of a hundred thousand links is found in as few cache
// lines as a short one.
struct ListPositionTraits {
    using Key = const Object*;
    using Mapped = size_t;
    static constexpr const Object* kEmpty = nullptr;
    // The page of the object's address is spread over the whole array by Fibonacci hashing (the high bits of the
    // product), its place in the page kept as an offset from there: objects made one after the other, which a list
    // mostly gains one after the other, stand in neighbouring slots, so that filling the index of a long list
    // writes a few cache lines a page of objects instead of one at random for each object.
    static size_t home(const Object* object, quint8 shift) {
        const quint64 address = quint64(reinterpret_cast<quintptr>(object));
        return size_t(((address >> 12) * 0x9E3779B97F4A7C15ull) >> shift) + size_t((address >> 4) & 0xFF);
    }
};
class ListPositions {
public:
    bool active() const { return m_table.active(); }
    void reset() { m_table.reset(); }
    // Emptied and made ready for `count` objects.
    void clear(size_t count) { m_table.clear(count); }
    // The position of `object`, or -1.
    qint64 find(const Object* object) const {
        const size_t* pos = m_table.find(object);
        return pos ? qint64(*pos) : -1;
    }
    // Gives `object` the position `pos`, adding it when absent.
    void assign(const Object* object, size_t pos) { m_table.assign(object, pos); }
    void erase(const Object* object) { m_table.erase(object); }

private:
    [[no_unique_address]] OpenTable<ListPositionTraits> m_table;  // its padding left to the list's flags
};

// The objects of a multi link (or of a derived list). Lists keep insertion order. Changes to a member's list keep the
// opposite ends of the links consistent; a derived list is read-only.
class ObjectList {
public:
    ObjectList() = default;
    ObjectList(Object* owner, const MemberInfo* member)
        : m_owner(owner), m_member(member), m_derivedList(member && member->derivation != DerivationKind::None) {}
    // A copy is a standalone list of the same objects (a snapshot of a member's list).
    ObjectList(const ObjectList& other) { assignRaw(other.items()); }
    ObjectList& operator=(const ObjectList& other) {
        if (this != &other) {
            std::vector<Object*> items = other.items();
            m_owner = nullptr;
            m_member = nullptr;
            m_derivedList = false;
            assignRaw(std::move(items));
        }
        return *this;
    }

    int count() const;
    bool isEmpty() const { return count() == 0; }
    Object* at(int index) const;
    Object* operator[](int index) const { return at(index); }
    int indexOf(const Object* object) const;
    bool contains(const Object* object) const { return indexOf(object) >= 0; }
    std::vector<Object*>::const_iterator begin() const;
    std::vector<Object*>::const_iterator end() const;

    // Appends `object`; a null object is ignored, an object already listed stays where it is.
    void add(Object* object);
    // Inserts `object` at `index`; a null object is ignored.
    void insert(int index, Object* object);
    void remove(Object* object);
    void removeAt(int index) { remove(at(index)); }
    void clear();
    // Creates an object of the element class and appends it, as one step: when appending fails the new object is
    // discarded and the error passes on.
    Object* addNew();

    Object* owner() const { return m_owner; }
    const MemberInfo* member() const { return m_member; }
    const std::vector<Object*>& items() const {
        // A held list read outside a derivation, fetched and without holes: its storage as it is.
        if (!detail::t_derivation && !m_derivedList && !m_holes && (!m_owner || m_owner->listFetched(*m_member)))
            return m_items;
        return readItems();
    }
    // A derived list made as a chain (ObjectChain), read as items() reads it (derived first, subscribed) but without
    // laying the chain out; null when the list is not a chain or is empty. The caller holds the chain it is given,
    // whatever the list derives later.
    ChainRef sharedChain() const;

private:
    friend class System;
    friend class Object;
    friend struct Derivation;
    const std::vector<Object*>& readItems() const;  // items() tracked, fetched or derived first
    void checkWritable() const;
    // Storage. Long lists keep an index of positions and leave holes where links were removed, closed up before the
    // next read, so that removing many links one by one does not cost a scan and a shift each.
    const std::vector<Object*>& rawItems() const;
    bool rawContains(const Object* object) const { return rawFind(object) >= 0; }
    int rawFind(const Object* object) const;  // position in the storage, holes counted; -1 when absent
    int logicalIndexOf(const Object* object) const;
    int rawInsert(int index, Object* object);  // answers the position given
    // Removes `object`; answers whether it was there and, when `wantIndex`, its position before removal.
    bool rawRemove(const Object* object, bool wantIndex, int& index);
    void assignRaw(std::vector<Object*> items);
    // A derived list made as a chain keeps the chain in its owner's slot; the storage follows it when read.
    void sync() const;
    void compact() const;
    void rebuildIndex() const;

    // Laid out in 64 bytes (the flags in the index's padding): an object coded through a table makes four lists.
    Object* m_owner = nullptr;
    const MemberInfo* m_member = nullptr;
    mutable std::vector<Object*> m_items;
    mutable quint32 m_holes = 0;
    mutable quint32 m_syncedGeneration = 0;
    [[no_unique_address]] mutable ListPositions m_index;  // active for long lists only
    bool m_derivedList = false;
    mutable bool m_synced = false;  // the storage holds the derivation of m_syncedGeneration
};

}  // namespace om
