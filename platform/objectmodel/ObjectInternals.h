#pragma once
// Storage of the runtime shared by the object and the object system; not part of the runtime's interface.

#include "platform/objectmodel/System.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace om {

// Whether a derivation runs on this thread now.
bool derivationRunning();

// ListSlot: the slot of a derived multi link (it holds a chain, not a value); ChainHeld: its derivation made the
// chain the slot holds (the list's storage follows it when read); ListLaidOut: the member's list storage holds a
// derivation (laid out from a chain or assigned), so that a derivation ending without one need not look at the list.
enum SlotFlag : quint8 {
    Fetched = 1,
    Modified = 2,
    DerivedValid = 4,
    Deriving = 8,
    ListSlot = 16,
    ChainHeld = 32,
    ListLaidOut = 64
};

struct System::Entry {
    TokenRef token;
    int member = -1;
    quint32 generation = 0;
    // The same member read again by the same derivation is subscribed once; read by the member's next derivation
    // (the last one's value went stale, its generation is past), the spent subscription is taken over: a link that
    // never changes under a member derived again and again keeps one subscription. Answers whether `list`'s last
    // subscription is the derivation's now.
    template <class List> static bool takeOver(List& list, const SubscriberToken* token, int member, quint32 generation) {
        if (list.empty()) return false;
        Entry& last = list.back();
        if (last.token.get() != token || last.member != member) return false;
        last.generation = generation;
        return true;
    }
};

// A multi link keeps its objects in a list of its own (Object::listOf); its slot holds the state flags, and a
// derived one the chain it was made as (ObjectChain), so that deriving the list below reads the slot alone.
struct Object::Slot {
    // A derived multi link's: the chain it was derived as, and its list (made on first use, a block of the System's
    // arena), which an object keeps here rather than in its table of held lists: an object that derives one list
    // (its chain of parents) makes no table for all of its class's lists.
    struct List {
        ChainRef chain;
        ObjectList* list = nullptr;
    };
    union {
        Value value;  // attributes and single links
        List multi;   // derived multi links (ListSlot)
    };
    quint32 generation = 0;
    quint8 flags = 0;
    Slot() : value() {}
    ~Slot() {
        if (flags & ListSlot) multi.~List();
        else value.~Value();
    }
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
};

// The object's subscriptions; as the token of its derived members it stays while subscriptions they made elsewhere
// name it (emptied, `object` cleared, once the object goes). Its first line holds the token and the first two
// members' first subscriptions, so that going down or up a chain of derived levels reads no block beside it.
struct alignas(64) Object::Extra : SubscriberToken {
    using Entry = System::Entry;
    // The subscriptions to one member, in the order made: the first in place (a member read by one derivation, such
    // as a node's link to its parent read by its chain of parents, or a level's chain read by the level below, makes
    // no block of its own), the others in a vector made when a second comes.
    class Entries {
    public:
        bool empty() const { return !m_first.token; }  // (an entry moved out of the list empties it)
        size_t size() const { return empty() ? 0 : 1 + (m_rest ? m_rest->size() : 0); }
        Entry& operator[](size_t i) { return i == 0 ? m_first : (*m_rest)[i - 1]; }
        const Entry& operator[](size_t i) const { return i == 0 ? m_first : (*m_rest)[i - 1]; }
        Entry& back() { return m_rest && !m_rest->empty() ? m_rest->back() : m_first; }
        void push_back(Entry entry) {
            if (empty()) {
                m_first = std::move(entry);
                return;
            }
            if (!m_rest) m_rest = std::make_unique<std::vector<Entry>>();
            m_rest->push_back(std::move(entry));
        }
        // Whether the next subscription would grow the vector (the moment to let spent ones go).
        bool atCapacity() const { return m_rest && m_rest->size() == m_rest->capacity(); }
        void clear() {
            m_first.token.reset();
            if (m_rest) m_rest->clear();
        }
        // Keeps the order of those left; the vector keeps its storage.
        template <class Pred> void eraseIf(Pred pred) {
            if (empty()) return;
            const size_t count = size();
            std::vector<Entry> all;
            all.reserve(count);
            for (size_t i = 0; i < count; ++i) all.push_back(std::move((*this)[i]));
            std::erase_if(all, pred);
            clear();
            for (Entry& e : all) push_back(std::move(e));
        }
        void swap(Entries& other) noexcept {
            std::swap(m_first, other.m_first);
            m_rest.swap(other.m_rest);
        }

    private:
        Entry m_first;  // no token: no subscription
        std::unique_ptr<std::vector<Entry>> m_rest;
    };
    static_assert(std::is_nothrow_move_constructible_v<Entries>);
    using Subscriptions = std::pair<int, Entries>;
    // Subscriptions by member index; an object has few subscribed members, so a short list serves: the first two
    // members here (a node's link to its parent and its chain of parents), the others apart. A member keeps its
    // place once it has one.
    Subscriptions first[2] = {{-1, Entries()}, {-1, Entries()}};
    std::vector<Subscriptions> more;

