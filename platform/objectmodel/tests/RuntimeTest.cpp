#include "platform/objectmodel/System.h"
#include "platform/objectmodel/BlockArena.h"
#include "platform/objectmodel/KeptMemory.h"
#include "platform/AddressSanitizer.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

using namespace om;

namespace {

// A small model that has every kind of member the runtime handles.
const char* kShopModel = R"(model	Shop	Root
class	Root	-	concrete,persistent	ROOT	00000000-0000-0000-0000-000000000001
attr	name	String	persistent	-	length=50
attr	options	Integer	persistent	-	initial=0
attr	flagA	Boolean	transient	code,settable	-
attr	upperName	String	transient	code	-
attr	note	String	transient	code,settable	-
attr	shout	String	transient	expression	-
expr	shout	name + '!'
end
class	Group	Root	concrete,persistent	=super	00000000-0000-0000-0000-000000000002
role	parts	Item	0..*	GroupParts	persistent	composite,cascade
role	partCount	Item	0..*	GroupPartsDerived	derived	expression
role	shapes	Shape	0..*	GroupShapes	persistent	-
end
class	Item	Root	concrete,persistent	ITEM	00000000-0000-0000-0000-000000000003
attr	price	Double	persistent	-	null
attr	catalogueName	String	persistent	-	external
role	partOf	Group	0..1	GroupParts	persistent	-
role	likes	Item	0..*	Likes	persistent	link=likesLike
role	likedBy	Item	0..*	Likes	persistent	link=likedByLike
role	hiddenGroup	Group	0..*	GroupPartsDerived	derived	hidden
end
class	Like	Root	concrete,persistent	LIKE	00000000-0000-0000-0000-000000000004
role	likedBy	Item	1..1	Likes	linkobject	linkend
role	likes	Item	1..1	Likes	linkobject	linkend
end
class	Note	Root	concrete,transient	-	00000000-0000-0000-0000-000000000005
end
class	Shape	Root	abstract,persistent	SHAPE	00000000-0000-0000-0000-000000000006
role	holder	Group	0..1	GroupShapes	persistent	-
end
class	Circle	Shape	concrete,persistent	=super	00000000-0000-0000-0000-000000000007
end
)";

std::vector<QString> g_hookLog;

// Hand-written behaviour of the test classes, the way business classes supply theirs.
class TestRoot : public Object {
public:
    using Object::Object;
    int derivations = 0;
    static inline bool logLifeHooks = false;  // ReceiveEventFromOwned, MayUpdate and Destroy
    static inline std::function<void(Object&)> duringDerivation;  // run while upperName derives
    void CompleteCreate() override { g_hookLog.push_back(QStringLiteral("create ") + classInfo().name); }
    void PrepareDelete() override { g_hookLog.push_back(QStringLiteral("delete ") + get(u"name").toString()); }
    void ReceiveEventFromOwned(Object* originator, const MemberInfo& member) override {
        if (logLifeHooks && originator == this) g_hookLog.push_back(QStringLiteral("changed ") + member.name);
    }
    bool MayUpdate() override {
        if (logLifeHooks) g_hookLog.push_back(QStringLiteral("may update ") + get(u"name").toString());
        return true;
    }
    void Destroy() override {
        // The name is read through the runtime: every object is still whole when the hooks run.
        if (logLifeHooks) g_hookLog.push_back(QStringLiteral("destroy ") + get(u"name").toString());
    }
    bool DeriveMember(Derivation& d) override {
        if (d.member.name == u"upperName") {
            ++derivations;
            if (duringDerivation) duringDerivation(*this);
            d.subscribe(u"name");
            d.value = get(u"name").toString().toUpper();
            return true;
        }
        return false;
    }
};

class TestGroup : public TestRoot {
public:
    using TestRoot::TestRoot;
    void CompleteCreate() override {
        TestRoot::CompleteCreate();
        g_hookLog.push_back(QStringLiteral("group defaults"));
    }
};

Object* createTestObject(const ObjectInit& init) {
    if (init.cls->name == u"Group") return new TestGroup(init);
    return new TestRoot(init);
}

struct NameShout : ExpressionEvaluator {
    int evaluations = 0;
    void evaluate(Derivation& d) override {
        ++evaluations;
        d.value = d.self.get(u"name").toString() + QStringLiteral("!");
    }
};

class OmRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_hookLog.clear();
        code.modelName = QStringLiteral("Shop");
        code.unitName = QStringLiteral("ShopClasses");
        code.create = &createTestObject;
        code.checksum = TypeSystem::descriptionChecksum(QString::fromUtf8(kShopModel));
        types = TypeSystem::build(QString::fromUtf8(kShopModel), &code);
        ASSERT_TRUE(types->errors().isEmpty()) << types->errors().join(u'\n').toStdString();
        system = std::make_unique<System>(types);
    }
    GeneratedCode code;
    std::shared_ptr<TypeSystem> types;
    std::unique_ptr<System> system;
};

TEST_F(OmRuntimeTest, LookupByNameIgnoresCase) {
    EXPECT_EQ(types->classInfo(u"item"), types->classInfo(u"ITEM"));
    Object* item = system->create(u"Item");
    item->set(u"NAME", QStringLiteral("bolt"));
    EXPECT_EQ(item->get(u"name").toString(), u"bolt");
    EXPECT_EQ(item->memberInfo(u"PARTOF").name, u"partOf");
    try {
        item->get(u"colour");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), u"Class Item has no member colour. (Generated code might be out of sync with model)");
    }
    // Names compare as Qt compares them without case, also outside Latin letters.
    const std::pair<const char16_t*, const char16_t*> pairs[] = {
        {u"partOf", u"PARTOF"}, {u"partOf", u"partOg"}, {u"partOf", u"partOf_"}, {u"Имя", u"иМЯ"},
        {u"Имя", u"Има"},       {u"kg", u"\u212Ag"},  {u"self", u"\u017Felf"}, {u"a_1", u"A_1"}, {u"", u""},
    };
    for (const auto& [a, b] : pairs) {
        const QString left = QString::fromUtf16(a), right = QString::fromUtf16(b);
        EXPECT_EQ(NameEqual()(left, right), left.compare(right, Qt::CaseInsensitive) == 0) << left.toStdString() << " " << right.toStdString();
        if (NameEqual()(left, right)) {
            EXPECT_EQ(NameHash()(left), NameHash()(right)) << left.toStdString();
        }
    }
}

// What generated code asks of a member is checked at every access: a name or kind that does not fit the index is
// refused even after the right ones were asked by the same index, and another text of the right name fits.
TEST_F(OmRuntimeTest, GeneratedCodeChecksRefuseAWrongNameOrKindAfterTheRightOnes) {
    Object* item = system->create(u"Item");
    const MemberInfo& price = item->memberInfo(u"price");
    for (int i = 0; i < 2; ++i) EXPECT_EQ(&item->checkedMember(price.index, u"price", MemberShape::Float), &price);
    EXPECT_THROW(item->checkedMember(price.index, u"name", MemberShape::Float), Error);
    EXPECT_THROW(item->checkedMember(price.index, u"price", MemberShape::String), Error);
    const QString sameName = QStringLiteral("price");
    EXPECT_EQ(&item->checkedMember(price.index, sameName, MemberShape::Float), &price);
    // Generated code passes its names with their lengths counted by the compiler: the same checks hold.
    EXPECT_EQ(&item->checkedMember(price.index, literalName(u"price"), MemberShape::Float), &price);
    EXPECT_THROW(item->checkedMember(price.index, literalName(u"pric"), MemberShape::Float), Error);
    EXPECT_THROW(item->checkedMember(price.index, literalName(u"price"), MemberShape::Integer), Error);
    Object* group = system->create(u"Group");
    item->set(u"partOf", Value(group));
    const int partOf = item->memberInfo(u"partOf").index;
    EXPECT_EQ(item->checkedLink(partOf, u"partOf", u"Group"), group);
    EXPECT_THROW(item->checkedLink(partOf, u"partOf", u"Item"), AssertionFailed);
    EXPECT_EQ(item->checkedLink(partOf, u"partOf", u"Group"), group);
    EXPECT_EQ(item->checkedLink(partOf, literalName(u"partOf"), literalName(u"Group")), group);
    EXPECT_THROW(item->checkedLink(partOf, literalName(u"partOf"), literalName(u"Grou")), AssertionFailed);
}

TEST_F(OmRuntimeTest, MembersAreNumberedInheritedFirstWithLinkObjectsAfterTheirRole) {
    const ClassInfo* item = types->classInfo(u"Item");
    QStringList names;
    for (const MemberInfo* m : item->members) names << m->name;
    EXPECT_EQ(names.join(u','), u"name,options,flagA,upperName,note,shout,price,catalogueName,partOf,likes,likesLike,likedBy,likedByLike");
    EXPECT_EQ(types->classInfo(u"Like")->member(u"likes")->otherEnd, item->member(u"likedByLike"));
}

TEST_F(OmRuntimeTest, NewObjectsGetInitialValuesAndRunCreationDefaultsAncestorFirst) {
    Object* group = system->create(u"Group");
    EXPECT_EQ(group->get(u"options").toInt(), 0);
    EXPECT_TRUE(group->get(u"name").toString().isEmpty());
    EXPECT_TRUE(system->create(u"Item")->get(u"price").isNull());
    EXPECT_EQ(g_hookLog, (std::vector<QString>{u"create Group"_qs, u"group defaults"_qs, u"create Item"_qs}));
}

TEST_F(OmRuntimeTest, SingleLinkAndListStayConsistentAtBothEnds) {
    Object* g1 = system->create(u"Group");
    Object* g2 = system->create(u"Group");
    Object* a = system->create(u"Item");
    Object* b = system->create(u"Item");
    a->set(u"partOf", g1);
    g1->list(u"parts").add(b);
    EXPECT_EQ(b->link(b->memberInfo(u"partOf").index), g1);
    EXPECT_EQ(g1->list(u"parts").items(), (std::vector<Object*>{a, b}));
    ObjectList snapshot = g1->list(u"parts");
    EXPECT_EQ(snapshot.owner(), nullptr);
    // Moving an item takes it out of the old group's list.
    g2->list(u"parts").insert(0, a);
    EXPECT_EQ(g1->list(u"parts").items(), (std::vector<Object*>{b}));
    EXPECT_EQ(a->get(u"partOf").toObject(), g2);
    a->set(u"partOf", Value());
    EXPECT_TRUE(g2->list(u"parts").isEmpty());
    EXPECT_EQ(snapshot.items(), (std::vector<Object*>{a, b}));
}

TEST_F(OmRuntimeTest, AddAndInsertOfNullLeaveTheListUnchanged) {
    Object* g = system->create(u"Group");
    Object* a = system->create(u"Item");
    ObjectList& parts = g->list(u"parts");
    parts.add(a);
    parts.add(nullptr);
    parts.insert(0, nullptr);
    parts.add(a);
    EXPECT_EQ(parts.items(), (std::vector<Object*>{a}));
    EXPECT_EQ(parts.indexOf(nullptr), -1);
}

TEST_F(OmRuntimeTest, AddNewReturnsAnObjectAlreadyLast) {
    Object* g = system->create(u"Group");
    g->list(u"parts").add(system->create(u"Item"));
    Object* created = g->list(u"parts").addNew();
    EXPECT_EQ(created->classInfo().name, u"Item");
    EXPECT_EQ(g->list(u"parts").indexOf(created), 1);
}

TEST_F(OmRuntimeTest, AddNewDiscardsTheNewObjectWhenAppendingFails) {
    Object* g = system->create(u"Group");
    system->markSaved(g, 3);
    g->deleteObject();  // stored, so it stays until its deletion is saved
    const int before = system->objectCount();
    EXPECT_THROW(g->list(u"parts").addNew(), Error);
    EXPECT_EQ(system->objectCount(), before);
}

