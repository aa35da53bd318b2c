#include "platform/objectmodel/ObjectInternals.h"

#include "platform/AddressSanitizer.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <utility>

namespace om {

// The derivation running on this thread: members read while it runs are subscribed for it.
struct detail::DerivationFrame {
    Object* object;
    int member;
    quint32 generation;
    SubscriberToken* token = nullptr;  // the object's token, once a read subscribed
};
constinit thread_local detail::DerivationFrame* detail::t_derivation = nullptr;

namespace {

using detail::DerivationFrame;

Value emptyValueOf(const MemberInfo& m) {
    if (m.nullAllowed) return Value();
    switch (m.type) {
    case AttributeType::Integer: return Value(qint32(0));
    case AttributeType::Double: return Value(0.0);
    case AttributeType::Boolean: return Value(false);
    case AttributeType::Blob: return Value(QByteArray());
    default: return Value(QString());
    }
}

// Brings a value to the kind of its attribute; null stays null only where the attribute allows it.
Value coerce(const MemberInfo& m, const Value& v) {
    if (m.isRole()) return Value(v.toObject());
    if (v.index() == 0) return emptyValueOf(m);
    switch (m.type) {
    case AttributeType::Integer: return v.index() == 2 ? v : Value(v.toInt());
    case AttributeType::Double: return v.index() == 3 ? v : Value(v.toDouble());
    case AttributeType::Boolean: return v.index() == 1 ? v : Value(v.toBool());
    case AttributeType::Blob: return v.index() == 5 ? v : Value(v.toBytes());
    default: return v.index() == 4 ? v : Value(v.toString());
    }
}

MemberShape shapeOf(const MemberInfo& m) {
    if (m.kind == MemberKind::SingleLink) return MemberShape::SingleLink;
    if (m.kind == MemberKind::MultiLink) return MemberShape::MultiLink;
    switch (m.type) {
    case AttributeType::Integer: return MemberShape::Integer;
    case AttributeType::Double: return MemberShape::Float;
    case AttributeType::Boolean: return MemberShape::Boolean;
    case AttributeType::Blob: return MemberShape::Blob;
    default: return MemberShape::String;
    }
}

QString shapeName(MemberShape s) {
    static const char* names[] = {"String", "Integer", "Float", "Boolean", "Blob", "SingleLink", "MultiLink"};
    return QString::fromLatin1(names[int(s)]);
}

}  // namespace

bool derivationRunning() { return detail::t_derivation != nullptr; }

Subscriber::Subscriber() : m_token(new SubscriberToken{nullptr, this}) {}
Subscriber::~Subscriber() { m_token->subscriber = nullptr; }

namespace {
// Freed chain nodes of the thread, each holding the next, up to a bound; the rest go back to the heap. The bound is
// small: the pool hands its nodes out in the order they came back, which after a large tree went is no order at all,
// and a chain made of them keeps them (a stale chain's levels derive again in the nodes they had, see
// Derivation::deriveStaleLevelsAbove), where the heap, merging what is freed, hands out neighbouring memory.
struct ChainNodePool {
    void* free = nullptr;
    size_t count = 0;
};
thread_local ChainNodePool t_chainNodes;
// Under AddressSanitizer every freed node goes back to the heap, so that a node used after its release (a wrong
// count) is reported instead of silently showing another head.
#if defined(SUITE_ADDRESS_SANITIZER)
constexpr size_t kPooledChainNodes = 0;
#else
constexpr size_t kPooledChainNodes = 1024;
#endif
}  // namespace

void* ObjectChain::operator new(std::size_t size) {
    ChainNodePool& pool = t_chainNodes;
    if (size != sizeof(ObjectChain) || !pool.free) return ::operator new(size);
    void* node = pool.free;
    pool.free = *static_cast<void**>(node);
    --pool.count;
    return node;
}

void ObjectChain::operator delete(void* node, std::size_t size) {
    ChainNodePool& pool = t_chainNodes;
    if (size != sizeof(ObjectChain) || pool.count >= kPooledChainNodes) {
        ::operator delete(node);
        return;
    }
    *static_cast<void**>(node) = pool.free;
    pool.free = node;
    ++pool.count;
}

void ObjectChain::release(const ObjectChain* chain) {
    while (chain) {
        const ObjectChain* above = const_cast<ObjectChain*>(chain)->tail.take();
        delete chain;
        if (!above || --above->refs != 0) return;
        chain = above;
    }
}

// ---- Object ----

namespace {
size_t heldChunkCount(const ClassInfo& c) { return (size_t(c.heldValues) + kHeldChunk - 1) / kHeldChunk; }
size_t heldChunkSize(const ClassInfo& c, size_t chunk) {
    return std::min(kHeldChunk, size_t(c.heldValues) - chunk * kHeldChunk);
}
}  // namespace

// The held block: the state bytes, rounded up to whole words, then the table of the held values' chunks.
size_t Object::heldBlockBytes(const ClassInfo& c) { return heldFlagBytes(c) + heldChunkCount(c) * sizeof(Value*); }

// An object's memory starts with a header naming the arena it came from (none for the heap). Objects are aligned as
// the arena's blocks are: no object class asks for more. An object from an arena has its held block right after its
// record (the header counts its bytes): reading a member of an object not met for a while finds the member's state
// in the lines of the record, not in a block of its own elsewhere.
namespace {
struct alignas(alignof(Value)) ObjectHeader {
    BlockArena* arena;
    size_t trailing;  // bytes after the record
};
static_assert(sizeof(ObjectHeader) % alignof(Object) == 0 && alignof(Object) <= alignof(Value));
// An object from an arena has its held block in the record's block; one of the heap has it apart.
bool HeldInRecord(const Object* object) { return (reinterpret_cast<const ObjectHeader*>(object) - 1)->arena; }
}  // namespace

void* Object::operator new(std::size_t size, const ObjectInit& init) {
#if defined(SUITE_ADDRESS_SANITIZER)
    // From the heap, where the sanitizer sees an object used after it went.
    Q_UNUSED(init);
    return operator new(size);
#else
    BlockArena& arena = init.system->m_objectArena;
    const size_t record = (size + alignof(Value) - 1) & ~(alignof(Value) - 1);
    const size_t held = heldBlockBytes(*init.cls);
    auto* header = static_cast<ObjectHeader*>(arena.take(sizeof(ObjectHeader) + record + held));
    header->arena = &arena;
    header->trailing = record - size + held;
    init.held = held > 0 ? reinterpret_cast<quint8*>(header + 1) + record : nullptr;
    return header + 1;
#endif
}

void* Object::operator new(std::size_t size) {
    auto* header = static_cast<ObjectHeader*>(::operator new(sizeof(ObjectHeader) + size));
    header->arena = nullptr;
    header->trailing = 0;
    return header + 1;
}

void Object::operator delete(void* object, std::size_t size) {
    if (!object) return;
    ObjectHeader* header = static_cast<ObjectHeader*>(object) - 1;
    if (header->arena) header->arena->give(header, sizeof(ObjectHeader) + size + header->trailing);
    else ::operator delete(header);
}

// The block of an object whose constructor threw stays with the arena (its size is not told here) until the system
// goes; a block of the heap goes now.
void Object::operator delete(void* object, const ObjectInit& init) {
    init.held = nullptr;
    ObjectHeader* header = static_cast<ObjectHeader*>(object) - 1;
    if (!header->arena) ::operator delete(header);
}

Object::Object(const ObjectInit& init)
    : m_class(init.cls), m_system(init.system), m_serial(init.system->m_nextSerial++) {
    if (const size_t bytes = heldBlockBytes(*m_class); bytes > 0) {
        m_held = init.held ? init.held : static_cast<quint8*>(m_system->m_arena.take(bytes));
        std::memset(m_held, 0, bytes);  // no state, no chunk made
    }
    init.held = nullptr;
}

Object::~Object() {
    if (m_extra) {
        // Subscriptions elsewhere may still name the record: it stays, emptied, until the last of them goes.
        m_extra->object = nullptr;
        m_extra->first[0].second.clear();
        m_extra->first[1].second.clear();
        m_extra->more.clear();
        if (--m_extra->refs == 0) SubscriberToken::release(m_extra);
    }
    if (m_held) {
        const size_t chunks = heldChunkCount(*m_class);
        Value** table = heldChunks();
        for (size_t chunk = 0; chunk < chunks; ++chunk)
            if (Value* made = table[chunk]) {
                const size_t count = heldChunkSize(*m_class, chunk);
                std::destroy_n(made, count);
                m_system->m_arena.give(made, count * sizeof(Value));
            }
        if (!HeldInRecord(this)) m_system->m_arena.give(m_held, heldBlockBytes(*m_class));
    }
    if (m_lists) {
        const size_t total = size_t(m_class->listSlots);
        size_t chunk = 0;
        for (size_t first = 0; first < total; ++chunk, first += kListChunk)
            if (ObjectList** made = m_lists[chunk]) {
                const size_t count = std::min(kListChunk, total - first);
                for (size_t i = 0; i < count; ++i)
                    if (ObjectList* list = made[i]) {
                        list->~ObjectList();
                        m_system->m_arena.give(list, sizeof(ObjectList));
                    }
                m_system->m_arena.give(made, count * sizeof(ObjectList*));
            }
        m_system->m_arena.give(m_lists, chunk * sizeof(ObjectList**));
    }
    if (m_derived) {
        const size_t total = size_t(m_class->derivedSlots);
        size_t chunk = 0;
        for (size_t first = 0; first < total; ++chunk, first += kDerivedChunk)
            if (Slot* made = m_derived[chunk]) {
                const size_t count = std::min(kDerivedChunk, total - first);
                for (size_t i = 0; i < count; ++i)
                    if (ObjectList* list = (made[i].flags & ListSlot) ? made[i].multi.list : nullptr) {
                        list->~ObjectList();
                        m_system->m_arena.give(list, sizeof(ObjectList));
                    }
                std::destroy_n(made, count);
                m_system->m_arena.give(made, count * sizeof(Slot));
            }
        m_system->m_arena.give(m_derived, chunk * sizeof(Slot*));
    }
}

Value* Object::makeHeldChunk(size_t chunk) {
    const size_t count = heldChunkSize(*m_class, chunk);
    Value* made = static_cast<Value*>(m_system->m_arena.take(count * sizeof(Value)));
    std::uninitialized_default_construct_n(made, count);
    heldChunks()[chunk] = made;
    return made;
}

Value* Object::makeHeldChunk(size_t chunk, const Value* initial) {
    const size_t count = heldChunkSize(*m_class, chunk);
    Value* made = static_cast<Value*>(m_system->m_arena.take(count * sizeof(Value)));
    std::uninitialized_copy_n(initial, count, made);
    heldChunks()[chunk] = made;
    return made;
}

Value& Object::derivedValueOf(int index) {
    // A held member without a value slot (a list) has no single value.
    Q_ASSERT(m_class->slotMap[size_t(index)] < 0);
    if (m_class->slotMap[size_t(index)] >= 0)
        throw Error(QStringLiteral("%1.%2 has no single value").arg(m_class->name, m_class->members[size_t(index)]->name));
    Slot& s = derivedSlot(index);
    // A derived list's slot holds its chain.
    Q_ASSERT(!(s.flags & ListSlot));
    if (s.flags & ListSlot)
        throw Error(QStringLiteral("%1.%2 has no single value").arg(m_class->name, m_class->members[size_t(index)]->name));
    return s.value;
}

Object::Slot* Object::makeDerivedChunk(size_t chunk) {
    const size_t total = size_t(m_class->derivedSlots);
    if (!m_derived) {
        // The table of chunks is a block of the arena too, made with the first chunk beside it.
        const size_t chunks = (total + kDerivedChunk - 1) / kDerivedChunk;
        m_derived = static_cast<Slot**>(m_system->m_arena.take(chunks * sizeof(Slot*)));
        std::fill_n(m_derived, chunks, nullptr);
    }
    const size_t first = chunk * kDerivedChunk;
    const size_t count = std::min(kDerivedChunk, total - first);
    // From the system's arena, as the held block: the chunks of a hundred thousand objects deriving a member are
    // not as many trips through the heap. The object gives them back when it goes (the table only holds them).
    Slot* made = static_cast<Slot*>(m_system->m_arena.take(count * sizeof(Slot)));
    std::uninitialized_default_construct_n(made, count);
    for (size_t i = 0; i < count; ++i) {
        if (!m_class->members[size_t(m_class->derivedMembers[first + i])]->isMulti()) continue;
        Slot& s = made[i];
        s.value.~Value();
        new (&s.multi) Slot::List();
        s.flags |= ListSlot;
    }
    m_derived[chunk] = made;
    return made;
}

ObjectList* Object::heldListOf(int index) const {
    const int at = m_class->listMap[size_t(index)];
    if (at < 0) {
        const Slot* s = madeDerivedSlot(index);
        return s ? s->multi.list : nullptr;
    }
    ObjectList** chunk = m_lists ? m_lists[size_t(at) / kListChunk] : nullptr;
    return chunk ? chunk[size_t(at) % kListChunk] : nullptr;
}

ObjectList** Object::makeListChunk(size_t chunk) {
    const size_t total = size_t(m_class->listSlots);
    if (!m_lists) {
        const size_t chunks = (total + kListChunk - 1) / kListChunk;
        m_lists = static_cast<ObjectList***>(m_system->m_arena.take(chunks * sizeof(ObjectList**)));
        std::fill_n(m_lists, chunks, nullptr);
    }
    const size_t count = std::min(kListChunk, total - chunk * kListChunk);
    ObjectList** made = static_cast<ObjectList**>(m_system->m_arena.take(count * sizeof(ObjectList*)));
    std::fill_n(made, count, nullptr);
    m_lists[chunk] = made;
    return made;
}

ObjectList& Object::derivedListOf(int index, const MemberInfo* member) {
    Slot& s = derivedSlot(index);
    if (!s.multi.list) s.multi.list = new (m_system->m_arena.take(sizeof(ObjectList))) ObjectList(this, member);
    return *s.multi.list;
}

bool Object::isA(QStringView className) const {
    const ClassInfo* c = m_system->typeSystem().classInfo(className);
    return c && m_class->isA(c);
}

QString Object::locatorKey() const {
    return m_dbId >= 0 ? QStringLiteral("P%1").arg(m_dbId) : QStringLiteral("M%1").arg(m_serial);
}

bool Object::memberModified(int index) const {
    return (const_cast<Object*>(this)->flagsOf(index) & Modified) != 0;
}

quint8 Object::derivedFlags(int index) const {
    static_assert(kFetchedFlag == Fetched && kModifiedFlag == Modified);
    return const_cast<Object*>(this)->flagsOf(index);
}

const MemberInfo& Object::memberInfo(QStringView name) const {
    const MemberInfo* m = m_class->member(name);
    if (!m)
        throw Error(QStringLiteral("Class %1 has no member %2. (Generated code might be out of sync with model)")
                        .arg(m_class->name, name.toString()));
    return *m;
}

namespace {
// The pool of subscription records (Object::Extra) of the thread: blocks of kPooledExtras records, each record carved
// when first wanted, then kept on the free list (each free record holding the next) between uses. Records of every
// object system of the thread share it. The blocks go when the thread ends, unless a record is still in use then
// (an object system of static storage, gone after the thread's own storage): they stay to the end of the program.
struct ExtraPool {
    void* free = nullptr;
    char* next = nullptr;  // the first record of the last block not carved yet
    size_t left = 0;       // records of the last block not carved yet
    size_t inUse = 0;
    void* blocks = nullptr;  // the blocks, each holding the next in its first record
    bool gone = false;       // the thread's storage went: records freed now stay where they are
};
constinit thread_local ExtraPool t_extras;
struct ExtraPoolRelease {
    ~ExtraPoolRelease() {
        ExtraPool& pool = t_extras;
        pool.gone = true;
        if (pool.inUse) return;
        for (void* block = pool.blocks; block;) {
            void* following = *static_cast<void**>(block);
            ::operator delete(block, std::align_val_t(64));
            block = following;
        }
        pool.blocks = nullptr;
        pool.free = nullptr;
        pool.left = 0;
    }
};
thread_local ExtraPoolRelease t_extrasRelease;
// Under AddressSanitizer every record comes from the heap, so that a record used after its release is reported.
#if defined(SUITE_ADDRESS_SANITIZER)
constexpr bool kPoolExtras = false;
#else
constexpr bool kPoolExtras = true;
#endif
constexpr size_t kPooledExtras = 128;
}  // namespace

void* Object::Extra::operator new(std::size_t size) {
    static_assert(alignof(Extra) == 64 && sizeof(Extra) % 64 == 0);
    if (!kPoolExtras || size != sizeof(Extra)) return ::operator new(size, std::align_val_t(alignof(Extra)));
    ExtraPool& pool = t_extras;
    ++pool.inUse;
    if (void* record = pool.free) {
        pool.free = *static_cast<void**>(record);
        return record;
    }
    if (!pool.left) {
        // The block's first record links it to the blocks before it; the others are carved one by one.
        static_cast<void>(&t_extrasRelease);  // registers the release of the blocks at the thread's end
        char* block = static_cast<char*>(::operator new(kPooledExtras * sizeof(Extra), std::align_val_t(alignof(Extra))));
        *reinterpret_cast<void**>(block) = pool.blocks;
        pool.blocks = block;
        pool.next = block + sizeof(Extra);
        pool.left = kPooledExtras - 1;
    }
    void* record = pool.next;
    pool.next += sizeof(Extra);
    --pool.left;
    return record;
}

void Object::Extra::operator delete(void* record, std::size_t size) {
    if (!kPoolExtras || size != sizeof(Extra)) {
        ::operator delete(record, std::align_val_t(alignof(Extra)));
        return;
    }
    ExtraPool& pool = t_extras;
    --pool.inUse;
    if (pool.gone) return;
    *static_cast<void**>(record) = pool.free;
    pool.free = record;
}

void Object::makeExtra() {
    m_extra = new Extra;
    m_extra->object = this;
    m_extra->ofObject = true;
    m_extra->refs = 1;  // the object's own reference
}

void SubscriberToken::release(SubscriberToken* token) {
    if (token->ofObject) delete static_cast<Object::Extra*>(token);
    else delete token;
}

void Object::track(int index) {
    DerivationFrame* f = detail::t_derivation;
    if (!f) return;
    SubscriberToken* token = f->token ? f->token : (f->token = &f->object->extra());
    Extra::Entries& list = extra().entriesOf(index);
    if (!System::Entry::takeOver(list, token, f->member, f->generation))
        System::subscribeRunning(list, token, f->member, f->generation);
}

void Object::fetch(int index) {
    const MemberInfo& m = *m_class->members[size_t(index)];
    if (m.external)
        for (const ClassInfo* c = m_class; c; c = c->superclass) {
            auto it = m_system->m_outsideReaders.find(c);
            if (it == m_system->m_outsideReaders.end()) continue;
            it->second(*this, m);
            flagsOf(index) |= Fetched;
            return;
        }
    if (m_system->m_persistence) {
        m_system->m_persistence->fetchMember(*this, m);
        // An attribute the store gave no value (the object is deleted, its row is gone) reads null and is not
        // taken as read: it is asked for again on its next use.
        if (m.kind == MemberKind::Attribute && m.persistent) return;
    }
    flagsOf(index) |= Fetched;
}

void Object::ensureDerived(int index) {
    Slot& s = derivedSlot(index);
    if (s.flags & DerivedValid) return;
    const MemberInfo& m = *m_class->members[size_t(index)];
    if (s.flags & Deriving) throw Error(QStringLiteral("Cyclic derivation of %1.%2").arg(m_class->name, m.name));
    s.flags |= Deriving;
    // A stale chain goes now, while its slot is at hand: the derivation makes a new one. Down a stale chain of
    // parents every level frees its old node as it starts, into the pool its new node then comes from.
    if (s.flags & ChainHeld) {
        s.multi.chain.reset();
        s.flags &= quint8(~ChainHeld);
    }
    DerivationFrame frame{this, index, s.generation};
    DerivationFrame* previous = detail::t_derivation;
    detail::t_derivation = &frame;
    Derivation d{*this, m, m.isMulti() ? Value() : s.value, {}, {}};
    // A member its class does not derive in code keeps the list it holds.
    if (m.isMulti() && m.derivation == DerivationKind::Code)
        if (ObjectList* held = heldListOf(index)) d.list = held->rawItems();
    try {
        if (m.bitSource) {
            d.value = Value((get(m.bitSource->index).toInt() & m.bitMask) != 0);
        } else if (m.derivation == DerivationKind::Code) {
            // A member the class does not derive keeps what was assigned to it.
            DeriveMember(d);
        } else {
            if (!m_system->m_evaluator)
                throw Error(QStringLiteral("No model-expression interpreter is installed to derive %1.%2")
                                .arg(m_class->name, m.name));
            m_system->m_evaluator->evaluate(d);
        }
    } catch (...) {
        detail::t_derivation = previous;
        s.flags &= quint8(~Deriving);
        throw;
    }
    detail::t_derivation = previous;
    if (m.isMulti()) {
        if (d.chain) {
            // The list is laid out from the slot when read.
            s.multi.chain = std::move(d.chain);
            s.flags |= ChainHeld;
            // A run that ended stale derives again at the same generation: the list laid out from it goes. Down a
            // chain of parents no level but the one read has a list laid out, so its storage is not looked at.
            if (s.flags & ListLaidOut) {
                if (ObjectList* held = heldListOf(index)) held->m_synced = false;
                s.flags &= quint8(~ListLaidOut);
            }
        } else {
            s.multi.chain.reset();
            s.flags &= quint8(~ChainHeld);
            ObjectList& list = listOf(index, &m);
            list.assignRaw(std::move(d.list));
            list.m_synced = true;
            list.m_syncedGeneration = s.generation;
            s.flags |= ListLaidOut;
        }
    } else {
        s.value = coerce(m, d.value);
    }
    // A change of what the derivation read, made while it ran, leaves the member stale: derived again on the next read.
    const bool fresh = s.generation == frame.generation;
    s.flags = quint8((s.flags & ~Deriving) | (fresh ? DerivedValid : 0));
}

Value Object::get(int index) { return readValue(*m_class->members[size_t(index)]); }

const Value& Object::readMember(int index, const MemberInfo& m) {
    track(index);
    if (m.isDerived()) ensureDerived(index);
    else ensureFetched(index);
    static const Value none;
    return m.isMulti() ? none : valueOf(index);
}

ObjectList& Object::list(int index) {
    const MemberInfo& m = *m_class->members[size_t(index)];
    if (!m.isMulti()) throw Error(QStringLiteral("%1.%2 is no list").arg(m_class->name, m.name));
    return listOf(index, &m);
}

void Object::set(int index, const Value& value) {
    const MemberInfo& m = *m_class->members[size_t(index)];
    if (m.kind == MemberKind::SingleLink && !m.isDerived()) {
        m_system->setSingleLink(this, m, value.toObject());
        return;
    }
    if (m.kind == MemberKind::MultiLink)
        throw Error(QStringLiteral("%1.%2 is a list and cannot be assigned").arg(m_class->name, m.name));
    if (m.isDerived()) {
        if (!m.settable)
            throw Error(QStringLiteral("%1.%2 is derived and cannot be assigned").arg(m_class->name, m.name));
        if (m.bitSource) {
            const qint32 bits = get(m.bitSource->index).toInt();
            set(m.bitSource->index, Value(value.toBool() ? (bits | m.bitMask) : (bits & ~m.bitMask)));
            return;
        }
        if (ReverseDeriveMember(m, value)) return;  // the sources changed; the member derives again when read
        Slot& s = derivedSlot(index);
        const Value v = coerce(m, value);
        if ((s.flags & DerivedValid) && s.value == v) return;
        const Value old = s.value;
        s.value = v;
        s.flags |= DerivedValid;
        m_system->changed(this, m);
        for (SystemObserver* o : m_system->m_observers) o->memberChanged(*this, m, old);
        return;
    }
    setAttribute(m, value);
}

void Object::setAttribute(const MemberInfo& m, const Value& value) {
    if (m_state == PersistenceState::Deleted)
        throw Error(QStringLiteral("Object of class %1 is deleted").arg(m_class->name));
    ensureFetched(m.index);
    // A value written is the member's own even where the store had none to give.
    flagsOf(m.index) |= Fetched;
    Value& held = valueOf(m.index);
    Value v = coerce(m, value);
    if (held == v) return;
    const Value old = std::exchange(held, std::move(v));
    m_system->markModified(this, m);
    m_system->changed(this, m);
    for (SystemObserver* o : m_system->m_observers) o->memberChanged(*this, m, old);
}

void Object::deleteObject() { m_system->deleteObject(this); }

// The check of a member's name and kind by their texts, for a literal not known yet.
const MemberInfo& Object::checkMember(int index, QStringView name, MemberShape shape) const {
    const auto& ms = m_class->members;
    const MemberInfo* m = nullptr;
    if (index >= 0 && size_t(index) < ms.size() && ms[size_t(index)]->name == name) m = ms[size_t(index)];
    if (!m) {
        const MemberInfo& found = memberInfo(name);
        throw Error(QStringLiteral("Member indexes in generated code is out of sync with model (%1.%2 has %3 in code and %4 in model")
                        .arg(m_class->name, name.toString()).arg(index).arg(found.index));
    }
    if (shapeOf(*m) != shape)
        throw Error(QStringLiteral("Invalid member type for %1.%2. Expected %3, was %4 (Generated code might be out of sync with model)")
                        .arg(m_class->name, name.toString(), shapeName(shape), shapeName(shapeOf(*m))));
    if (name.utf16()) {
        // Classes are shared by the object systems of all threads.
        std::atomic_ref<MemberShape>(m->checkedShape).store(shape, std::memory_order_relaxed);
        std::atomic_ref<const char16_t*>(m->checkedNameText).store(name.utf16(), std::memory_order_relaxed);
    }
    return *m;
}

Object* Object::checkedLink(int index, QStringView name, QStringView targetClass) {
    // Read without copying the value: a code reads links of a hundred thousand objects one after another.
    Object* o = readValue(checkedMember(index, name, MemberShape::SingleLink)).toObject();
    if (!o) return nullptr;
    std::atomic_ref<const char16_t*> seen(o->m_class->checkedAncestorText);
    if (targetClass.utf16() && seen.load(std::memory_order_relaxed) == targetClass.utf16()) return o;
    for (const ClassInfo* c = o->m_class; c; c = c->superclass)
        if (c->name == targetClass) {
            seen.store(targetClass.utf16(), std::memory_order_relaxed);
            return o;
        }
    const GeneratedCode* code = m_system->typeSystem().generatedCode();
    throw AssertionFailed(QStringLiteral("Object of singlelink (%1.%2) is of wrong type (is %3, should be %4)")
                              .arg(QStringLiteral("T") + m_class->name, name.toString(),
                                   QStringLiteral("T") + o->m_class->name, QStringLiteral("T") + targetClass.toString()),
                          code ? code->unitName : QString());
}

void Derivation::subscribe(QStringView path) {
    std::vector<Object*> current{&self};
    for (QStringView step : path.split(u'.')) {
        std::vector<Object*> next;
        for (Object* o : current) {
            const MemberInfo& m = o->memberInfo(step);
            if (m.isMulti()) {
                for (Object* x : o->list(m.index).items()) next.push_back(x);
            } else {
                Value v = o->get(m.index);
                if (Object* x = v.toObject()) next.push_back(x);
            }
        }
        current = std::move(next);
    }
}

// The stale levels above `above` derive from the top down before `above` does: each then finds the level above it
// derived, so a stale chain of N levels costs N derivations each one call deep, not a recursion N calls deep (whose
// frames alone outgrow the processor's caches). The walk stops at a level already derived or deriving, at one of
// another class, and on a cycle (which the derivation then reports as its own).
size_t Derivation::deriveStaleLevelsAbove(Object* above, const MemberInfo& link, const MemberInfo& own) {
    if (link.isDerived()) return 0;
    // The levels found stale, lowest first, in storage of the thread's kept from one walk to the next (a walk that
    // runs while another does has its own).
    struct Level {
        Object* object;
        ObjectChain* node = nullptr;  // its old chain's node, let go by every other holder: derived again in place
    };
    static thread_local std::vector<Level> spare;
    std::vector<Level> stale = std::move(spare);
    stale.clear();
    struct GiveBack {
        std::vector<Level>& stale;
        ~GiveBack() {
            // A node taken and not used again (a level derived through the evaluator) goes.
            for (Level& level : stale)
                if (level.node) delete level.node;
            stale.clear();
            if (stale.capacity() > spare.capacity()) spare = std::move(stale);
        }
    } giveBack{stale};
    // A cycle is met as the walk comes back to a level it marked; the mark moves to the level reached after 1, 2,
    // 4, ... steps (so a cycle of any length is met within twice its length), and no level is read twice.
    Object* mark = above;
    size_t nextMark = 1;
    const ClassInfo* deriving = nullptr;  // the class of the last level, which derives the member
    // The old chain of the level above, while it is held, names the levels the walk is about to meet (unless a link
    // moved): their records, tables and slots are asked for some levels ahead of the walk, which else waits on each.
    const Object::Slot* aboveSlot = above->madeDerivedSlot(own.index);
    const ObjectChain* hint[3] = {};
    if (aboveSlot && (aboveSlot->flags & ChainHeld)) {
        const ObjectChain* c = aboveSlot->multi.chain.get();
        for (size_t step = 0; c && step < 8; ++step, c = c->tail.get()) {
            if (step == 2) hint[0] = c;
            if (step == 4) hint[1] = c;
        }
        hint[2] = c;
    }
    Object* o = above;
    for (; o && (o->m_class == deriving || o->m_class->isA(own.owner));) {
        if (hint[2]) {
            hint[2]->head->prefetchRecord();
            hint[2] = hint[2]->tail.get();
        }
        if (hint[1]) {
            hint[1]->head->prefetchTables();
            hint[1] = hint[1]->tail.get();
        }
        if (hint[0]) {
            hint[0]->head->prefetchSlotAndLink(own.index, link.index);
            hint[0] = hint[0]->tail.get();
        }
        deriving = o->m_class;
        const Object::Slot* slot = o->madeDerivedSlot(own.index);
        if (slot && (slot->flags & (DerivedValid | Deriving))) break;
        stale.push_back({o});
        // o.link, fetched first (a held single link: its value is in the held block).
        if (!(o->flagsOf(link.index) & Fetched)) o->ensureFetched(link.index);
        o = o->valueOf(link.index).toObject();
        if (o == mark) return 0;
        if (stale.size() == nextMark) {
            mark = o;
            nextMark *= 2;
        }
    }
    // The level the walk stopped at, above the highest stale one: derived already (or of another class, or none).
    Object* const stop = o;
    // The old chains go first, from the lowest level up: the level below let go of each level's node already (its
    // own derivation started by that), so a node that nothing else holds (no list taken from it, no other level
    // below it) is taken for the level's new chain, and lets go of the node above in turn. A stale chain of N
    // levels derives again in the nodes it had, as near to each other as they were made, without a trip through
    // the heap.
    for (Level& level : stale)
        if (Object::Slot* slot = level.object->madeDerivedSlot(own.index); slot && (slot->flags & ChainHeld)) {
            slot->flags &= quint8(~ChainHeld);
            if (slot->multi.chain->refs != 1) {
                slot->multi.chain.reset();
                continue;
            }
            level.node = const_cast<ObjectChain*>(slot->multi.chain.take());
            level.node->tail.reset();
            level.node->refs = 0;
        }
    // Each level's record, state and slots are asked for some levels ahead of its derivation: the levels of a long
    // chain lie far apart in memory, and waiting on each in turn costs more than deriving it.
    // A level whose level above holds its chain derives as its derivation through the evaluator would (deriveLevel);
    // the highest one, below a level of another kind or below none, derives through the evaluator.
    constexpr size_t kAhead = 4;
    size_t derivedHere = 0;
    for (size_t i = stale.size(); i > 0; --i) {
        if (i > 3 * kAhead) stale[i - 1 - 3 * kAhead].object->prefetchRecord();
        if (i > 2 * kAhead) stale[i - 1 - 2 * kAhead].object->prefetchTables();
        if (i > kAhead) stale[i - 1 - kAhead].object->prefetchSlotAndLink(own.index, link.index);
        Object* const level = stale[i - 1].object;
        Object* const up = i < stale.size() ? stale[i].object : stop;
        const Object::Slot* upSlot = up && up->m_class->isA(own.owner) ? up->madeDerivedSlot(own.index) : nullptr;
        if (upSlot && (upSlot->flags & (DerivedValid | ChainHeld)) == (DerivedValid | ChainHeld)) {
            deriveLevel(level, up, link, own, std::exchange(stale[i - 1].node, nullptr));
            ++derivedHere;
        } else {
            level->ensureDerived(own.index);
        }
    }
    return derivedHere;
}

void Derivation::deriveLevel(Object* level, Object* up, const MemberInfo& link, const MemberInfo& own, ObjectChain* node) {
    Object::Slot& s = level->derivedSlot(own.index);
    const quint32 generation = s.generation;
    SubscriberToken* token = &level->extra();
    // level.link, then up.own, subscribed as the reads of its derivation subscribe them.
    Object::Extra::Entries& linkReaders = level->extra().entriesOf(link.index);
    if (!System::Entry::takeOver(linkReaders, token, own.index, generation))
        System::subscribeRunning(linkReaders, token, own.index, generation);
    Object::Extra::Entries& chainReaders = up->extra().entriesOf(own.index);
    if (!System::Entry::takeOver(chainReaders, token, own.index, generation))
        System::subscribeRunning(chainReaders, token, own.index, generation);
    const ChainRef& above = up->madeDerivedSlot(own.index)->multi.chain;
    if (node) {
        node->head = up;
        node->tail = above;
        s.multi.chain = ChainRef(node);
    } else {
        s.multi.chain = makeChain(up, above);
    }
    s.flags |= ChainHeld | DerivedValid;
    if (s.flags & ListLaidOut) {
        if (ObjectList* held = level->heldListOf(own.index)) held->m_synced = false;
        s.flags &= quint8(~ListLaidOut);
    }
}

bool Derivation::deriveChain(const MemberInfo& link) {
    // self.link, read as get() reads it.
    self.track(link.index);
    if (link.isDerived()) self.ensureDerived(link.index);
    else if (!(self.flagsOf(link.index) & Fetched)) self.ensureFetched(link.index);
    Object* above = self.valueOf(link.index).toObject();
    list.clear();
    chain.reset();
    if (!above) return true;  // nil->union(nil.member): empty
    // The object above must derive the member by the same expression (a subclass may derive it otherwise).
    const MemberInfo* own = &member;
    if (above->m_class != self.m_class && !above->m_class->isA(member.owner)) {
        own = above->m_class->member(member.name);
        if (!own || !own->isMulti() || own->derivation != DerivationKind::Expression || own->expression != member.expression)
            return false;
    }
    // Down a stale chain derived from the top, the level above is derived already.
    if (const Object::Slot* made = above->madeDerivedSlot(own->index); !made || !(made->flags & (DerivedValid | Deriving)))
        levelsAbove = deriveStaleLevelsAbove(above, link, *own);
    // Its list, derived first and subscribed, as items() reads it.
    above->track(own->index);
    const Object::Slot& slot = above->derivedSlot(own->index);  // a slot never moves while its object lives
    if (!(slot.flags & DerivedValid)) above->ensureDerived(own->index);
    if (slot.flags & ChainHeld) {
        chain = makeChain(above, slot.multi.chain);
        return true;
    }
    const std::vector<Object*>& items = above->list(own->index).rawItems();
    if (items.empty()) {
        chain = makeChain(above, nullptr);
        return true;
    }
    // A list made otherwise: copied behind the object, without it (a union keeps each object once).
    list.reserve(items.size() + 1);
    list.push_back(above);
    for (Object* o : items)
        if (o != above) list.push_back(o);
    return true;
}

void System::subscribeToExtentConst(const ClassInfo& cls) const {
    DerivationFrame* f = detail::t_derivation;
    if (!f) return;
    SubscriberToken* token = f->token ? f->token : (f->token = &f->object->extra());
    subscribeRunning(m_extentSubscribers[size_t(cls.index)], token, f->member, f->generation);
}

template <class List>
void System::subscribeRunning(List& list, SubscriberToken* token, int member, quint32 generation) {
    if (Entry::takeOver(list, token, member, generation)) return;
    if (!list.empty()) {
        // Out of line, so that the common path above stays short.
        auto prune = [](List& full) __attribute__((noinline)) {
            const auto spent = [](const Entry& entry) {
                const SubscriberToken& t = *entry.token;
                if (t.subscriber) return false;
                if (!t.object) return true;
                const Object::Slot* slot = t.object->madeDerivedSlot(entry.member);
                return !slot || slot->generation != entry.generation;
            };
            if constexpr (std::is_same_v<List, std::vector<Entry>>) std::erase_if(full, spent);
            else full.eraseIf(spent);
        };
        bool atCapacity;
        if constexpr (std::is_same_v<List, std::vector<Entry>>) atCapacity = list.size() == list.capacity();
        else atCapacity = list.atCapacity();
        if (atCapacity && list.size() >= 8) prune(list);
    }
    list.push_back({TokenRef(token), member, generation});
}

void System::setLoadedLinks(Object* object, const MemberInfo& member, const std::vector<Object*>& targets) {
    ObjectList& list = object->list(member.index);
    quint8& flags = object->flagsOf(member.index);
    const bool differs = (flags & Fetched) && list.rawItems() != targets;
    list.assignRaw(targets);
    flags = quint8((flags | Fetched) & ~Modified);
    if (differs) invalidate(object, member);
    else loaded(object, member);
}

// ---- ObjectList ----

static_assert(sizeof(ObjectList) <= 64, "a list's record fits a cache line");

namespace {
// Lists shorter than this are scanned; longer ones keep an index of positions.
constexpr size_t kIndexedListSize = 64;
}  // namespace

void ObjectList::rebuildIndex() const {
    if (m_items.size() < kIndexedListSize) {
        m_index.reset();
        return;
    }
    m_index.clear(m_items.size());
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]) m_index.assign(m_items[i], i);
}

