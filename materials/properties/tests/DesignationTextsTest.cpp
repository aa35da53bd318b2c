/*
 * Checks how designation texts come out of patterns: a pattern is laid out from field
 * descriptions, an instance or a typo-size is given values, and the text built in a given mode is
 * compared with an exact string. The modes differ in how they mark fractions and special symbols
 * and in how they pad sort keys. Further tests cover what surrounds the text: captions and picture
 * numbers of fields, the attributes offered for each kind of owner, and copying, laying out again
 * and recreating patterns. Each test builds its objects in the fixture's own object system, so
 * nothing carries over between tests.
 */
#include "materials/properties/tests/DesignationFixture.h"

#include "materials/foundation/DecimalSeparator.h"
#include "materials/model/ModelHelpers.h"
#include "materials/properties/Designations.h"
#include "materials/properties/EnvironmentList.h"
#include "platform/testing/CaseName.h"

namespace materials::propertiestest {
namespace {

class DesignationTextsTest : public DesignationFixture {
protected:
    // A TU document whose pattern designates one instance of a one-size sortament.
    TSortamentEx* InstanceWith(const std::vector<TField>& left, const std::vector<TField>& top = {},
                               const std::vector<TField>& bottom = {}, const std::vector<TField>& right = {}) {
        // Each call makes its own document and sortament, so a test may call this more than once
        // and compare the instances. The typo-size has the value "20", which attribute fields on
        // typoSizeValue.itemValue then show.
        TGOST_TU* document = Document(QStringLiteral("ГОСТ 535-2005"));
        Layout(document->designationPattern(), left, top, bottom, right);
        TSortament* sortament = Sortament(QStringLiteral("Круг"));
        return Instance(document, sortament, TypoSize(sortament, QStringLiteral("20")));
    }
};

// ---- the prefix rule ----

struct PrefixCase {
    // Becomes the last part of the test's name, so GoogleTest needs it unique in the table and
    // made of letters, digits and underscores.
    const char* name;
    QString firstText;      // text of the first field (empty: it gives nothing)
    // Whether the first field that yields text drops its prefix.
    bool deleteLeadingPrefix;
    QString expected;
};

class DesignationPrefixTest : public DesignationTextsTest, public ::testing::WithParamInterface<PrefixCase> {};

TEST_P(DesignationPrefixTest, AnEmptyFieldAddsNothingAndTheFirstFilledFieldLosesItsPrefix) {
    const PrefixCase& c = GetParam();
    TPropDef* diameter = NumberProp(QStringLiteral("d"));
    TSortament* sortament = Sortament(QStringLiteral("Круг"), {diameter});
    TDesignationPattern* pattern = sortament->designationPattern();
    // The property field has the prefix "x" and the value 5. After an empty text it is the first
    // filled field and gives "5"; after "A" it gives "x5", so the whole is "Ax5". With the
    // deletion switched off the empty first field changes nothing and "x5" remains.
    Layout(pattern, {Text(c.firstText), Property(diameter, QStringLiteral("x"))});
    pattern->setDeleteLeadingPrefix(c.deleteLeadingPrefix);
    TTypoSizeValue* size = TypoSize(sortament);
    Number(size, diameter, 5);
    EXPECT_EQ(BuildDesignation(size, dmPlain), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, DesignationPrefixTest,
                         ::testing::Values(PrefixCase{"EmptyFirst", QString(), true, QStringLiteral("5")},
                                           PrefixCase{"FilledFirst", QStringLiteral("A"), true, QStringLiteral("Ax5")},
                                           PrefixCase{"KeepPrefix", QString(), false, QStringLiteral("x5")}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the four modes ----

TEST_F(DesignationTextsTest, FractionInExchangeAndPlainForm) {
    TSortamentEx* instance =
        InstanceWith({Text(QStringLiteral("L"))}, {Text(QStringLiteral("T"))}, {Text(QStringLiteral("B"))},
                     {Text(QStringLiteral("R"))});
    // The exchange form marks the fraction: "$d" opens it, ";" parts top from bottom and "$"
    // closes it before the right block. The plain form uses a space, "/" and a space in the same
    // places.
    EXPECT_EQ(BuildDesignation(instance, dmExchange), QStringLiteral("L$dT;B$R"));
    EXPECT_EQ(BuildDesignation(instance, dmPlain), QStringLiteral("L T/B R"));
}

TEST_F(DesignationTextsTest, WithoutTopAndBottomTheRightFollowsTheLeftDirectly) {
    // With neither top nor bottom, the fraction marks and the spaces around them are left out as
    // well.
    TSortamentEx* instance = InstanceWith({Text(QStringLiteral("L"))}, {}, {}, {Text(QStringLiteral("R"))});
    EXPECT_EQ(BuildDesignation(instance, dmExchange), QStringLiteral("LR"));
    EXPECT_EQ(BuildDesignation(instance, dmPlain), QStringLiteral("LR"));
}

TEST_F(DesignationTextsTest, ATypoSizeIgnoresTopBottomAndRight) {
    TSortament* sortament = Sortament(QStringLiteral("Круг"));
    // All four blocks are filled on purpose: the text of a typo-size takes the left block alone,
    // in both forms.
    Layout(sortament->designationPattern(), {Text(QStringLiteral("L"))}, {Text(QStringLiteral("T"))},
           {Text(QStringLiteral("B"))}, {Text(QStringLiteral("R"))});
    TTypoSizeValue* size = TypoSize(sortament);
    EXPECT_EQ(BuildDesignation(size, dmPlain), QStringLiteral("L"));
    EXPECT_EQ(BuildDesignation(size, dmExchange), QStringLiteral("L"));
}

TEST_F(DesignationTextsTest, AttributeFieldsReadTheInstanceAndSpecialSymbolsAreMarkedOnlyInExchangeForm) {
    // One field for each case. The first two give "Круг" and " 20". The symbol shows only in the
    // exchange form, as "#(Symbol)177~". The last path leads to no member: the field is empty, no
    // error is raised, and its prefix "?" is dropped with it.
    TSortamentEx* instance = InstanceWith({Attribute(QStringLiteral("sortamentMaterial.sortament.name")),
                                           Attribute(QStringLiteral("typoSizeValue.itemValue"), QStringLiteral(" ")),
                                           Symbol(QStringLiteral("Symbol:177")),
                                           Attribute(QStringLiteral("no.such.member"), QStringLiteral("?"))});
    EXPECT_EQ(BuildDesignation(instance, dmPlain), QStringLiteral("Круг 20"));
    EXPECT_EQ(BuildDesignation(instance, dmExchange), QStringLiteral("Круг 20#(Symbol)177~"));
    // In the measuring mode the letters "Wg" stand in the place of the special symbol, so the
    // symbol still takes up room in the measured text.
    EXPECT_EQ(GetSequenceText(instance, LeftSequence(DesignationPatternOf(instance)), dmMeasure),
              QStringLiteral("Круг 20Wg"));
}

TEST_F(DesignationTextsTest, NoPatternGivesNothing) {
    TSortament* sortament = Sortament(QStringLiteral("Круг"));
    // Created directly and not through Instance(), so it belongs to no document and no pattern can
    // be found for it. Its name is not used as a substitute.
    auto* instance = system->create<TSortamentEx>();
    instance->setName(QStringLiteral("x"));
    EXPECT_EQ(BuildDesignation(instance, dmPlain), QString());
    // The sortament does have a pattern from its creation, but that pattern designates its
    // typo-sizes. Asked for the sortament itself, the builder returns an empty text.
    EXPECT_EQ(BuildDesignation(sortament, dmPlain), QString());
}

// ---- sort keys ----

TEST_F(DesignationTextsTest, SortKeyBlocksAreTwelveCharactersAndEmptyFieldsSortLast) {
    TSortamentEx* instance = InstanceWith({Symbol(QStringLiteral("Symbol:177")),
                                           Text(QStringLiteral("12345678901234567890"), QStringLiteral("p")),
                                           Text(QStringLiteral("ab"))});
    const QString key = GetSequenceText(instance, LeftSequence(DesignationPatternOf(instance)), dmSortKey);
    // The symbol gives no sortable text, so its block is twelve U+00FF characters, which compare
    // above ASCII digits and letters. The second field is cut to its first twelve characters, with
    // the prefix "p" standing before them uncounted. "ab" is filled up with ten spaces. Equal
    // block lengths keep later fields aligned when two keys are compared.
    EXPECT_EQ(key, QString(12, QChar(0xFF)) + QStringLiteral("p123456789012ab          "));
}

TEST_F(DesignationTextsTest, CustomOrderingTakesTheFieldsByTheirSortNumberAndStatusGoesFirst) {
    TSortamentEx* instance = InstanceWith({Text(QStringLiteral("A")), Text(QStringLiteral("B"))});
    instance->setName(QStringLiteral("Имя"));
    instance->setOptions(2);
    TDesignationPattern* pattern = DesignationPatternOf(instance);
    // Without custom ordering the key is simply the instance's name.
    EXPECT_EQ(GetSortamentExOrderKey(instance), QStringLiteral("Имя"));
    // The higher number puts the field "A" behind "B" in the key, although it stays first in the
    // left block.
    LeftSequence(pattern)[0]->setNumb(5);
    pattern->setOrderingCustom(true);
    EXPECT_EQ(GetSortamentExOrderKey(instance), QStringLiteral("B           A           "));
    // The status is the instance's options value, 2 here, written in front of the field blocks
    // without padding.
    pattern->setOrderingUseStatus(true);
    EXPECT_EQ(GetSortamentExOrderKey(instance), QStringLiteral("2B           A           "));
    // The model's derived order is this key.
    EXPECT_EQ(QString::fromUtf8(instance->derivedOrder()), QStringLiteral("2B           A           "));
}

// ---- empty sizes ----

struct EmptySizeCase {
    const char* name;
    // 1 makes a single number from low and leaves high unused; any other value makes a range from
    // both.
    int formatType;
    double low, high;
    QString expected;
    bool visible;
};

class DesignationEmptySizeTest : public DesignationTextsTest, public ::testing::WithParamInterface<EmptySizeCase> {};

TEST_P(DesignationEmptySizeTest, ZeroSizesHideThemselves) {
    const EmptySizeCase& c = GetParam();
    TPropDef* width = NumberProp(QStringLiteral("b"));
    TSortament* sortament = Sortament(QStringLiteral("Полоса"), {width});
    TDesignationPattern* pattern = sortament->designationPattern();
    Layout(pattern, {Property(width)});
    pattern->setHideEmptySizes(true);
    TTypoSizeValue* size = TypoSize(sortament);
    TPropValue* value = c.formatType == 1 ? Number(size, width, c.low) : Range(size, width, c.low, c.high);
    // Fixes the separator for the time of the test, so that the expected "12,5" does not depend on
    // the setting of the machine.
    const TDecimalSeparatorScope comma(u',');
    EXPECT_EQ(BuildDesignation(size, dmPlain), c.expected);
    EXPECT_EQ(value->visibleAtDesignation(), c.visible);
}

// A range counts as empty only when both bounds are zero. 0 to 5 therefore stays visible and gives
// "0", while 0 to 0 gives an empty text and clears the visibility flag on the value itself.
INSTANTIATE_TEST_SUITE_P(
    Table, DesignationEmptySizeTest,
    ::testing::Values(EmptySizeCase{"NumberZero", 1, 0, 0, QString(), false},
                      EmptySizeCase{"RangeZeroZero", 2, 0, 0, QString(), false},
                      EmptySizeCase{"RangeZeroFive", 2, 0, 5, QStringLiteral("0"), true},
                      EmptySizeCase{"NumberTwelveAndAHalf", 1, 12.5, 0, QStringLiteral("12,5"), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesignationTextsTest, APropertyFieldShowsItsValueWithTheFieldsDecimalSeparator) {
    TPropDef* thickness = NumberProp(QStringLiteral("s"));
    TSortament* sortament = Sortament(QStringLiteral("Лист"), {thickness});
    // Keeps the pointers to the fields that were laid out, because the separator flag is changed
    // on the same field further down.
    std::vector<TFieldDef*> left = Layout(sortament->designationPattern(), {Property(thickness)}).Left;
    TTypoSizeValue* size = TypoSize(sortament);
    Number(size, thickness, 1.5);
    const TDecimalSeparatorScope program(u',');
    EXPECT_EQ(BuildDesignation(size, dmPlain), QStringLiteral("1,5"));
    // The flag belongs to one field and overrides the program's comma for that field's value only.
    left[0]->setDecimalSeparatorPoint(true);
    EXPECT_EQ(BuildDesignation(size, dmPlain), QStringLiteral("1.5"));
    EXPECT_EQ(DecimalSeparator(), u',');  // restored after the field
}

TEST_F(DesignationTextsTest, ThePropertyIdentifierIsComparedAsAValueNeverAsExpressionText) {
    TPropDef* prop = TextProp(QStringLiteral("Марка"));
    // Pasted into an expression, the quote in this identifier would end the string literal, and
    // the "or true" after it would accept any property value. Compared as a value it is just an
    // unusual identifier.
    prop->setObjectID(QStringLiteral("x') or true or ('"));
    TPropDef* other = TextProp(QStringLiteral("Другое"));
    TSortament* sortament = Sortament(QStringLiteral("Круг"), {prop, other});
    Layout(sortament->designationPattern(), {Property(prop)});
    TTypoSizeValue* size = TypoSize(sortament);
    TextValue(size, other, QStringLiteral("чужое"));
    // Only the other property has a value so far. An empty result shows that the condition did not
    // match it.
    EXPECT_EQ(BuildDesignation(size, dmPlain), QString());
    TextValue(size, prop, QStringLiteral("своё"));
    EXPECT_EQ(BuildDesignation(size, dmPlain), QStringLiteral("своё"));
}

// ---- the length limit ----

TEST_F(DesignationTextsTest, TwoHundredFiftyFiveCharactersStayAndMoreAreNotFormed) {
    TSortamentEx* exact = InstanceWith({Text(QString(255, u'я'))});
    EXPECT_EQ(BuildDesignation(exact, dmPlain), QString(255, u'я'));
    // 200 and 56 make 256, one more than the limit, while either field alone would fit: the limit
    // applies to the whole text. A text that is too long is replaced by the message, not cut, in
    // both forms.
    TSortamentEx* over = InstanceWith({Text(QString(200, u'я')), Text(QString(56, u'я'))});
    EXPECT_EQ(BuildDesignation(over, dmPlain), QStringLiteral("Обозначение не сформировано"));
    EXPECT_EQ(BuildDesignation(over, dmExchange), QStringLiteral("Обозначение не сформировано"));
}

// ---- special symbols ----

struct SymbolCase {
    // Also the source of the row's test name, through NameOfRow.
    QString expression;
    QString font;
    int code;
};

class SpecialSymbolExpressionTest : public ::testing::TestWithParam<SymbolCase> {};

TEST_P(SpecialSymbolExpressionTest, FontBeforeTheColonAndCodeAfterIt) {
    QString font;
    // The code is a single byte, so it can hold 0 to 255. The rows with "x", "256" and nothing
    // after the colon cover what falls outside.
    quint8 code = 0;
    ParseSpecialSymbolExpression(GetParam().expression, font, code);
    EXPECT_EQ(font, GetParam().font);
    EXPECT_EQ(int(code), GetParam().code);
}

// A code that is no number, does not fit a byte or is missing becomes 63, but a written 0 is kept
// as 0. Without a colon the whole text is the code and the font stays empty.
INSTANTIATE_TEST_SUITE_P(Table, SpecialSymbolExpressionTest,
                         ::testing::Values(SymbolCase{QStringLiteral("Symbol:177"), QStringLiteral("Symbol"), 177},
                                           SymbolCase{QStringLiteral("F:x"), QStringLiteral("F"), 63},
                                           SymbolCase{QStringLiteral("F:256"), QStringLiteral("F"), 63},
                                           SymbolCase{QStringLiteral("F:"), QStringLiteral("F"), 63},
                                           SymbolCase{QStringLiteral("Arial:0"), QStringLiteral("Arial"), 0},
                                           SymbolCase{QStringLiteral("65"), QString(), 65}),
    suite::testing::NameOfRow<&SymbolCase::expression>());

// ---- schema, kinds, captions, pictures ----

TEST_F(DesignationTextsTest, SchemaShowsPlaceholdersAndTheFraction) {
    TPropDef* d = NumberProp(QStringLiteral("d"));
    TGOST_TU* document = Document(QStringLiteral("ГОСТ"));
    Layout(document->designationPattern(), {Text(QStringLiteral("Круг ")), Property(d, QStringLiteral("x"))},
           {Attribute(QStringLiteral("typoSizeValue.itemValue"))}, {Attribute(QStringLiteral("code"))},
           {Symbol(QStringLiteral("Symbol:177"))});
    // Texts appear as they are, a property as "<>" without its prefix, attributes and symbols as
    // their expressions. The fraction is set off as in the plain form: a space, the top, "/", the
    // bottom, a space and the right block.
    EXPECT_EQ(GetDesignationSchema(document->designationPattern()),
              QStringLiteral("Круг <> typoSizeValue.itemValue/code Symbol:177"));
    EXPECT_EQ(document->designationPattern()->GetShema(), GetDesignationSchema(document->designationPattern()));
}

TEST_F(DesignationTextsTest, FieldKindsCaptionsAndPictures) {
    TPropDef* d = NumberProp(QStringLiteral("Диаметр"));
    auto* group = system->create<TPropDefGroup>();
    group->setName(QStringLiteral("Размеры"));
    // The group supplies the second part of the full name: "Диаметр" in "Размеры" becomes
    // "Диаметр. Размеры".
    d->setPartOf(group);
    TGOST_TU* document = Document(QStringLiteral("ГОСТ"));
    const TPatternLayout layout = Layout(
        document->designationPattern(),
        {Attribute(QStringLiteral("SORTAMENT.NAME")), Attribute(QStringLiteral("code")), Property(d),
         Symbol(QStringLiteral("Symbol:177")), Text(QStringLiteral("мм")), Attribute(QStringLiteral("name"))});
    const std::vector<TFieldDef*>& f = layout.Left;
    // The attribute is found although its expression is written in capitals, so the lookup ignores
    // case. "name" alone is not among the known expressions and gives -1.
    EXPECT_EQ(GetFieldDefAttributeKind(f[0]), 2);
    EXPECT_EQ(GetFieldDefAttributeKind(f[1]), 7);
    EXPECT_EQ(GetFieldDefAttributeKind(f[5]), -1);
    EXPECT_EQ(f[5]->attributeType(), 255);  // the model's member keeps its own "none"
    EXPECT_EQ(GetFieldDefShortName(f[0]), QStringLiteral("Сортамент"));
    EXPECT_EQ(GetFieldDefShortName(f[2]), QStringLiteral("Диаметр"));
    EXPECT_EQ(GetFieldDefFullName(f[2]), QStringLiteral("Диаметр. Размеры"));
    EXPECT_EQ(GetFieldDefShortName(f[3]), QStringLiteral("Спецсимвол (Symbol)#177"));
    EXPECT_EQ(GetFieldDefShortName(f[4]), QStringLiteral("мм"));
    // One number for each field in the order of the layout above. Having a kind does not imply
    // having a picture: "code" is of kind 7 and still gives -1.
    const std::vector<int> pictures = {31, -1, 17, 95, 94, -1};
    for (size_t i = 0; i < f.size(); ++i) EXPECT_EQ(GetFieldDefImageIndex(f[i]), pictures[i]) << i;
}

TEST_F(DesignationTextsTest, EnvironmentOfTheOwner) {
    const auto tu = TEnvironmentList::CreateFor(Document(QStringLiteral("ТУ")));
    const auto sortament = TEnvironmentList::CreateFor(Sortament(QStringLiteral("Круг")));
    const auto other = TEnvironmentList::CreateFor(nullptr);
    ASSERT_EQ(tu->Count(), 8);
    EXPECT_EQ(tu->ItemAt(0)->Caption, QStringLiteral("Типоразмер"));
    EXPECT_EQ(tu->ItemAt(7)->Expression, QStringLiteral("sortamentMaterial.material.gost_MAT.gost.name"));
    // An index past either end gives a null pointer, so callers have to test the result before
    // using it.
    EXPECT_EQ(tu->ItemAt(8), nullptr);
    EXPECT_EQ(tu->ItemAt(-1), nullptr);
    EXPECT_EQ(tu->IndexOfExpression(QStringLiteral("CODE")), 1);
    EXPECT_EQ(tu->IndexOfExpression(QStringLiteral("name")), -1);
    // The old entry shows that the list is replaced: eight captions are left, not nine.
    QStringList captions{QStringLiteral("old")};
    tu->FillStrings(captions);
    EXPECT_EQ(captions.size(), 8);
    EXPECT_EQ(captions[2], QStringLiteral("ТУ.Документ"));
    EXPECT_EQ(sortament->Count(), 0);
    EXPECT_FALSE(tu->FractionForbidden());
    EXPECT_TRUE(sortament->FractionForbidden());
    // Field kinds by owner: attribute 0, property 1, symbol 2, text 3, auxiliary 5.
    const std::vector<std::pair<int, std::vector<bool>>> allowed = {
        {0, {true, false, false}}, {1, {true, true, false}}, {2, {true, false, false}},
        {3, {true, true, false}}, {4, {false, false, false}}, {5, {false, true, false}}};
    // The three flags of a row stand for a document, a sortament and no owner. Without an owner no
    // type is allowed, and the fraction line, type 4, is refused for every owner because it is no
    // field a user may choose.
    for (const auto& [type, expected] : allowed) {
        EXPECT_EQ(tu->AllowsFieldType(type), expected[0]) << type;
        EXPECT_EQ(sortament->AllowsFieldType(type), expected[1]) << type;
        EXPECT_EQ(other->AllowsFieldType(type), expected[2]) << type;
    }
}

// ---- copying and laying out patterns ----

TEST_F(DesignationTextsTest, CopyingIsRefusedBetweenIncompatibleOwners) {
    TPropDef* d = NumberProp(QStringLiteral("d"));
    TPropDef* s = NumberProp(QStringLiteral("s"));
    TSortament* source = Sortament(QStringLiteral("Круг"), {d});
    TSortament* withD = Sortament(QStringLiteral("Круг 2"), {d, s});
    TSortament* withoutD = Sortament(QStringLiteral("Лист"), {s});
    // The auxiliary field the new pattern starts with never blocks a copy.
    EXPECT_EQ(CheckDesignationPatternCopy(source, withoutD), QString());
    // The source now needs d. The auxiliary definition is used beside it but is not demanded of
    // the target, so the sortament with d and s passes and the one with s alone is refused.
    Layout(source->designationPattern(), {Property(d), Property(GetHiddenPropDef(*system))});
    EXPECT_EQ(CheckDesignationPatternCopy(source, withD), QString());
    EXPECT_EQ(CheckDesignationPatternCopy(source, withoutD), QStringLiteral("Отсутствует требуемый набор свойств!"));
    // A document's pattern belongs to another kind of owner than a sortament's and is refused
    // whatever fields it holds.
    EXPECT_EQ(CheckDesignationPatternCopy(source, Document(QStringLiteral("ТУ"))),
              QStringLiteral("Несовместимые типы шаблонов обозначений!"));
    EXPECT_EQ(CheckDesignationPatternCopy(source, source), QStringLiteral("Нельзя копировать шаблон обозначения сам в себя!"));
}

TEST_F(DesignationTextsTest, ACopiedPatternDesignatesAsItsSource) {
    TPropDef* d = NumberProp(QStringLiteral("d"));
    TSortamentEx* original = InstanceWith({Text(QStringLiteral("Круг")), Property(d, QStringLiteral(" "))},
                                          {Attribute(QStringLiteral("typoSizeValue.itemValue"))},
                                          {Attribute(QStringLiteral("sortamentMaterial.material.name"))},
                                          {Text(QStringLiteral("!"))});
    TDesignationPattern* source = DesignationPatternOf(original);
    // Both flags are set on the source alone, so the checks at the end see them on the target only
    // if the copy carried them over.
    source->setDeleteLeadingPrefix(false);
    source->setHideEmptySizes(false);
    TGOST_TU* target = Document(QStringLiteral("ТУ 2"));
    TSortament* sortament = Sortament(QStringLiteral("Круг"));
    TSortamentEx* copy = Instance(target, sortament, TypoSize(sortament, QStringLiteral("20")));
    // Each instance gets its own value 7, because a property field reads the object being
    // designated and copying the pattern brings no values along.
    Number(original, d, 7);
    Number(copy, d, 7);
    CopyDesignationPattern(source, target->designationPattern());
    EXPECT_EQ(BuildDesignation(copy, dmExchange), BuildDesignation(original, dmExchange));
    // The left block gives "Круг" and " 7", the fraction " 20/Сталь 20" from the size and the
    // material, and the right block " !".
    EXPECT_EQ(BuildDesignation(copy, dmPlain), QStringLiteral("Круг 7 20/Сталь 20 !"));
    EXPECT_FALSE(target->designationPattern()->deleteLeadingPrefix());
    EXPECT_FALSE(target->designationPattern()->hideEmptySizes());
    EXPECT_EQ(target->designationPattern()->fieldDef().Count(), 6);  // five fields and the line
}

TEST_F(DesignationTextsTest, LayingOutAnEmptyControlLeavesOneNewField) {
    TSortament* sortament = Sortament(QStringLiteral("Круг"));
    TDesignationPattern* pattern = sortament->designationPattern();
    // The list is copied first, since deleting a field changes the pattern's own list while the
    // loop runs.
    const std::vector<om::Object*> fields = pattern->list(u"fieldDef").items();
    for (om::Object* field : fields) field->deleteObject();
    // A pattern is not left without fields: an empty layout produces one new text field, type 3,
    // in the left block.
    ApplyPatternControl(pattern, {});
    ASSERT_EQ(pattern->fieldDef().Count(), 1);
    EXPECT_EQ(pattern->fieldDef()[0]->fieldType(), 3);
    EXPECT_EQ(LeftSequence(pattern).size(), 1u);
}

TEST_F(DesignationTextsTest, LayingOutAgainKeepsTheSortNumbersAndReplacesTheLine) {
    TSortamentEx* instance = InstanceWith({Text(QStringLiteral("L"))}, {Text(QStringLiteral("T"))},
                                          {Text(QStringLiteral("B"))});
    TDesignationPattern* pattern = DesignationPatternOf(instance);
    // The layout is made of the fields the pattern already has, so laying out moves existing
    // objects and does not create new ones.
    TPatternLayout layout{LeftSequence(pattern), TopSequence(pattern), BottomSequence(pattern), {}};
    // "T" gets the number 9 while it is on top. After the swap it is the bottom field and must
    // still carry 9, so the position in the blocks does not touch the sort number.
    layout.Top[0]->setNumb(9);
    std::swap(layout.Top, layout.Bottom);
    ApplyPatternControl(pattern, layout);
    EXPECT_EQ(BuildDesignation(instance, dmPlain), QStringLiteral("L B/T"));
    EXPECT_EQ(BottomSequence(pattern)[0]->numb(), 9);
    int lines = 0;
    // The comparison adds 1 for each field of type 4. A total of one means that the line of the
    // first layout was removed when the new one was made.
    for (TFieldDef* field : pattern->fieldDef()) lines += field->fieldType() == 4;
    EXPECT_EQ(lines, 1);
}

TEST_F(DesignationTextsTest, EnsuringAPatternMarksItForRecalculation) {
    TGOST_TU* document = Document(QStringLiteral("ТУ"));
    // Documents get a pattern when they are made, so it has to be deleted to reach the state in
    // which ensuring creates one.
    document->designationPattern()->deleteObject();
    ASSERT_EQ(document->designationPattern(), nullptr);
    EnsureDesignationPattern(document);
    TDesignationPattern* pattern = document->designationPattern();
    ASSERT_NE(pattern, nullptr);
    EXPECT_TRUE(pattern->NeedRecalculateDesignations);
    // A second call finds the pattern and leaves it alone, so the pointer stays the same.
    EnsureDesignationPattern(document);
    EXPECT_EQ(document->designationPattern(), pattern);
    // Another owner than a sortament stays queued for the next run of the builder.
    pattern->RecalulateDesignations(false);
    EXPECT_FALSE(pattern->NeedRecalculateDesignations);
}

}  // namespace
}  // namespace materials::propertiestest
