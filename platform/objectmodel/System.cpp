#include "platform/objectmodel/ObjectInternals.h"

#include <utility>
#include <algorithm>
#include <cstring>

namespace om {


System::System(std::shared_ptr<const TypeSystem> types) : m_types(std::move(types)) {
    if (!m_types->errors().isEmpty())
        throw Error(QStringLiteral("Unable to activate system. Initialization errors in StaticSystemTypeInfo:%1%2")
                        .arg(QStringLiteral("\n"), m_types->errors().join(u'\n')));
    m_extents.resize(m_types->classes().size());
    m_extentSubscribers.resize(m_types->classes().size());
    m_unloadPlans.resize(m_types->classes().size());
    m_initPlans.resize(m_types->classes().size());
}

System::~System() {
    // Every object is freed the way a single one is: its Destroy hook runs first. All hooks run before the first
    // object goes, so a hook may still read the objects it refers to. Deleted objects awaiting their save are in
    // no extent; they are collected while the dirty list can still be read.
    std::vector<Object*> all;
    for (Object* o : m_dirty)
        if (o->isDeleted()) all.push_back(o);
    all.insert(all.end(), m_retained.begin(), m_retained.end());
    for (auto& extent : m_extents) all.insert(all.end(), extent.begin(), extent.end());
    for (Object* o : all) {
        try {
            o->Destroy();
        } catch (...) {
            // a destructor cannot pass an error on; the object goes regardless
        }
    }
    for (Object* o : all) delete o;
}

Object* System::instantiate(const ClassInfo& cls) {
    ObjectInit init{&cls, this};
    const GeneratedCode* code = m_types->generatedCode();
    Object* o = code && code->create ? code->create(init) : nullptr;
    if (!o) o = new (init) Object(init);
    auto& extent = m_extents[size_t(cls.index)];
    o->m_extentPos = int(extent.size());
    extent.push_back(o);
    return o;
}

Object* System::create(QStringView className) {
    const ClassInfo* cls = m_types->classInfo(className);
    if (!cls) throw Error(QStringLiteral("Unknown class %1").arg(className));
    return create(*cls);
}

Object* System::create(const ClassInfo& cls) {
    if (cls.abstract) throw Error(QStringLiteral("Class %1 is abstract and has no objects").arg(cls.name));
    Object* o = instantiate(cls);
    initialiseMembers(o, false);
    o->m_state = cls.persistent ? PersistenceState::Modified : PersistenceState::Transient;
    if (cls.persistent) {
        addDirty(o);
    }
    for (SystemObserver* obs : m_observers) obs->objectCreated(*o);
    notifyExtent(&cls);
    o->CompleteCreate();
    return o;
}

const System::InitPlan& System::initPlan(const ClassInfo& cls) {
    std::unique_ptr<InitPlan>& plan = m_initPlans[size_t(cls.index)];
    if (plan) return *plan;
    plan = std::make_unique<InitPlan>();
    plan->createdFlags.assign(size_t(cls.heldSlots), 0);
    plan->outsideFlags.assign(size_t(cls.heldSlots), 0);
    plan->values.resize(size_t(cls.heldValues));
    std::vector<bool> chunkMade((size_t(cls.heldValues) + kHeldChunk - 1) / kHeldChunk, false);
    // Held members are the members not derived, each with a state byte; attributes hold a value too.
    for (const MemberInfo* m : cls.members) {
        if (m->derivation != DerivationKind::None) continue;  // derived members start stale, made on first read
        const size_t slot = size_t(cls.slotMap[size_t(m->index)]);
        plan->createdFlags[slot] = Fetched;
        plan->outsideFlags[slot] = m->external ? 0 : Fetched;
        if (m->kind != MemberKind::Attribute) continue;
        const size_t at = size_t(cls.valueMap[size_t(m->index)]);
        chunkMade[at / kHeldChunk] = true;
        Value& value = plan->values[at];
        if (m->hasInitial) {
            value = m->initial;
        } else if (!m->nullAllowed) {
            switch (m->type) {
            case AttributeType::Integer: value = Value(qint32(0)); break;
            case AttributeType::Double: value = Value(0.0); break;
            case AttributeType::Boolean: value = Value(false); break;
            case AttributeType::Blob: value = Value(QByteArray()); break;
            default: value = Value(QString()); break;
            }
        }
    }
    for (size_t chunk = 0; chunk < chunkMade.size(); ++chunk)
        if (chunkMade[chunk]) plan->chunks.push_back(chunk);
    return *plan;
}

void System::initialiseMembers(Object* o, bool outsideUnread) {
    // A class's members are walked once, for its plan: a new object copies its state bytes and the chunks of values
    // its attributes start with, not a member at a time.
    const InitPlan& plan = initPlan(*o->m_class);
    const std::vector<quint8>& flags = outsideUnread ? plan.outsideFlags : plan.createdFlags;
    if (!flags.empty()) std::memcpy(o->heldFlags(), flags.data(), flags.size());
    Value** chunks = o->heldChunks();
    for (const size_t chunk : plan.chunks) {
        const Value* initial = plan.values.data() + chunk * kHeldChunk;
        if (Value* made = chunks[chunk]) {
            // (made already: the values of its attributes are set, the others stay)
            const size_t count = std::min(kHeldChunk, plan.values.size() - chunk * kHeldChunk);
            for (size_t i = 0; i < count; ++i)
                if (initial[i].index() != 0) made[i] = initial[i];
        } else {
            o->makeHeldChunk(chunk, initial);
        }
    }
}

Object* System::loadOutsideObject(const ClassInfo& cls) {
    if (cls.abstract) throw Error(QStringLiteral("Class %1 is abstract and has no objects").arg(cls.name));
    Object* o = instantiate(cls);
    initialiseMembers(o, true);
    o->m_state = cls.persistent ? PersistenceState::Current : PersistenceState::Transient;
    notifyExtent(&cls);
    return o;
}

void System::refetch(Object* object, const MemberInfo& member) {
    if (member.isDerived() || member.isLinkObjects) return;
    quint8& flags = object->flagsOf(member.index);
    if (flags & Modified) return;
    flags = quint8(flags & ~Fetched);
    invalidate(object, member);
}

const System::UnloadPlan& System::unloadPlan(const ClassInfo& cls) {
    std::unique_ptr<UnloadPlan>& plan = m_unloadPlans[size_t(cls.index)];
    if (plan) return *plan;
    plan = std::make_unique<UnloadPlan>();
    for (const ClassInfo* c = &cls; c; c = c->superclass)
        if (c->external) plan->keptOutside = true;
    for (const MemberInfo* m : cls.members) {
        if (m->isDerived()) {
            plan->derived.push_back(m->index);
            if (m->derivation == DerivationKind::Expression && !m->bitSource) plan->expressions.push_back(m->index);
        } else if (m->persistent && m->kind == MemberKind::Attribute) {
            // Stored attributes return to the state loading gives them; links stay (a clean object's links are
            // what the database holds, corrected by memory), and so do members kept in memory only.
            plan->attributes.push_back(m->index);
        }
    }
    return *plan;
}

bool System::unloadObject(Object* o) {
    if (!o || o->isNew() || o->m_deleting || o->m_dirtyPos >= 0 || o->m_state != PersistenceState::Current ||
        !o->m_class->persistent)
        return false;
    const UnloadPlan& plan = unloadPlan(*o->m_class);
    // The code that keeps members outside reads what the object holds without fetching it (its outside key): an
    // object with members kept outside keeps its values.
    if (plan.keptOutside) return false;
    for (const ClassInfo* c = o->m_class; c; c = c->superclass)
        if (m_outsideReaders.count(c)) return false;
    const auto& members = o->m_class->members;
    // An object deriving one of its members now keeps what the derivation reads.
    if (o->m_derived && derivationRunning())
        for (int index : plan.derived)
            if (const Object::Slot* slot = o->madeDerivedSlot(index); slot && (slot->flags & Deriving)) return false;
    for (int index : plan.attributes) {
        quint8& flags = o->flagsOf(index);
        if (!(flags & Fetched)) continue;
        flags = quint8(flags & ~(Fetched | Modified));
        o->valueOf(index) = Value();
        invalidate(o, *members[size_t(index)]);
    }
    // What the derivations made of those attributes went stale through their subscriptions; the values of stale
    // expression members are let go (a member derived in code may keep what was assigned to it).
    if (o->m_derived)
        for (int index : plan.expressions) {
            Object::Slot* made = o->madeDerivedSlot(index);
            if (!made || (made->flags & DerivedValid)) continue;
            Object::Slot& slot = *made;
            if (slot.flags & ListSlot) {
                slot.multi.chain.reset();
                slot.flags &= quint8(~ChainHeld);
                if (ObjectList* list = o->heldListOf(index)) list->assignRaw({});
            } else {
                slot.value = Value();
            }
        }
    return true;
}

void System::discardChanges(Object* o) {
    if (!o) return;
    if (o->isNew()) {
        deleteObject(o);
        return;
    }
    if (o->isDeleted()) restoreObject(o);
    if (!o->m_class->persistent) return;
    removeDirty(o);
    o->m_state = PersistenceState::Current;
    quint8* flags = o->heldFlags();
    for (size_t i = 0, n = size_t(o->m_class->heldSlots); i < n; ++i) flags[i] &= quint8(~Modified);
    // Read anew from the store where there is one to read from.
    if (m_persistence) unloadObject(o);
}

void System::discardNewObjects() {
    // From the end of the list to its start: a deletion moves the list's last object into the place it empties, or
    // leaves a hole, so the objects behind the walk are those it has seen, and those ahead are still there to see.
    for (size_t at = m_dirty.size(); at > 0;) {
        at = std::min(at, m_dirty.size()) - 1;
        Object* o = m_dirty[at];
        if (o && o->isNew() && !o->isDeleted()) deleteObject(o);
        if (m_dirty.empty()) break;
    }
}

void System::forgetObject(Object* o) {
    if (!o || o->isNew()) return;
    std::unordered_set<Object*> before;
    for (Object* d : m_dirty)
        if (d) before.insert(d);
    deleteObject(o);
    // What the deletion left to be written: the deleted stored objects are freed as saved, other changes of it
    // are taken back.
    std::vector<Object*> deleted, changed;
    for (Object* d : m_dirty) {
        if (!d || before.count(d)) continue;
        (d->isDeleted() ? deleted : changed).push_back(d);
    }
    for (Object* d : changed) discardChanges(d);
    for (Object* d : deleted) markSaved(d, d->dbId());
}

Object* System::loadObject(const ClassInfo& cls, qint64 dbId) {
    if (Object* const* found = m_byDbId.find(dbId)) return *found;
    Object* o = instantiate(cls);
    m_byDbId.assign(dbId, o);
    o->m_dbId = dbId;
    o->m_state = cls.persistent ? PersistenceState::Current : PersistenceState::Transient;
    // Members of a stored association are fetched on first read, link-objects lists included: the persistence
    // reads a list of link objects with its role, so a list read before its role still holds the stored links.
    for (int index : cls.unstoredHeld) o->flagsOf(index) = Fetched;
    notifyExtent(&cls);
    return o;
}

void System::setLoadedValue(Object* object, const MemberInfo& member, Value value) {
    if (member.isMulti())
        throw Error(QStringLiteral("%1.%2 is a list: its loaded links are given as a list")
                        .arg(object->classInfo().name, member.name));
    Value& held = object->valueOf(member.index);
    quint8& flags = object->flagsOf(member.index);
    if (!(flags & Fetched) && !member.isRole()) {
        // The first load of an attribute, the common case of every row read: nothing to compare, the value moves in.
        held = std::move(value);
        flags = quint8((flags | Fetched) & ~Modified);
        loaded(object, member);
        return;
    }
    Value given = member.isRole() ? Value(value.toObject()) : std::move(value);
    // A value given again that differs from the one loaded before (a key the store gives on a save, a row read
    // again) is a change to its readers.
    const bool differs = (flags & Fetched) && !(held == given);
    held = std::move(given);
    flags = quint8((flags | Fetched) & ~Modified);
    if (differs) invalidate(object, member);
    else loaded(object, member);
}

void System::setLoadedLink(Object* object, const MemberInfo& member, Object* target) {
    setLoadedValue(object, member, Value(target));
}

namespace {
// A member is looked up by its place in its class: one of another class would read some other member's storage.
void CheckMemberOf(const Object& object, const MemberInfo& member) {
    if (member.owner && !object.classInfo().isA(member.owner))
        throw Error(QStringLiteral("Class %1 has no member %2.%3")
                        .arg(object.classInfo().name, member.owner->name, member.name));
}
}  // namespace

Value System::heldValue(Object* object, const MemberInfo& member) const { return heldValueRef(object, member); }

const Value& System::heldValueRef(Object* object, const MemberInfo& member) const {
    CheckMemberOf(*object, member);
    static const Value none;
    return member.isMulti() ? none : object->valueOf(member.index);
}

std::vector<Object*> System::heldList(Object* object, const MemberInfo& member) const {
    CheckMemberOf(*object, member);
    if (!member.isMulti()) return {};
    ObjectList* list = object->heldListOf(member.index);
    return list ? list->rawItems() : std::vector<Object*>{};
}

void System::deleteObject(Object* o) {
    if (!o || o->m_deleting || o->isDeleted()) return;
    // A deleted object is no longer read from the store, yet it is read while deleted (the analysis after a save)
    // and again once an undo restores it: the stored attributes not read yet (a shell just loaded, an unloaded
    // object) are read now, the first read bringing the whole row. One that fails stays unread, to be read when
    // the object is restored.
    if (!o->isNew() && o->m_class->persistent && m_persistence)
        for (int index : unloadPlan(*o->m_class).attributes)
            if (!(o->flagsOf(index) & Fetched)) {
                try {
                    o->ensureFetched(index);
                } catch (...) {
                }
            }
    o->m_deleting = true;
    for (SystemObserver* obs : m_observers) obs->objectDeleting(*o);
    o->PrepareDelete();
    const auto& members = o->m_class->members;
    // The links as held, fetched first when not loaded yet; lists never made hold nothing.
    auto targetsOf = [o](const MemberInfo* m) {
        o->ensureFetched(m->index);
        std::vector<Object*> targets;
        if (m->isMulti()) {
            if (ObjectList* held = o->heldListOf(m->index)) targets = held->rawItems();
        } else if (Object* t = o->valueOf(m->index).toObject()) {
            targets.push_back(t);
        }
        return targets;
    };
    // Parts and link objects go first, while the links that lead to them still exist.
    for (const MemberInfo* m : members)
        if (m->isRole() && !m->isDerived() && (m->cascadeDelete || m->isLinkObjects))
            for (Object* t : targetsOf(m)) deleteObject(t);
    for (const MemberInfo* m : members)
        if (m->isRole() && !m->isDerived())
            for (Object* t : targetsOf(m)) disconnect(o, m, t);
    auto& extent = m_extents[size_t(o->m_class->index)];
    extent[size_t(o->m_extentPos)] = extent.back();
    extent.back()->m_extentPos = o->m_extentPos;
    extent.pop_back();
    o->m_extentPos = -1;
    o->m_state = PersistenceState::Deleted;
    if (o->m_extra)
        for (const MemberInfo* m : members) changed(o, *m);
    notifyExtent(o->m_class);
    for (SystemObserver* obs : m_observers) obs->objectDeleted(*o);
    if (o->isNew() || !o->m_class->persistent) {
        removeDirty(o);
        if (m_retainDeleted) m_retained.push_back(o);
        else free(o);
    } else {
        addDirty(o);
    }
}

void System::restoreObject(Object* o) {
    if (!o || !o->isDeleted()) return;
    auto kept = std::find(m_retained.begin(), m_retained.end(), o);
    if (kept != m_retained.end()) m_retained.erase(kept);
    auto& extent = m_extents[size_t(o->m_class->index)];
    o->m_extentPos = int(extent.size());
    extent.push_back(o);
    o->m_deleting = false;
    o->m_state = !o->m_class->persistent ? PersistenceState::Transient : PersistenceState::Modified;
    if (o->m_class->persistent) addDirty(o);
    notifyExtent(o->m_class);
    for (SystemObserver* obs : m_observers) obs->objectRestored(*o);
}

void System::purgeDeleted() {
    std::vector<Object*> kept = std::move(m_retained);
    m_retained.clear();
    for (Object* o : kept) free(o);
}

void System::free(Object* o) {
    o->Destroy();
    delete o;
}

std::vector<Object*> System::allInstances(const ClassInfo& cls) const {
    subscribeToExtentConst(cls);
    std::vector<Object*> out;
    std::vector<const ClassInfo*> todo{&cls};
    while (!todo.empty()) {
        const ClassInfo* c = todo.back();
        todo.pop_back();
        const auto& e = m_extents[size_t(c->index)];
        out.insert(out.end(), e.begin(), e.end());
        for (const ClassInfo* s : c->subclasses) todo.push_back(s);
    }
    return out;
}

std::vector<Object*> System::unreadAlike(Object& object, const MemberInfo& member, size_t count) const {
    std::vector<Object*> out{&object};
    if (object.m_extentPos < 0 || count <= 1) return out;
    const auto& extent = m_extents[size_t(object.m_class->index)];
    const size_t size = extent.size();
    // A few times the count: objects read already between the unread ones are passed over, without walking a
    // whole large extent for each read.
    const size_t looked = std::min(size - 1, count * 4);
    for (size_t i = 1; i <= looked && out.size() < count; ++i) {
        Object* o = extent[(size_t(object.m_extentPos) + i) % size];
        if (o->isNew() || o->m_deleting || o->m_state != PersistenceState::Current) continue;
        if (!(o->flagsOf(member.index) & Fetched)) out.push_back(o);
    }
    return out;
}

int System::objectCount() const {
    int n = 0;
    for (const auto& e : m_extents) n += int(e.size());
    return n;
}

Object* System::objectByDbId(qint64 dbId) const {
    Object* const* found = m_byDbId.find(dbId);
    return found ? *found : nullptr;
}

Object* System::objectByKey(QStringView key) const {
    if (key.size() < 2) return nullptr;
    bool ok = false;
    const qint64 n = key.mid(1).toLongLong(&ok);
    if (!ok) return nullptr;
    if (key[0] == u'P') return objectByDbId(n);
    if (key[0] != u'M') return nullptr;
    for (const auto& e : m_extents)
        for (Object* o : e)
            if (o->m_serial == quint64(n)) return o;
    return nullptr;
}

std::vector<Object*> System::dirtyObjects() const {
    if (!m_dirtyHoles) return m_dirty;
    std::vector<Object*> out;
    out.reserve(m_dirty.size() - m_dirtyHoles);
    for (Object* o : m_dirty)
        if (o) out.push_back(o);
    return out;
}

void System::addDirty(Object* o) {
    if (o->m_dirtyPos >= 0) return;
    o->m_dirtyPos = int(m_dirty.size());
    m_dirty.push_back(o);
}

void System::removeDirty(Object* o) {
    if (o->m_dirtyPos < 0) return;
    if (m_dirtyBatch) {
        m_dirty[size_t(o->m_dirtyPos)] = nullptr;
        o->m_dirtyPos = -1;
        ++m_dirtyHoles;
        return;
    }
    Object* last = m_dirty.back();
    m_dirty[size_t(o->m_dirtyPos)] = last;
    last->m_dirtyPos = o->m_dirtyPos;
    m_dirty.pop_back();
    o->m_dirtyPos = -1;
}

void System::markSaved(Object* o, qint64 dbId) {
    removeDirty(o);
    if (o->isDeleted()) {
        m_byDbId.erase(o->m_dbId);
        free(o);
        return;
    }
    if (o->m_dbId != dbId) {
        m_byDbId.erase(o->m_dbId);
        o->m_dbId = dbId;
        m_byDbId.assign(dbId, o);
    }
    o->m_state = PersistenceState::Current;
    // Eight state bytes at a time: a save marks a hundred thousand objects of a few dozen members each.
    quint8* flags = o->heldFlags();
    const size_t count = size_t(o->m_class->heldSlots);
    constexpr quint64 kKeep = ~(quint64(Modified) * 0x0101010101010101ULL);
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        quint64 word;
        std::memcpy(&word, flags + i, 8);
        word &= kKeep;
        std::memcpy(flags + i, &word, 8);
    }
    for (; i < count; ++i) flags[i] &= quint8(~Modified);
}

