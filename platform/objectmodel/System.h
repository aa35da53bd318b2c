#pragma once
// The object system: the live objects of one activated type system.
//
// Using the runtime:
//   auto types = om::TypeSystem::build(descriptionText, &generatedCode);  // errors are recorded, not thrown
//   om::System system(types);                                             // refuses a type system with errors
//   om::Object* o = system.create(u"Material");                           // or system.create<TMaterial>()
//   o->set(u"name", QStringLiteral("Steel"));                             // names ignore case
//   QString n = o->get(u"NAME").toString();                               // om::Value is the variant of values
//   o->list(u"substitutes").add(other);                                   // both ends and link objects kept
//   o->deleteObject();                                                    // hooks, cascades, links removed
// Generated classes (T<Class>) add typed accessors (name(), setName(), substitutes() as TMaterialList) that check
// the member's name, position and kind against the type system.
//
// Plug-in points: ExpressionEvaluator (model expressions), PersistenceController (members not yet loaded, link-objects
// lists of loaded objects included; class extents and lookups by attribute for the expression interpreter),
// setOutsideReader (members of partially external classes), SystemObserver (every change, with old values and
// link positions: undo, persistence, windows), Subscriber (one member's next change).

#include "platform/objectmodel/BlockArena.h"
#include "platform/objectmodel/Object.h"
#include "platform/objectmodel/OpenTable.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace om {

// Room for `more` entries besides those held, in a vector or a hash table told of many additions ahead: never less
// than twice what it holds, so that such hints given again and again cost no more than growing as the entries come.
template <class Container>
void reserveMore(Container& container, size_t more) {
    const size_t wanted = container.size() + more;
    if constexpr (requires { container.capacity(); }) {
        if (wanted > container.capacity()) container.reserve(std::max(wanted, 2 * container.size()));
    } else {
        if (double(wanted) > double(container.bucket_count()) * double(container.max_load_factor()))
            container.reserve(std::max(wanted, 2 * container.size()));
    }
}

class System {
public:
    // Activates `types`; a type system with errors refuses with "Unable to activate system. ...".
    explicit System(std::shared_ptr<const TypeSystem> types);
    ~System();
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    const TypeSystem& typeSystem() const { return *m_types; }

    // Creates a new object (initial values, then its CompleteCreate). Abstract classes refuse.
    Object* create(const ClassInfo& cls);
    Object* create(QStringView className);
    template <class T> T* create() { return static_cast<T*>(create(T::ModelClassName())); }

    // Deletes an object: observers are told, its PrepareDelete runs, the targets of its cascading ends and its link
    // objects are deleted, every link is removed at both ends. An object never stored is freed; a stored one stays,
    // Deleted and dirty, until the persistence calls markSaved.
    void deleteObject(Object* object);

    // Undo support: while retaining, deleted objects that were never stored are kept (Deleted, in no extent) instead
    // of freed, so that restoreObject can bring one back with its attribute values; its links come back through
    // addLink as the undo replays them. purgeDeleted frees what is kept.
    void setRetainDeleted(bool retain) { m_retainDeleted = retain; }
    void restoreObject(Object* object);
    void purgeDeleted();

    // Objects of a class and its subclasses (deleted ones excluded), in no particular order.
    std::vector<Object*> allInstances(const ClassInfo& cls) const;
    // What a persistence may read with `object`'s member in one go: the object, then up to `count` - 1 other stored
    // objects of exactly its class that have not read `member` yet either (objects just loaded, unloaded ones), the
    // next ones in the extent after it. Looks at a bounded stretch of the extent and subscribes nothing.
    std::vector<Object*> unreadAlike(Object& object, const MemberInfo& member, size_t count) const;
    int objectCount() const;
    // The serial the next object made will get: serials grow, so objects made after this call have it or a later one.
    quint64 nextSerial() const { return m_nextSerial; }
    Object* objectByDbId(qint64 dbId) const;
    Object* objectByKey(QStringView key) const;  // "P<id>" or "M<serial>"