TEST_F(OmRuntimeTest, LinkObjectsStandAtThePositionOfTheirLink) {
    Object* a = system->create(u"Item");
    Object* b = system->create(u"Item");
    Object* c = system->create(u"Item");
    ObjectList& likes = a->list(u"likes");
    likes.add(b);
    likes.insert(0, c);
    EXPECT_EQ(likes.items(), (std::vector<Object*>{c, b}));
    ObjectList& links = a->list(u"likesLike");
    ASSERT_EQ(links.count(), 2);
    EXPECT_EQ(links.at(0)->get(u"likes").toObject(), c);
    EXPECT_EQ(links.at(0)->get(u"likedBy").toObject(), a);
    EXPECT_EQ(b->list(u"likedBy").items(), (std::vector<Object*>{a}));
    EXPECT_EQ(b->list(u"likedByLike").at(0), links.at(1));
    // Removing the link deletes its link object; deleting a link object removes the link.
    likes.remove(c);
    EXPECT_EQ(links.count(), 1);
    EXPECT_TRUE(c->list(u"likedBy").isEmpty());
    links.at(0)->deleteObject();
    EXPECT_TRUE(likes.isEmpty());
    EXPECT_TRUE(b->list(u"likedByLike").isEmpty());
}

TEST_F(OmRuntimeTest, DeletingRunsHooksCascadesAndUnlinks) {
    Object* g = system->create(u"Group");
    g->set(u"name", QStringLiteral("g"));
    Object* a = system->create(u"Item");
    a->set(u"name", QStringLiteral("a"));
    Object* other = system->create(u"Item");
    other->set(u"name", QStringLiteral("other"));
    g->list(u"parts").add(a);
    other->list(u"likes").add(a);
    g_hookLog.clear();
    const int before = system->objectCount();
    g->deleteObject();
    EXPECT_EQ(g_hookLog, (std::vector<QString>{u"delete g"_qs, u"delete a"_qs, u"delete "_qs}));
    EXPECT_EQ(system->objectCount(), before - 3);  // the group, its part and the part's link object
    EXPECT_TRUE(other->list(u"likes").isEmpty());
    EXPECT_TRUE(other->list(u"likesLike").isEmpty());
}

TEST_F(OmRuntimeTest, CodeDerivedMemberIsRecomputedOnlyAfterWhatItReadsChanges) {
    auto* item = static_cast<TestRoot*>(system->create(u"Item"));
    item->set(u"name", QStringLiteral("nut"));
    EXPECT_EQ(item->get(u"upperName").toString(), u"NUT");
    EXPECT_EQ(item->get(u"upperName").toString(), u"NUT");
    EXPECT_EQ(item->derivations, 1);
    item->set(u"name", QStringLiteral("bolt"));
    EXPECT_EQ(item->get(u"upperName").toString(), u"BOLT");
    EXPECT_EQ(item->derivations, 2);
    item->set(u"options", 5);
    item->get(u"upperName");
    EXPECT_EQ(item->derivations, 2);
}

TEST_F(OmRuntimeTest, ExpressionMembersUseTheInstalledInterpreterAndFollowTheirSources) {
    Object* item = system->create(u"Item");
    EXPECT_THROW(item->get(u"shout"), Error);
    NameShout shout;
    system->setExpressionEvaluator(&shout);
    item->set(u"name", QStringLiteral("a"));
    EXPECT_EQ(item->get(u"shout").toString(), u"a!");
    item->get(u"shout");
    item->set(u"name", QStringLiteral("b"));
    EXPECT_EQ(item->get(u"shout").toString(), u"b!");
    EXPECT_EQ(shout.evaluations, 2);
}

TEST_F(OmRuntimeTest, AssignedValueMemberHoldsWhatWasAssignedInMemoryOnly) {
    Object* item = system->create(u"Item");
    system->markSaved(item, 7);
    EXPECT_TRUE(item->get(u"note").toString().isEmpty());
    item->set(u"note", QStringLiteral("remember"));
    EXPECT_EQ(item->get(u"note").toString(), u"remember");
    EXPECT_EQ(item->persistenceState(), PersistenceState::Current);
    EXPECT_THROW(item->set(u"upperName", QStringLiteral("x")), Error);
}

TEST_F(OmRuntimeTest, OptionBitViewReadsAndWritesOneBit) {
    types->defineOptionBit(u"Root", u"flagA", u"options", 0x4);
    Object* item = system->create(u"Item");
    item->set(u"options", 0x3);
    EXPECT_FALSE(item->get(u"flagA").toBool());
    item->set(u"flagA", true);
    EXPECT_EQ(item->get(u"options").toInt(), 0x7);
    item->set(u"options", 0x4);
    EXPECT_TRUE(item->get(u"flagA").toBool());
    item->set(u"flagA", false);
    EXPECT_EQ(item->get(u"options").toInt(), 0);
}

TEST_F(OmRuntimeTest, SubscriberHearsTheNextChange) {
    struct Counter : Subscriber {
        int heard = 0;
        void receive(Object&, const MemberInfo&) override { ++heard; }
    } counter;
    Object* item = system->create(u"Item");
    system->subscribe(*item, item->memberInfo(u"name"), counter);
    item->set(u"name", QStringLiteral("x"));
    item->set(u"name", QStringLiteral("y"));
    EXPECT_EQ(counter.heard, 1);
}

TEST_F(OmRuntimeTest, DirtyTrackingFollowsPersistenceStates) {
    Object* item = system->create(u"Item");
    Object* note = system->create(u"Note");
    EXPECT_EQ(note->persistenceState(), PersistenceState::Transient);
    EXPECT_EQ(system->dirtyCount(), 1);
    system->markSaved(item, 42);
    EXPECT_EQ(system->dirtyCount(), 0);
    EXPECT_EQ(item->locatorKey(), u"P42");
    EXPECT_EQ(system->objectByKey(u"P42"), item);
    item->set(u"price", 2.5);
    EXPECT_EQ(item->persistenceState(), PersistenceState::Modified);
    EXPECT_EQ(item->memberState(item->memberInfo(u"price").index), PersistenceState::Modified);
    EXPECT_EQ(item->memberState(item->memberInfo(u"name").index), PersistenceState::Current);
    EXPECT_EQ(system->dirtyCount(), 1);
    system->markSaved(item, 42);
    item->deleteObject();
    EXPECT_EQ(item->persistenceState(), PersistenceState::Deleted);
    EXPECT_EQ(system->dirtyCount(), 1);
    system->markSaved(item, 42);
    EXPECT_EQ(system->dirtyCount(), 0);
    EXPECT_EQ(system->objectByKey(u"P42"), nullptr);
    // A system closed with changed and deleted objects not saved frees them all.
    Object* changed = system->create(u"Item");
    Object* gone = system->create(u"Item");
    system->markSaved(gone, 43);
    gone->deleteObject();
    EXPECT_EQ(system->dirtyObjects(), (std::vector<Object*>{changed, gone}));
    system.reset();
}

// After a failed save every new object goes, parts taken along by their group wherever they stand in the dirty list,
// while the stored objects stay dirty as they were (the caller takes them back one by one).
TEST_F(OmRuntimeTest, DiscardingNewObjectsFreesThemAndTheirPartsAndKeepsTheStored) {
    Object* stored = system->create(u"Item");
    Object* removed = system->create(u"Item");
    system->markSaved(stored, 50);
    system->markSaved(removed, 51);
    removed->deleteObject();
    const int before = system->objectCount();
    for (int i = 0; i < 3; ++i) {
        Object* part = system->create(u"Item");  // made before its group: ahead of it in the dirty list
        Object* group = system->create(u"Group");
        group->list(u"parts").add(part);
        group->list(u"parts").add(system->create(u"Item"));
    }
    stored->list(u"likes").add(system->create(u"Item"));
    system->discardNewObjects();
    EXPECT_EQ(system->objectCount(), before);
    EXPECT_EQ(system->dirtyObjects(), (std::vector<Object*>{removed, stored}));
    EXPECT_TRUE(stored->list(u"likes").isEmpty());
    EXPECT_TRUE(removed->isDeleted());
}

// Objects saved together leave the dirty list at once: what stays keeps its order and can still leave one at a time,
// no member of a saved object is left Modified (an Item has more state bytes than one word of them), and a deleted
// one is freed.
TEST_F(OmRuntimeTest, ObjectsSavedTogetherLeaveTheDirtyListInOnePass) {
    std::vector<Object*> items;
    for (int i = 0; i < 6; ++i) {
        items.push_back(system->create(u"Item"));
        system->markSaved(items.back(), 100 + i);
    }
    ASSERT_GT(items[0]->classInfo().heldSlots, 8);
    for (Object* o : items) {
        o->set(u"name", QStringLiteral("n"));
        o->set(u"price", 1.5);
        o->set(u"options", qint32(3));
    }
    items[4]->deleteObject();
    Object* fresh = system->create(u"Item");
    system->markSaved({items[0], items[2], items[4], items[5]}, [](const Object* o) { return o->dbId(); });
    EXPECT_EQ(system->dirtyObjects(), (std::vector<Object*>{items[1], items[3], fresh}));
    EXPECT_EQ(system->dirtyCount(), 3);
    EXPECT_EQ(system->objectByDbId(104), nullptr);
    for (Object* o : {items[0], items[2], items[5]}) {
        EXPECT_EQ(o->persistenceState(), PersistenceState::Current);
        for (const MemberInfo* m : o->classInfo().members)
            EXPECT_NE(o->memberState(m->index), PersistenceState::Modified) << m->name.toStdString();
    }
    EXPECT_EQ(items[1]->memberState(items[1]->memberInfo(u"price").index), PersistenceState::Modified);
    system->markSaved(items[3], 103);
    EXPECT_EQ(system->dirtyObjects(), (std::vector<Object*>{items[1], fresh}));
    system->markSaved(fresh, 200);
    system->markSaved(items[1], 101);
    EXPECT_EQ(system->dirtyCount(), 0);
}

// Room hinted for one more entry at a time still grows a vector and a hash table by doubling, not by one.
// Stored objects are found by their ids however the ids run (one after another, 64 apart, far apart, two ranges), also
// after some took other ids and others went: the table of ids grows, and closes the gaps its removals leave, in every
// layout.
TEST_F(OmRuntimeTest, StoredObjectsAreFoundByIdAsIdsComeAndGo) {
    const std::vector<std::pair<const char*, std::function<qint64(size_t)>>> layouts = {
        {"one after another", [](size_t i) { return qint64(i) + 1; }},
        {"64 apart", [](size_t i) { return 64 * qint64(i) + 5; }},
        {"far apart", [](size_t i) { return qint64(i) * 1'000'003 + (qint64(1) << 40); }},
        {"two ranges in turn", [](size_t i) { return qint64(i % 2) * (qint64(1) << 32) + qint64(i / 2) + 1; }},
    };
    const ClassInfo& item = *types->classInfo(u"Item");
    for (const auto& [name, id] : layouts) {
        SCOPED_TRACE(name);
        System loaded(types);
        constexpr size_t kCount = 20000;
        std::vector<Object*> objects;
        for (size_t i = 0; i < kCount; ++i) objects.push_back(loaded.loadObject(item, id(i)));
        for (size_t i = 0; i < kCount; ++i) ASSERT_EQ(loaded.objectByDbId(id(i)), objects[i]);
        EXPECT_EQ(loaded.loadObject(item, id(7)), objects[7]);  // the object in memory, not a second one
        // Every third takes an id of the layout past the others; every fifth of the rest is deleted and its deletion
        // saved.
        for (size_t i = 0; i < kCount; i += 3) loaded.markSaved(objects[i], id(kCount + i));
        for (size_t i = 1; i < kCount; i += 5)
            if (i % 3) {
                objects[i]->deleteObject();
                loaded.markSaved(objects[i], id(i));
                objects[i] = nullptr;
            }
        for (size_t i = 0; i < kCount; ++i) {
            ASSERT_EQ(loaded.objectByDbId(id(i)), i % 3 ? objects[i] : nullptr) << i;
            if (i % 3 == 0) { ASSERT_EQ(loaded.objectByDbId(id(kCount + i)), objects[i]) << i; }
        }
    }
}