void ObjectList::sync() const {
    if (!m_derivedList) return;
    Object::Slot& s = m_owner->derivedSlot(m_member->index);
    if (!(s.flags & ChainHeld) || (m_synced && m_syncedGeneration == s.generation)) return;
    s.flags |= ListLaidOut;
    m_synced = true;
    m_syncedGeneration = s.generation;
    m_items.clear();
    m_holes = 0;
    m_index.reset();
    for (const ObjectChain* c = s.multi.chain.get(); c; c = c->tail.get()) m_items.push_back(c->head);
}

void ObjectList::compact() const {
    sync();
    if (!m_holes) return;
    m_items.erase(std::remove(m_items.begin(), m_items.end(), nullptr), m_items.end());
    m_holes = 0;
    rebuildIndex();
}

const std::vector<Object*>& ObjectList::rawItems() const {
    compact();
    return m_items;
}

int ObjectList::rawFind(const Object* object) const {
    if (!object) return -1;
    sync();
    // The last added link is the likeliest to be asked for (its place, just after adding it): read without the index,
    // and without making one.
    if (!m_items.empty() && m_items.back() == object) return int(m_items.size() - 1);
    // A long list gets its index when it is first searched for another object: lists that are only read or only
    // gain links at their end (a derived chain of parents, most fetched links, the entries of a codification table
    // being filled) never pay for one.
    if (!m_index.active() && m_items.size() >= kIndexedListSize) rebuildIndex();
    if (m_index.active()) return int(m_index.find(object));
    for (size_t i = m_items.size(); i-- > 0;)
        if (m_items[i] == object) return int(i);
    return -1;
}