void System::markSaved(const std::vector<Object*>& objects, const std::function<qint64(const Object*)>& idOf) {
    const bool outer = m_dirtyBatch;
    m_dirtyBatch = true;
    auto closeHoles = [this, outer] {
        if (outer) return;
        m_dirtyBatch = false;
        if (!m_dirtyHoles) return;
        size_t kept = 0;
        for (Object* o : m_dirty)
            if (o) {
                o->m_dirtyPos = int(kept);
                m_dirty[kept++] = o;
            }
        m_dirty.resize(kept);
        m_dirtyHoles = 0;
    };
    try {
        forEachAhead(objects, [&](Object* o) { markSaved(o, idOf(o)); });
    } catch (...) {
        closeHoles();
        throw;
    }
    closeHoles();
}

void System::markModified(Object* o, const MemberInfo& m) {
    if (!o->m_class->persistent || !m.persistent || m.isDerived() || m.isLinkObjects || o->isDeleted()) return;
    // A member not derived is held: its state byte is in the held block.
    o->heldFlags()[size_t(o->m_class->slotMap[size_t(m.index)])] |= Modified;
    if (o->m_state == PersistenceState::Current) o->m_state = PersistenceState::Modified;
    addDirty(o);
}

void System::setOutsideReader(const ClassInfo& cls, OutsideReader reader) { m_outsideReaders[&cls] = std::move(reader); }

