#pragma once
// The undo blocks of an object system. The handler watches every change of the system and keeps, per block, the
// values objects had before the block's first change of them: undoing a block puts those values back, brings
// back the objects it saw deleted and deletes the objects it saw created.

#include "platform/objectmodel/BlockArena.h"
#include "platform/objectmodel/Persistence.h"
#include "platform/objectmodel/System.h"

#include <QString>

#include <map>
#include <memory>
#include <memory_resource>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace materials {

// The storage of a handler's undo records. A change of a hundred thousand objects makes a few hundred thousand
// small blocks: they are carved from large chunks the kernel may back with huge pages, so that the first touch of
// the memory costs one fault for each two megabytes rather than one for each page, and a freed block is kept for
// the next one of its size. The chunks go back to the system when the last block is freed.
class TUndoArena final : public std::pmr::memory_resource {
public:
    TUndoArena();
    TUndoArena(const TUndoArena&) = delete;
    TUndoArena& operator=(const TUndoArena&) = delete;

private:
    void* do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void* block, size_t bytes, size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    om::BlockArena m_blocks;  // small blocks, in huge-page chunks
    size_t m_live = 0;  // blocks taken and not given back
};

// Whether an object existed when a block began recording it.
enum class TBoldExistenceState { besNotCreated, besExisting };

// One member's value as a block recorded it: an attribute's or single link's value, or a multi link's list.
class TUndoMemberContent : public om::MemberContent {
public:
    om::Value Value;
    std::vector<om::Object*> List;
};

// The old values one block holds for one object. Records are found by the object's serial, which stays the
// same whether or not the object has been stored.
class TBoldFreeStandingObjectContents : public om::ObjectContents {
public:
    TBoldFreeStandingObjectContents(om::Object* object, TBoldExistenceState state,
                                    std::pmr::memory_resource* storage = std::pmr::get_default_resource())
        : Object(object), Serial(object->serial()), ExistenceState(state), Values(storage) {}
    qint64 objectId() const override { return qint64(Serial); }
    om::MemberContent* memberValue(int index) override;
    bool HasValue(int index) const { return Values.count(index) != 0; }

    om::Object* Object;
    quint64 Serial;
    TBoldExistenceState ExistenceState;
    std::pmr::map<int, TUndoMemberContent> Values;  // by member index
};

class TBoldFreeStandingValueSpace : public om::ValueSpace {
public:
    // The records are kept in `arena`, shared with the other blocks of a handler; a space of its own without one.
    explicit TBoldFreeStandingValueSpace(std::shared_ptr<TUndoArena> arena = nullptr);
    std::shared_ptr<om::ObjectContents> contents(qint64 id) override;
    TBoldFreeStandingObjectContents* Find(quint64 serial) const;
    TBoldFreeStandingObjectContents& Add(om::Object* object, TBoldExistenceState state);
    void Remove(quint64 serial);
    void Remove(const std::vector<quint64>& serials);
    std::vector<quint64> Ids() const;  // in the order the records were made
    int Count() const { return int(m_records.size()); }
    void Reserve(size_t more);  // room for `more` records besides those held
    // Takes the records of a later block of the same objects: this block's values stay (they are the older), the
    // later one's fill the members this one has not recorded, its records of other objects come over whole, after
    // this block's in their order. The later block is empty afterwards.
    void TakeLater(TBoldFreeStandingValueSpace& later);

private:
    std::shared_ptr<TUndoArena> m_arena;  // first: it outlives the records
    std::pmr::unordered_map<quint64, std::shared_ptr<TBoldFreeStandingObjectContents>> m_records;
    std::pmr::vector<quint64> m_order;
};

class TBoldUndoBlock {
public:
    explicit TBoldUndoBlock(const QString& name, std::shared_ptr<TUndoArena> arena = nullptr)
        : Name(name), ValueSpace(std::move(arena)) {}
    QString Name;
    bool ContainsChanges = false;
    TBoldFreeStandingValueSpace ValueSpace;
};

// Records the changes of one object system into an ordered list of undo blocks (index 0 the oldest, the last one
// the current block) while enabled.
class TBoldUndoHandler : private om::SystemObserver {
public:
    explicit TBoldUndoHandler(om::System& system);
    ~TBoldUndoHandler() override;
    TBoldUndoHandler(const TBoldUndoHandler&) = delete;
    TBoldUndoHandler& operator=(const TBoldUndoHandler&) = delete;

    om::System& System() const { return m_system; }
    // While enabled the handler records every change, the creation of objects included, and the system keeps
    // deleted objects that were never stored so that an undo can bring them back.
    void SetEnabled(bool enabled);
    bool Enabled() const { return m_enabled; }

    int UndoCount() const { return int(m_undo.size()); }
    int RedoCount() const { return int(m_redo.size()); }
    TBoldUndoBlock& UndoBlock(int index) const { return *m_undo.at(size_t(index)); }
    TBoldUndoBlock* CurrentBlock() const { return m_undo.empty() ? nullptr : m_undo.back().get(); }

    // Opens a new block when the current one holds changes, else renames it; makes a first block on an empty list.
    void SetCheckPoint(const QString& name = {});
    // Undoes the latest block and moves it to the redo list; nothing on an empty list. `databaseBusy` refuses.
    void UndoLatest(bool databaseBusy = false);
    // Moves the values that only `source` holds into `destination` (an earlier block) and removes `source`.
    // Refuses with "Can't merge blocks" when a block between them records a member that `source` records too.
    void MergeBlocks(int destination, int source);
    // Removes every undo and redo block and frees the deleted objects kept for them.
    void ClearAllUndoBlocks();
    // Forgets objects that no longer exist in memory (deleted objects freed by a save): their records and the
    // recorded links to them. The objects of `gone` are compared by address, never read.
    void ForgetObjects(const std::unordered_set<const om::Object*>& gone);

private:
    void objectCreated(om::Object& object) override;
    void objectDeleting(om::Object& object) override;
    void memberChanged(om::Object& object, const om::MemberInfo& member, const om::Value& oldValue) override;
    void linkInserted(om::Object& object, const om::MemberInfo& member, om::Object* target, int index) override;
    void linkRemoved(om::Object& object, const om::MemberInfo& member, om::Object* target, int index) override;
    void changesExpected(size_t count) override;

    bool Recording() const { return m_enabled && m_replaying == 0; }
    TBoldUndoBlock& EnsureCurrentBlock();
    // The record of `object` in the current block, made (as existing) when missing; nullptr when the object was
    // created in this block, whose members need no old values.
    TBoldFreeStandingObjectContents* RecordFor(om::Object& object);
    QString NewBlockName();

    om::System& m_system;
    std::shared_ptr<TUndoArena> m_arena = std::make_shared<TUndoArena>();  // before the blocks it holds
    bool m_enabled = false;
    int m_replaying = 0;
    int m_nextName = 1;
    std::vector<std::unique_ptr<TBoldUndoBlock>> m_undo;
    std::vector<std::unique_ptr<TBoldUndoBlock>> m_redo;
};

// Recorded members: attributes and links that hold values of their own. Derived members follow what they derive
// from, and the direct links of an association with link objects follow the link objects.
bool IsUndoableMember(const om::MemberInfo& member);

}  // namespace materials