int ObjectList::logicalIndexOf(const Object* object) const {
    compact();
    return rawFind(object);
}

int ObjectList::rawInsert(int index, Object* object) {
    const int logicalSize = int(m_items.size() - m_holes);
    if (index < 0 || index >= logicalSize) {
        m_items.push_back(object);
        if (m_index.active()) m_index.assign(object, m_items.size() - 1);
        return logicalSize;
    }
    compact();
    m_items.insert(m_items.begin() + index, object);
    if (m_index.active()) rebuildIndex();
    return index;
}

bool ObjectList::rawRemove(const Object* object, bool wantIndex, int& index) {
    const int pos = rawFind(object);
    if (pos < 0) return false;
    index = pos;
    if (wantIndex && m_holes) index = pos - int(std::count(m_items.begin(), m_items.begin() + pos, nullptr));
    if (!m_index.active()) {
        m_items.erase(m_items.begin() + pos);
        return true;
    }
    m_index.erase(object);
    m_items[size_t(pos)] = nullptr;
    ++m_holes;
    while (!m_items.empty() && !m_items.back()) {
        m_items.pop_back();
        --m_holes;
    }
    if (m_holes > m_items.size() / 2) compact();
    return true;
}

void ObjectList::assignRaw(std::vector<Object*> items) {
    m_items = std::move(items);
    m_holes = 0;
    m_index.reset();
}