    // Dirty tracking: new, changed and deleted objects of persistent classes.
    int dirtyCount() const { return int(m_dirty.size() - m_dirtyHoles); }
    std::vector<Object*> dirtyObjects() const;
    // `visit` for each dirty object in the order of dirtyObjects, without copying the list (a save of a hundred
    // thousand objects reads it several times); `visit` must not change what is dirty.
    template <class Visit> void forEachDirty(Visit&& visit) const {
        for (Object* o : m_dirty)
            if (o) visit(o);
    }
    // After a save: the object is Current with the given database id; a deleted object is freed.
    void markSaved(Object* object, qint64 dbId);
    // markSaved for each of the objects with its id (`idOf` is asked before the object is marked); the dirty list
    // then loses them all in one pass, keeping the order of what stays.
    void markSaved(const std::vector<Object*>& objects, const std::function<qint64(const Object*)>& idOf);

    // Loading (persistence): an object read from the database is Current, runs no CompleteCreate and has its
    // members Invalid until given or fetched.
    Object* loadObject(const ClassInfo& cls, qint64 dbId);
    // Room for `count` more objects by database id, and in the extent of `cls` when given: a read of a hundred
    // thousand rows then makes the table of ids once, where growing it as they come moves every object met so far a
    // dozen times.
    void reserveLoaded(size_t count, const ClassInfo* cls = nullptr) {
        m_byDbId.reserve(std::max(m_byDbId.size() + count, 2 * m_byDbId.size()));
        if (cls) reserveMore(m_extents[size_t(cls->index)], count);
    }
    // About `count` objects are about to change one after another (a status given to a hundred thousand objects):
    // the dirty list and the observers (an undo log) make room for them once, where growing as they come moves what
    // they hold again and again. A hint: more or fewer changes may follow.
    void expectChanges(size_t count);
    // Partially external classes: an object that the outside source names and the database does not hold yet. It
    // has no database id, runs no CompleteCreate and is told to no observer; its stored members hold their initial
    // values and its external members are unread (the outside reader gives them on first use). It is not dirty
    // until one of its members changes; then the next save writes it like a new object.
    Object* loadOutsideObject(const ClassInfo& cls);
    // The member is read again on its next use (through the outside reader or the persistence); the value it holds
    // stays until then, and a changed member keeps its value. Derived members that read it are told.
    void refetch(Object* object, const MemberInfo& member);
    // Unloads a stored object that holds no unsaved change (what a direct write to the database left stale): its
    // stored attributes are let go and read again through the persistence on their next use, the values derived by
    // expressions are let go too, and every derivation and subscriber that read one of its members hears of it.
    // The object keeps its identity, its links at both ends and its place in its extent, so every pointer to it
    // stays valid. Refused (false, nothing changes) for an object that is new, deleted, changed, of a transient
    // class, or deriving a member right now, and for one with members kept outside (of a partially external class or
    // one given an outside reader): the code that keeps them reads the object's held values (heldValue), which an
    // unload would leave null.
    bool unloadObject(Object* object);
    // Takes back what memory changed of an object and was not stored, after a save that failed: a new object goes
    // (as deleteObject leaves it), a deleted stored object comes back, and a stored object counts as read again:
    // it leaves the dirty objects, its members lose their changed state and its stored attributes are read anew
    // from the persistence (unloadObject) where that may be done. Links are not read again: the undo that ran before has put them back.
    void discardChanges(Object* object);
    // discardChanges of every new object, in one walk of the dirty objects: each goes with what it takes along (its
    // parts); stored objects are left as they are.
    void discardNewObjects();
    // Lets a stored object go from memory as a saved deletion does, without asking the persistence: what the
    // database no longer holds (another program deleted it). The object is deleted (its hooks and cascades run, as
    // in the program that deleted it), then it and every stored object that deletion deleted are freed; what the
    // hooks changed in other objects is discarded. Nothing of it is left to be written.
    void forgetObject(Object* object);
    void setLoadedValue(Object* object, const MemberInfo& member, Value value);
    // Sets a loaded single link without any check of the linked object's class (and without its opposite end).
    void setLoadedLink(Object* object, const MemberInfo& member, Object* target);
    void setLoadedLinks(Object* object, const MemberInfo& member, const std::vector<Object*>& targets);

