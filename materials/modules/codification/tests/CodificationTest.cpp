// The codifier's model decisions: code composition, completeness, group lookup, topics and typo-size codes.

#include "materials/model/ModelCast.h"
#include "materials/modules/codification/Codification.h"
#include "materials/modules/codification/tests/CodificationFixture.h"

namespace materials::modulestest {
namespace {

// Starts without any codes, so each test decides which segments are filled. The order of the
// template's items, material, profile, typo-size, is also the order of the segments.
class CodesTest : public CodificationFixture {
protected:
    // Tables of the material (width 2) and profile (width 2) topics, a template of the material, profile and
    // typo-size items, and a group "A1" with it.
    CodesTest() {
        materialTable = Table(Attribute(ctMaterial, QStringLiteral("Марка")), QStringLiteral("Марки"), 2);
        profileTable = Table(Attribute(ctProfile, QStringLiteral("Форма")), QStringLiteral("Формы"), 2);
        // The `true` adds the typo-size item after the two tables, at position 2.
        full = Template(QStringLiteral("Полный"), {materialTable, profileTable}, true);
        group = CodeGroup(QStringLiteral("A1"), QStringLiteral("Прокат"), nullptr, full);
    }
    TCodificationTable* materialTable = nullptr;
    TCodificationTable* profileTable = nullptr;
    TCodificationTemplate* full = nullptr;
    TCodificationGroup* group = nullptr;
};

TEST_F(CodesTest, SegmentsJoinWithoutAndWithTheDelimiterAfterTheGroupCode) {
    TSortament* round = SortamentOf(QStringLiteral("Круг"), true);
    TSortamentEx* instance = InstanceOf(round, QStringLiteral("12"));
    Code(materialTable, material, QStringLiteral("01"));
    // The profile segment is looked up by the shape, so the code is entered for the shape and not
    // for the sortament.
    Code(profileTable, round->shape(), QStringLiteral("3K"));
    SetTypoSizeCode(instance->typoSizeValue(), QStringLiteral("12"));
    // All three codes are in place by now; Coded attaches what it finds and would leave out a code
    // entered in a table later.
    TCodificationObject* coded = Coded(instance, group);
    // The segments are "01", "3K" and "12". The full code puts the group's "A1" in front, and the
    // delimited form sets a dot after the group code as well.
    EXPECT_EQ(coded->code(), QStringLiteral("013K12"));
    EXPECT_EQ(coded->delimitedCode(), QStringLiteral("01.3K.12"));
    EXPECT_EQ(coded->fullCode(), QStringLiteral("A1013K12"));
    EXPECT_EQ(coded->delimitedFullCode(), QStringLiteral("A1.01.3K.12"));
    EXPECT_EQ(GetCodificationState(coded), csComplete);
    EXPECT_FALSE(coded->inComplete());
}

TEST_F(CodesTest, AnInstanceWithoutShapeHasOnlyItsMaterialAndTypoSizeSegments) {
    TSortament* sheet = SortamentOf(QStringLiteral("Лист"), false);
    TSortamentEx* instance = InstanceOf(sheet, QStringLiteral("2"));
    Code(materialTable, material, QStringLiteral("01"));
    SetTypoSizeCode(instance->typoSizeValue(), QStringLiteral("07"));
    EXPECT_EQ(Coded(instance, group)->delimitedCode(), QStringLiteral("01.07"));
}

TEST_F(CodesTest, SegmentsWithoutCodeArePlaceholdersOfTheirWidth) {
    TSortament* round = SortamentOf(QStringLiteral("Круг"), true);
    EnsureTypoSizeCodeTable(round)->setCodeSize(3);
    TCodificationObject* coded = Coded(InstanceOf(round, QStringLiteral("12")), group);
    EXPECT_EQ(coded->delimitedCode(), QStringLiteral("??.??.???"));
    // The typo-size segment is mandatory for an instance.
    EXPECT_TRUE(coded->hasNilMandatoryCode());
    // A missing mandatory code is a state of its own, told apart from a template that does not fit
    // the object.
    EXPECT_EQ(GetCodificationState(coded), csMandatoryCodeMissing);
}

TEST_F(CodesTest, AGroupCodeAndTwoSegmentsReadDelimited) {
    // A second table under the material topic: one material can then fill two segments, "01" from
    // the first table and "7" from this one of width 1.
    TCodificationTable* seven = Table(Attribute(ctMaterial, QStringLiteral("Класс")), QStringLiteral("Классы"), 1);
    TCodificationGroup* small = CodeGroup(QStringLiteral("A1"), QStringLiteral("Марки"), nullptr,
                                          Template(QStringLiteral("Два"), {materialTable, seven}, false));
    Code(materialTable, material, QStringLiteral("01"));
    Code(seven, material, QStringLiteral("7"));
    // The material is coded directly here, with no instance around it; it serves as its own
    // sub-object for both items.
    TCodificationObject* coded = Coded(material, small);
    EXPECT_EQ(coded->delimitedFullCode(), QStringLiteral("A1.01.7"));
    EXPECT_EQ(GetCodificationState(coded), csComplete);
}

TEST_F(CodesTest, ATemplateWithoutTypoSizeItemIsNotForAnInstance) {
    TCodificationGroup* materials =
        CodeGroup(QStringLiteral("B"), QStringLiteral("Марки"), nullptr, Template(QStringLiteral("Марка"), {materialTable}, false));
    TCodificationObject* coded = Coded(InstanceOf(SortamentOf(QStringLiteral("Лист"), false), QStringLiteral("1")), materials);
    // The instance has a typo-size, but the template has no item to hold it, so the template is
    // refused as a whole whatever codes are missing.
    EXPECT_EQ(GetCodificationState(coded), csTemplateNotForObject);
    EXPECT_EQ(CodificationStateText(csTemplateNotForObject), QStringLiteral("Шаблон не предназначен для кодификации данного объекта"));
    EXPECT_TRUE(coded->inComplete());
    // A template may also ask for too much. `full` wants a profile and a typo-size: the sheet has
    // no shape and the bare material has neither, so both fail, while the template with the single
    // material item fits the material.
    EXPECT_EQ(GetTemplateConformity(coded->nativeObject(), full), csTemplateNotConforming);
    EXPECT_EQ(GetTemplateConformity(material, full), csTemplateNotConforming);
    EXPECT_EQ(GetTemplateConformity(material, CodificationTemplateOf(coded)), csComplete);
}

TEST_F(CodesTest, AnObjectWithoutTemplateHasAnEmptyCodeAndState4) {
    // The group is a root, so there is no parent whose template could be used instead.
    TCodificationObject* coded = Coded(material, CodeGroup(QStringLiteral("Z"), QStringLiteral("Пусто")));
    EXPECT_EQ(coded->code(), QString());
    // An object with no segments at all counts as incomplete, not as complete with nothing to
    // fill.
    EXPECT_EQ(GetCodificationState(coded), csNoTemplate);
    EXPECT_TRUE(coded->inComplete());
}

TEST_F(CodesTest, AGroupIsFoundByTheCodeOfItsPathAndTheRestIsIgnored) {
    // The tree is now A1 with B2 and B3 below it, and C1 beside it.
    TCodificationGroup* b2 = CodeGroup(QStringLiteral("B2"), QStringLiteral("Б2"), group);
    CodeGroup(QStringLiteral("B3"), QStringLiteral("Б3"), group);
    CodeGroup(QStringLiteral("C1"), QStringLiteral("В1"));
    // "A1" leads to the root and "B2" to its child; the left-over "X" matches nothing below and is
    // ignored.
    EXPECT_EQ(FindCodificationGroupByCode(*system, QStringLiteral("A1B2X")), b2);
    EXPECT_EQ(FindCodificationGroupByCode(*system, QStringLiteral("A1")), group);
    // No child of A1 is called "Q9", so the search ends at the last group it reached.
    EXPECT_EQ(FindCodificationGroupByCode(*system, QStringLiteral("A1Q9")), group);
    // The first piece has to match a root. "X1" does not, and the "B2" behind it is not tried on
    // its own.
    EXPECT_EQ(FindCodificationGroupByCode(*system, QStringLiteral("X1B2")), nullptr);
    EXPECT_EQ(FindCodificationGroupByCode(*system, QString()), nullptr);
}

TEST_F(CodesTest, TopicsAreMadeOnceWithTheirNames) {
    // The fixture's constructor has done this once already; the second call must find the three
    // topics and add none.
    EnsureCodificationTopics(*system);
    EXPECT_EQ(AllObjectsOf(*system, u"CodificationTopic").size(), 3u);
    EXPECT_EQ(FindCodificationTopic(*system, ctMaterial)->name(), QStringLiteral("Материал"));
    EXPECT_EQ(FindCodificationTopic(*system, ctProfile)->needAttribute(), 1);
    EXPECT_EQ(FindCodificationTopic(*system, ctTypoSize)->name(), QStringLiteral("Типоразмер"));
    // The typo-size topic differs from the profile topic here. Its attribute is made on demand,
    // together with the first typo-size code.
    EXPECT_EQ(FindCodificationTopic(*system, ctTypoSize)->needAttribute(), 0);
}

// ---- typo-size codes ----

TEST_F(CodesTest, TheFirstTypoSizeCodeMakesTheTopicAttributeItsValueAndTheTable) {
    // A catalog without the typo-size topic's attribute: its sortaments were made without code tables.
    TSortament* round = SortamentOf(QStringLiteral("Круг"), false);
    ASSERT_EQ(round->baseCodificationTable(), nullptr);
    TSortamentEx* instance = InstanceOf(round, QStringLiteral("10"));
    // Coded before any typo-size code exists, so that the later check shows the new code reaching
    // an object that is already coded.
    TCodificationObject* coded = Coded(instance, group);
    // An empty answer means accepted. The check works even though the sortament has no table yet.
    EXPECT_EQ(CheckTypoSizeCode(instance->typoSizeValue(), QStringLiteral("10")), QString());
    ASSERT_NE(SetTypoSizeCode(instance->typoSizeValue(), QStringLiteral("10")), nullptr);
    TCodificationTable* table = round->baseCodificationTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->codeSize(), 2);
    EXPECT_EQ(table->status(), 1);
    TCodificationAttribute* attribute = FindCodificationTopic(*system, ctTypoSize)->attributes()[0];
    EXPECT_EQ(table->attribute(), attribute);
    EXPECT_EQ(attribute->name(), QStringLiteral("Типоразмер"));
    EXPECT_EQ(attribute->status(), 1);
    // The attribute also holds an empty value of its own, so the named one is searched for and no
    // index is relied on.
    bool named = false;
    for (TCodificationAttributeItem* value : attribute->items())
        named = named || (value->itemValue() == QStringLiteral("Типоразмер") && value->status() == 1);
    EXPECT_TRUE(named);
    EXPECT_EQ(TypoSizeCodeOf(instance->typoSizeValue()), QStringLiteral("10"));
    // The coded instance took the new code at once.
    EXPECT_EQ(coded->delimitedCode(), QStringLiteral("??.10"));
    // A second sortament reuses the attribute.
    TSortament* sheet = SortamentOf(QStringLiteral("Лист"), false);
    // The sheet gets a table of its own under the shared attribute, which is why it can use "10"
    // although the round sortament has it too.
    SetTypoSizeCode(InstanceOf(sheet, QStringLiteral("2"))->typoSizeValue(), QStringLiteral("10"));
    EXPECT_EQ(sheet->baseCodificationTable()->attribute(), attribute);
}

TEST_F(CodesTest, TypoSizeCodesAreAsWideAsTheSortamentsAndUniqueWithinIt) {
    TSortament* round = SortamentOf(QStringLiteral("Круг"), false);
    TTypoSizeValue* ten = InstanceOf(round, QStringLiteral("10"))->typoSizeValue();
    TTypoSizeValue* twelve = InstanceOf(round, QStringLiteral("12"))->typoSizeValue();
    SetTypoSizeCode(ten, QStringLiteral("10"));
    // The sortament's table is 2 wide, so "1" is too short and "123" too long; "10" has the right
    // width but belongs to the other typo-size.
    EXPECT_EQ(CheckTypoSizeCode(twelve, QStringLiteral("1")), QStringLiteral("Недопустимая размерность кода!"));
    EXPECT_EQ(CheckTypoSizeCode(twelve, QStringLiteral("123")), QStringLiteral("Недопустимая размерность кода!"));
    EXPECT_EQ(CheckTypoSizeCode(twelve, QStringLiteral("10")), QStringLiteral("Дубликаты кода недопустимы!"));
    // Its own code again, and another sortament's typo-size with the same code, are accepted.
    EXPECT_EQ(CheckTypoSizeCode(ten, QStringLiteral("10")), QString());
    // Uniqueness is kept within one sortament, and this typo-size belongs to another.
    TTypoSizeValue* other = InstanceOf(SortamentOf(QStringLiteral("Лист"), false), QStringLiteral("1"))->typoSizeValue();
    EXPECT_EQ(CheckTypoSizeCode(other, QStringLiteral("10")), QString());
    // A lower width keeps the codes as they are.
    round->baseCodificationTable()->setCodeSize(1);
    // The new width of 1 applies to codes entered from now on: the stored "10" stays, and "1",
    // refused above, is accepted.
    EXPECT_EQ(TypoSizeCodeOf(ten), QStringLiteral("10"));
    EXPECT_EQ(CheckTypoSizeCode(twelve, QStringLiteral("1")), QString());
}

TEST_F(CodesTest, AChangedTypoSizeCodeReachesEveryCodedInstanceOfTheTypoSize) {
    TSortament* round = SortamentOf(QStringLiteral("Круг"), false);
    TSortamentEx* first = InstanceOf(round, QStringLiteral("10"));
    auto* other = ModelCast<TMaterial>(Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 45"), material->partOf()));
    // Instance is called directly because InstanceOf would pair the sortament with `material`
    // again. The two instances differ in material and share one typo-size value.
    auto* second = ModelCast<TSortamentEx>(Instance(Pair(round, other), first->typoSizeValue(), QStringLiteral("10b")));
    TCodificationObject* a = Coded(first, group);
    TCodificationObject* b = Coded(second, group);
    // One call for the shared value changes the codes of both objects, although neither is passed
    // to it.
    SetTypoSizeCode(first->typoSizeValue(), QStringLiteral("55"));
    EXPECT_EQ(a->delimitedCode(), QStringLiteral("??.55"));
    EXPECT_EQ(b->delimitedCode(), QStringLiteral("??.55"));
    // This replaces an existing code where the call above made the first one; coded objects have
    // to follow in both cases.
    SetTypoSizeCode(first->typoSizeValue(), QStringLiteral("56"));
    EXPECT_EQ(b->delimitedCode(), QStringLiteral("??.56"));
}

TEST_F(CodesTest, ANewTypoSizeItemAndTheWholeCatalogLinkTheCodesOfCodedInstances) {
    TCodificationTemplate* materialOnly = Template(QStringLiteral("Марка"), {materialTable}, false);
    TCodificationGroup* g = CodeGroup(QStringLiteral("M"), QStringLiteral("Марки"), nullptr, materialOnly);
    TSortamentEx* instance = InstanceOf(SortamentOf(QStringLiteral("Круг"), false), QStringLiteral("10"));
    SetTypoSizeCode(instance->typoSizeValue(), QStringLiteral("33"));
    TCodificationObject* coded = Coded(instance, g);
    // The typo-size has the code "33", but the template has no item for it, so the code shows the
    // material's placeholder and nothing more.
    EXPECT_EQ(coded->delimitedCode(), QStringLiteral("??"));
    TCodificationTemplateItem* item = materialOnly->items().AddNew();
    item->setNum(1);
    EXPECT_EQ(coded->delimitedCode(), QStringLiteral("??.??"));
    // Limited to the new item: coded instances whose template holds it receive their typo-size
    // codes.
    LinkTypoSizeCodes(*system, ltkTemplateItem, item);
    EXPECT_EQ(coded->delimitedCode(), QStringLiteral("??.33"));
    // The whole-catalog pass links what is missing and leaves linked objects alone.
    coded->codificationCode().Clear();
    // Run twice on purpose. The first pass restores the link removed above; the second must not
    // add another, so the count stays at 1. The material has no code, hence no link of its own.
    LinkTypoSizeCodes(*system, ltkWholeCatalog, nullptr);
    LinkTypoSizeCodes(*system, ltkWholeCatalog, nullptr);
    EXPECT_EQ(coded->CodificationObjectCode().Count(), 1);
    EXPECT_EQ(coded->delimitedCode(), QStringLiteral("??.33"));
}

}  // namespace
}  // namespace materials::modulestest
