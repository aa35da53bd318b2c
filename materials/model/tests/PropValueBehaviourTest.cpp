/*
 * Checks how property values take in numbers, keep them and show them as text. Numbers arrive
 * through a TPropValueRec, are brought to the basic unit and stored as origin, minimum and
 * maximum; format and formatBasic turn them back into text, the first in the user's unit. Other
 * cases cover sets, enumerations, prefixes, copies, and the lookup and ordering of an object's
 * values. Format types seen here are 1 for a single number, 2 for a range, 3 for a tolerance, 5
 * for an enumeration item, 6 for a boolean, 7 for a set and 8 for a colour.
 */
#include "materials/foundation/DecimalSeparator.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/PropValueRec.h"
#include "materials/model/tests/ModelTestFixture.h"
#include "platform/testing/CaseName.h"

using namespace materials;
using materials::testing::ModelBehaviourFixture;

namespace {

class ModelPropValueTest : public ModelBehaviourFixture {
protected:
    // The expected texts are written with a decimal comma, so the separator has to be set before a
    // test formats anything.
    ModelPropValueTest() { SetDecimalSeparator(u','); }
    // Makes a new definition on each call, so changing the definition of one value cannot affect
    // another.
    TPropValue* valueOf(TPropHavingObject* owner, qint32 propType, qint32 formatType) {
        auto* propDef = make<TPropDef>();
        propDef->setPropType(propType);
        auto* value = make<TPropValue>();
        value->setPropDef(propDef);
        value->setPropHavingObject(owner);
        value->setFormatType(formatType);
        return value;
    }
    // A definition of type 4, a set, whose items get the codes A, B and C in that order; later
    // checks rely on B being item 1.
    TPropDef* setProperty() {
        auto* propDef = make<TPropDef>();
        propDef->setPropType(4);
        for (const char* code : {"A", "B", "C"}) propDef->items().AddNew()->setCode(QString::fromLatin1(code));
        return propDef;
    }
};

// Deviations are signed and added to the origin: 10 - 0.2 gives the minimum 9.8 and 10 + 0.1 the
// maximum 10.1. Saving subtracts the origin again.
TEST_F(ModelPropValueTest, ToleranceGoesToMinAndMaxAndComesBackAsDeviations) {
    TPropValue* value = valueOf(make<TMaterial>(), 0, 0);
    TPropValueRec record;
    record.FormatType = 3;
    record.Origin = 10;
    record.DeltaUpper = 0.1;
    record.DeltaLower = -0.2;
    value->LoadFromRecord(record);
    EXPECT_DOUBLE_EQ(value->bu_Min(), 9.8);
    EXPECT_DOUBLE_EQ(value->bu_Max(), 10.1);
    TPropValueRec back;
    value->SaveToRecord(back);
    // Compared with a margin because 10.1 - 10 in binary floating point is not exactly 0.1.
    EXPECT_NEAR(back.DeltaUpper, 0.1, 1e-12);
    EXPECT_NEAR(back.DeltaLower, -0.2, 1e-12);
    // Saved numbers are already in the basic unit, and a scale of 1 makes a later load leave them
    // unchanged.
    EXPECT_EQ(back.Scale, 1.0);
    EXPECT_EQ(back.FormatType, 3);
}

TEST_F(ModelPropValueTest, RecordNumbersReachTheBasicUnitByScaleOrUnit) {
    units.toBasicUnit = [](om::Object&, double v, double& r) { r = v / 1000; return true; };
    TPropValue* value = valueOf(make<TMaterial>(), 0, 0);
    TPropValueRec record;
    record.FormatType = 2;
    record.MinValue = 2;
    record.MaxValue = 4;
    // A scale of 0 hands the conversion to the unit: 2 / 1000 = 0.002 and 4 / 1000 = 0.004. The
    // origin of a range takes the converted minimum.
    record.Scale = 0;
    record.MUnit = make<TMeasurementUnit>();
    value->LoadFromRecord(record);
    EXPECT_DOUBLE_EQ(value->bu_Min(), 0.002);
    EXPECT_DOUBLE_EQ(value->bu_Origin(), 0.002);
    EXPECT_DOUBLE_EQ(value->bu_Max(), 0.004);
    // With a non-zero scale the unit is passed over, although the record still holds it: 3 * 10 =
    // 30. A single number also fills minimum and maximum.
    record.Scale = 10;
    record.FormatType = 1;
    record.Origin = 3;
    value->LoadFromRecord(record);
    EXPECT_DOUBLE_EQ(value->bu_Min(), 30);
    EXPECT_DOUBLE_EQ(value->bu_Max(), 30);
}

// A record filled in degrees Celsius (as an automation client or an XML file gives it): the deviations are differences
// and reach kelvin unchanged, the base with the offset.
TEST_F(ModelPropValueTest, ToleranceDeviationsOfAUnitWithAnOffsetStayDifferences) {
    units.toBasicUnit = [](om::Object&, double v, double& r) { r = v + 273.15; return true; };
    TPropValue* value = valueOf(make<TMaterial>(), 0, 0);
    TPropValueRec record;
    record.FormatType = 3;
    record.Origin = 1500;
    // Converted like the base, this deviation would become 283.15 and the maximum 2056.30 instead
    // of 1783.15.
    record.DeltaUpper = 10;
    record.DeltaLower = -20;
    record.Scale = 0;
    record.MUnit = make<TMeasurementUnit>();
    value->LoadFromRecord(record);
    EXPECT_DOUBLE_EQ(value->bu_Origin(), 1773.15);
    EXPECT_DOUBLE_EQ(value->bu_Max(), 1783.15);
    EXPECT_DOUBLE_EQ(value->bu_Min(), 1753.15);
}

// Subtracting two large, close numbers leaves binary noise in the last digits, which would show up
// in displayed deviations. The plain result of 0.3 - 0.1, for example, is 0.19999999999999998.
TEST(ModelRoundedDifference, ADifferenceKeepsOnlyTheDigitsItsNumbersCarry) {
    EXPECT_EQ(RoundedDifference(1783.15 - 273.15, 1773.15 - 273.15), 10.0);
    EXPECT_EQ(RoundedDifference(0.3, 0.1), 0.2);
    // Doubles near 5e20 lie 65536 apart, so the plain difference is 983040; rounding to the digits
    // that the operands carry brings back 1e6.
    EXPECT_EQ(RoundedDifference(5e20 + 1e6, 5e20), 1e6);
    EXPECT_EQ(RoundedDifference(2, 2), 0.0);
    // The rounding follows the size of the operands, not a fixed number of decimals, so a tiny
    // difference from zero survives.
    EXPECT_EQ(RoundedDifference(1e-12, 0), 1e-12);
}

TEST_F(ModelPropValueTest, BooleanStoresOneOrZero) {
    TPropValue* value = valueOf(make<TMaterial>(), 3, 0);
    TPropValueRec record;
    record.FormatType = 6;
    // Loading turns any non-zero number into 1, so 5 is stored as 1.
    record.Origin = 5;
    value->LoadFromRecord(record);
    EXPECT_EQ(value->bu_Origin(), 1.0);
    EXPECT_TRUE(value->asBoolean());
    // Set directly, 0.5 skips the normalising done on loading. asBoolean then says no while the
    // text says yes, so the two must not be used in place of each other.
    value->setBu_Origin(0.5);
    EXPECT_FALSE(value->asBoolean());
    EXPECT_EQ(value->format(), u"Да");  // the display text asks only for a non-zero number
    value->setBu_Origin(0);
    EXPECT_EQ(value->format(), u"Нет");
}

TEST_F(ModelPropValueTest, SetTextGivesSortedSubValuesAndDropsUnknownCodes) {
    TPropValue* value = valueOf(make<TMaterial>(), 4, 7);
    TPropDef* propDef = setProperty();
    // Replaces the definition made by valueOf, which has no items. With no definition passed to
    // AssignFromTemplate, the codes are looked up in this one.
    value->setPropDef(propDef);
    // Codes match without regard to case, the repeated set is kept once, and the sub-values are
    // sorted, so "[c],[A,B],[A,B]" becomes "[A,B],[C]".
    value->AssignFromTemplate(QStringLiteral("[c],[A,B],[A,B]"), nullptr);
    ASSERT_EQ(value->propSubValue().Count(), 2);
    EXPECT_EQ(value->propSubValue()[0]->canonical(), u"[A,B]");
    EXPECT_EQ(value->propSubValue()[1]->canonical(), u"[C]");
    EXPECT_EQ(value->format(), u"[A,B],[C]");
    // The unknown x is dropped, the blank before b is ignored, and the earlier sub-values are
    // replaced, not added to.
    value->AssignFromTemplate(QStringLiteral("[x, b]"), propDef);
    ASSERT_EQ(value->propSubValue().Count(), 1);
    EXPECT_EQ(value->propSubValue()[0]->format(), u"[B]");
    EXPECT_EQ(propDef->asEnumSet(), u"[A,B,C]");
    value->AssignFromTemplate(QString(), propDef);
    EXPECT_EQ(value->format(), u"");
    // A copy of a set value rebuilds its sub-values.
    value->AssignFromTemplate(QStringLiteral("[A],[B,C]"), propDef);
    TPropValue* copy = TPropValue::CreateFrom(value);
    EXPECT_EQ(copy->format(), u"[A],[B,C]");
    // The copy starts without an owner; the caller has to attach it.
    EXPECT_EQ(copy->propHavingObject(), nullptr);
}

TEST_F(ModelPropValueTest, PrefixAndSuffixLiveInTheText) {
    TPropValue* value = valueOf(make<TTypoSizeValue>(), 0, 1);
    // Set in reverse on purpose: the stored text puts the prefix first whatever the order of the
    // calls.
    value->setSuffix(QStringLiteral("x"));
    value->setPrefix(QStringLiteral("M"));
    EXPECT_EQ(value->textValue(), u"Prefix:MSuffix:x");
    EXPECT_EQ(value->prefix(), u"M");
    EXPECT_EQ(value->suffix(), u"x");
    value->setBu_Origin(12);
    EXPECT_EQ(value->format(), u"M12x");
    // The size hint shows the number without prefix and suffix.
    EXPECT_EQ(value->hintOfSize(), u"12");
    value->setPrefix(QString());
    value->setSuffix(QString());
    // Once both parts are empty the markers go too, so no bare "Prefix:Suffix:" stays in the text.
    EXPECT_TRUE(value->textValue().isEmpty());
}

TEST_F(ModelPropValueTest, NewValueIsShownInTheDesignation) {
    auto* value = make<TPropValue>();
    EXPECT_TRUE(value->visibleAtDesignation());
    value->setVisibleAtDesignation(false);
    // Bit 0 of the options means hidden, so a new value with that bit clear is shown.
    EXPECT_EQ(value->options() & 1, 1);
}

// One row of the table: the numbers to store, whether the owner is a typo-size value, and the two
// expected texts.
struct DisplayCase { qint32 formatType; double origin, low, high; bool size; const char* text; const char* derived; };
class ModelDisplayTextTest : public ModelPropValueTest, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(ModelDisplayTextTest, NumbersRangesAndTolerances) {
    const DisplayCase& c = GetParam();
    // The cast gives both branches of the conditional a common type; the two pointer types alone
    // have none.
    TPropHavingObject* owner = c.size ? static_cast<TPropHavingObject*>(make<TTypoSizeValue>()) : make<TMaterial>();
    TPropValue* value = valueOf(owner, 0, c.formatType);
    value->setBu_Origin(c.origin);
    value->setBu_Min(c.low);
    value->setBu_Max(c.high);
    // Square brackets serve as prefix and suffix, which makes it visible that a typo-size keeps
    // its decoration around the number.
    if (c.size) value->setTextValue(QStringLiteral("Prefix:[Suffix:]"));
    EXPECT_EQ(value->format(), QString::fromUtf8(c.text));
    // The definition refers to no measurement entity, so the user's text and the basic text agree.
    EXPECT_EQ(value->formatBasic(), QString::fromUtf8(c.text));
    EXPECT_EQ(value->derivedFormatType(), QString::fromUtf8(c.derived));
}
// The first two rows differ only in owner: a material shows the range 1 - 5, a typo-size just its
// origin. Equal deviations merge into one, as 10.5 - 10 and 10 - 9.5 give ±0,5. Unequal ones are
// written out with signs, and derivedFormatType then has a second line. Two zero deviations read
// "0;0" rather than ±0.
INSTANTIATE_TEST_SUITE_P(Table, ModelDisplayTextTest, ::testing::Values(
    DisplayCase{2, 1, 1, 5, false, "1 - 5", "1 - 5"},
    DisplayCase{2, 1, 1, 5, true, "[1]", "[1]"},
    DisplayCase{3, 10, 9.5, 10.5, false, "10(±0,5)", "10(±0,5)"},
    DisplayCase{3, 10, 9.9, 10.2, false, "10(+0,2;-0,1)", "10(+0,2;-0,1)\n2"},
    DisplayCase{3, 10, 10, 10, false, "10(0;0)", "10(0;0)"},
    DisplayCase{1, 2.5, 2.5, 2.5, false, "2,5", "2,5"},
    // A strength in pascals reads as the usual number, not "9,8E+8".
    DisplayCase{1, 980e6, 980e6, 980e6, false, "980000000", "980000000"},
    DisplayCase{2, 200e6, 200e6, 1.5e9, false, "200000000 - 1500000000", "200000000 - 1500000000"},
    DisplayCase{3, 980e6, 970e6, 990e6, false, "980000000(±10000000)", "980000000(±10000000)"},
    DisplayCase{1, 0.00012345678, 0.00012345678, 0.00012345678, false, "0,00012345678", "0,00012345678"}),
    suite::testing::NameOfRow<&DisplayCase::text>());

TEST_F(ModelPropValueTest, TextsOfEnumerationsSetsAndColours) {
    TPropValue* colour = valueOf(make<TMaterial>(), 5, 8);
    colour->setTextValue(QStringLiteral("not a colour"));
    // A text that is no colour falls back to a default colour name instead of an empty or raw
    // text.
    EXPECT_EQ(colour->format(), u"Серебристый");
    TPropValue* set = valueOf(make<TMaterial>(), 4, 7);
    EXPECT_EQ(set->format(), u"");
    TPropValue* item = valueOf(make<TMaterial>(), 1, 5);
    EXPECT_EQ(item->format(), u"");
    TPropDefEnumItem* steel = item->propDef()->items().AddNew();
    steel->setItemValue(QStringLiteral("Сталь"));
    item->setEnumItem(steel);
    EXPECT_EQ(item->format(), u"Сталь");
    // The value keeps a link to the item, not its text, so renaming the item changes what the
    // value shows.
    steel->setItemValue(QStringLiteral("Чугун"));
    EXPECT_EQ(item->format(), u"Чугун");
}

TEST_F(ModelPropValueTest, DisplayNumbersFollowTheUsersUnit) {
    units.fromBasicUnit = [](om::Object& unit, double v, double& r) {
        if (static_cast<TMeasurementUnit*>(&unit)->ID() == u"broken") return false;
        r = v * 1000;
        return true;
    };
    auto* entity = make<TMeasurementEntity>();
    entity->setID(QStringLiteral("length"));
    auto* metre = make<TMeasurementUnit>();
    metre->setID(QStringLiteral("m"));
    metre->setIsBasic(true);
    auto* millimetre = make<TMeasurementUnit>();
    millimetre->setID(QStringLiteral("mm"));
    entity->unitsNative().Add(metre);
    entity->unitsNative().Add(millimetre);
    // Until a user unit is chosen, the unit marked basic is used.
    EXPECT_EQ(entity->userUnit(), metre);
    entity->setUserUnitID(QStringLiteral("mm"));
    EXPECT_EQ(entity->userUnit(), millimetre);
    TPropValue* value = valueOf(make<TMaterial>(), 0, 1);
    // The definition names its entity by ID rather than by a link, so this text has to equal the
    // ID given to the entity above.
    value->propDef()->setMEntityReference(QStringLiteral("length"));
    value->setBu_Origin(0.012);
    // The stored number stays 0.012; only reading it for display multiplies by 1000. formatBasic
    // skips that step.
    EXPECT_DOUBLE_EQ(value->du_Origin(), 12);
    EXPECT_EQ(value->format(), u"12");
    EXPECT_EQ(value->formatBasic(), u"0,012");
    // An ID that matches none of the entity's units gives no user unit, and the display number
    // falls back to the basic one.
    entity->setUserUnitID(QStringLiteral("none"));
    EXPECT_EQ(entity->userUnit(), nullptr);
    EXPECT_DOUBLE_EQ(value->du_Origin(), 0.012);
}

TEST_F(ModelPropValueTest, EnsurePropValueReusesTheValueOfTheContext) {
    auto* material = make<TMaterial>();
    auto* propDef = make<TPropDef>();
    propDef->setPropType(0);
    TPropValueRec record;
    propDef->PrepareDefaultRecord(record);
    // A definition of type 0, a number, prepares a record for a single number.
    EXPECT_EQ(record.FormatType, 1);
    record.Origin = 7;
    TPropValue* value = material->EnsurePropValue(propDef, nullptr, record);
    EXPECT_EQ(material->EnsurePropValue(propDef, nullptr, record), value);
    EXPECT_TRUE(material->HasPropValue(propDef, nullptr));
    auto* context = make<TContext>();
    EXPECT_FALSE(material->HasPropValue(propDef, context));
    // The context is part of a value's identity: the same definition under another context gets a
    // second value, and the first keeps its 7.
    EXPECT_NE(material->EnsurePropValue(propDef, context, record), value);
    EXPECT_DOUBLE_EQ(value->bu_Origin(), 7);
    // A value inherited from the group is found for the material and marked inherited.
    auto* group = make<TMaterialGroup>();
    material->setPartOf(group);
    auto* other = make<TPropDef>();
    TPropValue* inheritedValue = group->EnsurePropValue(other, nullptr, record);
    bool inherited = false;
    EXPECT_EQ(FindPropValueEx(material, other, QString(), inherited), inheritedValue);
    EXPECT_TRUE(inherited);
    // The material's own value is found before the group is asked, and the flag left true by the
    // previous call is reset.
    EXPECT_EQ(FindPropValueEx(material, propDef, QString(), inherited), value);
    EXPECT_FALSE(inherited);
}

TEST_F(ModelPropValueTest, CopiedDefinitionGetsAFreeNameAndItsItems) {
    auto* group = make<TPropDefGroup>();
    // With both names taken, copying "Mass" tries "Mass (копия)" and then appends the suffix once
    // more.
    for (const char* name : {"Mass", "Mass (копия)"}) {
        auto* existing = make<TPropDef>();
        existing->setName(QString::fromUtf8(name));
        existing->setPartOf(group);
    }
    auto* source = setProperty();
    source->setName(QStringLiteral("Mass"));
    source->setCode(QStringLiteral("M"));
    TPropDef* copy = TPropDef::CreateFrom(source, group);
    EXPECT_EQ(copy->name(), u"Mass (копия) (копия)");
    EXPECT_EQ(copy->code(), u"M");
    EXPECT_EQ(copy->items().Count(), 3);
    EXPECT_NE(copy->objectID(), source->objectID());
    // The items are copied in order and found by code in either case, so "b" gives the second one.
    EXPECT_EQ(copy->GetItemByCode(QStringLiteral("b")), copy->items()[1]);
}

// The ordering text: "A" one list by name; otherwise characters 2-4 name the groups in turn, character 5 "+" puts
// designation values in pattern order. The text "OIDX+" therefore gives inherited values (when shown), then
// designation values in pattern order, and no own non-designation values.
TEST_F(ModelPropValueTest, OrderedValuesFollowTheUsersOrderingKey) {
    auto* config = make<TUserConfig>();
    config->setIsCurrent(true);
    auto* key = make<TConfigKey>();
    key->setId(QStringLiteral("sortProperties"));
    key->setData(QStringLiteral("AIOD+"));
    key->setUserConfig(config);

    auto* designationDomain = make<TPropDefDomain>();
    designationDomain->setObjectID(QStringLiteral("V6F7EA94BE08055419B20000420C60FC3"));
    auto* designationGroup = make<TPropDefGroup>();
    designationGroup->setPropDefDomainNative(designationDomain);
    auto* commonGroup = make<TPropDefGroup>();
    // L and D go into the group under the domain, Alpha and Zeta into one without a domain, which
    // gives the ordering two kinds of own values to separate.
    const auto definition = [&](const char* name, TPropDefGroup* group) {
        auto* propDef = make<TPropDef>();
        propDef->setName(QString::fromLatin1(name));
        propDef->setPartOf(group);
        return propDef;
    };
    TPropDef* zeta = definition("Zeta", commonGroup);
    TPropDef* alpha = definition("Alpha", commonGroup);
    TPropDef* length = definition("L", designationGroup);
    TPropDef* diameter = definition("D", designationGroup);

    auto* tu = make<TGOST_TU>();
    auto* link = make<TSortamentMaterial>();
    link->setGost_TU(tu);
    auto* instance = make<TSortamentEx>();
    instance->setSortamentMaterial(link);
    TDesignationPattern* pattern = tu->designationPattern();
    TFieldDef* first = pattern->fieldDef()[0];
    first->setFieldType(1);
    first->setPropDef(length);
    auto* second = make<TFieldDef>();
    second->setDesignationPattern(pattern);
    second->setFieldType(1);
    second->setPropDef(diameter);
    // Places D after L in the pattern, the reverse of their order by name, so the results show
    // which of the two orders was used.
    second->setNativeNumb(1);

    TPropValueRec record;
    // The values are created in an order that matches none of the expected lists, so a list left
    // unsorted would fail.
    for (TPropDef* propDef : {zeta, diameter, alpha, length}) instance->EnsurePropValue(propDef, nullptr, record);
    // Asks for the values anew on each call, so a change of the key's data takes effect without
    // rebuilding the instance.
    const auto names = [&] {
        QStringList list;
        for (TPropValue* value : instance->coPropValues()) list << value->propDef()->name();
        return list.join(u',');
    };
    EXPECT_EQ(names(), u"Alpha,D,L,Zeta");
    key->setData(QStringLiteral("OIDX+"));
    EXPECT_EQ(names(), u"L,D");
    // Without the "+" designation values are sorted by name, so D comes before L; the O in third
    // place then adds the other own values, Alpha and Zeta.
    key->setData(QStringLiteral("XDO"));
    EXPECT_EQ(names(), u"D,L,Alpha,Zeta");
}

}  // namespace