TEST(OmReserveMore, HintsGivenOneAtATimeGrowByDoubling) {
    std::vector<int> list;
    std::unordered_map<qint64, int> table;
    int listGrowths = 0, tableGrowths = 0;
    for (int i = 0; i < 10000; ++i) {
        const size_t capacity = list.capacity(), buckets = table.bucket_count();
        reserveMore(list, 1);
        reserveMore(table, 1);
        listGrowths += list.capacity() != capacity;
        tableGrowths += table.bucket_count() != buckets;
        list.push_back(i);
        table.emplace(i, i);
    }
    EXPECT_LE(listGrowths, 16);
    EXPECT_LE(tableGrowths, 16);
    EXPECT_EQ(table.size(), 10000u);
}

TEST_F(OmRuntimeTest, LoadedMembersAreFetchedOnFirstRead) {
    struct Fetcher : PersistenceController {
        System* system = nullptr;
        int fetched = 0;
        void fetchMember(Object& o, const MemberInfo& m) override {
            ++fetched;
            system->setLoadedValue(&o, m, m.name == u"name" ? Value(QStringLiteral("loaded")) : Value());
        }
    } fetcher;
    fetcher.system = system.get();
    system->setPersistence(&fetcher);
    Object* item = system->loadObject(*types->classInfo(u"Item"), 9);
    EXPECT_EQ(item->memberState(item->memberInfo(u"name").index), PersistenceState::Invalid);
    EXPECT_EQ(item->get(u"name").toString(), u"loaded");
    item->get(u"name");
    EXPECT_EQ(fetcher.fetched, 1);
    EXPECT_EQ(system->dirtyCount(), 0);
}

// A loaded object holds its members kept in memory only (not stored, not derived) at once, inherited ones
// included: reading them asks the persistence for nothing.
TEST(OmRuntimeLoadTest, MembersKeptInMemoryOnlyAreNotFetched) {
    const QString model = QString::fromUtf8(kShopModel).replace(
        u"attr\tshout\t"_qs, u"attr\tscratch\tString\ttransient\t-\t-\nattr\tshout\t"_qs);
    GeneratedCode code;
    code.create = &createTestObject;
    code.checksum = TypeSystem::descriptionChecksum(model);
    auto types = TypeSystem::build(model, &code);
    ASSERT_TRUE(types->errors().isEmpty()) << types->errors().join(u'\n').toStdString();
    System system(types);
    struct Fetcher : PersistenceController {
        System* system = nullptr;
        QStringList fetched;
        void fetchMember(Object& o, const MemberInfo& m) override {
            fetched << m.name;
            system->setLoadedValue(&o, m, Value());
        }
    } fetcher;
    fetcher.system = &system;
    system.setPersistence(&fetcher);
    Object* item = system.loadObject(*types->classInfo(u"Item"), 9);
    const MemberInfo& scratch = item->memberInfo(u"scratch");
    ASSERT_FALSE(scratch.persistent);
    EXPECT_NE(item->memberState(scratch.index), PersistenceState::Invalid);
    item->get(u"scratch");
    EXPECT_TRUE(fetcher.fetched.isEmpty()) << fetcher.fetched.join(u',').toStdString();
    item->get(u"name");
    EXPECT_EQ(fetcher.fetched, QStringList{u"name"_qs});
    system.setPersistence(nullptr);
}

// A derived member that reads a member not loaded yet, once, loads it by that read and still hears of its later
// changes (and of the links loaded with the row); the load itself makes no other derivation derive again.
TEST_F(OmRuntimeTest, ADerivationThatLoadsWhatItReadsFollowsItsLaterChanges) {
    struct RowFetcher : PersistenceController {
        System* system = nullptr;
        Object* group = nullptr;
        void fetchMember(Object& o, const MemberInfo&) override {
            // The whole row at once, as a database persistence reads it.
            system->setLoadedValue(&o, o.memberInfo(u"name"), Value(QStringLiteral("stored")));
            if (o.classInfo().name == u"Item") system->setLoadedLink(&o, o.memberInfo(u"partOf"), group);
        }
    } fetcher;
    fetcher.system = system.get();
    system->setPersistence(&fetcher);
    NameShout shout;
    system->setExpressionEvaluator(&shout);
    fetcher.group = system->loadObject(*types->classInfo(u"Group"), 1);
    auto* item = static_cast<TestRoot*>(system->loadObject(*types->classInfo(u"Item"), 2));
    EXPECT_EQ(item->get(u"shout").toString(), u"stored!");
    EXPECT_EQ(item->get(u"upperName").toString(), u"STORED");
    item->set(u"name", QStringLiteral("changed"));
    EXPECT_EQ(item->get(u"shout").toString(), u"changed!");
    EXPECT_EQ(item->get(u"upperName").toString(), u"CHANGED");
    EXPECT_EQ(shout.evaluations, 2);
    // A member loaded with another's row while a derivation runs: a subscription made before the load stays.
    Object* other = system->loadObject(*types->classInfo(u"Item"), 3);
    struct PartOfName : ExpressionEvaluator {
        Object* other = nullptr;
        void evaluate(Derivation& d) override {
            d.self.objectSystem().subscribeToMember(*other, other->memberInfo(u"partOf"));
            d.value = other->get(u"name").toString();  // loads partOf with the row
        }
    } partOfName;
    partOfName.other = other;
    system->setExpressionEvaluator(&partOfName);
    Object* reader = system->create(u"Item");
    EXPECT_EQ(reader->get(u"shout").toString(), u"stored");
    system->setExpressionEvaluator(&shout);
    other->set(u"partOf", static_cast<Object*>(nullptr));
    EXPECT_EQ(reader->get(u"shout").toString(), u"!") << "derived again after the change of the loaded link";
}

// A stored object that a write past the model left stale is unloaded: its attributes are read again on their next
// use, what was derived from them follows, and the object keeps its identity, its links and what memory alone holds.
TEST_F(OmRuntimeTest, AnUnloadedObjectReadsItsAttributesAgainAndKeepsItsIdentityAndLinks) {
    struct Store : PersistenceController {
        System* system = nullptr;
        QString name = QStringLiteral("nut");
        std::vector<QString> fetched;
        void fetchMember(Object& o, const MemberInfo& m) override {
            fetched.push_back(m.name);
            if (m.isMulti()) system->setLoadedLinks(&o, m, {});
            else if (m.name == u"name") system->setLoadedValue(&o, m, Value(name));
            else if (m.name == u"options") system->setLoadedValue(&o, m, Value(qint32(3)));
            else system->setLoadedValue(&o, m, Value());
        }
    } store;
    store.system = system.get();
    system->setPersistence(&store);
    NameShout shout;
    system->setExpressionEvaluator(&shout);
    struct Counter : Subscriber {
        int heard = 0;
        void receive(Object&, const MemberInfo&) override { ++heard; }
    } counter;
    Object* group = system->loadObject(*types->classInfo(u"Group"), 1);
    auto* item = static_cast<TestRoot*>(system->loadObject(*types->classInfo(u"Item"), 9));
    system->setLoadedLink(item, item->memberInfo(u"partOf"), group);
    system->setLoadedLinks(group, group->memberInfo(u"parts"), {item});
    EXPECT_EQ(item->get(u"name").toString(), u"nut");
    EXPECT_EQ(item->get(u"options").toInt(), 3);
    EXPECT_EQ(item->get(u"upperName").toString(), u"NUT");
    EXPECT_EQ(item->get(u"shout").toString(), u"nut!");
    item->set(u"note", QStringLiteral("remember"));
    system->subscribe(*item, item->memberInfo(u"name"), counter);
    store.fetched.clear();

    store.name = QStringLiteral("bolt");
    ASSERT_TRUE(system->unloadObject(item));
    const int name = item->memberInfo(u"name").index;
    EXPECT_EQ(item->memberState(name), PersistenceState::Invalid);
    EXPECT_EQ(item->memberState(item->memberInfo(u"options").index), PersistenceState::Invalid);
    EXPECT_EQ(item->memberState(item->memberInfo(u"partOf").index), PersistenceState::Current);
    EXPECT_EQ(counter.heard, 1);
    EXPECT_TRUE(store.fetched.empty());
    // Read again on use, once each; the derivations follow.
    EXPECT_EQ(item->get(u"name").toString(), u"bolt");
    EXPECT_EQ(item->get(u"upperName").toString(), u"BOLT");
    EXPECT_EQ(item->get(u"shout").toString(), u"bolt!");
    EXPECT_EQ(item->get(u"options").toInt(), 3);
    EXPECT_EQ(store.fetched, (std::vector<QString>{QStringLiteral("name"), QStringLiteral("options")}));
    EXPECT_EQ(item->memberState(name), PersistenceState::Current);
    // The same object, where it was.
    EXPECT_EQ(item->get(u"note").toString(), u"remember");
    EXPECT_EQ(system->objectByDbId(9), item);
    EXPECT_EQ(item->link(item->memberInfo(u"partOf").index), group);
    EXPECT_TRUE(group->list(u"parts").contains(item));
    const std::vector<Object*> items = system->allInstances(*types->classInfo(u"Item"));
    EXPECT_NE(std::find(items.begin(), items.end(), item), items.end());
    EXPECT_EQ(system->dirtyCount(), 0);
}

// What an unloaded object derived as a list is let go with its attributes, and derived again on the next read.
TEST_F(OmRuntimeTest, AnUnloadedObjectLetsGoOfTheListsItDerived) {
    struct Store : PersistenceController {
        System* system = nullptr;
        void fetchMember(Object& o, const MemberInfo& m) override {
            if (m.isMulti()) system->setLoadedLinks(&o, m, {});
            else if (m.name == u"name") system->setLoadedValue(&o, m, Value(QStringLiteral("box")));
            else system->setLoadedValue(&o, m, Value());
        }
    } store;
    store.system = system.get();
    system->setPersistence(&store);
    struct PartsByName : ExpressionEvaluator {
        Object* item = nullptr;
        void evaluate(Derivation& d) override {
            if (!d.member.isMulti()) return;
            if (!d.self.get(u"name").toString().isEmpty()) d.list = {item};
        }
    } parts;
    parts.item = system->create(u"Item");
    system->setExpressionEvaluator(&parts);
    Object* group = system->loadObject(*types->classInfo(u"Group"), 4);
    const MemberInfo& partCount = group->memberInfo(u"partCount");
    ASSERT_EQ(group->list(partCount.index).count(), 1);
    ASSERT_EQ(system->heldList(group, partCount).size(), 1u);
    ASSERT_TRUE(system->unloadObject(group));
    EXPECT_TRUE(system->heldList(group, partCount).empty());
    EXPECT_EQ(group->list(partCount.index).count(), 1);
}

// A stored object that is deleted reads its attributes not read yet first: it is no longer read from the store
// while deleted, and an undo that brings it back finds them whole.
TEST_F(OmRuntimeTest, ADeletedObjectKeepsTheAttributesItHadNotReadYet) {
    struct Store : PersistenceController {
        System* system = nullptr;
        void fetchMember(Object& o, const MemberInfo& m) override {
            // As the catalog: a deleted object is not read.
            if (o.isDeleted()) return;
            if (m.isMulti()) system->setLoadedLinks(&o, m, {});
            else if (m.name == u"name") system->setLoadedValue(&o, m, Value(QStringLiteral("nut")));
            else if (m.name == u"options") system->setLoadedValue(&o, m, Value(qint32(3)));
            else if (m.name == u"price") system->setLoadedValue(&o, m, Value(2.5));
            else system->setLoadedValue(&o, m, Value());
        }
    } store;
    store.system = system.get();
    system->setPersistence(&store);
    Object* item = system->loadObject(*types->classInfo(u"Item"), 9);
    item->deleteObject();
    EXPECT_EQ(item->get(u"options").toInt(), 3) << "read while deleted";
    system->restoreObject(item);
    EXPECT_EQ(item->get(u"name").toString(), u"nut");
    EXPECT_EQ(item->get(u"options").toInt(), 3);
    EXPECT_EQ(item->get(u"price").toDouble(), 2.5);
}

