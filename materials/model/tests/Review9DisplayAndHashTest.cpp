#include "materials/foundation/DecimalSeparator.h"
#include "materials/model/ObjectHash.h"
#include "materials/model/tests/ModelTestFixture.h"

using namespace materials;
using materials::testing::ModelBehaviourFixture;

namespace {

class ModelReview9Test : public ModelBehaviourFixture {
protected:
    ModelReview9Test() { SetDecimalSeparator(u','); }
    TPropValue* review9ValueOf(TPropHavingObject* owner, qint32 propType, qint32 formatType) {
        auto* propDef = make<TPropDef>();
        propDef->setPropType(propType);
        auto* value = make<TPropValue>();
        value->setPropDef(propDef);
        value->setPropHavingObject(owner);
        value->setFormatType(formatType);
        return value;
    }
};

// The hint cuts as many characters as the prefix and suffix have, without comparing them: a suffix of two
// characters takes two off the end, so a cut by one character (or by a fixed width) shows here.
TEST_F(ModelReview9Test, HintOfSizeCutsThePrefixAndSuffixByTheirLengths) {
    TPropValue* value = review9ValueOf(make<TTypoSizeValue>(), 0, 1);
    value->setPrefix(QStringLiteral("M"));
    value->setSuffix(QStringLiteral("мм"));
    value->setBu_Origin(12.5);
    EXPECT_EQ(value->format(), u"M12,5мм");
    EXPECT_EQ(value->hintOfSize(), u"12,5");
    value->setPrefix(QStringLiteral("Ø"));
    value->setSuffix(QStringLiteral("xy"));
    EXPECT_EQ(value->hintOfSize(), u"12,5");
}

TEST_F(ModelReview9Test, SetOfThreeMembersJoinsTheirCanonicalTextsWithoutBlanks) {
    auto* propDef = make<TPropDef>();
    propDef->setPropType(4);
    for (const char* code : {"A", "B", "C"}) propDef->items().AddNew()->setCode(QString::fromLatin1(code));
    TPropValue* value = review9ValueOf(make<TMaterial>(), 4, 7);
    value->setPropDef(propDef);
    value->AssignFromTemplate(QStringLiteral("[A],[B],[C]"), nullptr);
    ASSERT_EQ(value->propSubValue().Count(), 3);
    EXPECT_EQ(value->format(), u"[A],[B],[C]");
}

// A field of the line kind writes its type and location and nothing else, so its prefix and options do not count.
TEST_F(ModelReview9Test, LineFieldChecksumIgnoresItsOptions) {
    auto* pattern = make<TDesignationPattern>();
    TFieldDef* field = pattern->fieldDef()[0];
    field->setFieldType(4);
    TDataStream expected;
    expected.WriteInteger(4);
    expected.WriteString(field->location());
    EXPECT_EQ(GetObjectHash(field), expected.GetCheckSum());
    field->setOptions(field->options() + 7);
    field->setPrefix(QStringLiteral("p"));
    EXPECT_EQ(GetObjectHash(field), expected.GetCheckSum());
    // Any other kind writes its options.
    field->setFieldType(0);
    const std::int64_t plain = GetObjectHash(field);
    field->setOptions(field->options() + 1);
    EXPECT_NE(GetObjectHash(field), plain);
}

}  // namespace
