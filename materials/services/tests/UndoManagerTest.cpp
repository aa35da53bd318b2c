/*
 * Checks how the undo manager records changes in blocks, nests transactions by level and writes to
 * the database. Start opens a level, changes go into the newest block, and Commit, RollBack or
 * MakePersistent ends the level. Dirty objects are written by an outermost Start, Commit or
 * RollBack, or by UpdateDatabase outside a transaction. Every test builds an UndoFixture, whose
 * in-memory writer can count writes, refuse them or claim to be in a database transaction. The
 * tests then compare the objects in memory with what the writer stored, including after a refused
 * write.
 */
#include "materials/foundation/DecimalSeparator.h"
#include "materials/foundation/MessageService.h"
#include "materials/services/LongUpdates.h"
#include "materials/services/UndoManager.h"
#include "ServicesTestSupport.h"
#include "platform/testing/CaseName.h"

#include <gtest/gtest.h>

using namespace materials;
using services_test::MemoryWriter;
using services_test::NewMaterial;

namespace {

// An object space in miniature: two stored materials, the undo manager and its change events.
class UndoFixture {
public:
    // The manager is connected before the materials are made, then both are saved so that a test
    // starts with clean, stored objects and no blocks. Counters and event lists are cleared last,
    // because this first save adds to them. The writer's writtenObjects is not reset, so tests
    // must compare differences.
    UndoFixture() {
        undo.SetSystemHandle(system.get(), &writer);
        // Both lists grow together: levels[i] is the level at the moment event i was raised, which
        // lets a test see whether an event came before or after the level dropped.
        undo.OnChange = [this](TUndoManager& sender, quint8 kind) {
            events.push_back(kind);
            levels.push_back(sender.Level());
        };
        outer = NewMaterial(*system, QStringLiteral("outer"));
        inner = NewMaterial(*system, QStringLiteral("inner"));
        undo.UpdateDatabase();
        writer.writes = 0;
        events.clear();
        levels.clear();
    }

    // Declared first so that it is destroyed last, after the manager and the writer that work on
    // it.
    std::unique_ptr<om::System> system = CreateBusinessSystem();
    MemoryWriter writer;
    TUndoManager undo{QStringLiteral("CustomDummy")};
    om::Object* outer;
    om::Object* inner;
    std::vector<int> events;
    std::vector<int> levels;

