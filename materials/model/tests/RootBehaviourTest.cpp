#include "materials/model/BusinessModel.h"
#include "materials/model/ModelServices.h"
#include "materials/model/tests/ServiceStandIns.h"
#include "platform/testing/CaseName.h"

#include <gtest/gtest.h>

using namespace materials;

namespace {

class ModelRootBehaviourTest : public ::testing::Test {
protected:
    std::unique_ptr<om::System> system = CreateBusinessSystem();
    template <class T> T* make() { return system->create<T>(); }
    TStandInPresentation presentation{ModelServicesOf(*system)};
    TStandInFollowUps followUps{ModelServicesOf(*system)};
    TStandInDesignations designations{ModelServicesOf(*system)};
};

TEST_F(ModelRootBehaviourTest, InvertTmpFlagClearsSharedBitsThenSetsThemAll) {
    auto* material = make<TMaterial>();
    material->setTmpOptions(1);
    // One shared bit is enough for a mask to read as set: the options are 1 and the mask is 3.
    EXPECT_TRUE(material->GetTmpFlag(3));
    // Not a bitwise xor, which would turn 1 into 2 here. If any bit of the mask is set, all its
    // bits are cleared (1 becomes 0); if none is set, all are set (0 becomes 3).
    EXPECT_EQ(material->InvertTmpFlag(3), 0);
    EXPECT_EQ(material->InvertTmpFlag(3), 3);
    EXPECT_TRUE(material->tmpNew());
    EXPECT_TRUE(material->tmpModified());
    EXPECT_FALSE(material->tmpSelected());
    // The new bit joins those already there and the whole value is returned: 3 with 8 gives 11.
    EXPECT_EQ(material->SetTmpFlag(8, true), 11);
    EXPECT_TRUE(material->tmpSelected());
}

struct GroupTypeCase { qint32 options; qint32 groupType; };
class ModelGroupTypeTest : public ::testing::TestWithParam<GroupTypeCase> {};

TEST_P(ModelGroupTypeTest, FirstSetKindBitWins) {
    auto system = CreateBusinessSystem();
    auto* group = system->create<TGostGroup>();
    group->setOptions(GetParam().options);
    EXPECT_EQ(group->groupType(), GetParam().groupType);
}
// The lowest of the bits 1, 2, 4 and 16 decides: 0x13 holds 1, 2 and 16 and gives 1, while 0x12
// gives 2. Bit 8 is no kind bit, so 0x8 gives 0. The case names are built from the options alone
// and must be unique, so a new row needs an options value of its own.
INSTANTIATE_TEST_SUITE_P(Table, ModelGroupTypeTest, ::testing::Values(
    GroupTypeCase{0x12, 2}, GroupTypeCase{0x13, 1}, GroupTypeCase{0x10, 16}, GroupTypeCase{0x8, 0},
    GroupTypeCase{0x0, 0}, GroupTypeCase{0x14, 4}),
    [](const auto& info) { return suite::testing::CaseName("options", info.param.options); });

// The leaf class follows the options with no step in between, so moving them from 2 to 4 on the
// same group is enough to change it. A group without a leaf class gives an empty identifier.
TEST_F(ModelRootBehaviourTest, GroupTypeFollowsOptionsAndGivesTheLeafClass) {
    auto* group = make<TGostGroup>();
    group->setOptions(0x2);
    EXPECT_EQ(group->leafClassID(), u"Gost_Sort");
    group->setOptions(0x4);
    EXPECT_EQ(group->groupType(), 4);
    EXPECT_EQ(group->leafClassID(), u"Gost_TU");
    EXPECT_EQ(make<TMaterialGroup>()->leafClassID(), u"Material");
    EXPECT_TRUE(make<TSupplierGroup>()->leafClassID().isEmpty());
}

TEST_F(ModelRootBehaviourTest, HiddenParameterIsCreatedOnceInTheHiddenArticle) {
    auto* material = make<TMaterial>();
    // This getter also writes: a name that is not found is stored with the given default, in a
    // hidden article made on first need, and the default is returned.
    EXPECT_EQ(material->GetHiddenParam(QStringLiteral("X"), QStringLiteral("1")), u"1");
    ASSERT_EQ(material->article().Count(), 1);
    TArticle* hidden = material->article()[0];
    EXPECT_EQ(hidden->Theme(), u"Attributes.Hidden");
    EXPECT_EQ(hidden->Status(), 1);
    EXPECT_EQ(hidden->owner(), material);
    // The blank first line is the text a new article starts with; the parameter is added after it
    // as a name=value line.
    EXPECT_EQ(hidden->Lines(), QByteArray(" \r\nX=1\r\n"));
    // Names are compared without regard to case, and a stored value wins over the default of a
    // later call.
    EXPECT_EQ(material->GetHiddenParam(QStringLiteral("x"), QStringLiteral("2")), u"1");
    // An empty default is not stored, so asking for an unknown name this way leaves the article as
    // it was.
    EXPECT_EQ(material->GetHiddenParam(QStringLiteral("Y"), QString()), QString());
    EXPECT_EQ(hidden->Lines(), QByteArray(" \r\nX=1\r\n"));
    EXPECT_EQ(material->article().Count(), 1);
}

TEST_F(ModelRootBehaviourTest, CreationDefaultsRunAncestorFirst) {
    auto* material = make<TMaterial>();
    EXPECT_EQ(material->options(), 0);
    EXPECT_TRUE(material->objectID().startsWith(u'V'));
    EXPECT_EQ(material->objectID().size(), 33);
    EXPECT_NE(material->objectID(), make<TMaterial>()->objectID());
    auto* article = make<TArticle>();
    EXPECT_EQ(article->Lines(), QByteArray(" "));
    // Emptied lines do not stay empty: once MayUpdate has answered, they hold the single blank of
    // a new article again.
    article->setLines(QByteArray());
    EXPECT_TRUE(article->MayUpdate());
    EXPECT_EQ(article->Lines(), QByteArray(" "));
}

TEST_F(ModelRootBehaviourTest, DeletingAnObjectWithPropertiesDeletesItsValues) {
    auto* material = make<TMaterial>();
    material->propValue().AddNew();
    material->propValue().AddNew();
    // Counted after both values exist, so whatever creation adds is already included. The drop of
    // three is the material and its two values.
    const int before = system->objectCount();
    material->deleteObject();
    EXPECT_EQ(system->objectCount(), before - 3);
}

TEST_F(ModelRootBehaviourTest, CanRunInformForIdentifiedObjectsAndAFewOthers) {
    EXPECT_FALSE(make<TPropDefDomain>()->CanRunInform());
    EXPECT_TRUE(make<TPropValue>()->CanRunInform());
    EXPECT_TRUE(make<TMaterial>()->CanRunInform());
    EXPECT_FALSE(make<TArticle>()->CanRunInform());
}

TEST_F(ModelRootBehaviourTest, CanPasteRefusesCyclesDuplicateNamesAndOtherDomains) {
    auto* top = make<TMaterialGroup>();
    auto* sub = make<TMaterialGroup>();
    sub->setPartOf(top);
    // The group being pasted already contains the target, so accepting it would close a cycle.
    EXPECT_FALSE(sub->CanPaste(top, 0));
    EXPECT_TRUE(top->CanPaste(make<TMaterialGroup>(), 0));
    auto* present = make<TMaterial>();
    present->setName(QStringLiteral("Steel"));
    present->setPartOf(top);
    auto* newcomer = make<TMaterial>();
    newcomer->setName(QStringLiteral("STEEL"));
    // Names clash without regard to case, but only when the second argument is 1. With 0 the same
    // newcomer is accepted, and the Paste below puts it beside its namesake.
    EXPECT_FALSE(top->CanPaste(newcomer, 1));
    EXPECT_TRUE(top->CanPaste(newcomer, 0));
    top->Paste(newcomer, 0);
    EXPECT_EQ(newcomer->partOf(), top);

    auto* domainA = make<TPropDefDomain>();
    auto* domainB = make<TPropDefDomain>();
    auto* groupA = make<TPropDefGroup>();
    groupA->setPropDefDomainNative(domainA);
    auto* groupB = make<TPropDefGroup>();
    groupB->setPropDefDomainNative(domainB);
    auto* def = make<TPropDef>();
    def->setPartOf(groupB);
    // The definition's domain is that of the group it sits in, here domainB. A group of another
    // domain refuses it, while its own group accepts it.
    EXPECT_FALSE(groupA->CanPaste(def, 0));
    EXPECT_TRUE(groupB->CanPaste(def, 0));
}

TEST_F(ModelRootBehaviourTest, DescriptionTextFollowsTheDescriptionAndPlacementsShowTheirDocument) {
    auto* gost = make<TGOST>();
    auto* placement = make<TGOST_Mat>();
    placement->setGost(gost);
    EXPECT_TRUE(placement->descriptionAsString().isEmpty());
    auto* description = make<TDescription>();
    description->setStrings(QByteArray("Сталь"));
    gost->setDescription(description);
    EXPECT_EQ(gost->descriptionAsString(), u"Сталь");
    EXPECT_EQ(placement->descriptionAsString(), u"Сталь");
    // Only the description changes here, yet the placement shows the new text, so no copy may be
    // kept in the document or the placement.
    description->setStrings(QByteArray("Чугун"));
    EXPECT_EQ(placement->descriptionAsString(), u"Чугун");
    description->deleteObject();
    EXPECT_TRUE(gost->descriptionAsString().isEmpty());
}

TEST_F(ModelRootBehaviourTest, ImageIndexComesFromTheInstalledServiceAndFollowsFieldTypes) {
    presentation.objectImageIndex = [](om::Object& o) {
        return o.isA(u"FieldDef") ? 100 + static_cast<TFieldDef*>(&o)->fieldType() : 12;
    };
    auto* field = make<TFieldDef>();
    // The routine adds the field type to 100, so 103 shows that a new field starts with type 3.
    EXPECT_EQ(field->imageIndex(), 103);
    field->setFieldType(0);
    EXPECT_EQ(field->imageIndex(), 100);
    field->setFieldType(2);
    EXPECT_EQ(field->imageIndex(), 102);
    EXPECT_EQ(make<TMaterial>()->imageIndex(), 12);
    // With the routine unset the question goes to the service below, which has no image for the
    // object and answers -1.
    presentation.objectImageIndex = nullptr;
    EXPECT_EQ(make<TMaterial>()->imageIndex(), -1);
}

TEST_F(ModelRootBehaviourTest, TreeElementsAndLinkObjectsHandTheirChangesToTheChangeHook) {
    std::vector<QString> heard;
    followUps.memberChangedHook = [&](om::Object& o, const om::MemberInfo& m) {
        heard.push_back(o.classInfo().name + u'.' + m.name);
    };
    auto* material = make<TMaterial>();
    auto* item = make<TPropDefEnumItem>();
    auto* article = make<TArticle>();
    heard.clear();  // creation defaults are changes too
    material->setCode(QStringLiteral("7"));
    item->setItemValue(QStringLiteral("red"));
    article->setTheme(QStringLiteral("x"));  // not a tree element: nothing heard
    auto* loaded = system->loadObject(*BusinessTypeSystem()->classInfo(u"Material"), 77);
    // This is a Material's code too, the very member whose setter was heard above. Only the way
    // the value is written keeps it out of the list.
    system->setLoadedValue(loaded, loaded->memberInfo(u"code"), QStringLiteral("from the database"));  // no change
    followUps.memberChangedHook = nullptr;
    EXPECT_EQ(heard, (std::vector<QString>{u"Material.code"_qs, u"PropDefEnumItem.itemValue"_qs}));
}

TEST_F(ModelRootBehaviourTest, EnsureValidDesignationRebuildsTypoSizesOnly) {
    auto* material = make<TMaterial>();
    const int dirty = system->dirtyCount();
    EXPECT_TRUE(material->EnsureValidDesignation());
    // The unchanged count shows that an object other than a typo size gets its answer without
    // being written to.
    EXPECT_EQ(system->dirtyCount(), dirty);

    auto* size = make<TTypoSizeValue>();
    // No routine is set yet to build the designation, and for a typo size that is an error, not a
    // false answer.
    EXPECT_THROW(size->EnsureValidDesignation(), om::Error);
    QString designation = QStringLiteral("10x20");
    // Answers only for mode 1, so the success below also shows which mode is asked for. The text
    // is captured by reference, so assigning the local changes the next answer.
    designations.buildDesignation = [&](om::Object&, int mode) { return mode == 1 ? designation : QString(); };
    designations.typoSizeItemKey = [](om::Object& o) { return static_cast<TTypoSizeValue&>(o).itemValue() + u'#'; };
    EXPECT_TRUE(size->EnsureValidDesignation());
    EXPECT_EQ(size->itemValue(), u"10x20");
    EXPECT_EQ(size->itemKey(), u"10x20#");
    // The builder reports failure through this text. It has to be recognised as such, or it would
    // pass for a real designation.
    designation = QStringLiteral("Обозначение не сформировано");
    EXPECT_FALSE(size->EnsureValidDesignation());
    designations.buildDesignation = nullptr;
    designations.typoSizeItemKey = nullptr;
}

TEST_F(ModelRootBehaviourTest, SetCodeTrimsAndOnlyMaterialsAndInstancesTakeIt) {
    auto* material = make<TMaterial>();
    material->SetCode(QStringLiteral("  12 "));
    EXPECT_EQ(material->code(), u"12");
    auto* instance = make<TSortamentEx>();
    EXPECT_EQ(instance->CodificationTopicSet(), (std::set<int>{0, 2}));
    auto* sortament = make<TSortament>();
    sortament->setShape(make<TShape>());
    // Adding the sortament also makes the link object between the two, which the next line takes
    // from the material.
    material->sortament().Add(sortament);
    instance->setSortamentMaterial(material->SortamentMaterial()[0]);
    // Topic 1 joins once the instance hangs on a link whose sortament has a shape; the mandatory
    // set still holds topic 2 alone.
    EXPECT_EQ(instance->CodificationTopicSet(), (std::set<int>{0, 1, 2}));
    EXPECT_EQ(instance->MandatoryCodificationTopicSet(), (std::set<int>{2}));
    EXPECT_TRUE(make<TGOST>()->CodificationTopicSet().empty());
}

}  // namespace
