/*
 * Checks the generated adapters that expose model objects through typed persistent interfaces. The
 * fixture registers them, adds contents to a memory value space and lets the registry build an
 * adapter over those contents; queryInterface then gives the typed view, or null when the class
 * does not answer for it. Getters and setters pass through to the contents, and links are kept as
 * ids that the value space resolves on reading. The later tests put the same adapters over live
 * objects of a system, where writing through an adapter counts as loading and leaves nothing
 * dirty.
 */
#include "materials/model/BusinessClassesPersistenceAdapters.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/PersistentObjects.h"

#include <gtest/gtest.h>

using namespace materials;

namespace {

// Implements the string interface and nothing else, so an adapter that asks it for an integer or a
// link interface finds none.
struct TextOnlyContent : om::StringContent {
    QString asString() const override { return QString(); }
    void setAsString(const QString&) override {}
};

class ModelPersistenceAdapterTest : public ::testing::Test {
protected:
    // The registry is a member and so starts empty for each test; nothing but the base adapter can
    // be created before this registration.
    void SetUp() override { RegisterBusinessClassesPersistenceAdapters(registry); }
    // The pointer belongs to the type system, which the fixture's types member keeps alive for the
    // whole test.
    const om::ClassInfo* cls(const char* name) const { return types->classInfo(QString::fromLatin1(name)); }
    // Adds fresh contents under the id to the shared space, so a link of another adapter can be
    // resolved to it. Use a different id for each object within one test.
    std::shared_ptr<om::PersistenceAdapter> adapterFor(const char* className, qint64 id) {
        return registry.create(space->add(*cls(className), id), cls(className), space);
    }
    std::shared_ptr<const om::TypeSystem> types = BusinessTypeSystem();
    om::AdapterRegistry registry;
    std::shared_ptr<om::MemoryValueSpace> space = std::make_shared<om::MemoryValueSpace>();
};

// Every class of the model gets its own generated adapter from the registry (never the base one), which answers
// for the interface of its class and of every ancestor and for no other.
TEST_F(ModelPersistenceAdapterTest, EveryClassHasAnAdapterOverItsOwnStoredMembers) {
    EXPECT_EQ(registry.count(), 103);
    EXPECT_EQ(int(types->classes().size()), 103);
    // Raised before each use, so the first class gets 1001 and no two contents in the space share
    // an id.
    qint64 id = 1000;
    for (const auto& c : types->classes()) {
        const auto adapter = registry.create(space->add(*c, ++id), c.get(), space);
        ASSERT_NE(adapter, nullptr) << c->name.toStdString();
        EXPECT_EQ(adapter->AdapterClassName(), u'T' + c->name + QStringLiteral("PersistenceAdapter"));
        EXPECT_EQ(adapter->classInfo(), c.get());
        EXPECT_EQ(adapter->Contents()->objectId(), id);
        // Checks every pair of classes, 103 times 103, so an adapter that answers for too much
        // fails just like one that answers for too little.
        for (const auto& k : types->classes())
            EXPECT_EQ(adapter->Supports(k->interfaceId), c->isA(k.get()))
                << c->name.toStdString() << " answering for " << k->name.toStdString();
    }
    // The shape of the model the adapters cover: its stored members by kind.
    int attributes = 0, singles = 0, multis = 0, strings = 0, integers = 0, booleans = 0, doubles = 0, blobs = 0;
    int withoutOwn = 0;
    for (const auto& c : types->classes()) {
        withoutOwn += c->ownStoredCount() == 0 ? 1 : 0;
        for (const auto& m : c->ownMembers) {
            // Members that are not stored have no place in the counts below.
            if (!m->stored()) continue;
            if (m->kind == om::MemberKind::SingleLink) ++singles;
            else if (m->kind == om::MemberKind::MultiLink) ++multis;
            else {
                ++attributes;
                strings += m->type == om::AttributeType::String ? 1 : 0;
                integers += m->type == om::AttributeType::Integer ? 1 : 0;
                booleans += m->type == om::AttributeType::Boolean ? 1 : 0;
                doubles += m->type == om::AttributeType::Double ? 1 : 0;
                blobs += m->type == om::AttributeType::Blob ? 1 : 0;
            }
        }
    }
    // The totals hang together: 97 attributes, 98 single and 86 multiple links make 281, and the
    // five attribute types 48, 38, 1, 7 and 3 make the 97. A stored member added to the model
    // changes its kind's count and this sum.
    EXPECT_EQ(attributes + singles + multis, 281);
    EXPECT_EQ(attributes, 97);
    EXPECT_EQ(singles, 98);
    EXPECT_EQ(multis, 86);
    EXPECT_EQ((std::vector<int>{strings, integers, booleans, doubles, blobs}), (std::vector<int>{48, 38, 1, 7, 3}));
    EXPECT_EQ(withoutOwn, 22);
    // The id compiled into the adapter class must equal the one in the type information, or
    // lookups by either would disagree.
    EXPECT_EQ(TMeasurementUnitPersistenceAdapter::IID(), cls("MeasurementUnit")->interfaceId);
}

TEST_F(ModelPersistenceAdapterTest, AdapterAnswersForItsClassAndAncestorsOnly) {
    auto unit = adapterFor("MeasurementUnit", 1);
    QStringList answered;
    for (const auto& c : types->classes())
        if (unit->Supports(c->interfaceId)) answered << c->name;
    // Sorted so that the comparison does not depend on the order in which the type system lists
    // its classes.
    answered.sort();
    EXPECT_EQ(answered, (QStringList{u"BusinessClassesRoot"_qs, u"MeasurementElement"_qs, u"MeasurementUnit"_qs}));
    EXPECT_NE(om::queryInterface<IPersistentMeasurementElement>(unit), nullptr);
    EXPECT_EQ(om::queryInterface<IPersistentMeasurementEntity>(unit), nullptr);
    // A class without stored members of its own still has its interface.
    EXPECT_TRUE(adapterFor("SupplierGroup", 2)->Supports(TSupplierGroupPersistenceAdapter::IID()));
}

TEST_F(ModelPersistenceAdapterTest, BooleanTravelsAsIntegerAndValuesGoToTheContents) {
    auto unit = om::queryInterface<IPersistentMeasurementUnit>(adapterFor("MeasurementUnit", 1));
    ASSERT_NE(unit, nullptr);
    unit->Set_isBasic(1);
    unit->Set_designation(QStringLiteral("мм"));
    unit->Set_fromBasicFactor(0.001);
    EXPECT_EQ(unit->Get_isBasic(), 1);
    EXPECT_EQ(unit->Get_M_designation()->asString(), u"мм");
    EXPECT_DOUBLE_EQ(unit->Get_fromBasicFactor(), 0.001);
    // The class comes from the link's declaration, so it is known although the link itself is
    // still empty.
    EXPECT_EQ(unit->Get_partOfNativeClass()->name, u"MeasurementEntity");
}

TEST_F(ModelPersistenceAdapterTest, SingleLinkReadsGiveNewAdaptersOfTheDeclaredClass) {
    auto part = om::queryInterface<IPersistentCompositePart>(adapterFor("CompositePart", 1));
    EXPECT_EQ(part->Get_measurementUnit(), nullptr);  // empty link
    // Setting an id does not check that anything exists under it; the space is asked only when the
    // link is read.
    part->Get_M_measurementUnit()->setFromId(99);
    EXPECT_EQ(part->Get_measurementUnit(), nullptr);  // no contents for the id
    auto unit = om::queryInterface<IPersistentMeasurementUnit>(adapterFor("MeasurementUnit", 7));
    part->Set_measurementUnit(unit);
    // Setting the link stores just the id of the adapter's contents, not the adapter.
    EXPECT_EQ(part->Get_M_measurementUnit()->id(), std::optional<qint64>(7));
    auto first = part->Get_measurementUnit();
    auto second = part->Get_measurementUnit();
    ASSERT_NE(first, nullptr);
    // Each read builds a new adapter, so pointers cannot tell whether two links lead to the same
    // object. Both adapters share the contents under id 7, and a write through one shows in the
    // other.
    EXPECT_NE(first, second);
    first->Set_designation(QStringLiteral("kg"));
    EXPECT_EQ(second->Get_designation(), u"kg");
    // Null clears the stored id, which differs from an id that leads nowhere.
    part->Set_measurementUnit(nullptr);
    EXPECT_FALSE(part->Get_M_measurementUnit()->id().has_value());

    // A link to an object of a subclass reads as the declared class, which does not answer for the subclass.
    auto proxy = om::queryInterface<IPersistentGOST_Proxy>(adapterFor("GOST_Mat", 10));
    auto sortament = om::queryInterface<IPersistentSortament>(adapterFor("Sortament", 11));
    // Written as a bare id, which bypasses the typed setter and lets the link lead to contents
    // added as GOST_Mat.
    sortament->Get_M_gost_SORT()->setFromId(10);
    auto read = sortament->Get_gost_SORT();
    EXPECT_FALSE(read->Supports(TGOST_MatPersistenceAdapter::IID()));
    EXPECT_TRUE(read->Supports(TGOST_SORTPersistenceAdapter::IID()));
    EXPECT_EQ(read->classInfo()->name, u"GOST_SORT");
    (void)proxy;
}

TEST_F(ModelPersistenceAdapterTest, WrongContentInterfaceRaisesTheAdapterMessage) {
    auto contents = space->add(*cls("AbsCategoryObject"), 3);
    // Contents are replaced by member index, so the index is taken from the class information
    // rather than written as a number.
    const int status = cls("AbsCategoryObject")->member(u"status")->index;
    const int description = cls("AbsCategoryObject")->member(u"description")->index;
    // Values of other kinds than the members': a text where an integer belongs, nothing where a link belongs.
    contents->replace(status, std::make_unique<TextOnlyContent>());
    contents->replace(description, std::make_unique<TextOnlyContent>());
    auto adapter = om::queryInterface<IPersistentAbsCategoryObject>(registry.create(contents, cls("AbsCategoryObject"), space));
    // FAIL is reached only if the getter returns normally. The message names Get_M_status although
    // Get_status was called, because the plain getter goes through the accessor that fetches the
    // member's content.
    try {
        adapter->Get_status();
        FAIL();
    } catch (const om::Error& e) {
        EXPECT_EQ(e.message(), u"TAbsCategoryObjectPersistenceAdapter.Get_M_status: Invalid interface... does not support IBoldIntegerContent");
    }
    try {
        adapter->Get_description();
        FAIL();
    } catch (const om::Error& e) {
        EXPECT_EQ(e.message(), u"TAbsCategoryObjectPersistenceAdapter.Get_M_description: Invalid interface... does not support IBoldObjectIdRef");
    }
}

TEST_F(ModelPersistenceAdapterTest, OutsideReaderFillsALiveObjectThroughItsAdapter) {
    auto system = CreateBusinessSystem();
    auto live = std::make_shared<om::LiveValueSpace>(*system);
    int reads = 0;
    // Registered for MeasurementElement, the reader also serves the objects of its subclass
    // MeasurementUnit. It ignores which member was asked for and fills five at once.
    system->setOutsideReader(*cls("MeasurementElement"), [&](om::Object& o, const om::MemberInfo&) {
        ++reads;
        auto unit = om::queryInterface<IPersistentMeasurementUnit>(
            registry.create(std::make_shared<om::LiveContents>(o), &o.classInfo(), live));
        // ASSERT_NE leaves the function with a bare return, so this lambda has to return void.
        ASSERT_NE(unit, nullptr);
        unit->Set_caption(QStringLiteral("миллиметр"));
        unit->Set_designation(QStringLiteral("мм"));
        unit->Set_isBasic(0);
        unit->Set_fromBasicFactor(1000);
        unit->Set_okeiCode(3);
    });
    // Loading gives the object its id only; its values arrive when the first one is read below.
    auto* mm = static_cast<TMeasurementUnit*>(system->loadObject(*cls("MeasurementUnit"), 5));
    EXPECT_EQ(mm->designation(), u"мм");
    EXPECT_EQ(mm->caption(), u"миллиметр");
    EXPECT_FALSE(mm->isBasic());
    EXPECT_DOUBLE_EQ(mm->fromBasicFactor(), 1000);
    EXPECT_EQ(mm->okeiCode(), 3);
    EXPECT_EQ(reads, 1);  // the reader filled every member at the first read
    EXPECT_EQ(system->dirtyCount(), 0);
    // Links read through a live value space are the system's objects.
    auto* entity = system->loadObject(*cls("MeasurementEntity"), 6);
    auto unitAdapter = om::queryInterface<IPersistentMeasurementUnit>(
        registry.create(std::make_shared<om::LiveContents>(*mm), cls("MeasurementUnit"), live));
    // The live space resolves 6 to the entity loaded just above, so the unit's link then yields
    // that very object and not a second copy.
    unitAdapter->Get_M_partOfNative()->setFromId(6);
    EXPECT_EQ(unitAdapter->Get_partOfNative()->Contents()->objectId(), 6);
    EXPECT_EQ(mm->partOfNative(), entity);
}

// With nothing registered, the registry still returns an adapter that holds the contents, but it
// answers not even for the interface of the root class.
TEST_F(ModelPersistenceAdapterTest, ClassWithoutAdapterGetsTheBaseAdapter) {
    om::AdapterRegistry empty;
    auto contents = space->add(*cls("Material"), 5);
    auto adapter = empty.create(contents, cls("Material"), space);
    EXPECT_EQ(adapter->Contents(), contents.get());
    EXPECT_EQ(om::queryInterface<IPersistentBusinessClassesRoot>(adapter), nullptr);
}

// What the measurement manager and the classification engine are handed: a live object's adapter of its exact
// class, whose writes load the values as read.
TEST(ModelPersistentObjects, ALiveObjectIsSeenThroughTheAdapterOfItsClassAndWritesLoadWithoutDirtying) {
    const auto system = CreateBusinessSystem();
    om::Object* unit = system->create(u"MeasurementUnit");
    // Gives isBasic a loaded value of false first, so the true read back below can only come from
    // the adapter's write.
    system->setLoadedValue(unit, *unit->classInfo().member(u"isBasic"), om::Value(false));
    EXPECT_EQ(PersistentOf<IPersistentMaterial>(*unit), nullptr);
    const auto element = PersistentOf<IPersistentMeasurementElement>(*unit);
    ASSERT_NE(element, nullptr);
    const auto persistent = PersistentOf<IPersistentMeasurementUnit>(*unit);
    ASSERT_NE(persistent, nullptr);
    EXPECT_EQ(persistent->AdapterClassName(), QStringLiteral("TMeasurementUnitPersistenceAdapter"));
    persistent->Set_isBasic(1);
    persistent->Set_designation(QStringLiteral("мм"));
    EXPECT_TRUE(unit->get(u"isBasic").toBool());
    EXPECT_EQ(unit->get(u"designation").toString(), QStringLiteral("мм"));
    // A write through the adapter sets the value without marking the member modified, unlike an
    // edit.
    EXPECT_FALSE(unit->memberModified(unit->classInfo().member(u"designation")->index));
    EXPECT_EQ(element->Get_ID(), unit->get(u"ID").toString());
}


}  // namespace