    // Counts undo blocks only; redo blocks are looked at separately where they matter.
    int Blocks() const { return undo.GetUndoHandler()->UndoCount(); }
};

enum class Step { Start, Commit, RollBack, MakePersistent, UpdateDatabase, ChangeOuter, ChangeInner };

// Runs one step of a table row. The two change steps always set the same texts, so a row can state
// the expected names without carrying values of its own.
void Apply(UndoFixture& f, Step step) {
    switch (step) {
    case Step::Start: f.undo.Start(); break;
    case Step::Commit: f.undo.Commit(); break;
    case Step::RollBack: f.undo.RollBack(); break;
    case Step::MakePersistent: f.undo.MakePersistent(); break;
    case Step::UpdateDatabase: f.undo.UpdateDatabase(); break;
    case Step::ChangeOuter: f.outer->set(u"name", QStringLiteral("outer changed")); break;
    case Step::ChangeInner: f.inner->set(u"name", QStringLiteral("inner changed")); break;
    }
}

// One row: the steps to run on a fresh fixture and the state expected afterwards.
struct LevelCase {
    const char* name;
    std::vector<Step> steps;
    int blocks;
    int level;
    std::vector<int> events;
    // Calls to the writer, not objects written, counted from the end of the fixture's constructor.
    int writes;
    const char* outerName;  // as in memory afterwards
    const char* innerName;
};

// Makes the test framework print the row's name instead of its raw bytes when a case fails.
void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

class ServicesUndoLevelTable : public ::testing::TestWithParam<LevelCase> {};

TEST_P(ServicesUndoLevelTable, BlocksLevelEventsAndWrites) {
    const LevelCase& c = GetParam();
    UndoFixture f;
    for (Step step : c.steps) Apply(f, step);
    EXPECT_EQ(f.Blocks(), c.blocks);
    EXPECT_EQ(f.undo.Level(), c.level);
    EXPECT_EQ(f.events, c.events);
    EXPECT_EQ(f.writer.writes, c.writes);
    EXPECT_EQ(f.outer->get(u"name").toString(), QString::fromUtf8(c.outerName));
    EXPECT_EQ(f.inner->get(u"name").toString(), QString::fromUtf8(c.innerName));
}

using S = Step;
// The numbers follow a few rules. An outermost Start opens three blocks and a nested one adds a
// fourth; ending the nested level returns to three, and ending the outermost by Commit or RollBack
// leaves none. Event 0 comes with a commit, 1 with a roll-back and 2 with a write by Commit,
// RollBack or UpdateDatabase. The write made by Start raises no event, and neither does
// MakePersistent.
INSTANTIATE_TEST_SUITE_P(Table, ServicesUndoLevelTable, ::testing::Values(
    LevelCase{"OuterStartOpensThreeBlocks", {S::Start}, 3, 1, {}, 0, "outer", "inner"},
    LevelCase{"OuterStartWritesPendingChangesWithoutEvent", {S::ChangeOuter, S::Start}, 3, 1, {}, 1,
              "outer changed", "inner"},
    LevelCase{"NestedStartAddsOneBlock", {S::Start, S::Start}, 4, 2, {}, 0, "outer", "inner"},
    LevelCase{"NestedCommitMergesIntoTheBlockBefore", {S::Start, S::Start, S::ChangeInner, S::Commit}, 3, 1, {0}, 0,
              "outer", "inner changed"},
    LevelCase{"NestedRollBackUndoesTheLastBlock", {S::Start, S::Start, S::ChangeInner, S::RollBack}, 3, 1, {1}, 0,
              "outer", "inner"},
    LevelCase{"OuterCommitWritesWithEventTwo", {S::Start, S::ChangeOuter, S::Commit}, 0, 0, {0, 2}, 1,
              "outer changed", "inner"},
    LevelCase{"OuterRollBackWritesWithEventTwo", {S::Start, S::ChangeOuter, S::RollBack}, 0, 0, {1, 2}, 1, "outer",
              "inner"},
    LevelCase{"MakePersistentMergesIntoBlockZero", {S::Start, S::Start, S::ChangeInner, S::MakePersistent}, 3, 1, {},
              0, "outer", "inner changed"},
    // What is written outside a transaction is the catalog's: no block keeps it for a roll-back.
    LevelCase{"UpdateDatabaseOutsideWritesAndClearsTheBlocks", {S::ChangeOuter, S::UpdateDatabase}, 0, 0, {2}, 1,
              "outer changed", "inner"},
    LevelCase{"UpdateDatabaseInsideDoesNothing", {S::Start, S::ChangeOuter, S::UpdateDatabase}, 3, 1, {}, 0,
              "outer changed", "inner"},
    // The worked example: the window's change in C, the nested wizard's change made persistent into A; rolling
    // back the window undoes C only, and the wizard's change is written.
    LevelCase{"WorkedExample",
              {S::Start, S::ChangeOuter, S::Start, S::ChangeInner, S::MakePersistent, S::RollBack}, 0, 0, {1, 2}, 1,
              "outer", "inner changed"}),
    suite::testing::NameOf<&LevelCase::name>());

TEST(ServicesUndoManager, WorkedExampleBlocksAndWrittenValues) {
    UndoFixture f;
    f.undo.Start();
    ASSERT_EQ(f.Blocks(), 3);  // [A, B, C]
    // The name identifies block C, so the later check can tell that C itself survived at index 2
    // and was not replaced by D.
    const QString c = f.undo.GetUndoHandler()->UndoBlock(2).Name;
    f.outer->set(u"name", QStringLiteral("window"));
    f.undo.Start();
    ASSERT_EQ(f.Blocks(), 4);  // D
    f.inner->set(u"name", QStringLiteral("wizard"));
    // D is merged into A, the block at index 0, and so skips C. That is why the roll-back of C
    // further down leaves the wizard's change alone.
    f.undo.MakePersistent();
    ASSERT_EQ(f.Blocks(), 3);
    EXPECT_EQ(f.undo.GetUndoHandler()->UndoBlock(2).Name, c);
    EXPECT_EQ(f.undo.CountDirtyInBlock(0), 1);  // the wizard's material now lives in A
    // Undoes the window's change, then writes what is still dirty, so the wizard's name is stored
    // while the window's is not.
    f.undo.RollBack();
    EXPECT_EQ(f.Blocks(), 0);
    // After the write the undone change can't be redone either, since nothing may bring memory out
    // of step with the database.
    EXPECT_EQ(f.undo.GetUndoHandler()->RedoCount(), 0);
    EXPECT_EQ(f.writer.stored[f.inner->dbId()], QStringLiteral("wizard"));
    EXPECT_EQ(f.writer.stored[f.outer->dbId()], QStringLiteral("outer"));
    EXPECT_EQ(f.system->dirtyCount(), 0);
}

TEST(ServicesUndoManager, CommitAtLevelOneRaisesKindZeroThenTwoOnlyWhenDirty) {
    UndoFixture f;
    f.undo.Start();
    f.undo.Commit();
    // An empty transaction raises no event at all, neither the commit's 0 nor the write's 2.
    EXPECT_TRUE(f.events.empty());
    EXPECT_EQ(f.Blocks(), 0);

    f.undo.Start();
    f.outer->set(u"name", QStringLiteral("changed"));
    f.undo.Commit();
    EXPECT_EQ(f.events, (std::vector<int>{0, 2}));
    EXPECT_EQ(f.levels, (std::vector<int>{1, 0}));  // kind 0 before the level drops, kind 2 after
    EXPECT_EQ(f.system->dirtyCount(), 0);
}

TEST(ServicesUndoManager, MakePersistentToLevelZeroLeavesChangesDirty) {
    UndoFixture f;
    f.undo.Start();
    f.outer->set(u"name", QStringLiteral("kept"));
    // Ends the only level without writing: the transaction is over, yet the change is still dirty
    // in memory and waits for the next write.
    f.undo.MakePersistent();
    EXPECT_FALSE(f.undo.InTransaction());
    EXPECT_EQ(f.writer.writes, 0);
    EXPECT_EQ(f.system->dirtyCount(), 1);
    f.undo.Start();  // the next outermost Start writes it
    EXPECT_EQ(f.writer.stored[f.outer->dbId()], QStringLiteral("kept"));
    f.undo.Commit();
}

// The window's block holds "outer" as the earlier value and the wizard's block holds "window".
// Moving the wizard's record below the window's would place the later value under the earlier one,
// so undoing could no longer restore the states in order.
TEST(ServicesUndoManager, MergePastABlockRecordingTheSameMemberIsRefused) {
    UndoFixture f;
    f.undo.Start();
    f.outer->set(u"name", QStringLiteral("window"));
    f.undo.Start();
    f.outer->set(u"name", QStringLiteral("wizard"));
    try {
        f.undo.MakePersistent();
        FAIL() << "merge accepted";
    } catch (const EMaterialsError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Can't merge blocks"));
    }
    // A refused merge changes nothing: both levels stay open, and two roll-backs lead from
    // "wizard" over "window" back to "outer".
    EXPECT_EQ(f.undo.Level(), 2);
    f.undo.RollBack();
    f.undo.RollBack();
    EXPECT_EQ(f.outer->get(u"name").toString(), QStringLiteral("outer"));
}

// The block merged into keeps its own record of an object because that is the older state, the one
// an undo has to restore. Records it lacks are moved in, so outer stays as existing with "kept",
// inner is added, and the count is two.
TEST(ServicesUndoManager, MergeUndoBlocksKeepsRecordsTheEarlierBlockHas) {
    UndoFixture f;
    TBoldUndoBlock earlier(QStringLiteral("A")), later(QStringLiteral("B"));
    // Values is indexed by member. The records are filled in by hand here, without changing the
    // objects themselves.
    earlier.ValueSpace.Add(f.outer, TBoldExistenceState::besExisting).Values[0].Value = om::Value("kept");
    later.ValueSpace.Add(f.outer, TBoldExistenceState::besNotCreated);
    later.ValueSpace.Add(f.inner, TBoldExistenceState::besNotCreated);
    MergeUndoBlocks(earlier, later);
    ASSERT_EQ(earlier.ValueSpace.Count(), 2);
    EXPECT_EQ(earlier.ValueSpace.Find(f.outer->serial())->ExistenceState, TBoldExistenceState::besExisting);
    EXPECT_EQ(earlier.ValueSpace.Find(f.outer->serial())->Values[0].Value, om::Value("kept"));
    EXPECT_EQ(earlier.ValueSpace.Find(f.inner->serial())->ExistenceState, TBoldExistenceState::besNotCreated);
}

// Blocks made apart keep their records in storages of their own: taking a later block's records still keeps the
// earlier values and fills only the members the earlier block has not recorded.
TEST(ServicesUndoManager, TakingALaterBlockOfAnotherStorageKeepsTheEarlierValues) {
    UndoFixture f;
    TBoldUndoBlock earlier(QStringLiteral("A")), later(QStringLiteral("B"));
    earlier.ValueSpace.Add(f.outer, TBoldExistenceState::besExisting).Values[0].Value = om::Value("kept");
    auto& both = later.ValueSpace.Add(f.outer, TBoldExistenceState::besExisting);
    both.Values[0].Value = om::Value("newer");
    both.Values[1].Value = om::Value("only later");
    later.ValueSpace.Add(f.inner, TBoldExistenceState::besNotCreated);
    // The merge works member by member: Values[0] is recorded in both blocks and keeps "kept",
    // while Values[1] is known to the later block only and is taken over. The later space ends up
    // empty.
    earlier.ValueSpace.TakeLater(later.ValueSpace);
    EXPECT_EQ(later.ValueSpace.Count(), 0);
    // Also fixes the order: the object already present comes first, the one taken over after it.
    ASSERT_EQ(earlier.ValueSpace.Ids(), (std::vector<quint64>{f.outer->serial(), f.inner->serial()}));
    auto* outer = earlier.ValueSpace.Find(f.outer->serial());
    EXPECT_EQ(outer->Values[0].Value, om::Value("kept"));
    EXPECT_EQ(outer->Values[1].Value, om::Value("only later"));
}

// A record handed out by its value space stays readable after the block and its storage are gone.
TEST(ServicesUndoManager, ARecordKeptByACallerOutlivesItsBlock) {
    UndoFixture f;
    std::shared_ptr<om::ObjectContents> kept;
    {
        TBoldUndoBlock block(QStringLiteral("A"));
        for (int i = 0; i < 3; ++i) block.ValueSpace.Add(f.outer, TBoldExistenceState::besExisting);
        block.ValueSpace.Add(f.inner, TBoldExistenceState::besExisting).Values[2].Value = om::Value("old");
        // The shared pointer is the only thing carried out of this scope; block is destroyed at
        // the closing brace, and everything read below must come through the pointer.
        kept = block.ValueSpace.contents(qint64(f.inner->serial()));
    }
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->objectId(), qint64(f.inner->serial()));
    auto* content = dynamic_cast<TUndoMemberContent*>(kept->memberValue(2));
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->Value, om::Value("old"));
}