void System::expectChanges(size_t count) {
    reserveMore(m_dirty, count);
    for (SystemObserver* obs : m_observers) obs->changesExpected(count);
}

void System::addObserver(SystemObserver* observer) { m_observers.push_back(observer); }
void System::removeObserver(SystemObserver* observer) {
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

// ---- subscriptions ----

void System::subscribe(Object& object, const MemberInfo& member, Subscriber& subscriber) {
    object.extra().entriesOf(member.index).push_back({subscriber.m_token, member.index, 0});
}

void System::subscribeToExtent(const ClassInfo& cls) { subscribeToExtentConst(cls); }

size_t System::extentSubscriptionCount(const ClassInfo& cls) const { return m_extentSubscribers[size_t(cls.index)].size(); }

void System::subscribeToMember(Object& object, const MemberInfo& member) { object.track(member.index); }

// Invalidates what subscribed to `member` of `object`: stale derived members pass the news on to their own
// subscribers; outside subscribers hear it. Every subscription is spent by its notification. The members gone stale
// are followed depth first, as a recursion would follow them, on a stack of the invalidation's own: a chain of a
// thousand derived levels is a thousand turns of one loop, not a thousand nested calls.
struct System::Invalidation {
    Object* object;
    const MemberInfo* member;
    Object::Extra::Entries entries;
    size_t next;
    size_t count;  // of the entries (moved out one by one)
    quint64 told;  // outside notifications when the entries were taken
};

void System::invalidate(Object* object, const MemberInfo& member) {
    if (!object->m_extra) return;
    Object::Extra::Subscriptions* subscriptions = object->m_extra->find(member.index);
    if (!subscriptions || subscriptions->second.empty()) return;
    // The entries are taken out (the member's list is left empty) to be notified.
    const size_t count = subscriptions->second.size();
    // A member gone stale while an invalidation runs: its subscribers are next on that invalidation's stack.
    if (m_invalidations) {
        m_invalidations->push_back(Invalidation{object, &member, std::move(subscriptions->second), 0, count, m_outsideTold});
        return;
    }
    Invalidation opened{object, &member, std::move(subscriptions->second), 0, count, m_outsideTold};
    // The storage of the last outermost invalidation's stack serves the next, so that a chain of N derived levels
    // goes stale without the stack growing (and moving) again each time; one opened by an outside receiver
    // meanwhile has its own.
    static thread_local std::vector<Invalidation> spare;
    std::vector<Invalidation> stack = std::move(spare);
    spare.clear();
    stack.push_back(std::move(opened));
    m_invalidations = &stack;
    struct Done {
        std::vector<Invalidation>*& running;
        std::vector<Invalidation>& stack;
        std::vector<Invalidation>& spare;
        ~Done() {
            running = nullptr;
            stack.clear();
            if (stack.capacity() > spare.capacity()) spare = std::move(stack);
        }
    } done{m_invalidations, stack, spare};
    while (!stack.empty()) {
        // Firing may open another invalidation on the stack: nothing of `top` is used after it. The last subscriber's
        // invalidation is done before it fires: down a chain of derived levels, each read by the level below, the
        // stack stays one deep and each level gives its storage back while it is at hand, instead of every level
        // waiting for the whole chain below it.
        Invalidation& top = stack.back();
        const Entry entry = std::move(top.entries[top.next++]);
        Object* const owner = top.object;
        const MemberInfo& changedMember = *top.member;
        if (top.next == top.count) {
            // An outside receiver may have changed anything, the object's existence included: the storage goes with
            // the entries then.
            if (top.told == m_outsideTold) owner->m_extra->giveBack(changedMember.index, top.entries);
            stack.pop_back();
        }
        // Down a chain of derived levels each read by the one below alone, the next level's one subscription is
        // taken out of its list in place and fired here, as it would be on top of the stack, without the stack.
        const Entry* firing = &entry;
        Object* from = owner;
        const MemberInfo* fromMember = &changedMember;
        Entry next;
        while (Object* stale = fireOne(*firing, from, *fromMember)) {
            const MemberInfo& staleMember = *stale->m_class->members[size_t(firing->member)];
            Object::Extra::Subscriptions* readers = stale->m_extra ? stale->m_extra->find(staleMember.index) : nullptr;
            if (!readers || readers->second.empty()) break;
            if (const size_t count = readers->second.size(); count > 1) {
                stack.push_back(Invalidation{stale, &staleMember, std::move(readers->second), 0, count, m_outsideTold});
                break;
            }
            next = std::move(readers->second[0]);  // the list is left empty, its storage in place
            firing = &next;
            from = stale;
            fromMember = &staleMember;
        }
    }
}

// Loading is no change: no change receiver runs, and no derivation goes stale. What a derived member read, or compared
// through a query without reading it, is the value loaded, so the subscriptions of derived members stay, those of a
// derivation running now included (it subscribed before its read fetched the row). Outside subscribers hear of it.
void System::loaded(Object* object, const MemberInfo& member) {
    if (!object->m_extra) return;
    Object::Extra::Subscriptions* subscriptions = object->m_extra->find(member.index);
    if (!subscriptions) return;
    Object::Extra::Entries& entries = subscriptions->second;
    std::vector<Entry> outside;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].token->subscriber) outside.push_back(entries[i]);
    if (outside.empty()) return;
    entries.eraseIf([](const Entry& e) { return e.token->subscriber != nullptr; });
    for (const Entry& e : outside) fire(e, object, member);
}

