#include "materials/model/space/tests/SpaceFixture.h"

#include "materials/model/BusinessModel.h"
#include "materials/model/space/CatalogEvaluator.h"
#include "platform/objectmodel/ocl/RuntimeModel.h"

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

TEST_P(SpaceEvaluatorTest, LinkObjectsOfAStoredObjectAreFetchedWhenFirstRead) {
    om::Object* material = Create(u"Material");
    for (const char* name : {"first", "second"}) {
        om::Object* substitute = Create(u"Material");
        substitute->set(u"name", QString::fromUtf8(name));
        material->list(u"substitutes").add(substitute);
    }
    persistence->Save();
    const qint64 id = material->dbId();
    // A fresh system, no evaluator, no call before the read: the list comes through the persistence.
    Reopen();
    auto* loaded = static_cast<TMaterial*>(persistence->ObjectsByIds({id}).at(0));
    ASSERT_EQ(loaded->substitutesSubstitution().Count(), 2);
    EXPECT_EQ(loaded->list(u"substitutes").count(), 2);
    std::vector<QString> names;
    for (om::Object* link : loaded->list(u"substitutesSubstitution"))
        names.push_back(link->get(u"substitutes").toObject()->get(u"name").toString());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<QString>{u"first"_qs, u"second"_qs}));
    // Deleting the stored material deletes its stored link objects with it.
    Reopen();
    persistence->ObjectsByIds({id}).at(0)->deleteObject();
    persistence->Save();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BOLD_OBJECT WHERE BOLD_TYPE = %1")
                        .arg(persistence->ClassCode(Class(u"Substitution")))),
              0);
}

// The interpreter of the object system (not only the program's evaluator) reads the database: extents by
// allInstances, and selections by a stored attribute as one bound query, also inside derived members.
TEST_P(SpaceEvaluatorTest, TheRuntimeInterpreterFindsStoredObjects) {
    for (const char* name : {"Сталь 10", "it's", "Сталь 20"}) Create(u"Material")->set(u"name", QString::fromUtf8(name));
    Create(u"UserConfig")->set(u"ID", QStringLiteral("{4DBD5118-AFFD-58BC-B5C8-0015BC48A769}"));
    Create(u"ClassificationDispatcher");
    persistence->Save();
    Reopen();
    om::ocl::RuntimeEvaluator ocl(*system);
    std::vector<QString> sql;
    persistence->OnStatement = [&](const QString& s) { sql.push_back(s); };
    const om::ocl::Variables vars{{QStringLiteral("varArgument"), om::ocl::Value(QStringLiteral("it's"))}};
    const om::ocl::Value found =
        ocl.interpreter().evaluate(QStringLiteral("Material.allInstances->select(name = varArgument)"), {}, vars);
    ASSERT_EQ(found.count(), 1);
    EXPECT_EQ(om::ocl::RuntimeModel::object(found.elements().front().toObject())->get(u"name").toString(), u"it's"_qs);
    ASSERT_EQ(sql.size(), 1u);
    EXPECT_TRUE(sql[0].contains(u"?"_qs));
    EXPECT_FALSE(sql[0].contains(u"it"_qs));
    EXPECT_FALSE(persistence->ExtentLoaded(Class(u"Material")));
    // A derived member with a selection runs its query; the configuration is found without its extent.
    sql.clear();
    om::Object* material = om::ocl::RuntimeModel::object(found.elements().front().toObject());
    om::Object* config = material->get(u"sysConfig").toObject();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(sql.size(), 1u);
    EXPECT_FALSE(persistence->ExtentLoaded(Class(u"UserConfig")));
    // A derived member reading a whole extent loads it.
    om::Object* dispatcher = material->get(u"dispatcher").toObject();
    ASSERT_NE(dispatcher, nullptr);
    EXPECT_FALSE(dispatcher->isNew());
    EXPECT_TRUE(persistence->ExtentLoaded(Class(u"ClassificationDispatcher")));
    // allInstances loads the extent once; later reads are in memory.
    sql.clear();
    EXPECT_EQ(ocl.interpreter().evaluate(QStringLiteral("Material.allInstances->size"), {}).toInteger(), 3);
    EXPECT_TRUE(persistence->ExtentLoaded(Class(u"Material")));
    const size_t loads = sql.size();
    EXPECT_GE(loads, 1u);
    EXPECT_EQ(ocl.interpreter().evaluate(QStringLiteral("Material.allInstances->select(name = 'Сталь 20')->size"), {}).toInteger(), 1);
    EXPECT_EQ(sql.size(), loads);
}

INSTANTIATE_TEST_SUITE_P(Space, SpaceEvaluatorTest, ::testing::ValuesIn(SpaceKinds()), SpaceKindName);

}  // namespace
}  // namespace materials::spacetest