// Exactly 200 dirty objects are saved without the long-operation window; 201 show it.
class ServicesUndoLongUpdateTable : public ::testing::TestWithParam<std::pair<int, bool>> {};

// The limit is checked from inside the write, as the window exists only while saving runs.
TEST_P(ServicesUndoLongUpdateTable, WindowAboveTwoHundred) {
    UndoFixture f;
    bool shown = false;
    QString caption;
    // Runs within UpdateDatabase, so the locals it captures by reference are still alive. The
    // caption is copied at once, because the operation it belongs to is gone when the write
    // returns.
    f.writer.duringWrite = [&](om::System&) {
        shown = CurrentLongOperation() != nullptr;
        if (shown) caption = CurrentLongOperation()->Caption;
    };
    // The fixture's own materials are already saved, so the number of dirty objects is exactly the
    // table's number, 200 or 201.
    for (int i = 0; i < GetParam().first; ++i) NewMaterial(*f.system, QStringLiteral("m%1").arg(i));
    f.undo.UpdateDatabase();
    EXPECT_EQ(shown, GetParam().second);
    if (shown) { EXPECT_EQ(caption, QStringLiteral("Сохранение изменений")); }
    EXPECT_EQ(CurrentLongOperation(), nullptr);
    EXPECT_EQ(f.system->dirtyCount(), 0);
}
// The two values sit on either side of the limit: 200 must not show the window, 201 must.
INSTANTIATE_TEST_SUITE_P(Table, ServicesUndoLongUpdateTable,
                         ::testing::Values(std::pair{200, false}, std::pair{201, true}),
    [](const auto& info) { return suite::testing::CaseName(info.param.first, "objects"); });