void System::fire(const Entry& e, Object* object, const MemberInfo& member) {
    if (Object* s = fireOne(e, object, member)) invalidate(s, *s->m_class->members[size_t(e.member)]);
}

Object* System::fireOne(const Entry& e, Object* object, const MemberInfo& member) {
    SubscriberToken* t = e.token.get();
    if (t->subscriber) {
        ++m_outsideTold;
        // What the receiver changes is invalidated before it reads on, as outside any invalidation.
        std::vector<Invalidation>* running = std::exchange(m_invalidations, nullptr);
        try {
            t->subscriber->receive(*object, member);
        } catch (...) {
            m_invalidations = running;
            throw;
        }
        m_invalidations = running;
        return nullptr;
    }
    Object* s = t->object;
    if (!s) return nullptr;
    Object::Slot* made = s->madeDerivedSlot(e.member);
    if (!made || made->generation != e.generation) return nullptr;
    Object::Slot& slot = *made;
    // A valid member goes stale; a derivation running now that read what changed ends stale (what it returns is
    // derived again on the next read), and so do the running derivations that read it in turn.
    if (!(slot.flags & (DerivedValid | Deriving))) return nullptr;
    slot.flags &= quint8(~DerivedValid);
    ++slot.generation;
    return s;
}

void System::changed(Object* object, const MemberInfo& member) {
    if (object->m_extra) invalidate(object, member);
    if (!object->m_deleting && !object->isDeleted()) object->ReceiveEventFromOwned(object, member);
}

