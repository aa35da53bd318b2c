/*
 * Checks the sort keys of typo sizes and what new sortaments, patterns, composites and assemblies
 * contain. A sort key is text built so that plain string comparison gives the order of the numbers
 * in it. NumberSortKey is pinned to literal keys first, because the later tests use it and
 * TextSortKey to compute what they expect. The other tests lean on creation defaults, so the order
 * of creation matters: a sortament gets its hidden codification table only if the typo-size topic
 * already has an attribute.
 */
#include "materials/model/ModelHelpers.h"
#include "materials/model/tests/ModelTestFixture.h"
#include "platform/testing/CaseName.h"

using namespace materials;
using materials::testing::ModelBehaviourFixture;

namespace {

struct SortKeyCase { double x; const char* key; };
class ModelNumberSortKeyTest : public ::testing::TestWithParam<SortKeyCase> {};

TEST_P(ModelNumberSortKeyTest, FourDigitsOfShiftedExponentThenTenOfMantissa) {
    EXPECT_EQ(NumberSortKey(GetParam().x), QString::fromLatin1(GetParam().key));
}
INSTANTIATE_TEST_SUITE_P(Table, ModelNumberSortKeyTest, ::testing::Values(
    SortKeyCase{1234.5, "10031234500000"}, SortKeyCase{0.005, "09975000000000"},
    SortKeyCase{-2, "-10002000000000"}, SortKeyCase{0, "00000000000000"}, SortKeyCase{12, "10011200000000"},
    SortKeyCase{1e-300, "07001000000000"}),
    suite::testing::NameOf<&SortKeyCase::key>());

TEST(ModelSortKeyTest, PositiveKeysSortAsTheNumbers) {
    // Must stay in ascending order, since only neighbours are compared. The step from 9.99 to 10
    // is the telling one: the mantissa digits fall from 9990000000 to 1000000000, and only the
    // exponent in front, 1000 against 1001, keeps the order.
    const double numbers[] = {0, 0.001, 0.5, 1, 9.99, 10, 12, 100, 1e6};
    for (size_t i = 1; i < std::size(numbers); ++i)
        EXPECT_LT(NumberSortKey(numbers[i - 1]), NumberSortKey(numbers[i])) << numbers[i];
}

TEST(ModelSortKeyTest, TextKeyIsTheKeysOfItsNumbersThenTheText) {
    const QString key = TextSortKey(QStringLiteral("M12x1,5"));
    // The comma is read as a decimal separator, so the text holds two numbers, 12 and 1.5, and not
    // three. Two keys of 14 characters and the 7 of the text make 35.
    EXPECT_EQ(key, NumberSortKey(12) + NumberSortKey(1.5) + QStringLiteral("M12x1,5"));
    EXPECT_EQ(TextSortKey(QStringLiteral("abc")), u"abc");
    EXPECT_EQ(TextSortKey(QString(300, u'x')).size(), 255);
    // A run of digits and points that is no number raises an error instead of being skipped.
    EXPECT_THROW(TextSortKey(QStringLiteral("1.2.3")), om::Error);
}

class ModelSortamentTest : public ModelBehaviourFixture {};

TEST_F(ModelSortamentTest, NewSortamentIsReadyForItsFirstTypoSize) {
    auto* sizeTopic = make<TCodificationTopic>();
    // The topic and its attribute have to exist before the sortament is made, or there would be no
    // table to check below.
    sizeTopic->setTopic(2);
    sizeTopic->attributes().AddNew();
    auto* sortament = make<TSortament>();
    ASSERT_EQ(sortament->typoSizeValue().Count(), 1);
    TTypoSizeValue* size = sortament->typoSizeValue()[0];
    EXPECT_EQ(size->itemValue(), u"Не настроен шаблон обозначения!");
    ASSERT_EQ(size->propValue().Count(), 1);
    TPropValue* hidden = size->propValue()[0];
    EXPECT_EQ(hidden->formatType(), 4);
    EXPECT_EQ(hidden->textValue(), u"Не настроен шаблон обозначения!");
    // The fixed identifier lets later sortaments find this definition again instead of making
    // another, as the end of the test checks.
    EXPECT_EQ(hidden->propDef()->objectID(), u"HiddenPropDefObjectID");
    EXPECT_EQ(hidden->propDef()->propType(), 2);
    EXPECT_EQ(hidden->propDef()->name(), u"Вспомогательное");

    TDesignationPattern* pattern = sortament->designationPattern();
    ASSERT_TRUE(pattern);
    EXPECT_EQ(pattern->options(), 0x18);
    ASSERT_EQ(pattern->fieldDef().Count(), 1);
    TFieldDef* field = pattern->fieldDef()[0];
    EXPECT_EQ(field->fieldType(), 5);
    EXPECT_EQ(field->propDef(), hidden->propDef());
    EXPECT_TRUE(field->expression().isEmpty());

    TCodificationTable* table = sortament->baseCodificationTable();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->codeSize(), 2);
    EXPECT_TRUE(table->hidden());
    // One question mark for each character of the code size, so it changes with the size. The
    // sortament gives its table's value.
    EXPECT_EQ(table->nilCode(), u"??");
    EXPECT_EQ(sortament->nilCode(), u"??");
    table->setCodeSize(3);
    EXPECT_EQ(table->nilCode(), u"???");
    EXPECT_EQ(sortament->nilCode(), u"???");
    // The pattern still has only its auxiliary field, with no numeric field to build a key from.
    EXPECT_TRUE(sortament->IsNotPrepared());