// One row: where changes were made before the user cancels, the flags passed, and whether a
// question is expected.
struct ConfirmCase {
    const char* name;
    bool outerChange;       // in the window's transaction
    bool persistentChange;  // in a nested transaction made persistent
    bool innerChange;       // in the open nested transaction
    quint8 flags;
    bool asks;
};
void PrintTo(const ConfirmCase& c, std::ostream* os) { *os << c.name; }

class ServicesUndoConfirmCancelTable : public ::testing::TestWithParam<ConfirmCase> {};

// Builds up to three places for a change: the window's transaction, a nested one already made
// persistent, and a nested one still open. At the question the level is always two, which is why
// two roll-backs close the test.
TEST_P(ServicesUndoConfirmCancelTable, AsksOnlyWhenChangesWouldBeLost) {
    const ConfirmCase& c = GetParam();
    UndoFixture f;
    TScriptedMessageService messages;
    TMessageServiceScope scope(messages);
    f.undo.Start();
    if (c.outerChange) f.outer->set(u"name", QStringLiteral("window"));
    if (c.persistentChange) {
        f.undo.Start();
        NewMaterial(*f.system, QStringLiteral("favourite"));
        f.undo.MakePersistent();
    }
    f.undo.Start();
    if (c.innerChange) f.inner->set(u"name", QStringLiteral("wizard"));
    // The answer is queued before the call. In rows where no question is asked it is simply not
    // used.
    messages.Answer(idNo);
    const bool mayCancel = f.undo.ConfirmCancel(c.flags);
    EXPECT_EQ(messages.Shown().size(), c.asks ? 1u : 0u);
    // No to the question forbids the cancel, while a cancel that needs no question is allowed, so
    // the result is the opposite of asks.
    EXPECT_EQ(mayCancel, !c.asks);  // the user answers No
    if (c.asks) { EXPECT_EQ(messages.Last().Text, QStringLiteral("Отказываетесь от внесенных изменений?")); }
    f.undo.RollBack();
    f.undo.RollBack();
}
// With flags 0 a change in the window's transaction leads to the question even though the nested
// one is clean; with flags 1 the same change does not, as only the open nested transaction counts.
// A change already made persistent is not asked about, because a roll-back would not lose it.
INSTANTIATE_TEST_SUITE_P(Table, ServicesUndoConfirmCancelTable, ::testing::Values(
    ConfirmCase{"NothingDirtyFlagsZero", false, false, false, 0, false},
    ConfirmCase{"OuterChangeFlagsZero", true, false, false, 0, true},
    ConfirmCase{"OnlyPersistentChangesFlagsZero", false, true, false, 0, false},
    ConfirmCase{"OuterChangeButInnerCleanFlagsOne", true, false, false, 1, false},
    ConfirmCase{"InnerChangeFlagsOne", false, false, true, 1, true}),
    suite::testing::NameOf<&ConfirmCase::name>());