ChainRef ObjectList::sharedChain() const {
    if (!m_owner) return nullptr;
    m_owner->track(m_member->index);
    if (!m_derivedList) {
        m_owner->ensureFetched(m_member->index);
        return nullptr;
    }
    m_owner->ensureDerived(m_member->index);
    const Object::Slot& s = m_owner->derivedSlot(m_member->index);
    return (s.flags & ChainHeld) ? s.multi.chain : nullptr;
}

const std::vector<Object*>& ObjectList::readItems() const {
    if (m_owner) {
        m_owner->track(m_member->index);
        if (m_member->isDerived()) m_owner->ensureDerived(m_member->index);
        else m_owner->ensureFetched(m_member->index);
    }
    return rawItems();
}

int ObjectList::count() const { return int(items().size()); }

Object* ObjectList::at(int index) const {
    const auto& v = items();
    if (index < 0 || size_t(index) >= v.size())
        throw Error(QStringLiteral("List index out of bounds (%1)").arg(index));
    return v[size_t(index)];
}

int ObjectList::indexOf(const Object* object) const {
    items();
    return rawFind(object);
}

std::vector<Object*>::const_iterator ObjectList::begin() const { return items().begin(); }
// Both ends come from the fetched, compacted storage, whichever of the two a caller evaluates first.
std::vector<Object*>::const_iterator ObjectList::end() const { return items().end(); }