    // The value a member holds now, without fetching or deriving it (persistence writing an object out): null for
    // a member not read yet, an unloaded object's stored attributes included until read again; heldList answers
    // no objects for a list not read yet or let go (a derived list of an unloaded object). A reader that may meet
    // such an object reads through get() or the list instead.
    // A member of another class than the object's (or one above it) is refused with an Error.
    Value heldValue(Object* object, const MemberInfo& member) const;
    // heldValue without the copy: good until the object's member changes (a null value for a list).
    const Value& heldValueRef(Object* object, const MemberInfo& member) const;
    std::vector<Object*> heldList(Object* object, const MemberInfo& member) const;

    // Plug-ins.
    void setExpressionEvaluator(ExpressionEvaluator* evaluator) { m_evaluator = evaluator; }
    ExpressionEvaluator* expressionEvaluator() const { return m_evaluator; }
    void setPersistence(PersistenceController* persistence) { m_persistence = persistence; }
    PersistenceController* persistence() const { return m_persistence; }
    // Members read from an outside source (partially external classes): `reader` gives them their values through
    // setLoadedValue when first read, for objects of `cls` and its subclasses; before the persistence is asked.
    using OutsideReader = std::function<void(Object&, const MemberInfo&)>;
    void setOutsideReader(const ClassInfo& cls, OutsideReader reader);
    void addObserver(SystemObserver* observer);
    void removeObserver(SystemObserver* observer);

    // Subscriptions: `subscriber` hears the next change of the member (once).
    void subscribe(Object& object, const MemberInfo& member, Subscriber& subscriber);
    // The derivation running now becomes stale when an object of `cls` (or a subclass) is created or deleted.
    void subscribeToExtent(const ClassInfo& cls);
    // The subscriptions to the extent of `cls` kept now (what waits for its next creation or deletion).
    size_t extentSubscriptionCount(const ClassInfo& cls) const;
    // The derivation running now becomes stale when `member` of `object` changes; the member is neither read nor
    // fetched (a query found the objects whose value it compared).
    void subscribeToMember(Object& object, const MemberInfo& member);

    // Links, maintained at both ends. `index` -1 appends.
    void addLink(Object* owner, const MemberInfo& role, Object* target, int index = -1);
    void removeLink(Object* owner, const MemberInfo& role, Object* target);
    void setSingleLink(Object* owner, const MemberInfo& role, Object* target);

private:
    friend class Object;
    friend class ObjectList;
    friend struct Derivation;
    struct Entry;
    // Subscribes a running derivation (its object's `token`, its `member` and `generation`) to `list`, the
    // subscriptions of a member or of an extent: once, however often the derivation reads; those of values since
    // derived again or gone are let go whenever the list would grow, so that it stays as long as its live readers.
    template <class List>
    static void subscribeRunning(List& list, SubscriberToken* token, int member, quint32 generation);
    void connect(Object* a, const MemberInfo* r, Object* b, int index);
    void disconnect(Object* a, const MemberInfo* r, Object* b);
    void attach(Object* a, const MemberInfo* r, Object* b, int index);
    void setHeldLink(Object* a, const MemberInfo& r, Object* b);
    void detach(Object* a, const MemberInfo* r, Object* b);
    void linkObjectEnds(Object* linkObject, bool add);
    void checkTarget(const MemberInfo& role, Object* target) const;
    void changed(Object* object, const MemberInfo& member);
    void invalidate(Object* object, const MemberInfo& member);
    struct Invalidation;
    void loaded(Object* object, const MemberInfo& member);
    void fire(const Entry& entry, Object* object, const MemberInfo& member);
    // fire without passing the news on: the object whose derived member (the entry's) went stale, whose subscribers
    // are to hear of it next; null when none did (an outside subscriber heard it, or the subscription was spent).
    Object* fireOne(const Entry& entry, Object* object, const MemberInfo& member);
    void subscribeToExtentConst(const ClassInfo& cls) const;
    void markModified(Object* object, const MemberInfo& member);
    // Initial values of a new object's held members; `outsideUnread`: external members are left to be read.
    void initialiseMembers(Object* object, bool outsideUnread);
    void notifyExtent(const ClassInfo* cls);
    void free(Object* object);
    void addDirty(Object* object);
    void removeDirty(Object* object);
    Object* instantiate(const ClassInfo& cls);
    // The members unloadObject visits, by class: its stored attributes, its derived members and, of those, the
    // ones derived by expressions.
    struct UnloadPlan {
        std::vector<int> attributes;
        std::vector<int> derived;
        std::vector<int> expressions;
        bool keptOutside = false;  // the class or one above it is partially external
    };
    const UnloadPlan& unloadPlan(const ClassInfo& cls);
    // What initialiseMembers gives a new object of a class, by class: the state bytes of its held members (as made
    // by create, and as loaded from outside, its external members left to be read), the initial values of its held
    // values, and the chunks of values that hold an attribute (made at once; the others on first use).
    struct InitPlan {
        std::vector<quint8> createdFlags;
        std::vector<quint8> outsideFlags;
        std::vector<Value> values;
        std::vector<size_t> chunks;
    };
    const InitPlan& initPlan(const ClassInfo& cls);