// ConfirmCancel asks and does not undo: the transaction is still open after Yes, and the caller
// has to roll it back.
TEST(ServicesUndoManager, ConfirmCancelYesAllowsRollBack) {
    UndoFixture f;
    TScriptedMessageService messages;
    TMessageServiceScope scope(messages);
    f.undo.Start();
    f.outer->set(u"name", QStringLiteral("window"));
    messages.Answer(idYes);
    EXPECT_TRUE(f.undo.ConfirmCancel(0));
    f.undo.RollBack();
}

TEST(ServicesUndoManager, RollBackBringsBackDeletedObjectsWithTheirLinksAndDropsCreatedOnes) {
    UndoFixture f;
    om::Object* group = f.system->create(u"MaterialGroup");
    group->list(u"parts").add(f.outer);
    group->list(u"parts").add(f.inner);
    // Stores the group with its two parts and drops the blocks, so the roll-back below returns to
    // exactly this state.
    f.undo.UpdateDatabase();
    const int before = f.system->objectCount();

    f.undo.Start();
    om::Object* created = NewMaterial(*f.system, QStringLiteral("new"));
    // Touches the same list in three ways: a new object in front, a deleted member and a member
    // that unlinks itself. The roll-back has to restore both members and their order.
    group->list(u"parts").insert(0, created);
    f.outer->deleteObject();
    // The cast makes this a null object reference, so the value clears the link.
    f.inner->set(u"partOf", om::Value(static_cast<om::Object*>(nullptr)));
    f.undo.RollBack();

    EXPECT_FALSE(f.outer->isDeleted());
    const om::ObjectList& parts = group->list(u"parts");
    ASSERT_EQ(parts.count(), 2);
    EXPECT_EQ(parts.at(0), f.outer);
    EXPECT_EQ(parts.at(1), f.inner);
    EXPECT_EQ(f.inner->get(u"partOf").toObject(), group);
    EXPECT_EQ(f.system->objectCount(), before);  // the new material and the markers are gone
    // The deletion was undone before any write, so the stored row of outer was never erased.
    EXPECT_EQ(f.writer.stored.count(f.outer->dbId()), 1u);
}

