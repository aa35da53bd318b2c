/*
 * Keeps old values of an object system's members in blocks and puts them back on undo. Change
 * notifications reach the handler, which asks RecordFor for the object's record in the latest
 * block and stores a member's value there only on its first change. UndoLatest replays such a
 * block through the system while a counter keeps the resulting notifications from being recorded,
 * then moves it to the redo list. Records carry raw object pointers, so blocks must be cleared, or
 * told through ForgetObjects, before those objects are freed. The blocks of one handler share an
 * arena, which lets records move between them without copying.
 */
#include "materials/services/UndoHandler.h"

#include "materials/foundation/Exception.h"

#include <algorithm>
#include <new>

namespace materials {

// ---- the records' storage ----

namespace {

// Small blocks get this alignment from the arena; a request for a stricter one takes the path of
// the large blocks, whatever its size.
constexpr size_t kUndoGrain = alignof(std::max_align_t);
constexpr size_t kUndoSmall = 4096;  // larger blocks (tables, lists) are the heap's, or whole huge pages
constexpr size_t kUndoHugeBlock = size_t(512) << 10;

// The records hold their storage alive: a record kept by a caller after its block is gone frees into it.
template <class T>
struct TUndoAllocator {
    using value_type = T;
    // allocate_shared keeps a copy of the allocator in the control block, so this pointer lives
    // until the record's own memory has been given back.
    std::shared_ptr<TUndoArena> Arena;
    explicit TUndoAllocator(std::shared_ptr<TUndoArena> arena) : Arena(std::move(arena)) {}
    // allocate_shared rebinds the allocator to its internal control block type, which needs this
    // conversion; the arena stays the same.
    template <class U>
    TUndoAllocator(const TUndoAllocator<U>& other) : Arena(other.Arena) {}
    T* allocate(size_t n) { return static_cast<T*>(Arena->allocate(n * sizeof(T), alignof(T))); }
    void deallocate(T* p, size_t n) { Arena->deallocate(p, n * sizeof(T), alignof(T)); }
    template <class U>
    bool operator==(const TUndoAllocator<U>& other) const { return Arena == other.Arena; }
};

}  // namespace

TUndoArena::TUndoArena() : m_blocks({om::BlockArena::kHugePage, kUndoGrain, true}) {}

// Size and alignment choose one of three sources. At ordinary alignment 4096 bytes still come from
// the chunks, 4097 from operator new and 524288 (512 KiB) from huge pages. Only chunk blocks count
// in m_live.
void* TUndoArena::do_allocate(size_t bytes, size_t alignment) {
    if (bytes > kUndoSmall || alignment > kUndoGrain) {
        if (bytes >= kUndoHugeBlock && alignment <= om::BlockArena::kHugePage)
            return om::BlockArena::takeHugePages(bytes);
        return ::operator new(bytes, std::align_val_t(std::max(alignment, kUndoGrain)));
    }
    void* block = m_blocks.take(bytes);
    ++m_live;
    return block;
}

void TUndoArena::do_deallocate(void* block, size_t bytes, size_t alignment) {
    // These tests must stay the same as in do_allocate: nothing in the block tells where it came
    // from, so only the same size and alignment lead it back to its source.
    if (bytes > kUndoSmall || alignment > kUndoGrain) {
        if (bytes >= kUndoHugeBlock && alignment <= om::BlockArena::kHugePage) om::BlockArena::giveHugePages(block);
        else ::operator delete(block, std::align_val_t(std::max(alignment, kUndoGrain)));
        return;
    }
    m_blocks.give(block, bytes);
    // The chunks go back with the last block.
    if (--m_live == 0) m_blocks.release();
}

bool IsUndoableMember(const om::MemberInfo& member) {
    if (member.isDerived()) return false;
    if (member.isRole() && member.linkClass && !member.isLinkObjects) return false;
    return true;
}

// ---- value space ----

om::MemberContent* TBoldFreeStandingObjectContents::memberValue(int index) {
    // Null means that the block has not recorded the member. The pointer leads into a map node, so
    // adding other members does not move it.
    auto it = Values.find(index);
    return it == Values.end() ? nullptr : &it->second;
}

// The id here is the object's serial, as objectId() returns it, not a database id.
std::shared_ptr<om::ObjectContents> TBoldFreeStandingValueSpace::contents(qint64 id) {
    auto it = m_records.find(quint64(id));
    return it == m_records.end() ? nullptr : it->second;
}

TBoldFreeStandingObjectContents* TBoldFreeStandingValueSpace::Find(quint64 serial) const {
    auto it = m_records.find(serial);
    return it == m_records.end() ? nullptr : it->second.get();
}

// The containers take their memory from m_arena, not from the parameter, which has been moved from
// by then; this relies on m_arena being declared before them.
TBoldFreeStandingValueSpace::TBoldFreeStandingValueSpace(std::shared_ptr<TUndoArena> arena)
    : m_arena(arena ? std::move(arena) : std::make_shared<TUndoArena>()), m_records(m_arena.get()), m_order(m_arena.get()) {}

// The block must not hold the object's serial yet, or the order would list it twice. RecordFor
// looks with Find first; objectCreated relies on a new object having a new serial.
TBoldFreeStandingObjectContents& TBoldFreeStandingValueSpace::Add(om::Object* object, TBoldExistenceState state) {
    // Record and control block share one arena allocation, and the record's Values map draws on
    // the same arena by raw pointer. That pointer stays good because the control block owns a
    // share of the arena.
    auto record = std::allocate_shared<TBoldFreeStandingObjectContents>(TUndoAllocator<TBoldFreeStandingObjectContents>(m_arena),
                                                                        object, state, m_arena.get());
    TBoldFreeStandingObjectContents& result = *record;
    m_records.emplace(record->Serial, std::move(record));
    m_order.push_back(result.Serial);
    return result;
}

void TBoldFreeStandingValueSpace::Reserve(size_t more) {
    om::reserveMore(m_records, more);
    om::reserveMore(m_order, more);
}

void TBoldFreeStandingValueSpace::Remove(quint64 serial) { Remove(std::vector<quint64>{serial}); }

// Serials without a record are ignored, and the remaining records keep their relative order.
void TBoldFreeStandingValueSpace::Remove(const std::vector<quint64>& serials) {
    std::unordered_set<quint64> removed;
    for (quint64 serial : serials)
        if (m_records.erase(serial)) removed.insert(serial);
    if (removed.empty()) return;
    // One pass over the order, whatever the number of records removed.
    std::erase_if(m_order, [&removed](quint64 serial) { return removed.count(serial) != 0; });
}

std::vector<quint64> TBoldFreeStandingValueSpace::Ids() const { return {m_order.begin(), m_order.end()}; }

void TBoldFreeStandingValueSpace::TakeLater(TBoldFreeStandingValueSpace& later) {
    // The later block's table becomes this one's, and this block's few records go into it: the records move, none
    // is copied. Tables of two storages cannot trade their nodes: the later block's records then come over one by one.
    const bool shared = m_arena == later.m_arena;
    // With one arena the table work follows the smaller side: 3 records here against 100000 later
    // ones take the other branch, which puts only the 3 into the larger table. Different arenas
    // must come this way whatever the sizes.
    if (!shared || m_records.size() > later.m_records.size()) {
        for (quint64 serial : later.m_order) {
            auto& from = later.m_records[serial];
            auto [to, added] = m_records.try_emplace(serial, from);
            // Both ways of filling a known record skip members it already holds, so the older
            // value wins. merge() relinks map nodes and needs equal allocators; across arenas the
            // values are copied instead. A record taken over whole keeps its own arena alive.
            if (added) m_order.push_back(serial);
            else if (shared) to->second->Values.merge(from->Values);
            else
                for (auto& [index, content] : from->Values) to->second->Values.try_emplace(index, content);
        }
    } else {
        std::pmr::vector<quint64> order = std::move(m_order);
        // This must run before the tables are swapped, while m_records still tells which serials
        // this block held itself.
        for (quint64 serial : later.m_order)
            if (!m_records.count(serial)) order.push_back(serial);
        for (auto& [serial, record] : m_records) {
            auto [to, added] = later.m_records.try_emplace(serial, record);
            // Both blocks know the object: the older record absorbs the members it lacks and then
            // replaces the later one, so its existence state stays too. With {1: a} here and {1:
            // b, 2: c} later, the result is {1: a, 2: c}.
            if (!added) {
                record->Values.merge(to->second->Values);
                to->second = record;
            }
        }
        // Swapping pmr containers is defined only for equal allocators, which the shared arena
        // gives. The small old table ends up in the later block and is cleared below.
        m_records.swap(later.m_records);
        m_order = std::move(order);
    }
    later.m_records.clear();
    later.m_order.clear();
}

// ---- handler ----

TBoldUndoHandler::TBoldUndoHandler(om::System& system) : m_system(system) { m_system.addObserver(this); }

// The observer goes first so that no notification arrives during the teardown, and the blocks go
// before purgeDeleted, because their records point to the deleted objects it frees.
TBoldUndoHandler::~TBoldUndoHandler() {
    m_system.removeObserver(this);
    m_undo.clear();
    m_redo.clear();
    m_system.setRetainDeleted(false);
    m_system.purgeDeleted();
}

// Disabling stops the recording but leaves existing blocks in place; retention of deleted objects
// is switched along with it.
void TBoldUndoHandler::SetEnabled(bool enabled) {
    m_enabled = enabled;
    m_system.setRetainDeleted(enabled);
}

QString TBoldUndoHandler::NewBlockName() { return QStringLiteral("UndoBlock%1").arg(m_nextName++); }

TBoldUndoBlock& TBoldUndoHandler::EnsureCurrentBlock() {
    if (m_undo.empty()) m_undo.push_back(std::make_unique<TBoldUndoBlock>(NewBlockName(), m_arena));
    return *m_undo.back();
}

void TBoldUndoHandler::SetCheckPoint(const QString& name) {
    const QString blockName = name.isEmpty() ? NewBlockName() : name;
    // A latest block without changes is reused: two checkpoints in a row leave one block, carrying
    // the second name.
    if (m_undo.empty() || m_undo.back()->ContainsChanges) {
        m_undo.push_back(std::make_unique<TBoldUndoBlock>(blockName, m_arena));
    } else {
        m_undo.back()->Name = blockName;
    }
}

// The block is marked as changed even when nullptr comes back, so a change to an object created in
// this block also makes the next checkpoint open a new one.
TBoldFreeStandingObjectContents* TBoldUndoHandler::RecordFor(om::Object& object) {
    TBoldUndoBlock& block = EnsureCurrentBlock();
    block.ContainsChanges = true;
    TBoldFreeStandingObjectContents* record = block.ValueSpace.Find(object.serial());
    if (!record) record = &block.ValueSpace.Add(&object, TBoldExistenceState::besExisting);
    return record->ExistenceState == TBoldExistenceState::besNotCreated ? nullptr : record;
}

void TBoldUndoHandler::objectCreated(om::Object& object) {
    if (!Recording()) return;
    TBoldUndoBlock& block = EnsureCurrentBlock();
    block.ContainsChanges = true;
    block.ValueSpace.Add(&object, TBoldExistenceState::besNotCreated);
}

void TBoldUndoHandler::objectDeleting(om::Object& object) {
    // The deletion itself is recorded by the links it removes; the record marks the object as one to bring back.
    if (Recording()) RecordFor(object);
}

// This may open a first block but does not mark it as changed, so a checkpoint that follows still
// reuses it.
void TBoldUndoHandler::changesExpected(size_t count) {
    if (Recording()) EnsureCurrentBlock().ValueSpace.Reserve(count);
}

void TBoldUndoHandler::memberChanged(om::Object& object, const om::MemberInfo& member, const om::Value& oldValue) {
    if (!Recording() || !IsUndoableMember(member)) return;
    TBoldFreeStandingObjectContents* record = RecordFor(object);
    // Only the first change counts: for 1 -> 2 -> 3 within one block the record keeps 1, and undo
    // goes straight back to it.
    if (!record || record->HasValue(member.index)) return;
    record->Values[member.index].Value = oldValue;
}

// The list before the first change a block saw: the list now without the inserted object, or with the removed
// one back at its place.
void TBoldUndoHandler::linkInserted(om::Object& object, const om::MemberInfo& member, om::Object* target, int) {
    if (!Recording() || !IsUndoableMember(member)) return;
    TBoldFreeStandingObjectContents* record = RecordFor(object);
    if (!record || record->HasValue(member.index)) return;
    std::vector<om::Object*> old = m_system.heldList(&object, member);
    old.erase(std::remove(old.begin(), old.end(), target), old.end());
    record->Values[member.index].List = std::move(old);
}

void TBoldUndoHandler::linkRemoved(om::Object& object, const om::MemberInfo& member, om::Object* target, int index) {
    if (!Recording() || !IsUndoableMember(member)) return;
    TBoldFreeStandingObjectContents* record = RecordFor(object);
    if (!record || record->HasValue(member.index)) return;
    std::vector<om::Object*> old = m_system.heldList(&object, member);
    old.erase(std::remove(old.begin(), old.end(), nullptr), old.end());
    // A negative index means the end, and one past the end is clamped. With [A, C] left and B
    // removed at 1 the old list is [A, B, C]; with -1 it is [A, C, B].
    const size_t at = index < 0 ? old.size() : std::min(size_t(index), old.size());
    old.insert(old.begin() + std::ptrdiff_t(at), target);
    record->Values[member.index].List = std::move(old);
}

namespace {

// Puts a multi link back to the recorded list: removes what was added, inserts what was removed, in order.
void RestoreUndoList(om::System& system, om::Object& owner, const om::MemberInfo& member,
                     const std::vector<om::Object*>& wanted) {
    const std::unordered_set<const om::Object*> keep(wanted.begin(), wanted.end());
    std::vector<om::Object*> now = system.heldList(&owner, member);
    now.erase(std::remove(now.begin(), now.end(), nullptr), now.end());
    // The loop walks a copy of the list, so removing links does not disturb it.
    for (om::Object* o : now)
        if (!keep.count(o)) system.removeLink(&owner, member, o);
    // `current` mirrors the list as it changes, so that only misplaced entries cost a move.
    std::vector<om::Object*> current;
    for (om::Object* o : now)
        if (keep.count(o)) current.push_back(o);
    // Entries of `current` before `position` are already in their final order. For wanted [A, B,
    // C] and [A, C] left, A matches, B is inserted at 1, and C then matches at 2, at the cost of
    // one addLink.
    size_t position = 0;
    for (om::Object* o : wanted) {
        // An object that is still deleted gets no link and does not advance the position, so those
        // after it close up.
        if (!o || o->isDeleted()) continue;
        if (position < current.size() && current[position] == o) {
            ++position;
            continue;
        }
        auto found = std::find(current.begin(), current.end(), o);
        if (found != current.end()) {
            system.removeLink(&owner, member, o);
            current.erase(found);
        }
        system.addLink(&owner, member, o, int(position));
        current.insert(current.begin() + std::ptrdiff_t(position), o);
        ++position;
    }
}

}  // namespace

// An empty list returns before the busy test, so it does not throw even inside a transaction.
void TBoldUndoHandler::UndoLatest(bool databaseBusy) {
    if (m_undo.empty()) return;
    if (databaseBusy)
        throw EMaterialsError(QStringLiteral("%1: the Undo-mechanism can only be invoked outside a transaction")
                                  .arg(m_undo.back()->Name));
    TBoldUndoBlock& block = *m_undo.back();
    // The system calls below notify this handler as well; while the counter is above zero
    // Recording() is false and the replay leaves no records. It must come down on the exception
    // path too, or recording would stay off.
    ++m_replaying;
    try {
        const std::vector<quint64> ids = block.ValueSpace.Ids();
        // Objects come back first, so that links to them can be restored; objects the block saw created go last,
        // once no restored link leads to them any more.
        for (quint64 id : ids) {
            TBoldFreeStandingObjectContents* r = block.ValueSpace.Find(id);
            if (r->ExistenceState == TBoldExistenceState::besExisting && r->Object->isDeleted())
                m_system.restoreObject(r->Object);
        }
        for (quint64 id : ids) {
            TBoldFreeStandingObjectContents* r = block.ValueSpace.Find(id);
            if (r->ExistenceState != TBoldExistenceState::besExisting) continue;
            om::Object& o = *r->Object;
            for (auto& [index, content] : r->Values) {
                const om::MemberInfo& m = *o.classInfo().memberAt(index);
                if (m.kind == om::MemberKind::Attribute) {
                    o.set(index, content.Value);
                } else if (m.kind == om::MemberKind::SingleLink) {
                    // Targets deleted in this block are back after the first pass; one that is
                    // still deleted leaves the link empty.
                    om::Object* target = content.Value.toObject();
                    m_system.setSingleLink(&o, m, target && !target->isDeleted() ? target : nullptr);
                } else {
                    RestoreUndoList(m_system, o, m, content.List);
                }
            }
        }
        // Objects go in the reverse order of their records, the latest created first. One both
        // created and deleted within the block is already deleted and is left so.
        for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
            TBoldFreeStandingObjectContents* r = block.ValueSpace.Find(*it);
            if (r->ExistenceState == TBoldExistenceState::besNotCreated && !r->Object->isDeleted())
                m_system.deleteObject(r->Object);
        }
    } catch (...) {
        --m_replaying;
        throw;
    }
    --m_replaying;
    // Reached only on success: after an exception the block stays on the undo list, while what was
    // already put back in the objects remains so.
    m_redo.push_back(std::move(m_undo.back()));
    m_undo.pop_back();
}