void System::notifyExtent(const ClassInfo* cls) {
    for (const ClassInfo* c = cls; c; c = c->superclass) {
        auto& subs = m_extentSubscribers[size_t(c->index)];
        if (subs.empty()) continue;
        std::vector<Entry> entries = std::move(subs);
        subs.clear();
        for (const Entry& e : entries) {
            if (e.token->object) fire(e, e.token->object, *e.token->object->m_class->members[size_t(e.member)]);
        }
    }
}

// ---- links ----

void System::checkTarget(const MemberInfo& role, Object* target) const {
    if (target && !target->m_class->isA(role.target))
        throw Error(QStringLiteral("%1.%2 cannot link an object of class %3 (expects %4)")
                        .arg(role.owner->name, role.name, target->m_class->name, role.target->name));
}

void System::addLink(Object* owner, const MemberInfo& role, Object* target, int index) {
    if (!target) return;
    if (role.isDerived()) throw Error(QStringLiteral("%1.%2 is derived and cannot be changed").arg(role.owner->name, role.name));
    if (owner->isDeleted() || target->isDeleted()) throw Error(QStringLiteral("A deleted object cannot be linked"));
    checkTarget(role, target);
    connect(owner, &role, target, index);
}

void System::removeLink(Object* owner, const MemberInfo& role, Object* target) {
    if (!target) return;
    if (role.isDerived()) throw Error(QStringLiteral("%1.%2 is derived and cannot be changed").arg(role.owner->name, role.name));
    disconnect(owner, &role, target);
}