// Room made ahead for many changes (more than follow, and fewer) changes nothing of what the block records.
TEST(ServicesUndoManager, ChangesExpectedAheadAreRecordedAndRolledBackAsOthers) {
    // Two objects change below, so the sizes are one too few, exactly enough and far too many.
    for (const size_t expected : {size_t(1), size_t(2), size_t(1000)}) {
        UndoFixture f;
        f.undo.Start();
        f.system->expectChanges(expected);
        f.outer->set(u"ability", qint32(1));
        f.inner->set(u"ability", qint32(1));
        // Sets outer back to 0, yet it still counts as recorded and dirty. Three assignments give
        // two records, one for each object and not one for each change.
        f.outer->set(u"ability", qint32(0));
        EXPECT_EQ(f.undo.GetUndoHandler()->UndoBlock(f.Blocks() - 1).ValueSpace.Count(), 2);
        EXPECT_EQ(f.system->dirtyCount(), 2);
        f.undo.RollBack();
        EXPECT_EQ(f.outer->get(u"ability").toInt(), 0) << expected;
        EXPECT_EQ(f.inner->get(u"ability").toInt(), 0) << expected;
    }
}

// Once a deletion is written, the object is freed and no block may still mention it; otherwise a
// later roll-back would try to bring back an object that no longer exists.
TEST(ServicesUndoManager, DeletionSavedByAnOuterStartIsForgottenByTheBlocks) {
    UndoFixture f;
    om::Object* group = f.system->create(u"MaterialGroup");
    group->list(u"parts").add(f.outer);
    f.undo.UpdateDatabase();
    f.undo.Start();
    f.undo.Start();
    f.outer->deleteObject();  // recorded in the nested block
    f.undo.MakePersistent();  // moved into the oldest block
    f.undo.Commit();          // writes the deletion: the object is freed
    f.undo.Start();
    group->set(u"name", QStringLiteral("renamed"));
    // Undoes the rename only. The group's list stays empty, and its name returns to the empty text
    // it had, as it was never set before.
    f.undo.RollBack();
    EXPECT_EQ(group->list(u"parts").count(), 0);
    EXPECT_EQ(group->get(u"name").toString(), QString());
}