// The checks come before the first move, so a refusal leaves the blocks as they were.
void TBoldUndoHandler::MergeBlocks(int destination, int source) {
    if (destination < 0 || source <= destination || source >= UndoCount()) throw EMaterialsError(QStringLiteral("Can't merge blocks"));
    TBoldUndoBlock& dest = *m_undo[size_t(destination)];
    TBoldUndoBlock& src = *m_undo[size_t(source)];
    // A value moved past a block that recorded the same member would be undone in the wrong order.
    for (int between = destination + 1; between < source; ++between) {
        // Merging 3 into 0 checks blocks 1 and 2; neighbours have nothing between them. Sharing an
        // object is allowed, sharing one of its recorded members is not.
        const TBoldFreeStandingValueSpace& space = m_undo[size_t(between)]->ValueSpace;
        for (quint64 id : src.ValueSpace.Ids()) {
            const TBoldFreeStandingObjectContents* other = space.Find(id);
            if (!other) continue;
            for (const auto& entry : src.ValueSpace.Find(id)->Values)
                if (other->HasValue(entry.first)) throw EMaterialsError(QStringLiteral("Can't merge blocks"));
        }
    }
    // A source record without a counterpart in the destination is dropped with the source block,
    // so callers run MergeUndoBlocks first, or TakeLater, which leaves nothing here to move.
    for (quint64 id : src.ValueSpace.Ids()) {
        TBoldFreeStandingObjectContents* from = src.ValueSpace.Find(id);
        TBoldFreeStandingObjectContents* to = dest.ValueSpace.Find(id);
        if (!to) continue;  // MergeUndoBlocks has made the records this block needs
        for (auto& entry : from->Values)
            if (!to->HasValue(entry.first)) to->Values.emplace(entry.first, entry.second);
    }
    // The flag is carried over separately because TakeLater empties the records of the source but
    // leaves its flag set.
    dest.ContainsChanges = dest.ContainsChanges || src.ContainsChanges;
    // This destroys the block `src` refers to and shifts later blocks down by one, so indices a
    // caller kept above `source` are out of date.
    m_undo.erase(m_undo.begin() + source);
}