    // Records come from a pool of the thread, carved from larger blocks, a record freed kept for the next: listing a
    // thousand values subscribes to a thousand objects not read in a derivation before, each making its record, and a
    // trip through the heap for an aligned block costs more than all the subscriptions the record then holds.
    static void* operator new(std::size_t size);
    static void operator delete(void* record, std::size_t size);

    Subscriptions* find(int member) {
        if (first[0].first == member) return &first[0];
        if (first[1].first == member) return &first[1];
        for (auto& p : more)
            if (p.first == member) return &p;
        return nullptr;
    }
    Entries& entriesOf(int member) {
        if (Subscriptions* p = find(member)) return p->second;
        for (Subscriptions& p : first)
            if (p.first < 0) {
                p.first = member;
                return p.second;
            }
        more.emplace_back(member, Entries{});
        return more.back().second;
    }
    // The storage of notified subscriptions, back to the member when nothing subscribed to it meanwhile: the next
    // derivations subscribe without allocating.
    void giveBack(int member, Entries& spent) {
        spent.clear();
        if (Subscriptions* p = find(member); p && p->second.empty()) p->second.swap(spent);
    }
};

// Derived slots come in chunks of this many: an object that derives a few members (a list shows a name, a code) makes
// the chunks of those alone, not a slot for each of the class's derived members.
inline constexpr size_t kDerivedChunk = 8;

inline Object::Slot& Object::derivedSlot(int index) {
    const size_t at = size_t(-1 - m_class->slotMap[size_t(index)]);
    Slot* chunk = m_derived ? m_derived[at / kDerivedChunk] : nullptr;
    if (!chunk) [[unlikely]]
        chunk = makeDerivedChunk(at / kDerivedChunk);
    return chunk[at % kDerivedChunk];
}

inline Object::Slot* Object::madeDerivedSlot(int index) const {
    if (!m_derived) return nullptr;
    const size_t at = size_t(-1 - m_class->slotMap[size_t(index)]);
    Slot* chunk = m_derived[at / kDerivedChunk];
    return chunk ? chunk + at % kDerivedChunk : nullptr;
}

inline void Object::prefetchTables() const {
    if (m_derived) __builtin_prefetch(m_derived);
    if (m_extra) __builtin_prefetch(m_extra);
    if (m_held) __builtin_prefetch(m_held);
}

inline void Object::prefetchSlotAndLink(int derived, int link) const {
    const size_t at = size_t(-1 - m_class->slotMap[size_t(derived)]);
    if (m_derived)
        if (const Slot* chunk = m_derived[at / kDerivedChunk]) __builtin_prefetch(chunk + at % kDerivedChunk);
    if (const int value = m_class->valueMap[size_t(link)]; value >= 0 && m_held)
        if (const Value* chunk = heldChunks()[size_t(value) / kHeldChunk]) __builtin_prefetch(chunk + size_t(value) % kHeldChunk);
}

inline quint8& Object::flagsOf(int index) {
    const int at = m_class->slotMap[size_t(index)];
    return at >= 0 ? heldFlags()[at] : derivedSlot(index).flags;
}

// Whether a member is read yet and where a held value stands are answered in place, without a call: a link change
// asks them of both its ends several times, and every read asks them.
inline void Object::ensureFetched(int index) {
    if (!(flagsOf(index) & Fetched)) [[unlikely]]
        fetch(index);
}

inline Value& Object::valueOf(int index) {
    const int at = m_class->valueMap[size_t(index)];
    if (at < 0) return derivedValueOf(index);
    Value* chunk = heldChunks()[size_t(at) / kHeldChunk];
    if (!chunk) [[unlikely]]
        chunk = makeHeldChunk(size_t(at) / kHeldChunk);
    return chunk[size_t(at) % kHeldChunk];
}

// Held lists come in chunks of this many, as derived slots do.
inline constexpr size_t kListChunk = 8;

inline ObjectList& Object::listOf(int index, const MemberInfo* member) {
    const int at = m_class->listMap[size_t(index)];
    if (at < 0) [[unlikely]]
        return derivedListOf(index, member);
    ObjectList** chunk = m_lists ? m_lists[size_t(at) / kListChunk] : nullptr;
    if (!chunk) [[unlikely]]
        chunk = makeListChunk(size_t(at) / kListChunk);
    ObjectList*& list = chunk[size_t(at) % kListChunk];
    if (!list) [[unlikely]]
        list = new (m_system->m_arena.take(sizeof(ObjectList))) ObjectList(this, member);
    return *list;
}

inline Object::Extra& Object::extra() {
    if (!m_extra) [[unlikely]]
        makeExtra();
    return *m_extra;
}

}  // namespace om