    // The auxiliary property is one for the whole object system.
    make<TSortament>();
    EXPECT_EQ(system->allInstances(*system->typeSystem().classInfo(u"PropDef")).size(), 1u);
}

TEST_F(ModelSortamentTest, HiddenTableTakesTheFirstAttributeOfTheTypoSizeTopic) {
    // Made first and given an attribute of its own, so that taking the first topic or attribute in
    // the system would fail the test.
    auto* materialTopic = make<TCodificationTopic>();
    materialTopic->setTopic(0);
    materialTopic->attributes().AddNew();
    auto* sizeTopic = make<TCodificationTopic>();
    sizeTopic->setTopic(2);
    TCodificationAttribute* attribute = sizeTopic->attributes().AddNew();
    EXPECT_EQ(attribute->items().Count(), 1);  // a new attribute has one empty item
    auto* sortament = make<TSortament>();
    EXPECT_EQ(sortament->baseCodificationTable()->attribute(), attribute);
    // Without the typo-size topic there is no attribute to store a table under.
    attribute->codificationTopic()->deleteObject();
    // A missing topic is no error: the sortament is still created, only without a table.
    EXPECT_EQ(make<TSortament>()->baseCodificationTable(), nullptr);
}

TEST_F(ModelSortamentTest, PreparedKeyHasTheNumbersOfTheNumericFieldsInTheirUnits) {
    units.fromBasicUnit = [](om::Object& unit, double value, double& result) {
        // False reports that there is no conversion for the unit; only the first field below has
        // the unit that is converted.
        if (static_cast<TMeasurementUnit*>(&unit)->designation() != u"мм") return false;
        result = value * 1000;
        return true;
    };
    auto* sortament = make<TSortament>();
    auto* millimetre = make<TMeasurementUnit>();
    millimetre->setDesignation(QStringLiteral("мм"));
    auto* diameter = make<TPropDef>();
    diameter->setPropType(0);
    auto* length = make<TPropDef>();
    length->setPropType(0);
    TDesignationPattern* pattern = sortament->designationPattern();
    TFieldDef* first = pattern->fieldDef()[0];
    first->setFieldType(1);
    first->setPropDef(diameter);
    first->setMeasurementUnit(millimetre);
    auto* second = make<TFieldDef>();
    second->setDesignationPattern(pattern);
    second->setFieldType(1);
    second->setPropDef(length);
    // Puts this field after the first one, which fixes the order of the numbers in the key.
    second->setNativeNumb(1);
    EXPECT_FALSE(sortament->IsNotPrepared());

    TTypoSizeValue* size = sortament->typoSizeValue()[0];
    size->setItemValue(QStringLiteral("12"));
    auto* d = make<TPropValue>();
    d->setPropDef(diameter);
    d->setPropHavingObject(size);
    d->setBu_Origin(0.012);
    // The stored 0.012 becomes 12 in the unit of the first field. The size has no value for the
    // second field, which still takes its place with the key of 0, so the numbers of different
    // sizes stay in the same positions. The text comes last.
    EXPECT_EQ(size->GetItemKey(), NumberSortKey(12) + NumberSortKey(0) + QStringLiteral("12"));
    size->setItemKey(size->GetItemKey());
    EXPECT_EQ(size->itemOrder(), size->itemKey());

    size->setItemValue(QString(100, u'x'));
    // The two number keys and the text would make 28 + 100 = 128 characters; the key is cut to 80.
    EXPECT_EQ(size->GetItemKey().size(), 80);
}

TEST_F(ModelSortamentTest, UnpreparedTypoSizesSortByTheirTextKey) {
    auto* sortament = make<TSortament>();
    TTypoSizeValue* size = sortament->typoSizeValue()[0];
    size->setItemValue(QStringLiteral("10x2"));
    EXPECT_EQ(size->itemOrder(), TextSortKey(QStringLiteral("10x2")));
    size->setItemValue(QStringLiteral("1.2.3"));
    // TextSortKey raises an error for this text, but here that ends in an empty order and an empty
    // key. The lookup below goes by the text and still finds the size.
    EXPECT_TRUE(size->itemOrder().isEmpty());
    EXPECT_TRUE(size->GetItemKey().isEmpty());
    EXPECT_EQ(sortament->GetTypoSizeValueByItemValue(QStringLiteral("1.2.3")), size);
    size->setItemValue(QStringLiteral("abc"));
    EXPECT_EQ(sortament->GetTypoSizeValueByItemValue(QStringLiteral("ABC")), size);
    EXPECT_EQ(sortament->GetTypoSizeValueByItemValue(QStringLiteral("abd")), nullptr);
}