// An attribute the store has no value for (the object's row is gone, the object is deleted) reads null without
// being taken as read: it is read again when the store has it; a value written to it is kept.
TEST_F(OmRuntimeTest, AnAttributeTheStoreDidNotGiveIsReadAgain) {
    struct Store : PersistenceController {
        System* system = nullptr;
        bool gone = true;
        void fetchMember(Object& o, const MemberInfo& m) override {
            if (gone) return;
            if (m.isMulti()) system->setLoadedLinks(&o, m, {});
            else if (m.name == u"name") system->setLoadedValue(&o, m, Value(QStringLiteral("nut")));
            else system->setLoadedValue(&o, m, Value());
        }
    } store;
    store.system = system.get();
    system->setPersistence(&store);
    Object* item = system->loadObject(*types->classInfo(u"Item"), 9);
    const int name = item->memberInfo(u"name").index;
    EXPECT_TRUE(item->get(u"name").isNull());
    EXPECT_EQ(item->memberState(name), PersistenceState::Invalid);
    store.gone = false;
    EXPECT_EQ(item->get(u"name").toString(), u"nut");
    EXPECT_EQ(item->memberState(name), PersistenceState::Current);
    store.gone = true;
    Object* other = system->loadObject(*types->classInfo(u"Item"), 10);
    other->set(u"name", QStringLiteral("bolt"));
    EXPECT_EQ(other->memberState(name), PersistenceState::Modified);
    store.gone = false;
    EXPECT_EQ(other->get(u"name").toString(), u"bolt");
}

// Only a stored object without unsaved state is unloaded; any other keeps its values.
TEST_F(OmRuntimeTest, UnloadRefusesNewChangedAndDeletedObjects) {
    Object* fresh = system->create(u"Item");
    fresh->set(u"name", QStringLiteral("new"));
    EXPECT_FALSE(system->unloadObject(fresh));
    EXPECT_EQ(fresh->get(u"name").toString(), u"new");
    Object* changed = system->create(u"Item");
    system->markSaved(changed, 5);
    changed->set(u"name", QStringLiteral("changed"));
    EXPECT_FALSE(system->unloadObject(changed));
    EXPECT_EQ(changed->memberState(changed->memberInfo(u"name").index), PersistenceState::Modified);
    EXPECT_EQ(changed->get(u"name").toString(), u"changed");
    Object* gone = system->create(u"Item");
    system->markSaved(gone, 6);
    gone->deleteObject();
    EXPECT_FALSE(system->unloadObject(gone));
    Object* note = system->create(u"Note");
    EXPECT_FALSE(system->unloadObject(note));
    EXPECT_FALSE(system->unloadObject(nullptr));
    // An object deriving one of its members keeps what the derivation reads.
    Object* deriving = system->create(u"Item");
    deriving->set(u"name", QStringLiteral("nut"));
    system->markSaved(deriving, 8);
    bool unloaded = true;
    TestRoot::duringDerivation = [&](Object& self) { unloaded = system->unloadObject(&self); };
    EXPECT_EQ(deriving->get(u"upperName").toString(), u"NUT");
    TestRoot::duringDerivation = nullptr;
    EXPECT_FALSE(unloaded);
    EXPECT_EQ(deriving->memberState(deriving->memberInfo(u"name").index), PersistenceState::Current);
}

// A list is loaded as a list: giving a multi link a single loaded value or link is refused and changes nothing.
TEST_F(OmRuntimeTest, LoadingASingleValueIntoAMultiLinkIsRefused) {
    Object* item = system->loadObject(*types->classInfo(u"Item"), 1);
    Object* other = system->loadObject(*types->classInfo(u"Item"), 2);
    const MemberInfo& likes = item->memberInfo(u"likes");
    ASSERT_TRUE(likes.isMulti());
    EXPECT_THROW(system->setLoadedValue(item, likes, Value()), Error);
    EXPECT_THROW(system->setLoadedLink(item, likes, other), Error);
    system->setLoadedLinks(item, likes, {other});
    EXPECT_EQ(item->list(u"likes").count(), 1);
}

// A store holding item 1 that likes item 2 through link object 3: the link objects come with their role.
struct StoredLikeFetcher : PersistenceController {
    System* system = nullptr;
    std::vector<QString> fetched;
    void fetchMember(Object& o, const MemberInfo& m) override {
        fetched.push_back(m.name);
        const TypeSystem& types = system->typeSystem();
        if (o.dbId() == 1 && (m.name == u"likes" || m.name == u"likesLike")) {
            Object* liked = system->loadObject(*types.classInfo(u"Item"), 2);
            Object* like = system->loadObject(*types.classInfo(u"Like"), 3);
            system->setLoadedLink(like, like->memberInfo(u"likedBy"), &o);
            system->setLoadedLink(like, like->memberInfo(u"likes"), liked);
            system->setLoadedLinks(&o, o.memberInfo(u"likesLike"), {like});
            system->setLoadedLinks(&o, o.memberInfo(u"likes"), {liked});
            return;
        }
        if (m.isMulti()) system->setLoadedLinks(&o, m, {});
        else system->setLoadedValue(&o, m, Value());
    }
};

TEST_F(OmRuntimeTest, LinkObjectsOfALoadedObjectAreFetchedOnFirstRead) {
    StoredLikeFetcher store;
    store.system = system.get();
    system->setPersistence(&store);
    const ClassInfo& itemClass = *types->classInfo(u"Item");
    // Read before the role: the list is fetched, once, through the persistence.
    Object* item = system->loadObject(itemClass, 1);
    ObjectList& links = item->list(u"likesLike");
    // Either end of a list not yet fetched fetches it: a range taken end first spans the stored objects.
    const auto last = links.end();
    const auto first = links.begin();
    ASSERT_EQ(last - first, 1);
    EXPECT_EQ((*first)->dbId(), 3);
    ASSERT_EQ(links.count(), 1);
    EXPECT_EQ(links.at(0)->dbId(), 3);
    EXPECT_EQ(item->list(u"likes").at(0)->dbId(), 2);
    EXPECT_EQ(store.fetched, (std::vector<QString>{u"likesLike"_qs}));
    // A new link joins the stored one instead of hiding it.
    Object* other = system->create(u"Item");
    item->list(u"likes").add(other);
    EXPECT_EQ(links.count(), 2);
    // Deleting a loaded object never read deletes its stored link objects too.
    std::unique_ptr<System> fresh = std::make_unique<System>(types);
    store.system = fresh.get();
    fresh->setPersistence(&store);
    Object* loaded = fresh->loadObject(itemClass, 1);
    loaded->deleteObject();
    Object* like = fresh->objectByDbId(3);
    ASSERT_NE(like, nullptr);
    EXPECT_TRUE(like->isDeleted());
    EXPECT_TRUE(fresh->objectByDbId(2)->list(u"likedBy").isEmpty());
    // Without a persistence a loaded object's list is simply empty.
    System bare(types);
    EXPECT_TRUE(bare.loadObject(itemClass, 1)->list(u"likesLike").isEmpty());
    store.system = system.get();
    fresh.reset();
    // Unsaved objects are marked saved, so that the system frees each once.
    for (Object* o : system->dirtyObjects()) system->markSaved(o, 100 + qint64(o->serial()));
}

TEST_F(OmRuntimeTest, OutsideMembersAreReadThroughTheClassReader) {
    int reads = 0;
    system->setOutsideReader(*types->classInfo(u"Root"), [&](Object& o, const MemberInfo& m) {
        ++reads;
        system->setLoadedValue(&o, m, Value(QStringLiteral("outside")));
    });
    Object* item = system->loadObject(*types->classInfo(u"Item"), 11);
    EXPECT_EQ(item->get(u"catalogueName").toString(), u"outside");
    EXPECT_EQ(item->get(u"catalogueName").toString(), u"outside");
    EXPECT_EQ(reads, 1);
}

TEST_F(OmRuntimeTest, OutsideObjectsAreCleanUntilChangedAndRefetchReadsAgain) {
    int reads = 0;
    QString outside = QStringLiteral("first");
    system->setOutsideReader(*types->classInfo(u"Item"), [&](Object& o, const MemberInfo& m) {
        ++reads;
        system->setLoadedValue(&o, m, Value(outside));
    });
    const int created = int(g_hookLog.size());
    const int dirty = system->dirtyCount();
    Object* item = system->loadOutsideObject(*types->classInfo(u"Item"));
    EXPECT_TRUE(item->isNew());
    EXPECT_EQ(system->dirtyCount(), dirty);
    EXPECT_EQ(int(g_hookLog.size()), created);  // no CompleteCreate
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(item->get(u"catalogueName").toString(), u"first");
    EXPECT_EQ(item->get(u"name").toString(), QString());
    EXPECT_EQ(reads, 1);
    // Read again after refetch; the held value stands until then.
    outside = QStringLiteral("second");
    system->refetch(item, item->memberInfo(u"catalogueName"));
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(item->get(u"catalogueName").toString(), u"second");
    EXPECT_EQ(reads, 2);
    // A changed member is kept by refetch, and the change makes the object dirty.
    item->set(u"catalogueName", QStringLiteral("mine"));
    EXPECT_EQ(system->dirtyCount(), dirty + 1);
    system->refetch(item, item->memberInfo(u"catalogueName"));
    EXPECT_EQ(item->get(u"catalogueName").toString(), u"mine");
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(system->allInstances(*types->classInfo(u"Item")).size(), 1u);
    for (Object* o : system->dirtyObjects()) system->markSaved(o, 500 + qint64(o->serial()));
}

TEST_F(OmRuntimeTest, AbstractClassesAndWrongTargetsAreRefused) {
    ASSERT_TRUE(types->classInfo(u"Shape")->abstract);
    const int before = system->objectCount();
    try {
        system->create(u"Shape");
        FAIL() << "an object of an abstract class was made";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), u"Class Shape is abstract and has no objects");
    }
    EXPECT_EQ(system->objectCount(), before);
    EXPECT_TRUE(system->allInstances(*types->classInfo(u"Shape")).empty());
    Object* circle = system->create(u"Circle");
    EXPECT_EQ(system->allInstances(*types->classInfo(u"Shape")), std::vector<Object*>{circle});
    Object* note = system->create(u"Note");
    Object* item = system->create(u"Item");
    EXPECT_THROW(item->set(u"partOf", note), Error);
    EXPECT_THROW(circle->set(u"holder", item), Error);
    EXPECT_EQ(circle->get(u"holder").toObject(), nullptr);
    Object* group = system->create(u"Group");
    circle->set(u"holder", group);
    EXPECT_EQ(group->list(u"shapes").count(), 1);
    EXPECT_THROW(group->list(u"shapes").add(note), Error);
    EXPECT_EQ(group->list(u"shapes").count(), 1);
}

// The hooks of an object's life run in its order: the change receiver while it is edited, the save check when
// the persistence writes it, Destroy when it leaves memory: after its deletion is saved, and for every object
// still held when the object system goes.
TEST_F(OmRuntimeTest, LifeHooksRunInTheOrderOfTheObjectsLife) {
    TestRoot::logLifeHooks = true;
    Object* a = system->create(u"Item");
    a->set(u"name", QStringLiteral("a"));
    Object* b = system->create(u"Item");
    b->set(u"name", QStringLiteral("b"));
    a->set(u"price", 2.5);
    // What a persistence does when it saves: ask each dirty object, then mark it saved.
    const auto save = [&] {
        qint64 id = 100;
        for (Object* o : system->dirtyObjects()) {
            if (!o->isDeleted()) { EXPECT_TRUE(o->MayUpdate()); }
            system->markSaved(o, o->isNew() ? ++id : o->dbId());
        }
    };
    save();
    b->deleteObject();
    EXPECT_FALSE(b->isNew());
    save();
    system.reset();
    TestRoot::logLifeHooks = false;
    EXPECT_EQ(QStringList(g_hookLog.begin(), g_hookLog.end()).join(u", ").toStdString(),
              "create Item, changed name, create Item, changed name, changed price, may update a, may update b, "
              "delete b, destroy b, destroy a");
}