void System::setSingleLink(Object* owner, const MemberInfo& role, Object* target) {
    if (role.isDerived()) throw Error(QStringLiteral("%1.%2 is derived and cannot be changed").arg(role.owner->name, role.name));
    owner->ensureFetched(role.index);
    Object* current = owner->valueOf(role.index).toObject();
    if (current == target) return;
    if (!target) {
        disconnect(owner, &role, current);
        return;
    }
    addLink(owner, role, target, -1);
}

void System::connect(Object* a, const MemberInfo* r, Object* b, int index) {
    a->ensureFetched(r->index);
    if (r->kind == MemberKind::SingleLink) {
        Object* current = a->valueOf(r->index).toObject();
        if (current == b) return;
        if (current) disconnect(a, r, current);
    } else if (ObjectList* held = a->heldListOf(r->index); held && held->rawContains(b)) {
        return;
    }
    if (r->linkClass && !r->isLinkObjects) {
        // A link with a link class is a link object joined to both ends, at the requested position. Both
        // link-objects lists are loaded first, so that the stored link objects are not lost behind the new one.
        a->ensureFetched(r->linkObjects->index);
        Object* link = create(*r->linkClass);
        const MemberInfo* toA = r->linkObjects->otherEnd;
        const MemberInfo* toB = r->otherEnd->linkObjects->otherEnd;
        attach(a, r->linkObjects, link, index);
        attach(link, toA, a, -1);
        b->ensureFetched(r->otherEnd->linkObjects->index);
        attach(link, toB, b, -1);
        attach(b, r->otherEnd->linkObjects, link, -1);
        linkObjectEnds(link, true);
        return;
    }
    const MemberInfo* other = r->otherEnd;
    if (other) {
        b->ensureFetched(other->index);
        if (other->kind == MemberKind::SingleLink) {
            Object* previous = b->valueOf(other->index).toObject();
            if (previous && previous != a) disconnect(b, other, previous);
        }
    }
    attach(a, r, b, index);
    if (other) attach(b, other, a, -1);
    if (r->isLinkEnd) linkObjectEnds(a, true);
    else if (r->isLinkObjects) linkObjectEnds(b, true);
}