// A write that fails leaves memory as the catalog holds it: the transaction is over, every change since the last
// write that succeeded is taken back (a change, a new object, a deletion), nothing stays dirty, and the next write
// that succeeds stores none of it. What was not stored is named.
TEST(ServicesUndoManager, AFailedWriteTakesItsChangesBackFromMemory) {
    UndoFixture f;
    // Reports the number of dirty objects as text. The manager must ask for it before taking the
    // changes back, since afterwards the count would be 0 and not the 3 expected below.
    f.undo.UnsavedChanges = [&f] { return QStringList{QString::number(f.system->dirtyCount())}; };
    f.undo.Start();
    f.outer->set(u"name", QStringLiteral("changed"));
    om::Object* made = NewMaterial(*f.system, QStringLiteral("new"));
    // The new object disappears with the failed write, so its serial is kept to look it up without
    // touching the pointer.
    const quint64 madeSerial = made->serial();
    f.inner->deleteObject();
    f.writer.fail = true;
    // The writer's own exception reaches the caller unchanged in type, after the manager has
    // cleaned up.
    EXPECT_THROW(f.undo.Commit(), std::runtime_error);
    EXPECT_EQ(f.undo.Level(), 0);
    EXPECT_EQ(f.Blocks(), 0);
    EXPECT_EQ(f.system->dirtyCount(), 0);
    EXPECT_FALSE(f.undo.InTransaction());
    EXPECT_EQ(f.outer->get(u"name").toString(), u"outer"_qs);
    EXPECT_FALSE(f.inner->isDeleted());
    EXPECT_EQ(f.inner->get(u"name").toString(), u"inner"_qs);
    EXPECT_EQ(f.system->objectByKey(QStringLiteral("M%1").arg(madeSerial)), nullptr) << "the new object is gone";
    // Three objects were dirty: one renamed, one created and one deleted.
    EXPECT_EQ(f.undo.NotSaved(), QStringList{u"3"_qs});
    f.writer.fail = false;
    // Remembers the total so far, since the fixture's first save already counted. The difference
    // of 1 below proves that nothing of the refused write was stored along with the new change.
    const int written = f.writer.writtenObjects;
    f.undo.Start();
    f.outer->set(u"name", QStringLiteral("kept"));
    f.undo.Commit();
    EXPECT_EQ(f.writer.writtenObjects - written, 1);
    EXPECT_EQ(f.writer.stored[f.outer->dbId()], u"kept"_qs);
    EXPECT_EQ(f.writer.stored[f.inner->dbId()], u"inner"_qs);
    // A write that succeeds also clears the list left by the failed one.
    EXPECT_TRUE(f.undo.NotSaved().isEmpty());
}

// Each road that stores a change outside any transaction, then a write the database refuses (of a later change, by
// UpdateDatabase or by the next outermost Start): the refused change is taken back, the stored one stays in memory as
// the catalog holds it.
struct StoredCase {
    const char* name;
    std::vector<Step> stores;  // leaves "outer changed" stored
    // Either UpdateDatabase or Start; the test treats anything other than Start as UpdateDatabase.
    Step refusedBy;
};

void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

class ServicesStoredChangesTable : public ::testing::TestWithParam<StoredCase> {};

// The row's steps must leave the outer change stored and no transaction open, which the two
// assertions check before the writer is told to fail. The refused write then concerns the inner
// change alone.
TEST_P(ServicesStoredChangesTable, ARefusedWriteTakesBackOnlyWhatItDidNotStore) {
    const StoredCase& c = GetParam();
    UndoFixture f;
    for (Step step : c.stores) Apply(f, step);
    ASSERT_EQ(f.writer.stored[f.outer->dbId()], u"outer changed"_qs);
    ASSERT_EQ(f.undo.Level(), 0);
    f.inner->set(u"name", QStringLiteral("inner changed"));
    f.writer.fail = true;
    if (c.refusedBy == Step::Start) EXPECT_THROW(f.undo.Start(), std::runtime_error);
    else EXPECT_THROW(f.undo.UpdateDatabase(), std::runtime_error);
    EXPECT_EQ(f.outer->get(u"name").toString(), u"outer changed"_qs) << "a stored change was taken back";
    EXPECT_EQ(f.inner->get(u"name").toString(), u"inner"_qs);
    EXPECT_EQ(f.system->dirtyCount(), 0);
    EXPECT_EQ(f.undo.Level(), 0);
}

// The rows reach the stored state by different roads. In "OutermostStart" the Start does the
// writing, and the Commit after it has nothing to store and only returns to level zero. In the
// last row a change made persistent in a nested transaction is written by the outermost roll-back.
INSTANTIATE_TEST_SUITE_P(Table, ServicesStoredChangesTable, ::testing::Values(
    StoredCase{"UpdateDatabase", {S::ChangeOuter, S::UpdateDatabase}, S::UpdateDatabase},
    StoredCase{"UpdateDatabaseThenStart", {S::ChangeOuter, S::UpdateDatabase}, S::Start},
    StoredCase{"TwoUpdates", {S::ChangeOuter, S::UpdateDatabase, S::UpdateDatabase}, S::UpdateDatabase},
    StoredCase{"MadePersistentThenUpdateDatabase", {S::Start, S::ChangeOuter, S::MakePersistent, S::UpdateDatabase},
               S::UpdateDatabase},
    StoredCase{"OutermostStart", {S::ChangeOuter, S::Start, S::Commit}, S::UpdateDatabase},
    StoredCase{"OutermostCommit", {S::Start, S::ChangeOuter, S::Commit}, S::UpdateDatabase},
    StoredCase{"OutermostRollBackOfAPersistentChange", {S::Start, S::Start, S::ChangeOuter, S::MakePersistent,
                                                        S::RollBack}, S::Start}),
    suite::testing::NameOf<&StoredCase::name>());