// A class that is its own ancestor, directly or through others, is refused when the description is read: walks
// up the superclasses end, and the system does not activate.
TEST(OmTypeSystemTest, InheritanceCyclesAreRefused) {
    for (const char* text : {"model\t\tRoot\nclass\tRoot\tRoot\t\t\t",
                             "model\tM\tRoot\nclass\tRoot\t-\tconcrete\tR\t-\nend\n"
                             "class\tA\tB\tconcrete\tA\t-\nend\nclass\tB\tA\tconcrete\tB\t-\nend\n"}) {
        auto types = TypeSystem::build(QString::fromUtf8(text));
        EXPECT_TRUE(types->errors().join(u'\n').contains(u"inherits from itself")) << text;
        for (const auto& c : types->classes()) {
            EXPECT_FALSE(c->isA(nullptr));
            EXPECT_TRUE(c->isA(c.get()));
        }
        EXPECT_THROW(System{types}, Error) << text;
    }
}

TEST(OmTypeSystemTest, ChangedDescriptionRefusesActivationWithTheChecksumMessage) {
    GeneratedCode code;
    code.checksum = TypeSystem::descriptionChecksum(QString::fromUtf8(kShopModel));
    QString renamed = QString::fromUtf8(kShopModel).replace(u"attr\tprice"_qs, u"attr\tcost"_qs);
    auto types = TypeSystem::build(renamed, &code);
    try {
        System system(types);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unable to activate system. Initialization errors in StaticSystemTypeInfo:\n"
                                              "Generated CRC differs from Model CRC (expected %1, found %2). Please regenerate code.")
                                   .arg(TypeSystem::descriptionChecksum(renamed), code.checksum));
    }
    // Expressions and settings do not enter the checksum: they change no generated code.
    EXPECT_EQ(TypeSystem::descriptionChecksum(QString::fromUtf8(kShopModel).replace(u"name + '!'"_qs, u"name"_qs)),
              code.checksum);
}

}  // namespace

namespace {

TEST_F(OmRuntimeTest, LongListsKeepOrderAndPositionsWhileLinksComeAndGo) {
    struct Removals : SystemObserver {
        std::vector<int> indexes;
        void linkRemoved(Object&, const MemberInfo& m, Object*, int index) override {
            if (m.name == u"parts") indexes.push_back(index);
        }
    } removals;
    Object* g = system->create(u"Group");
    std::vector<Object*> expected;
    for (int i = 0; i < 200; ++i) {
        Object* item = system->create(u"Item");
        g->list(u"parts").add(item);
        expected.push_back(item);
    }
    system->addObserver(&removals);
    for (int i = 199; i >= 0; i -= 3) {
        expected[size_t(i)]->set(u"partOf", Value());
        EXPECT_EQ(removals.indexes.back(), i);
    }
    system->removeObserver(&removals);
    expected.erase(std::remove_if(expected.begin(), expected.end(),
                                  [](Object* o) { return o->get(u"partOf").toObject() == nullptr; }),
                   expected.end());
    ObjectList& parts = g->list(u"parts");
    EXPECT_EQ(parts.items(), expected);
    for (int i = 0; i < int(expected.size()); ++i) EXPECT_EQ(parts.indexOf(expected[size_t(i)]), i);
    parts.insert(5, expected.back());  // already listed: stays where it is
    EXPECT_EQ(parts.indexOf(expected.back()), int(expected.size()) - 1);
}

// Links taken away in a scrambled order from a long list, and some given back, leave every object found at its place
// and none found that is gone: the list's index of positions is searched and emptied thousands of times between.
TEST_F(OmRuntimeTest, LongListFindsEveryObjectAfterScrambledRemovals) {
    Object* g = system->create(u"Group");
    std::vector<Object*> items;
    for (int i = 0; i < 3000; ++i) {
        items.push_back(system->create(u"Item"));
        g->list(u"parts").add(items.back());
    }
    quint32 seed = 12345;
    std::vector<Object*> order = items;
    for (size_t i = order.size(); i > 1; --i) {
        seed = seed * 1664525u + 1013904223u;
        std::swap(order[i - 1], order[seed % i]);
    }
    std::vector<Object*> removed(order.begin(), order.begin() + 2000);
    ObjectList& parts = g->list(u"parts");
    for (size_t i = 0; i < removed.size(); ++i) {
        parts.remove(removed[i]);
        if (i % 250 != 0) continue;
        for (Object* gone : removed) {
            if (gone == removed[i]) break;
            ASSERT_FALSE(parts.contains(gone));
        }
    }
    for (size_t i = 0; i < 500; ++i) parts.add(removed[i]);
    std::vector<Object*> expected;
    for (Object* item : items)
        if (std::find(removed.begin() + 500, removed.end(), item) == removed.end() &&
            std::find(removed.begin(), removed.begin() + 500, item) == removed.begin() + 500)
            expected.push_back(item);
    expected.insert(expected.end(), removed.begin(), removed.begin() + 500);
    EXPECT_EQ(parts.items(), expected);
    for (int i = 0; i < int(expected.size()); ++i) ASSERT_EQ(parts.indexOf(expected[size_t(i)]), i);
    for (size_t i = 500; i < removed.size(); ++i) ASSERT_FALSE(parts.contains(removed[i]));
}

// A list of tens of thousands of links keeps its index of positions in memory of its own (huge pages): it finds every
// object while it grows past that size and as links go, and lets go of that memory with the list.
TEST_F(OmRuntimeTest, AListOfTensOfThousandsFindsEveryObjectAsItGrowsAndShrinks) {
    Object* g = system->create(u"Group");
    ObjectList& parts = g->list(u"parts");
    std::vector<Object*> items;
    for (int i = 0; i < 70000; ++i) {
        items.push_back(system->create(u"Item"));
        parts.add(items.back());
        if (i % 9973 == 0) { ASSERT_EQ(parts.indexOf(items[size_t(i / 2)]), i / 2); }
    }
    for (int i = 0; i < 70000; i += 7) ASSERT_EQ(parts.indexOf(items[size_t(i)]), i);
    for (size_t i = 0; i < items.size(); i += 2) parts.remove(items[i]);
    EXPECT_EQ(parts.count(), 35000);
    for (int i = 0; i < 70000; i += 5) ASSERT_EQ(parts.indexOf(items[size_t(i)]), i % 2 ? i / 2 : -1);
    parts.clear();
    EXPECT_FALSE(parts.contains(items.back()));
    parts.add(items.front());
    EXPECT_EQ(parts.indexOf(items.front()), 0);
}

// The index of a long list places an object by the page of its address and its place in that page: whatever the
// layout of the objects (one after the other, one a page at the same offset, two regions taken in turn), every object
// is found at the position given, and none that was taken out.
TEST(OmListPositionsTest, FindsEveryObjectOfEveryLayoutAsObjectsComeAndGo) {
    const quintptr base = quintptr(0x5555'5500'0000ull);
    const std::vector<std::pair<const char*, std::function<quintptr(size_t)>>> layouts = {
        {"one after the other, 112 bytes each", [&](size_t i) { return base + 112 * i; }},
        {"16 bytes each", [&](size_t i) { return base + 16 * i; }},
        {"one a page, same offset", [&](size_t i) { return base + 4096 * i + 48; }},
        {"two regions in turn", [&](size_t i) { return base + (i % 2) * (quintptr(1) << 30) + 96 * (i / 2); }},
    };
    for (const auto& [name, address] : layouts) {
        SCOPED_TRACE(name);
        ListPositions positions;
        const size_t count = 20000;
        auto object = [&](size_t i) { return reinterpret_cast<const Object*>(address(i)); };
        for (size_t i = 0; i < count; ++i) positions.assign(object(i), i);
        for (size_t i = 0; i < count; ++i) ASSERT_EQ(positions.find(object(i)), qint64(i));
        for (size_t i = 0; i < count; i += 3) positions.erase(object(i));
        for (size_t i = 0; i < count; ++i) ASSERT_EQ(positions.find(object(i)), i % 3 ? qint64(i) : -1);
        EXPECT_EQ(positions.find(object(count)), -1);
    }
}

// Huge-page blocks given back serve the next takers of their size, each block one taker at a time, and hold what was
// written in them to their last byte.
TEST(OmBlockArenaTest, HugePageBlocksGivenBackServeTheNextTakersOneEach) {
    constexpr size_t kBytes = 3 * BlockArena::kHugePage + 1;  // four huge pages
    constexpr size_t kSize = 4 * BlockArena::kHugePage;
    std::vector<void*> taken;
    for (int i = 0; i < 3; ++i) taken.push_back(BlockArena::takeHugePages(kBytes));
    for (void* block : taken) {
        EXPECT_EQ(reinterpret_cast<quintptr>(block) % BlockArena::kHugePage, 0u);
        std::fill_n(static_cast<char*>(block), kSize, char(1));
    }
    BlockArena::giveHugePages(taken[0]);
    BlockArena::giveHugePages(taken[2]);
    void* other = BlockArena::takeHugePages(BlockArena::kHugePage);  // another size: none of the given ones
    EXPECT_NE(other, taken[0]);
    EXPECT_NE(other, taken[2]);
    void* again[2] = {BlockArena::takeHugePages(kSize), BlockArena::takeHugePages(kBytes)};
    EXPECT_NE(again[0], again[1]);
    for (void* block : again) {
        EXPECT_TRUE(block == taken[0] || block == taken[2]);
        std::fill_n(static_cast<char*>(block), kSize, char(2));
    }
    EXPECT_EQ(static_cast<char*>(taken[1])[kSize - 1], 1);
    for (void* block : {again[0], again[1], taken[1], other}) BlockArena::giveHugePages(block);
}

// The chunks of an arena released serve the next arena (the first object systems made one after another share their
// memory); once the kept memory is given back, the next arena takes fresh chunks, which hold what is written in them.
TEST(OmBlockArenaTest, ReleasedChunksServeTheNextArenaUntilGivenBack) {
    constexpr size_t kChunk = 64 * 1024 + 64;  // a size no other arena of the program takes
    om::ReleaseKeptMemory();
    std::set<void*> first;
    {
        BlockArena arena(BlockArena::Options{kChunk, 64, false});
        for (int i = 0; i < 3; ++i) {
            void* block = arena.take(kChunk);  // a whole chunk a block
            std::fill_n(static_cast<char*>(block), kChunk, char(1));
            first.insert(block);
        }
    }
    // The heap's next blocks of that size: had the chunks gone back to the heap, these would be them.
    std::vector<void*> heap;
    for (int i = 0; i < 3; ++i) heap.push_back(::operator new(kChunk));
    const auto freeHeap = qScopeGuard([&heap] {
        for (void* block : heap) ::operator delete(block);
    });
    {
        BlockArena arena(BlockArena::Options{kChunk, 64, false});
        std::set<void*> again;
        for (int i = 0; i < 3; ++i) again.insert(arena.take(kChunk));
        EXPECT_EQ(again, first);
    }
    om::ReleaseKeptMemory();
    BlockArena arena(BlockArena::Options{kChunk, 64, false});
    for (int i = 0; i < 3; ++i) {
        auto* block = static_cast<char*>(arena.take(kChunk));
        std::fill_n(block, kChunk, char(2));
        EXPECT_EQ(block[kChunk - 1], 2);
    }
}

}  // namespace