void System::disconnect(Object* a, const MemberInfo* r, Object* b) {
    if (!b) return;
    if (r->linkClass && !r->isLinkObjects) {
        const MemberInfo* toB = r->otherEnd->linkObjects->otherEnd;
        std::vector<Object*> links;
        if (r->linkObjects->isMulti()) links = a->list(r->linkObjects->index).items();
        else if (Object* l = a->get(r->linkObjects->index).toObject()) links.push_back(l);
        for (Object* l : links)
            if (l->get(toB->index).toObject() == b) {
                deleteObject(l);
                return;
            }
        return;
    }
    if (r->isLinkEnd) linkObjectEnds(a, false);
    else if (r->isLinkObjects) linkObjectEnds(b, false);
    detach(a, r, b);
    if (r->otherEnd) detach(b, r->otherEnd, a);
}

// Keeps the direct links of an association with a link class in step with its link objects: while a link object
// holds both ends, each end lists the other at the position of the link object in its link-objects member.
void System::linkObjectEnds(Object* link, bool add) {
    const MemberInfo* ends[2] = {nullptr, nullptr};
    int n = 0;
    for (const MemberInfo* m : link->m_class->members)
        if (m->isLinkEnd && n < 2) ends[n++] = m;
    if (n != 2) return;
    Object* objs[2] = {link->valueOf(ends[0]->index).toObject(), link->valueOf(ends[1]->index).toObject()};
    if (!objs[0] || !objs[1]) return;
    for (int i = 0; i < 2; ++i) {
        Object* x = objs[i];
        Object* y = objs[1 - i];
        const MemberInfo* linkObjects = ends[i]->otherEnd;
        const MemberInfo* direct = linkObjects->linkRole;
        if (!direct) continue;
        if (add) {
            int pos = -1;
            if (linkObjects->isMulti()) pos = x->heldListOf(linkObjects->index)->logicalIndexOf(link);
            attach(x, direct, y, pos);
        } else {
            detach(x, direct, y);
        }
    }
}