// The object space's own write at the close tells the manager: the blocks go outside a transaction, stay inside.
TEST(ServicesUndoManager, ChangesStoredClearsTheBlocksOnlyOutsideATransaction) {
    UndoFixture f;
    f.outer->set(u"name", QStringLiteral("outer changed"));
    // A change made outside a transaction is recorded in a block as well, so there is something to
    // clear.
    ASSERT_GT(f.Blocks(), 0);
    // Writes straight through the writer, so the manager knows nothing of it until ChangesStored
    // is called.
    f.writer.WriteDirtyObjects(*f.system);
    f.undo.ChangesStored();
    EXPECT_EQ(f.Blocks(), 0);
    f.undo.Start();
    f.inner->set(u"name", QStringLiteral("inner changed"));
    const int blocks = f.Blocks();
    // Inside a transaction the blocks must stay, as the roll-back below still needs them to
    // restore the name.
    f.undo.ChangesStored();
    EXPECT_EQ(f.Blocks(), blocks);
    f.undo.RollBack();
    EXPECT_EQ(f.inner->get(u"name").toString(), u"inner"_qs);
}

TEST(ServicesUndoManager, UndoDuringADatabaseTransactionIsRefusedAndLevelKept) {
    UndoFixture f;
    f.undo.Start();
    f.outer->set(u"name", QStringLiteral("changed"));
    f.writer.inTransaction = true;
    // The refusal leaves the level at one and the change recorded, so the same roll-back succeeds
    // once the database transaction has ended.
    EXPECT_THROW(f.undo.RollBack(), EMaterialsError);
    EXPECT_EQ(f.undo.Level(), 1);
    f.writer.inTransaction = false;
    f.undo.RollBack();
    EXPECT_EQ(f.outer->get(u"name").toString(), QStringLiteral("outer"));
}

TEST(ServicesUndoManager, SavingLeavesTheProgramDecimalSeparatorAlone) {
    TDecimalSeparatorScope separator(u',');
    UndoFixture f;
    f.undo.Start();
    f.outer->set(u"name", QStringLiteral("changed"));
    // Looks at the separator during the write, since a change that was put back afterwards would
    // escape the check after Commit. The final count of one write shows that this check really
    // ran.
    f.writer.duringWrite = [](om::System&) { EXPECT_EQ(DecimalSeparator(), QChar(u',')); };
    f.undo.Commit();
    EXPECT_EQ(DecimalSeparator(), QChar(u','));
    EXPECT_EQ(f.writer.writes, 1);
}

// At level zero there is nothing to end, and each of the three ways of ending must say so instead
// of taking the level below zero.
TEST(ServicesUndoManager, EndingWithoutTransactionIsAnError) {
    UndoFixture f;
    EXPECT_THROW(f.undo.Commit(), EMaterialsError);
    EXPECT_THROW(f.undo.RollBack(), EMaterialsError);
    EXPECT_THROW(f.undo.MakePersistent(), EMaterialsError);
}

TEST(ServicesUndoManager, PrefetchWalksBackwardsAndHidesTheWindow) {
    UndoFixture f;
    std::vector<om::Object*> list{f.outer, f.inner};
    PrefetchMemberWithProgress(list, QStringLiteral("name"), false);
    EXPECT_EQ(CurrentLongOperation(), nullptr);
    // An unknown member makes the prefetch throw. The long-operation window has to be closed on
    // this path too, or it would remain as the current operation for later work.
    EXPECT_THROW(PrefetchMemberWithProgress(list, QStringLiteral("noSuchMember"), true), std::exception);
    EXPECT_EQ(CurrentLongOperation(), nullptr);
}

}  // namespace