void TBoldUndoHandler::ClearAllUndoBlocks() {
    // The blocks go first, since their records point to the objects that purgeDeleted frees.
    m_undo.clear();
    m_redo.clear();
    m_system.purgeDeleted();
}

void TBoldUndoHandler::ForgetObjects(const std::unordered_set<const om::Object*>& gone) {
    if (gone.empty()) return;
    // The objects are freed: they are compared by address and never read.
    auto forget = [&gone](TBoldUndoBlock& block) {
        // Serials are gathered and removed together after the loop, which costs one pass over the
        // block's order instead of one for each object.
        std::vector<quint64> freed;
        for (quint64 id : block.ValueSpace.Ids()) {
            TBoldFreeStandingObjectContents* record = block.ValueSpace.Find(id);
            if (gone.count(record->Object)) {
                freed.push_back(id);
                continue;
            }
            for (auto& entry : record->Values) {
                TUndoMemberContent& c = entry.second;
                // An undo then sets this single link to empty instead of following a dangling
                // pointer.
                if (gone.count(c.Value.toObject())) c.Value = om::Value(static_cast<om::Object*>(nullptr));
                c.List.erase(std::remove_if(c.List.begin(), c.List.end(),
                                            [&gone](const om::Object* o) { return gone.count(o) != 0; }),
                             c.List.end());
            }
        }
        block.ValueSpace.Remove(freed);
    };
    // Undone blocks keep their records, so the redo list can hold the same pointers and is cleaned
    // as well.
    for (auto& b : m_undo) forget(*b);
    for (auto& b : m_redo) forget(*b);
}

}  // namespace materials