namespace {

TEST_F(OmRuntimeTest, RetainedDeletedObjectComesBackWithItsValues) {
    system->setRetainDeleted(true);
    Object* g = system->create(u"Group");
    Object* item = system->create(u"Item");
    item->set(u"name", QStringLiteral("bolt"));
    g->list(u"parts").add(item);
    item->deleteObject();
    EXPECT_TRUE(item->isDeleted());
    EXPECT_TRUE(g->list(u"parts").isEmpty());
    const int before = system->objectCount();
    system->restoreObject(item);
    g->list(u"parts").add(item);
    EXPECT_EQ(system->objectCount(), before + 1);
    EXPECT_EQ(item->get(u"name").toString(), u"bolt");
    EXPECT_EQ(item->get(u"partOf").toObject(), g);
    EXPECT_EQ(item->persistenceState(), PersistenceState::Modified);
    item->deleteObject();
    system->purgeDeleted();
    EXPECT_EQ(system->objectCount(), before);
}

// Objects keep their members in blocks that the system hands on: an object made after others were freed starts with
// its own initial values and states, and the objects that stay keep theirs.
TEST_F(OmRuntimeTest, ObjectsMadeAfterOthersWentStartWithTheirOwnValues) {
    Object* group = system->create(u"Group");
    std::vector<Object*> items;
    for (int i = 0; i < 40; ++i) {
        Object* item = system->create(u"Item");
        item->set(u"name", QStringLiteral("item %1").arg(i));
        item->set(u"price", double(i) + 0.5);
        item->set(u"options", qint32(i));
        group->list(u"parts").add(item);
        if (i > 0) item->list(u"likes").add(items.back());
        items.push_back(item);
    }
    for (int i = 0; i < 40; i += 2) items[size_t(i)]->deleteObject();  // never stored: freed
    for (int i = 0; i < 20; ++i) {
        Object* fresh = system->create(u"Item");
        EXPECT_TRUE(fresh->get(u"name").toString().isEmpty());
        EXPECT_TRUE(fresh->get(u"price").isNull());
        EXPECT_EQ(fresh->get(u"options").toInt(), 0);
        EXPECT_EQ(fresh->get(u"partOf").toObject(), nullptr);
        EXPECT_TRUE(fresh->list(u"likes").isEmpty());
        EXPECT_FALSE(fresh->memberModified(fresh->memberInfo(u"price").index));
    }
    for (int i = 1; i < 40; i += 2) {
        Object* item = items[size_t(i)];
        EXPECT_EQ(item->get(u"name").toString(), QStringLiteral("item %1").arg(i));
        EXPECT_EQ(item->get(u"price").toDouble(), double(i) + 0.5);
        EXPECT_EQ(item->get(u"options").toInt(), i);
        EXPECT_EQ(item->get(u"partOf").toObject(), group);
        EXPECT_TRUE(item->list(u"likes").isEmpty()) << "what it liked went";
    }
    // Loaded objects: members unread until given, then as given.
    Object* loaded = system->loadObject(*types->classInfo(u"Item"), 77);
    EXPECT_EQ(loaded->memberState(loaded->memberInfo(u"name").index), PersistenceState::Invalid);
    system->setLoadedValue(loaded, loaded->memberInfo(u"name"), Value(QStringLiteral("stored")));
    system->setLoadedValue(loaded, loaded->memberInfo(u"price"), Value());
    system->setLoadedLink(loaded, loaded->memberInfo(u"partOf"), group);
    EXPECT_EQ(loaded->memberState(loaded->memberInfo(u"name").index), PersistenceState::Current);
    EXPECT_EQ(loaded->get(u"name").toString(), u"stored");
    EXPECT_TRUE(loaded->get(u"price").isNull());
    EXPECT_EQ(loaded->link(loaded->memberInfo(u"partOf").index), group);
}

// A row store: a fetch of any member loads the name and the price.
struct StoredRowFetcher : PersistenceController {
    System* system = nullptr;
    void fetchMember(Object& o, const MemberInfo&) override {
        system->setLoadedValue(&o, o.memberInfo(u"name"), Value(QStringLiteral("stored")));
        system->setLoadedValue(&o, o.memberInfo(u"price"), Value(2.5));
    }
};

// An outer derivation reads an inner one that compared y.name as a query does (subscribed, not fetched); the
// outer then loads y's row. The load changes nothing either read: both stay subscribed, and a later change of y's name
// reaches both.
TEST_F(OmRuntimeTest, ALoadUnderARunningDerivationKeepsItsLinkToAnInnerOne) {
    StoredRowFetcher fetcher;
    fetcher.system = system.get();
    system->setPersistence(&fetcher);
    Object* y = system->loadObject(*types->classInfo(u"Item"), 1);
    Object* q = system->create(u"Item");
    Object* outer = system->create(u"Item");
    struct Ev : ExpressionEvaluator {
        Object *y = nullptr, *q = nullptr;
        QString answer = QStringLiteral("old");
        void evaluate(Derivation& d) override {
            if (&d.self == q) {
                d.self.objectSystem().subscribeToMember(*y, y->memberInfo(u"name"));
                d.value = answer;
                return;
            }
            const QString inner = q->get(u"shout").toString();
            y->get(u"price");  // loads y's row, its name with it
            d.value = inner + QStringLiteral("+");
        }
    } ev;
    ev.y = y;
    ev.q = q;
    system->setExpressionEvaluator(&ev);
    EXPECT_EQ(outer->get(u"shout").toString(), u"old+");
    ev.answer = QStringLiteral("new");
    y->set(u"name", QStringLiteral("changed"));
    EXPECT_EQ(q->get(u"shout").toString(), u"new");
    EXPECT_EQ(outer->get(u"shout").toString(), u"new+") << "outer stale: its subscription to the inner one was spent";
}

// A derivation reads the extent, then a stored object of the class is loaded while it runs (a link followed).
// A later creation must make it stale.
TEST_F(OmRuntimeTest, AnExtentReadBeforeALoadDuringTheDerivationIsFollowed) {
    struct Ev : ExpressionEvaluator {
        System* system = nullptr;
        const ClassInfo* item = nullptr;
        void evaluate(Derivation& d) override {
            const int n = int(system->allInstances(*item).size());
            system->loadObject(*item, 42);
            d.value = QString::number(n);
        }
    } ev;
    ev.system = system.get();
    ev.item = types->classInfo(u"Item");
    system->setExpressionEvaluator(&ev);
    Object* reader = system->create(u"Group");
    EXPECT_EQ(reader->get(u"shout").toString(), u"0");
    system->create(u"Item");
    EXPECT_EQ(reader->get(u"shout").toString(), u"2") << "stale: the extent subscription was spent by the load";
}

// A member that reads an extent and derives again for other reasons (its own name changes) keeps one subscription to
// the extent per live derivation, not one per derivation and read: the list stays short while the extent does not
// change, and the live subscription still makes the member stale when it does.
TEST_F(OmRuntimeTest, SubscriptionsToAnExtentStayFewWhileItDoesNotChange) {
    struct Ev : ExpressionEvaluator {
        System* system = nullptr;
        const ClassInfo* item = nullptr;
        void evaluate(Derivation& d) override {
            int n = 0;
            for (int read = 0; read < 3; ++read) n = int(system->allInstances(*item).size());
            d.value = d.self.get(u"name").toString() + QString::number(n);
        }
    } ev;
    ev.system = system.get();
    ev.item = types->classInfo(u"Item");
    system->setExpressionEvaluator(&ev);
    Object* reader = system->create(u"Group");
    EXPECT_EQ(reader->get(u"shout").toString(), u"0");
    EXPECT_EQ(system->extentSubscriptionCount(*ev.item), 1u) << "three reads of one derivation";
    for (int i = 1; i <= 100; ++i) {
        reader->set(u"name", QString::number(i));
        ASSERT_EQ(reader->get(u"shout").toString(), QString::number(i) + u'0');
    }
    EXPECT_EQ(system->extentSubscriptionCount(*ev.item), 1u) << "each derivation takes the last one's spent subscription over";
    system->create(u"Item");
    EXPECT_EQ(reader->get(u"shout").toString(), u"1001");
    EXPECT_EQ(system->extentSubscriptionCount(*ev.item), 1u);
}

// A derivation that changes a member it has read returns what it computed and is derived again on the next read.
TEST_F(OmRuntimeTest, AChangeOfWhatARunningDerivationReadLeavesItStale) {
    Object* x = system->create(u"Item");
    x->set(u"name", QStringLiteral("a"));
    struct Ev : ExpressionEvaluator {
        Object* x = nullptr;
        void evaluate(Derivation& d) override {
            const QString before = x->get(u"name").toString();
            if (before == u"a") x->set(u"name", QStringLiteral("b"));
            d.value = before;
        }
    } ev;
    ev.x = x;
    system->setExpressionEvaluator(&ev);
    Object* reader = system->create(u"Group");
    EXPECT_EQ(reader->get(u"shout").toString(), u"a");
    EXPECT_EQ(reader->get(u"shout").toString(), u"b") << "stale after a change made while it ran";
}

// A load over a value already loaded that differs (an outside library gives a leaf's designation again after a
// save, an outside key given on save) is a change to what derived members read: they must not keep the old value.
TEST_F(OmRuntimeTest, ALoadOverALoadedValueThatDiffersMakesReadersStale) {
    StoredRowFetcher fetcher;
    fetcher.system = system.get();
    system->setPersistence(&fetcher);
    Object* y = system->loadObject(*types->classInfo(u"Item"), 1);
    EXPECT_EQ(y->get(u"upperName").toString(), u"STORED");
    system->setLoadedValue(y, y->memberInfo(u"name"), Value(QStringLiteral("given again")));
    EXPECT_EQ(y->get(u"name").toString(), u"given again");
    EXPECT_EQ(y->get(u"upperName").toString(), u"GIVEN AGAIN") << "stale: the load was taken as no change";
}

// The model of the tests of derived slots: one class Node with `derived` expression members d0, d1, ... beside a
// name, lists where `isList` says (each with a hidden opposite end); a stored Node also has a tree of parts.
std::shared_ptr<TypeSystem> WideNodeTypes(int derived, bool stored, int id, const std::function<bool(int)>& isList = {}) {
    const QString guid = QStringLiteral("00000000-0000-0000-0000-%1").arg(id, 12, 10, QLatin1Char('0'));
    QString model = QStringLiteral("model\tWide\tNode\n");
    model += stored ? QStringLiteral("class\tNode\t-\tconcrete,persistent\tNODE\t") + guid +
                          QStringLiteral("\n"
                                         "attr\tname\tString\tpersistent\t-\tlength=50\n"
                                         "role\tpartOf\tNode\t0..1\tNodeParts\tpersistent\t-\n"
                                         "role\tparts\tNode\t0..*\tNodeParts\tpersistent\t-\n")
                    : QStringLiteral("class\tNode\t-\tconcrete,transient\t-\t") + guid +
                          QStringLiteral("\nattr\tname\tString\ttransient\t-\tlength=50\n");
    for (int i = 0; i < derived; ++i)
        model += isList && isList(i) ? QStringLiteral("role\td%1\tNode\t0..*\tDerived%1\tderived\texpression\n"
                                                      "role\tback%1\tNode\t0..*\tDerived%1\tderived\thidden\n")
                                           .arg(i)
                                     : QStringLiteral("attr\td%1\tString\ttransient\texpression\t-\n").arg(i);
    model += QStringLiteral("end\n");
    return TypeSystem::build(model);
}

// Gives a stored Node the name `names` holds for its database id; every other member is stored empty.
struct NamedNodeStore : PersistenceController {
    System* system = nullptr;
    std::map<qint64, QString> names;
    void fetchMember(Object& o, const MemberInfo& m) override {
        if (m.isMulti()) system->setLoadedLinks(&o, m, {});
        else if (m.name == u"name") system->setLoadedValue(&o, m, Value(names[o.dbId()]));
        else system->setLoadedValue(&o, m, Value());
    }
};

// A class with more derived members than a chunk of slots holds (values and lists in each chunk, the last chunk not
// full, a chain of parents in a middle one): read in any order, each member keeps its own value or list, goes stale
// when what it read changes, and an unload lets go of the values of each chunk made.
TEST(OmRuntimeSlotsTest, EveryDerivedMemberOfAWideClassKeepsItsOwnValue) {
    constexpr int kDerived = 21;
    const auto isList = [](int i) { return i == 0 || i == 9 || i == 20; };
    auto types = WideNodeTypes(kDerived, true, 1, isList);
    ASSERT_TRUE(types->errors().isEmpty()) << types->errors().join(u'\n').toStdString();
    ASSERT_EQ(types->classInfo(u"Node")->derivedSlots, kDerived);
    System system(types);

    NamedNodeStore store;
    store.system = &system;
    store.names = {{1, QStringLiteral("top")}, {2, QStringLiteral("leaf")}};
    system.setPersistence(&store);
    // Values "<name>/<i>"; d9 the chain of parents; the other lists the object itself when it has a name.
    struct Evaluator : ExpressionEvaluator {
        std::map<QString, int> runs;
        void evaluate(Derivation& d) override {
            ++runs[d.member.name];
            if (d.member.name == u"d9") {
                d.deriveChain(d.self.memberInfo(u"partOf"));
                return;
            }
            const QString name = d.self.get(u"name").toString();
            if (d.member.isMulti()) d.list = name.isEmpty() ? std::vector<Object*>{} : std::vector<Object*>{&d.self};
            else d.value = name + u'/' + d.member.name.mid(1);
        }
    } evaluator;
    system.setExpressionEvaluator(&evaluator);

    const ClassInfo& node = *types->classInfo(u"Node");
    Object* top = system.loadObject(node, 1);
    Object* leaf = system.loadObject(node, 2);
    system.setLoadedLink(leaf, leaf->memberInfo(u"partOf"), top);
    system.setLoadedLinks(top, top->memberInfo(u"parts"), {leaf});
    system.setLoadedLinks(leaf, leaf->memberInfo(u"parts"), {});
    const auto read = [&](Object* o, int i) -> QString {
        const QString member = QStringLiteral("d%1").arg(i);
        if (!isList(i)) return o->get(member).toString();
        QStringList names;
        for (Object* item : o->list(member).items()) names << item->get(u"name").toString();
        return QStringLiteral("[%1]").arg(names.join(u','));
    };
    const auto expected = [&](const QString& name, int i, const QString& parents) {
        if (i == 9) return QStringLiteral("[%1]").arg(parents);
        if (isList(i)) return QStringLiteral("[%1]").arg(name);
        return QStringLiteral("%1/%2").arg(name).arg(i);
    };
    // The last chunk first, then every other member, each once.
    for (int i = kDerived - 1; i >= 0; --i) EXPECT_EQ(read(leaf, i), expected(QStringLiteral("leaf"), i, QStringLiteral("top"))) << i;
    for (int i = 0; i < kDerived; i += 2) EXPECT_EQ(read(top, i), expected(QStringLiteral("top"), i, QString())) << i;
    for (int i = 0; i < kDerived; ++i) EXPECT_EQ(read(leaf, i), expected(QStringLiteral("leaf"), i, QStringLiteral("top"))) << i;
    // The parent's chain was derived with the leaf's.
    for (int i = 0; i < kDerived; ++i)
        EXPECT_EQ(evaluator.runs[QStringLiteral("d%1").arg(i)], i % 2 && i != 9 ? 1 : 2) << i;

    // A new name of the leaf makes each member that read it stale, in every chunk, and derived again once.
    leaf->set(u"name", QStringLiteral("branch"));
    evaluator.runs.clear();
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < kDerived; ++i)
            EXPECT_EQ(read(leaf, i), expected(QStringLiteral("branch"), i, QStringLiteral("top"))) << i;
    EXPECT_EQ(evaluator.runs.size(), size_t(kDerived - 1));
    for (const auto& [member, runs] : evaluator.runs) EXPECT_EQ(runs, 1) << member.toStdString();
    system.markSaved(leaf, 2);
    evaluator.runs.clear();