TEST_F(ModelSortamentTest, EnumerationValueOfAnInstanceIsReplacedInPlace) {
    auto* instance = make<TSortamentEx>();
    auto* propDef = make<TPropDef>();
    propDef->setPropType(1);
    TPropDefEnumItem* a = propDef->items().AddNew();
    a->setItemValue(QStringLiteral("A"));
    TPropDefEnumItem* b = propDef->items().AddNew();
    b->setItemValue(QStringLiteral("B"));
    TPropValue* value = instance->AddEnumPropValue(a);
    // Both items belong to one definition, and an instance keeps one value for each definition.
    // The second call therefore changes the existing value and returns the same object.
    EXPECT_EQ(instance->AddEnumPropValue(b), value);
    EXPECT_EQ(value->textValue(), u"B");
    EXPECT_EQ(value->formatType(), 5);
    EXPECT_EQ(instance->GetEnumPropValue(propDef), b);
    instance->DeleteEnumPropValue(propDef);
    EXPECT_EQ(instance->GetEnumPropValue(propDef), nullptr);
}

TEST_F(ModelSortamentTest, NewPatternAndTechnicalConditionsAndKindsOfDocuments) {
    auto* pattern = make<TDesignationPattern>();
    EXPECT_EQ(pattern->options(), 0x18);
    ASSERT_EQ(pattern->fieldDef().Count(), 1);
    EXPECT_EQ(pattern->fieldDef()[0]->fieldType(), 3);
    // A pattern made on its own carries the placeholder as the expression of a field of type 3,
    // whereas a new sortament's pattern has a field of type 5 with an empty expression.
    EXPECT_EQ(pattern->fieldDef()[0]->expression(), u"Не настроен шаблон обозначения!");
    EXPECT_EQ(make<TGOST_Mat>()->options(), 1);
    // The same numbers by which a document group chooses its leaf class: 2 for Gost_Sort and 4 for
    // Gost_TU.
    EXPECT_EQ(make<TGOST_SORT>()->options(), 2);
    auto* tu = make<TGOST_TU>();
    EXPECT_EQ(tu->options(), 4);
    ASSERT_TRUE(tu->designationPattern());
    EXPECT_EQ(tu->designationPattern()->fieldDef().Count(), 1);
    EXPECT_TRUE(make<TCoating>()->designationPattern());
}

TEST_F(ModelSortamentTest, AttributeKindsAndContentMembersFollowTheFields) {
    auto* pattern = make<TDesignationPattern>();
    TFieldDef* field = pattern->fieldDef()[0];
    field->setExpression(QStringLiteral("SORTAMENT.NAME"));
    EXPECT_EQ(field->attributeType(), 2);
    EXPECT_FALSE(pattern->hasTypoSizeValue());
    auto* size = make<TFieldDef>();
    size->setDesignationPattern(pattern);
    size->setFieldType(0);
    size->setExpression(QStringLiteral("typoSizeValue.itemValue"));
    EXPECT_TRUE(pattern->hasTypoSizeValue());
    // The expression stays the same, so it is the field type that decides: with type 3 the
    // expression no longer counts as a reference to the typo size.
    size->setFieldType(3);
    EXPECT_FALSE(pattern->hasTypoSizeValue());
    auto* report = make<TReportTemplate>();
    pattern->setOwner(report);
    // The attribute type depends on the pattern's owner as well: the field itself is untouched,
    // yet under a report template it changes from 2 to 255.
    EXPECT_EQ(field->attributeType(), 255);
}

TEST_F(ModelSortamentTest, CompositeHasItsTwoUnknownPartsAndOptionBits) {
    auto* composite = make<TComposite>();
    ASSERT_EQ(composite->parts().Count(), 2);
    EXPECT_EQ(composite->parts()[0]->kind(), 0);
    EXPECT_EQ(composite->parts()[1]->kind(), 1);
    TCompositePart* part = composite->parts()[0];
    EXPECT_TRUE(part->isUnknown());
    EXPECT_EQ(part->options(), 0x400);
    EXPECT_EQ(part->format(), u"-");
    // The bits add up: 0x400 for unknown and 0x200 for range make 0x600.
    part->setIsRange(true);
    EXPECT_EQ(part->options(), 0x600);
    part->setIsUnknown(false);
    part->setVMin(5);
    part->setVMax(5);
    // The part is still a range here, but equal limits are written as one number.
    EXPECT_EQ(part->format(), u"5");
    part->setVMax(7);
    EXPECT_EQ(part->format(), u"5 .. 7");
    part->setIsRange(false);
    // The upper limit is still 7; without the range bit only the lower one is shown.
    EXPECT_EQ(part->format(), u"5");
    part->setIsByMass(true);
    // Exactly 0x40, because the range and unknown bits were cleared above and leave nothing
    // behind.
    EXPECT_EQ(part->options(), 0x40);
}

TEST_F(ModelSortamentTest, AssemblyAreaIsItsOptions) {
    auto* assembly = make<TAssembly>();
    // The area has no storage of its own: it is the whole options value, so writing either one
    // replaces the other.
    assembly->setAbilityArea(6);
    EXPECT_EQ(assembly->options(), 6);
    assembly->setOptions(3);
    EXPECT_EQ(assembly->abilityArea(), 3);
}

}  // namespace
