/*
 * Checks the fingerprints of model objects: derivedHash gives them as hex text, GetObjectHash and
 * GetObjectListHash as signed 64-bit numbers. Cases take a hash, change one member and hash again;
 * an equal result shows that the member is left out, a different one that it counts. The instance
 * cases start from a helper that builds two instances with equal designations, and the duplicate
 * search is held against the same fingerprints. Two cases go down to the bytes and rebuild the
 * expected checksum by hand.
 */
#include "materials/foundation/Crc64.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/ObjectHash.h"
#include "materials/model/tests/ModelTestFixture.h"

#include <QRegularExpression>

using namespace materials;
using materials::testing::ModelBehaviourFixture;

namespace {

class ModelObjectHashTest : public ModelBehaviourFixture {
protected:
    // Two instances of one sortament material whose pattern shows the property D.
    struct Pair {
        TSortamentEx* first;
        TSortamentEx* second;
        TPropDef* designation;
        // Both instances have a value for it, but no field of the pattern refers to it, so a
        // change there leaves the instance hash alone.
        TPropDef* other;
    };
    // Both instances share one link and one typo-size and carry equal values, so their
    // fingerprints start out equal and each test needs to change only what it is about.
    Pair instancesOfOneSortamentMaterial() {
        auto* material = make<TMaterial>();
        auto* sortament = make<TSortament>();
        material->sortament().Add(sortament);
        // Adding the sortament to the material creates the link object between them, so index 0
        // exists only after the Add above.
        TSortamentMaterial* link = material->SortamentMaterial()[0];
        auto* tu = make<TGOST_TU>();
        link->setGost_TU(tu);
        auto* d = make<TPropDef>();
        auto* other = make<TPropDef>();
        // A new TGOST_TU already has a pattern with one field; giving that field type 1 and a
        // definition makes it show the property.
        TFieldDef* field = tu->designationPattern()->fieldDef()[0];
        field->setFieldType(1);
        field->setPropDef(d);
        TTypoSizeValue* size = sortament->typoSizeValue()[0];
        Pair pair{nullptr, nullptr, d, other};
        for (TSortamentEx** instance : {&pair.first, &pair.second}) {
            *instance = make<TSortamentEx>();
            (*instance)->setSortamentMaterial(link);
            (*instance)->setTypoSizeValue(size);
            for (TPropDef* propDef : {d, other}) {
                auto* value = make<TPropValue>();
                value->setPropDef(propDef);
                value->setPropHavingObject(*instance);
                // With format type 4 the value's text goes into its hash, which is what the
                // duplicate test later changes.
                value->setFormatType(4);
                value->setTextValue(QStringLiteral("12"));
            }
        }
        return pair;
    }
};

TEST_F(ModelObjectHashTest, NamedObjectHashesItsNameAndAZeroByte) {
    auto* processing = make<TProcessing>();
    processing->setName(QStringLiteral("a"));
    EXPECT_EQ(processing->derivedHash(), u"289FD332109EA4D1");
    // The explicit length keeps the zero byte; built from the literal alone, the array would stop
    // before it and hold only "a".
    EXPECT_EQ(CheckSumToHex(Crc64(QByteArray("a\0", 2))), u"289FD332109EA4D1");
    processing->setName(QStringLiteral("b"));
    EXPECT_NE(processing->derivedHash(), u"289FD332109EA4D1");
}

TEST_F(ModelObjectHashTest, FingerprintIsAlwaysSixteenUpperCaseDigits) {
    static const QRegularExpression hex(QStringLiteral("^[0-9A-F]{16}$"));
    const Pair pair = instancesOfOneSortamentMaterial();
    // The list includes an instance with neither link nor typo-size, so incomplete objects must
    // give a full-length fingerprint too.
    for (om::Object* o : std::initializer_list<om::Object*>{make<TMeasurementUnit>(), make<TMaterial>(), pair.first,
                                                            make<TSortamentEx>(), make<TConfigKey>()})
        EXPECT_TRUE(hex.match(static_cast<TBusinessClassesRoot*>(o)->derivedHash()).hasMatch());
    // Sixteen F digits are -1 read as a signed 64-bit number, the same result that a null object
    // and an empty list give.
    EXPECT_EQ(make<TMeasurementUnit>()->derivedHash(), u"FFFFFFFFFFFFFFFF");
    EXPECT_EQ(GetObjectHash(nullptr), -1);
}

TEST_F(ModelObjectHashTest, InstancesDifferingOutsideTheirDesignationAreDuplicates) {
    const Pair pair = instancesOfOneSortamentMaterial();
    pair.first->setName(QStringLiteral("one"));
    pair.second->setName(QStringLiteral("two"));
    FindPropValue(pair.second, pair.other, QString())->setTextValue(QStringLiteral("other"));
    EXPECT_EQ(pair.first->derivedHash(), pair.second->derivedHash());
    // The search returns the other instance with the same fingerprint, not the one it was asked
    // about.
    EXPECT_EQ(FindDuplicateSortamentEx(pair.first), pair.second);
    // A change of a designation value rehashes its value and the instance that owns it.
    TPropValue* shown = FindPropValue(pair.second, pair.designation, QString());
    // Kept as a copy, because the next line makes the value compute a new hash.
    const QString valueHash = shown->derivedHash();
    shown->setTextValue(QStringLiteral("14"));
    EXPECT_NE(shown->derivedHash(), valueHash);
    EXPECT_NE(pair.first->derivedHash(), pair.second->derivedHash());
    EXPECT_EQ(FindDuplicateSortamentEx(pair.first), nullptr);
    // An instance without typo-size still has a fingerprint.
    pair.second->setTypoSizeValue(nullptr);
    EXPECT_EQ(pair.second->derivedHash().size(), 16);
}

// The two values agree in origin (1) and differ in minimum (1 and 2). Format 1 writes no minimum,
// so the hashes match; formats 2 and 3 write it, so they differ.
TEST_F(ModelObjectHashTest, ValueHashWritesOnlyTheNumbersOfItsFormat) {
    auto* a = make<TPropValue>();
    auto* b = make<TPropValue>();
    for (TPropValue* v : {a, b}) v->setBu_Origin(1);
    a->setBu_Min(1);
    b->setBu_Min(2);
    for (qint32 type : {1, 2, 3}) {
        a->setFormatType(type);
        b->setFormatType(type);
        if (type == 1) EXPECT_EQ(GetObjectHash(a), GetObjectHash(b));
        else EXPECT_NE(GetObjectHash(a), GetObjectHash(b)) << type;
    }
}

// A field of type 4 ignores prefix and expression. Type 5 still ignores the expression but does
// write the prefix, and the rebuilt stream shows exactly what goes in.
TEST_F(ModelObjectHashTest, FieldOfTheLineWritesOnlyItsTypeAndLocation) {
    auto* pattern = make<TDesignationPattern>();
    TFieldDef* field = pattern->fieldDef()[0];
    field->setFieldType(4);
    const std::int64_t line = GetObjectHash(field);
    field->setPrefix(QStringLiteral("x"));
    field->setExpression(QStringLiteral("y"));
    EXPECT_EQ(GetObjectHash(field), line);
    field->setFieldType(5);
    const std::int64_t hidden = GetObjectHash(field);
    field->setExpression(QStringLiteral("z"));
    EXPECT_EQ(GetObjectHash(field), hidden);
    // The checksum runs over the bytes in order, so these writes must keep the order and the types
    // the hash uses. The prefix is still the "x" set while the field had type 4.
    TDataStream expected;
    expected.WriteInteger(5);
    expected.WriteString(field->location());
    expected.WriteString(QStringLiteral("HiddenPropDef"));
    expected.WriteString(QStringLiteral("x"));
    expected.WriteInteger(field->options());
    EXPECT_EQ(hidden, expected.GetCheckSum());
}

TEST_F(ModelObjectHashTest, ListHashFollowsOrderAndMaterialFollowsItsDescription) {
    auto* a = make<TMaterial>();
    auto* b = make<TMaterial>();
    a->setName(QStringLiteral("a"));
    b->setName(QStringLiteral("b"));
    const std::int64_t ab = GetObjectListHash({a, b});
    EXPECT_EQ(GetObjectListHash({a, b}), ab);
    EXPECT_NE(GetObjectListHash({b, a}), ab);
    EXPECT_EQ(GetObjectListHash({}), -1);
    // The material's own members stay the same from here on except for the link; the last change
    // is made on the description alone and must still reach the material's hash.
    const QString before = a->derivedHash();
    auto* description = make<TDescription>();
    description->setStrings(QByteArray("text"));
    a->setDescription(description);
    EXPECT_NE(a->derivedHash(), before);
    const QString described = a->derivedHash();
    description->setStrings(QByteArray("other"));
    EXPECT_NE(a->derivedHash(), described);
}

TEST_F(ModelObjectHashTest, ConfigKeyHashesItsChildren) {
    auto* key = make<TConfigKey>();
    const QString empty = key->derivedHash();
    // OpenKey creates the missing child, while GetKey below finds the same child again, so the
    // second change touches only data one level down.
    key->OpenKey(QStringLiteral("a"))->setData(QStringLiteral("1"));
    const QString one = key->derivedHash();
    EXPECT_NE(one, empty);
    key->GetKey(QStringLiteral("a"))->setData(QStringLiteral("2"));
    EXPECT_NE(key->derivedHash(), one);
}

}  // namespace
