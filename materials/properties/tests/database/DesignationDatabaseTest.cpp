// Designations built by the engine are stored like any other value: saved and read back they are the same, on
// SQLite and on PostgreSQL.

#include "materials/model/BusinessModel.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/ModelServices.h"
#include "materials/space/CatalogEvaluator.h"
#include "materials/space/tests/SpaceFixture.h"
#include "materials/properties/DesignationBuilder.h"
#include "materials/properties/DesignationPatterns.h"
#include "materials/properties/Designations.h"
#include "materials/properties/PropertiesBinding.h"

#include <map>

namespace materials::spacetest {
namespace {

// The fixture ties the designation services and an evaluator to the system and persistence of the
// base fixture, so both have to exist before Bind and the evaluator has to go before they do.
class DesignationDatabaseTest : public SpaceTest {
protected:
    void SetUp() override {
        SpaceTest::SetUp();
        Bind();
    }
    void TearDown() override {
        evaluator.reset();
        SpaceTest::TearDown();
    }
    // Called from SetUp and again after Reopen, because the services and the evaluator belong to
    // the system they were given and have to be made anew for the reopened one.
    void Bind() {
        InstallDesignationServices(*system);
        evaluator = std::make_unique<TCatalogEvaluator>(*system, *persistence);
    }

    std::unique_ptr<TCatalogEvaluator> evaluator;
};

// Builds four angle sizes from a pattern b, "x" b, "x" t, saves them, reopens the database and
// compares what is loaded with what was built.
TEST_P(DesignationDatabaseTest, RebuiltDesignationsReadBackTheSame) {
    auto* width = system->create<TPropDef>();
    width->setName(QStringLiteral("b"));
    width->setPropType(0);
    auto* thickness = system->create<TPropDef>();
    thickness->setName(QStringLiteral("t"));
    thickness->setPropType(0);
    auto* sortament = system->create<TSortament>();
    sortament->setName(QStringLiteral("Уголок"));
    sortament->list(u"propDef").add(width);
    sortament->list(u"propDef").add(thickness);
    TDesignationPattern* pattern = sortament->designationPattern();
    std::vector<TFieldDef*> fields;
    // The width stands in the pattern twice, so b = 63 and t = 5.5 give "63" + "x63" + "x5,5".
    for (const auto& [prop, prefix] : std::vector<std::pair<TPropDef*, QString>>{
             {width, QString()}, {width, QStringLiteral("x")}, {thickness, QStringLiteral("x")}}) {
        auto* field = system->create<TFieldDef>();
        field->setDesignationPattern(pattern);
        field->setFieldType(1);
        field->setPropDef(prop);
        field->setPrefix(prefix);
        fields.push_back(field);
    }
    // Fields of type 5 that the pattern already holds are removed, so that they add nothing to the
    // three fields made above.
    for (om::Object* old : pattern->list(u"fieldDef").items())
        if (static_cast<TFieldDef*>(old)->fieldType() == 5) old->deleteObject();
    ApplyPatternControl(pattern, {fields, {}, {}, {}});
    const std::vector<std::pair<double, double>> sizes = {{25, 3}, {50, 5}, {63, 5.5}, {100, 8}};
    for (const auto& [b, t] : sizes) {
        TTypoSizeValue* size = AddTypoSizeValue(sortament, false);
        // Values are matched by their definition, so the test does not depend on the order in
        // which a size lists them.
        for (TPropValue* value : size->propValue()) {
            if (value->propDef() == width) value->setBu_Origin(b);
            if (value->propDef() == thickness) value->setBu_Origin(t);
        }
    }
    GetDesignationBuilder().AddObject(sortament);
    // The rebuild has to come before the texts are copied into the map below, since it makes the
    // designations being compared.
    TDesignationRebuild().Rebuild(TDesignationRebuild::TypoSizesOf({sortament}));
    GetDesignationBuilder().Clear();
    // Keyed by item key, the comparison does not depend on the order in which the sizes are
    // loaded.
    std::map<QString, QString> built;
    for (TTypoSizeValue* size : sortament->typoSizeValue()) built[size->itemKey()] = size->itemValue();
    // Sizes without a key would fall together into one entry and hide each other, so an empty key
    // fails the test.
    EXPECT_EQ(built.count(QString()), 0u);
    persistence->Save();

    evaluator.reset();  // before the system it serves
    Reopen();
    Bind();
    std::map<QString, QString> read;
    for (om::Object* object : persistence->LoadExtent(Class(u"TypoSizeValue"))) {
        auto* size = static_cast<TTypoSizeValue*>(object);
        read[size->itemKey()] = size->itemValue();
        // Built again from what was read, the designation comes out the same.
        EXPECT_EQ(BuildDesignation(size, dmPlain), size->itemValue());
    }
    EXPECT_EQ(read, built);
    std::set<QString> values;
    for (const auto& [key, value] : read) values.insert(value);
    // One designation is checked literally, because two equal maps could both hold wrong text. The
    // number 5.5 must come out with a decimal comma.
    EXPECT_TRUE(values.count(QStringLiteral("63x63x5,5"))) << values.size();
}

INSTANTIATE_TEST_SUITE_P(Databases, DesignationDatabaseTest, ::testing::ValuesIn(SpaceKinds()), SpaceKindName);

}  // namespace
}  // namespace materials::spacetest