// A single link's slot holds an object (or none) once linked: the object is written in place, and the value it
// replaced is made again from its pointer only for observers to hear (most changes have none).
void System::setHeldLink(Object* a, const MemberInfo& r, Object* b) {
    Value& held = a->valueOf(r.index);
    Object** linked = std::get_if<Object*>(&held);
    if (!linked) [[unlikely]] {
        const Value old = std::exchange(held, Value(b));
        markModified(a, r);
        changed(a, r);
        for (SystemObserver* obs : m_observers) obs->memberChanged(*a, r, old);
        return;
    }
    Object* const before = std::exchange(*linked, b);
    markModified(a, r);
    changed(a, r);
    if (m_observers.empty()) return;
    const Value old(before);
    for (SystemObserver* obs : m_observers) obs->memberChanged(*a, r, old);
}

void System::attach(Object* a, const MemberInfo* r, Object* b, int index) {
    if (r->kind == MemberKind::SingleLink) {
        setHeldLink(a, *r, b);
        return;
    }
    index = a->listOf(r->index, r).rawInsert(index, b);
    markModified(a, *r);
    changed(a, *r);
    for (SystemObserver* obs : m_observers) obs->linkInserted(*a, *r, b, index);
}

void System::detach(Object* a, const MemberInfo* r, Object* b) {
    if (r->kind == MemberKind::SingleLink) {
        if (a->valueOf(r->index).toObject() != b) return;
        setHeldLink(a, *r, nullptr);
        return;
    }
    ObjectList* list = a->heldListOf(r->index);
    if (!list) return;
    int index = -1;
    if (!list->rawRemove(b, !m_observers.empty(), index)) return;
    markModified(a, *r);
    changed(a, *r);
    for (SystemObserver* obs : m_observers) obs->linkRemoved(*a, *r, b, index);
}

}  // namespace om