    // An unload lets go of what the leaf derived in every chunk; each member is derived again on its next read.
    store.names[2] = QStringLiteral("twig");
    ASSERT_TRUE(system.unloadObject(leaf));
    for (int i = 0; i < kDerived; ++i) {
        const MemberInfo& m = leaf->memberInfo(QStringLiteral("d%1").arg(i));
        if (isList(i) && i != 9) {
            EXPECT_TRUE(system.heldList(leaf, m).empty()) << i;
        } else if (!isList(i)) {
            EXPECT_TRUE(system.heldValue(leaf, m).isNull()) << i;
        }
    }
    for (int i = 0; i < kDerived; ++i) EXPECT_EQ(read(leaf, i), expected(QStringLiteral("twig"), i, QStringLiteral("top"))) << i;
    EXPECT_EQ(evaluator.runs.size(), size_t(kDerived - 1));  // the chain of parents read no name of the leaf
}

}  // namespace

namespace {

// Under AddressSanitizer a chain node used after its release is reported: freed nodes are not kept for reuse there.
TEST(OmChainNodeTest, ANodeUsedAfterItsReleaseIsReportedUnderAddressSanitizer) {
#ifdef SUITE_ADDRESS_SANITIZER
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const ObjectChain* freed = nullptr;
    {
        ChainRef chain = makeChain(nullptr, makeChain(nullptr, nullptr));
        freed = chain->tail.get();
    }
    EXPECT_DEATH(
        {
            const void* volatile head = freed->head;
            (void)head;
        },
        "heap-use-after-free");
#else
    GTEST_SKIP() << "a question for builds with AddressSanitizer";
#endif
}


// A list of links loaded again (a link list read again from the store) that holds other links than the list loaded
// before is a change to the members derived from it; the same links given again are none: the readers keep what
// they derived.
TEST_F(OmRuntimeTest, ALoadOverLoadedLinksThatDifferMakesReadersStale) {
    struct Ev : ExpressionEvaluator {
        int evaluations = 0;
        void evaluate(Derivation& d) override {
            ++evaluations;
            QStringList names;
            for (Object* part : d.self.list(u"parts").items()) names << part->get(u"name").toString();
            d.value = names.join(u',');
        }
    } ev;
    system->setExpressionEvaluator(&ev);
    Object* group = system->loadObject(*types->classInfo(u"Group"), 1);
    const MemberInfo& parts = group->memberInfo(u"parts");
    std::vector<Object*> items;
    for (const char* name : {"a", "b", "c"}) {
        items.push_back(system->create(u"Item"));
        items.back()->set(u"name", QString::fromLatin1(name));
    }
    system->setLoadedLinks(group, parts, {items[0], items[1]});
    ASSERT_EQ(group->get(u"shout").toString(), u"a,b");
    struct Case {
        std::vector<Object*> links;
        const char* read;
        int derivations;
    };
    const Case cases[] = {
        {{items[0], items[1]}, "a,b", 0},            // the same links: no change
        {{items[0], items[1], items[2]}, "a,b,c", 1}, // one more
        {{items[2], items[0], items[1]}, "c,a,b", 1}, // the same links in another order
        {{items[2]}, "c", 1},                         // fewer
        {{}, "", 1},                                  // none
    };
    for (const Case& c : cases) {
        const int before = ev.evaluations;
        system->setLoadedLinks(group, parts, c.links);
        EXPECT_EQ(group->get(u"shout").toString().toStdString(), c.read);
        EXPECT_EQ(ev.evaluations - before, c.derivations) << c.read;
        EXPECT_EQ(group->memberState(parts.index), PersistenceState::Current) << c.read;
    }
}


// An object whose members an outside source keeps (its class or one above it has an outside reader) keeps what it
// holds: the outside source reads its held values without fetching them.
TEST_F(OmRuntimeTest, UnloadRefusesObjectsWithMembersKeptOutside) {
    struct Store : PersistenceController {
        System* system = nullptr;
        void fetchMember(Object& o, const MemberInfo& m) override {
            if (m.isMulti()) system->setLoadedLinks(&o, m, {});
            else system->setLoadedValue(&o, m, m.name == u"name" ? Value(QStringLiteral("stored")) : Value());
        }
    } store;
    store.system = system.get();
    system->setPersistence(&store);
    Object* item = system->loadObject(*types->classInfo(u"Item"), 1);
    Object* group = system->loadObject(*types->classInfo(u"Group"), 2);
    const MemberInfo& name = item->memberInfo(u"name");
    ASSERT_EQ(item->get(u"name").toString(), u"stored");
    ASSERT_EQ(group->get(u"name").toString(), u"stored");
    system->setOutsideReader(*types->classInfo(u"Item"), [](Object&, const MemberInfo&) {});
    EXPECT_FALSE(system->unloadObject(item));
    EXPECT_EQ(system->heldValue(item, name).toString(), u"stored");
    EXPECT_EQ(item->memberState(name.index), PersistenceState::Current);
    EXPECT_TRUE(system->unloadObject(group)) << "another class";
    system->setOutsideReader(*types->classInfo(u"Root"), [](Object&, const MemberInfo&) {});
    ASSERT_EQ(group->get(u"name").toString(), u"stored");
    EXPECT_FALSE(system->unloadObject(group)) << "a class below one with an outside reader";
    EXPECT_EQ(system->heldValue(group, name).toString(), u"stored");
}


// What an object holds is read by the member's place in its class: a member of another class is refused rather
// than read from whatever the object keeps at that place.
TEST_F(OmRuntimeTest, HeldValuesOfAMemberOfAnotherClassAreRefused) {
    Object* item = system->create(u"Item");
    item->set(u"price", 2.5);
    Object* group = system->create(u"Group");
    const MemberInfo& price = item->memberInfo(u"price");
    const MemberInfo& parts = group->memberInfo(u"parts");
    EXPECT_EQ(system->heldValue(item, price).toDouble(), 2.5);
    EXPECT_EQ(system->heldValue(group, group->memberInfo(u"name")).toString(), QString());  // inherited
    EXPECT_THROW(system->heldValue(group, price), Error);
    EXPECT_THROW(system->heldList(item, parts), Error);
    try {
        system->heldValue(group, price);
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), u"Class Group has no member Item.price");
    }
}

// Two busy readers of `shout` in turn, each named 1..100 (and -1..-100): neither finds its own spent subscription
// last. The shout is the name followed by `tail`.
std::pair<Object*, Object*> ReadTwoBusyShoutsInTurn(System& system, QChar tail) {
    Object* busy = system.create(u"Group");
    Object* other = system.create(u"Group");
    for (int i = 1; i <= 100; ++i) {
        busy->set(u"name", QString::number(i));
        EXPECT_EQ(busy->get(u"shout").toString(), QString::number(i) + tail);
        other->set(u"name", QString::number(-i));
        EXPECT_EQ(other->get(u"shout").toString(), QString::number(-i) + tail);
    }
    return {busy, other};
}

// The extent's pruning keeps the live subscription of another reader that derived once, long ago.
TEST_F(OmRuntimeTest, PruningKeepsTheLiveSubscriptionOfAnotherReader) {
    struct Ev : ExpressionEvaluator {
        System* system = nullptr;
        const ClassInfo* item = nullptr;
        void evaluate(Derivation& d) override {
            const int n = int(system->allInstances(*item).size());
            d.value = d.self.get(u"name").toString() + QString::number(n);
        }
    } ev;
    ev.system = system.get();
    ev.item = types->classInfo(u"Item");
    system->setExpressionEvaluator(&ev);
    Object* quiet = system->create(u"Group");
    quiet->set(u"name", QStringLiteral("q"));
    ASSERT_EQ(quiet->get(u"shout").toString(), u"q0");
    // Two busy readers in turn: neither finds its own spent subscription last, so the list grows and is pruned.
    const auto [busy, other] = ReadTwoBusyShoutsInTurn(*system, u'0');
    EXPECT_LE(system->extentSubscriptionCount(*ev.item), 10u);
    system->create(u"Item");
    EXPECT_EQ(quiet->get(u"shout").toString(), u"q1") << "the quiet reader's subscription was dropped";
    EXPECT_EQ(busy->get(u"shout").toString(), u"1001");
    EXPECT_EQ(other->get(u"shout").toString(), u"-1001");
}

// A member read by many derivations in turn keeps the subscriptions that are live (an outside subscriber's, made
// first, and a quiet reader's from long ago) while the spent ones of busy readers are let go; its next change reaches
// each live one once, and the member's list serves again after it.
TEST_F(OmRuntimeTest, AMemberReadByManyKeepsItsLiveSubscriptions) {
    struct Ev : ExpressionEvaluator {
        Object* source = nullptr;
        void evaluate(Derivation& d) override {
            d.value = d.self.get(u"name").toString() + source->get(u"name").toString();
        }
    } ev;
    struct Counter : Subscriber {
        int heard = 0;
        void receive(Object&, const MemberInfo&) override { ++heard; }
    } counter;
    ev.source = system->create(u"Item");
    ev.source->set(u"name", QStringLiteral("a"));
    system->setExpressionEvaluator(&ev);
    const MemberInfo& name = ev.source->memberInfo(u"name");
    system->subscribe(*ev.source, name, counter);
    Object* quiet = system->create(u"Group");
    quiet->set(u"name", QStringLiteral("q"));
    ASSERT_EQ(quiet->get(u"shout").toString(), u"qa");
    const auto [busy, other] = ReadTwoBusyShoutsInTurn(*system, u'a');
    for (const QString& next : {QStringLiteral("b"), QStringLiteral("c")}) {
        ev.source->set(u"name", next);
        EXPECT_EQ(counter.heard, 1) << next.toStdString() << ": the outside subscription is spent by the first change";
        EXPECT_EQ(quiet->get(u"shout").toString(), QStringLiteral("q") + next);
        EXPECT_EQ(busy->get(u"shout").toString(), QStringLiteral("100") + next);
        EXPECT_EQ(other->get(u"shout").toString(), QStringLiteral("-100") + next);
    }
    // Loading the member again tells the outside subscriber and leaves the readers' subscriptions as they are.
    system->subscribe(*ev.source, name, counter);
    system->setLoadedValue(ev.source, name, Value(QStringLiteral("c")));
    EXPECT_EQ(counter.heard, 2);
    ev.source->set(u"name", QStringLiteral("d"));
    EXPECT_EQ(counter.heard, 2);
    EXPECT_EQ(quiet->get(u"shout").toString(), u"qd");
    EXPECT_EQ(busy->get(u"shout").toString(), u"100d");
}

