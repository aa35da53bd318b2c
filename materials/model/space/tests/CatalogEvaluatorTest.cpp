#include "materials/model/space/tests/SpaceFixture.h"

#include "materials/model/space/CatalogEvaluator.h"

namespace materials::spacetest {
namespace {

class SpaceEvaluatorTest : public SpaceTest {};

TEST_P(SpaceEvaluatorTest, SelectionOfAnExtentByAValueRunsAsABoundQuery) {
    for (const char* id : {"alpha", "beta", "it's"}) Create(u"UserConfig")->set(u"ID", QString::fromUtf8(id));
    persistence->Save();
    Reopen();
    TCatalogEvaluator ocl(*system, *persistence);
    std::vector<QString> sql;
    persistence->OnStatement = [&](const QString& s) { sql.push_back(s); };
    const om::ocl::Value found = ocl.Evaluate(QStringLiteral("UserConfig.allInstances->select(id='beta')->first"));
    ASSERT_TRUE(found.isObject());
    EXPECT_EQ(om::ocl::RuntimeModel::object(found.toObject())->get(u"ID").toString(), u"beta"_qs);
    EXPECT_EQ(ocl.QueryEvaluations(), 1);
    ASSERT_EQ(sql.size(), 1u);
    EXPECT_FALSE(sql[0].contains(u"beta"_qs));
    EXPECT_FALSE(persistence->ExtentLoaded(Class(u"UserConfig")));
    // A variable holds outside text; it is bound like a literal.
    om::ocl::Variables vars{{QStringLiteral("varKey"), om::ocl::Value(QStringLiteral("it's"))}};
    EXPECT_EQ(ocl.Evaluate(QStringLiteral("UserConfig.allInstances->select(id=varKey)"), {}, vars).count(), 1);
    // Other expressions go to the interpreter, which loads the extent.
    EXPECT_EQ(ocl.Evaluate(QStringLiteral("UserConfig.allInstances->size")).toInteger(), 3);
    EXPECT_TRUE(persistence->ExtentLoaded(Class(u"UserConfig")));
    EXPECT_EQ(ocl.QueryEvaluations(), 2);
}

TEST_P(SpaceEvaluatorTest, LinkObjectsAreReadWithTheirRole) {
    om::Object* sortament = Create(u"Sortament");
    for (int i = 0; i < 2; ++i) sortament->list(u"material").add(Create(u"Material"));
    persistence->Save();
    const qint64 id = sortament->dbId();
    Reopen();
    TCatalogEvaluator ocl(*system, *persistence);
    om::Object* loaded = persistence->ObjectsByIds({id}).at(0);
    EXPECT_EQ(ocl.Evaluate(QStringLiteral("SortamentMaterial->size"), om::ocl::RuntimeModel::value(loaded)).toInteger(), 2);
    Reopen();
    loaded = persistence->ObjectsByIds({id}).at(0);
    persistence->EnsureLinkObjects(*loaded, loaded->memberInfo(u"SortamentMaterial"));
    EXPECT_EQ(loaded->list(u"SortamentMaterial").count(), 2);
}

INSTANTIATE_TEST_SUITE_P(Space, SpaceEvaluatorTest, ::testing::ValuesIn(SpaceKinds()), SpaceKindName);

}  // namespace
}  // namespace materials::spacetest