void ObjectList::checkWritable() const {
    if (m_member && m_member->isDerived())
        throw Error(QStringLiteral("%1.%2 is derived and cannot be changed").arg(m_member->owner->name, m_member->name));
}

void ObjectList::add(Object* object) {
    if (!object) return;
    checkWritable();
    if (m_owner) m_owner->m_system->addLink(m_owner, *m_member, object, -1);
    else if (!rawContains(object)) rawInsert(-1, object);
}

void ObjectList::insert(int index, Object* object) {
    if (!object) return;
    checkWritable();
    if (m_owner) m_owner->m_system->addLink(m_owner, *m_member, object, index);
    else if (!rawContains(object)) rawInsert(std::max(index, 0), object);
}

void ObjectList::remove(Object* object) {
    if (!object) return;
    checkWritable();
    int index = -1;
    if (m_owner) m_owner->m_system->removeLink(m_owner, *m_member, object);
    else rawRemove(object, false, index);
}

void ObjectList::clear() {
    checkWritable();
    if (!m_owner) {
        assignRaw({});
        return;
    }
    const std::vector<Object*> copy = items();
    for (auto it = copy.rbegin(); it != copy.rend(); ++it) remove(*it);
}

Object* ObjectList::addNew() {
    if (!m_owner) throw Error(QStringLiteral("A list without owner cannot create its elements"));
    checkWritable();
    System& system = *m_owner->m_system;
    Object* created = system.create(*m_member->target);
    try {
        add(created);
    } catch (...) {
        system.deleteObject(created);
        throw;
    }
    return created;
}

}  // namespace om