    // The blocks of held members of the objects: a freed block kept for the next object of its size; all freed
    // with the system.
    BlockArena m_arena{BlockArena::Options{256 * 1024, alignof(Value), false}};  // every block holds values first
    // The objects' own records (those the factories make), apart from their members: records made one after the other
    // lie close together, as they do on the heap, so that a pass over many objects (a long list's index of positions,
    // a save's passes) reads few cache lines a page.
    BlockArena m_objectArena{BlockArena::Options{256 * 1024, alignof(Value), false}};

    std::shared_ptr<const TypeSystem> m_types;
    std::vector<std::vector<Object*>> m_extents;  // by class index
    mutable std::vector<std::vector<Entry>> m_extentSubscribers;
    std::vector<Object*> m_dirty;  // in the order they became dirty, until one leaves
    // During a batch of markSaved, an object leaving the dirty list leaves a hole (null) there, closed at the batch's
    // end: its last object swapped into its place would be one more object read from memory for each one saved.
    bool m_dirtyBatch = false;
    size_t m_dirtyHoles = 0;
    std::vector<std::unique_ptr<UnloadPlan>> m_unloadPlans;  // by class index, made on first use
    std::vector<std::unique_ptr<InitPlan>> m_initPlans;      // by class index, made on first use
    std::vector<Object*> m_retained;  // deleted, never stored, kept for restoreObject
    bool m_retainDeleted = false;
    // The stored objects by database id.
    struct IdTraits {
        using Key = qint64;
        using Mapped = Object*;
        static constexpr qint64 kEmpty = std::numeric_limits<qint64>::min();
        // Ids in runs of 64 stand in neighbouring slots (a read of many rows makes them in the order of their ids), the
        // runs spread over the array by Fibonacci hashing.
        static size_t home(qint64 id, quint8 shift) {
            return size_t((quint64(id >> 6) * 0x9E3779B97F4A7C15ull) >> shift) + size_t(id & 63);
        }
    };
    OpenTable<IdTraits> m_byDbId;
    std::vector<SystemObserver*> m_observers;
    std::unordered_map<const ClassInfo*, OutsideReader> m_outsideReaders;
    ExpressionEvaluator* m_evaluator = nullptr;
    PersistenceController* m_persistence = nullptr;
    quint64 m_nextSerial = 1;
    quint64 m_outsideTold = 0;  // notifications of outside subscribers so far
    std::vector<Invalidation>* m_invalidations = nullptr;  // the stack of the invalidation running, if one is
};

}  // namespace om