// A derivation that reads a member of the same object kept in a chunk not made yet makes that chunk while the slot of
// the member being derived is in use: neither slot may move, and each keeps its own value and staleness.
TEST(OmRuntimeSlotsTest, ADerivationMakingAnotherChunkOfItsObjectKeepsItsOwnSlot) {
    constexpr int kDerived = 20;
    auto types = WideNodeTypes(kDerived, false, 2);
    ASSERT_TRUE(types->errors().isEmpty()) << types->errors().join(u'\n').toStdString();
    System system(types);
    // d0 reads d19 (last chunk), d19 reads d10 (middle chunk), d10 reads the name; the others read the name.
    struct Evaluator : ExpressionEvaluator {
        void evaluate(Derivation& d) override {
            const QString& m = d.member.name;
            if (m == u"d0") d.value = d.self.get(u"d19").toString() + QStringLiteral("<0");
            else if (m == u"d19") d.value = d.self.get(u"d10").toString() + QStringLiteral("<19");
            else d.value = d.self.get(u"name").toString() + u'<' + m.mid(1);
        }
    } evaluator;
    system.setExpressionEvaluator(&evaluator);
    Object* o = system.create(*types->classInfo(u"Node"));
    o->set(u"name", QStringLiteral("a"));
    EXPECT_EQ(o->get(u"d0").toString(), u"a<10<19<0");
    EXPECT_EQ(o->get(u"d19").toString(), u"a<10<19");
    EXPECT_EQ(o->get(u"d10").toString(), u"a<10");
    EXPECT_EQ(o->get(u"d5").toString(), u"a<5");
    o->set(u"name", QStringLiteral("b"));
    EXPECT_EQ(o->get(u"d0").toString(), u"b<10<19<0");
    EXPECT_EQ(o->get(u"d15").toString(), u"b<15");
}
// Random reads, changes, saves and unloads over objects of a class with three chunks of derived members, some reading
// members of other chunks of the same object and of the object they link: every read gives what the sources say now.
TEST(OmRuntimeSlotsTest, RandomReadsChangesAndUnloadsKeepEveryDerivedValueRight) {
    constexpr int kDerived = 20;
    auto types = WideNodeTypes(kDerived, true, 3);
    ASSERT_TRUE(types->errors().isEmpty()) << types->errors().join(u'\n').toStdString();
    System system(types);
    NamedNodeStore store;
    store.system = &system;
    system.setPersistence(&store);
    // d(i) for i % 3 == 0 reads d(i + 7) when there is one (another chunk, same object); i % 5 == 1 reads the parent's d(i);
    // the others read the name.
    struct Evaluator : ExpressionEvaluator {
        void evaluate(Derivation& d) override {
            const int i = d.member.name.mid(1).toInt();
            if (i % 3 == 0 && i + 7 < kDerived) {
                d.value = d.self.get(QStringLiteral("d%1").arg(i + 7)).toString() + u'+';
            } else if (i % 5 == 1) {
                Object* up = d.self.get(u"partOf").toObject();
                d.value = (up ? up->get(d.member.name).toString() : QString()) + u'^';
            } else {
                d.value = d.self.get(u"name").toString() + u'/' + QString::number(i);
            }
        }
    } evaluator;
    system.setExpressionEvaluator(&evaluator);
    std::function<QString(const std::map<qint64, QString>&, qint64, int)> expected =
        [&](const std::map<qint64, QString>& names, qint64 id, int i) -> QString {
        if (i % 3 == 0 && i + 7 < kDerived) return expected(names, id, i + 7) + u'+';
        if (i % 5 == 1) return (id > 1 ? expected(names, id - 1, i) : QString()) + u'^';
        return names.at(id) + u'/' + QString::number(i);
    };
    const ClassInfo& node = *types->classInfo(u"Node");
    constexpr int kObjects = 5;
    std::vector<Object*> objects;
    std::map<qint64, QString> names;
    for (int k = 1; k <= kObjects; ++k) {
        store.names[k] = names[k] = QStringLiteral("n%1").arg(k);
        objects.push_back(system.loadObject(node, k));
    }
    for (int k = 1; k < kObjects; ++k) system.setLoadedLink(objects[size_t(k)], objects[0]->memberInfo(u"partOf"), objects[size_t(k - 1)]);
    quint32 seed = 12345;
    const auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % quint32(n));
    };
    int unloads = 0;
    for (int step = 0; step < 20000; ++step) {
        const int k = next(kObjects);
        Object* o = objects[size_t(k)];
        switch (next(10)) {
        case 0: {
            const QString name = QStringLiteral("s%1").arg(step);
            o->set(u"name", name);
            names[k + 1] = name;
            system.markSaved(o, k + 1);
            store.names[k + 1] = name;
            break;
        }
        case 1:
            if (system.unloadObject(o)) ++unloads;
            break;
        default: {
            const int i = next(kDerived);
            ASSERT_EQ(o->get(QStringLiteral("d%1").arg(i)).toString(), expected(names, k + 1, i)) << step << ' ' << k << ' ' << i;
        }
        }
    }
    EXPECT_GT(unloads, 1000);
}

// An object of a class marked partially external is kept by an unload even before any outside
// reader is installed (the class flag alone refuses it).
TEST_F(OmRuntimeTest, UnloadRefusesAnObjectOfAPartiallyExternalClassWithoutAReader) {
    QString model = QString::fromUtf8(kShopModel);
    model.replace(QStringLiteral("class\tItem\tRoot\tconcrete,persistent\tITEM"),
                  QStringLiteral("class\tItem\tRoot\tconcrete,persistent,external\tITEM"));
    GeneratedCode external = code;
    external.checksum = TypeSystem::descriptionChecksum(model);
    std::shared_ptr<TypeSystem> externalTypes = TypeSystem::build(model, &external);
    ASSERT_TRUE(externalTypes->errors().isEmpty()) << externalTypes->errors().join(u'\n').toStdString();
    ASSERT_TRUE(externalTypes->classInfo(u"Item")->external);
    System externalSystem(externalTypes);
    struct Store : PersistenceController {
        System* system = nullptr;
        void fetchMember(Object& o, const MemberInfo& m) override {
            if (m.isMulti()) system->setLoadedLinks(&o, m, {});
            else system->setLoadedValue(&o, m, m.name == u"name" ? Value(QStringLiteral("stored")) : Value());
        }
    } store;
    store.system = &externalSystem;
    externalSystem.setPersistence(&store);
    Object* item = externalSystem.loadObject(*externalTypes->classInfo(u"Item"), 1);
    Object* group = externalSystem.loadObject(*externalTypes->classInfo(u"Group"), 2);
    ASSERT_EQ(item->get(u"name").toString(), u"stored");
    ASSERT_EQ(group->get(u"name").toString(), u"stored");
    EXPECT_FALSE(externalSystem.unloadObject(item));
    EXPECT_EQ(externalSystem.heldValue(item, item->memberInfo(u"name")).toString(), u"stored");
    EXPECT_TRUE(externalSystem.unloadObject(group));
}

// A class whose held values fill more than one chunk: every new object starts with each attribute's initial value or
// its type's empty value (null where null is allowed), links empty, and each its own copy of them; an object read
// from outside has its external members left to read and the others read.
TEST(OmRuntimeInitTest, NewObjectsStartWithTheInitialValuesOfEveryChunk) {
    const QString model = QStringLiteral(
        "model\tWide\tBase\n"
        "class\tBase\t-\tconcrete,persistent,external\tBASE\t00000000-0000-0000-0000-000000000011\n"
        "attr\tcount\tInteger\tpersistent\t-\t-\n"
        "attr\ttitle\tString\tpersistent\t-\tinitial=Untitled\n"
        "role\tpeer\tBase\t0..1\tPeers\tpersistent\t-\n"
        "role\tfollowers\tBase\t0..*\tPeers\tpersistent\t-\n"
        "attr\tshout\tString\ttransient\texpression\t-\n"
        "attr\tratio\tDouble\tpersistent\t-\tnull\n"
        "attr\tflag\tBoolean\tpersistent\t-\t-\n"
        "attr\tdata\tBlob\tpersistent\t-\t-\n"
        "attr\tcode\tString\tpersistent\t-\texternal\n"
        "attr\tlevel\tInteger\tpersistent\t-\tinitial=7\n"
        "attr\tnote\tString\tpersistent\t-\tnull\n"
        "attr\tlabel\tString\tpersistent\t-\tinitial=Label\n"
        "attr\tweight\tDouble\tpersistent\t-\t-\n"
        "attr\tkind\tString\tpersistent\t-\texternal\n"
        "expr\tshout\ttitle + '!'\n"
        "end\n");
    auto types = TypeSystem::build(model);
    ASSERT_TRUE(types->errors().isEmpty()) << types->errors().join(u'\n').toStdString();
    const ClassInfo& base = *types->classInfo(u"Base");
    ASSERT_GT(base.heldValues, int(kHeldChunk));
    System system(types);
    int reads = 0;
    system.setOutsideReader(base, [&](Object& o, const MemberInfo& m) {
        ++reads;
        system.setLoadedValue(&o, m, Value(QStringLiteral("outside")));
    });
    auto expectStart = [&](Object* o) {
        EXPECT_EQ(system.heldValue(o, o->memberInfo(u"count")), Value(qint32(0)));
        EXPECT_EQ(system.heldValue(o, o->memberInfo(u"title")), Value(QStringLiteral("Untitled")));
        EXPECT_TRUE(system.heldValue(o, o->memberInfo(u"peer")).isNull());
        EXPECT_TRUE(system.heldValue(o, o->memberInfo(u"ratio")).isNull());
        EXPECT_EQ(system.heldValue(o, o->memberInfo(u"flag")), Value(false));
        EXPECT_EQ(system.heldValue(o, o->memberInfo(u"data")), Value(QByteArray()));
        EXPECT_EQ(system.heldValue(o, o->memberInfo(u"level")), Value(qint32(7)));
        EXPECT_TRUE(system.heldValue(o, o->memberInfo(u"note")).isNull());
        EXPECT_EQ(system.heldValue(o, o->memberInfo(u"label")), Value(QStringLiteral("Label")));
        EXPECT_EQ(system.heldValue(o, o->memberInfo(u"weight")), Value(0.0));
    };
    Object* made = system.create(base);
    expectStart(made);
    EXPECT_EQ(made->memberState(made->memberInfo(u"label").index), PersistenceState::Modified);
    EXPECT_EQ(made->get(u"code").toString(), QString());  // a new object's external members are its own
    EXPECT_EQ(reads, 0);
    made->set(u"label", QStringLiteral("Mine"));
    made->set(u"level", qint32(8));
    Object* read = system.loadOutsideObject(base);
    expectStart(read);  // the first object's changes are its own
    EXPECT_EQ(read->memberState(read->memberInfo(u"kind").index), PersistenceState::Invalid);
    EXPECT_EQ(read->get(u"kind").toString(), u"outside");
    EXPECT_EQ(read->get(u"code").toString(), u"outside");
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(made->get(u"label").toString(), u"Mine");
    EXPECT_EQ(made->get(u"level").toInt(), 8);
}

}  // namespace
