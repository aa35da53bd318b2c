// The codifier through an object space connected to a catalog database of the test's own, on SQLite and on
// PostgreSQL: the topics made at activation, and codes that survive a save and a reload.

#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/core/tests/CatalogDatabaseFixture.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/ModelCast.h"
#include "materials/services/UndoManager.h"
#include "materials/space/CatalogMapping.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"
#include "materials/sql/tests/SqlTestDatabase.h"
#include "materials/modules/codification/Codification.h"
#include "materials/modules/codification/CodificationBinding.h"

namespace materials::modulestest {
namespace {

// Runs the codifier against a real database, once for each database kind of the instantiation
// below. SetUp connects an object space with the codification binding already in place, the tests
// change the model through that space, and they check the outcome after a reload or directly by
// SQL.
class CodificationDatabaseTest : public catalogtest::CatalogDatabaseTest {
protected:
    void SetUp() override {
        CatalogDatabaseTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked here
        // before anything connects.
        if (IsSkipped()) return;
        objectSpace = std::make_unique<TObjectSpace>();
        // Made before Connect, so that the binding is there when the space is activated and the
        // topics get stored.
        codification = std::make_unique<TCodificationBinding>(*objectSpace);
        ASSERT_TRUE(Connect(*objectSpace)) << GetCoreObject().ErrorText().toStdString();
    }
    void TearDown() override {
        // The binding was built on a reference to the space, so it goes first.
        codification.reset();
        objectSpace.reset();
    }
    om::System& System() { return *objectSpace->GetSystem(); }
    // Answers null unless exactly one object of the class exists, so a lost or doubled object
    // fails the caller's check. The cast is unchecked: cls has to name the class T.
    template <class T> T* Only(const char16_t* cls) {
        const std::vector<om::Object*> all = AllObjectsOf(System(), cls);
        return all.size() == 1 ? static_cast<T*>(all.front()) : nullptr;
    }

    std::unique_ptr<TObjectSpace> objectSpace;
    std::unique_ptr<TCodificationBinding> codification;
};

// The rows are counted in the database, not in the loaded model. If the second activation stored
// the topics again, the count would rise above 3.
TEST_P(CodificationDatabaseTest, TheTopicsAreStoredAtTheFirstActivationAndNotAgain) {
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM CODIFICATIONTOPIC")), 3);
    ASSERT_TRUE(objectSpace->Reload());
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM CODIFICATIONTOPIC")), 3);
    EXPECT_EQ(FindCodificationTopic(System(), ctTypoSize)->name(), QStringLiteral("Типоразмер"));
}

// Builds one coded instance whose code has three segments: "A1" from the group, "01" from the
// material's table and "07" from the typo-size. After the reload the object is looked up anew, so
// the checks read what came back from the database.
TEST_P(CodificationDatabaseTest, CodesSurviveASaveAndAReload) {
    om::System& system = System();
    objectSpace->UndoManager()->Start();
    om::Object* steels = CreateTreeElement(system, QStringLiteral("MaterialGroup"), QStringLiteral("Стали"), nullptr);
    auto* steel = ModelCast<TMaterial>(CreateTreeElement(system, QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels));
    om::Object* rounds = CreateTreeElement(system, QStringLiteral("SortamentGroup"), QStringLiteral("Круги"), nullptr);
    auto* round = ModelCast<TSortament>(CreateTreeElement(system, QStringLiteral("Sortament"), QStringLiteral("Круг"), rounds));
    om::Object* size = CreateTypoSize(system, round, QStringLiteral("10"));
    // The instance ties the steel and the typo-size together, so this one native object leads to
    // both the "01" and the "07" segment.
    auto* instance = ModelCast<TSortamentEx>(
        CreateSortamentEx(system, EnsureSortamentMaterial(round, steel), size, QStringLiteral("Круг 10"), 0));

    auto* attribute = system.create<TCodificationAttribute>();
    attribute->setName(QStringLiteral("Марка"));
    attribute->setCodificationTopic(FindCodificationTopic(system, ctMaterial));
    auto* table = system.create<TCodificationTable>();
    table->setName(QStringLiteral("Марки"));
    table->setAttribute(attribute);
    table->setCodeSize(2);
    AddCodificationCode(SubObjectEntry(table, steel, true), attribute->items()[0], QStringLiteral("01"));
    auto* codeTemplate = system.create<TCodificationTemplate>();
    codeTemplate->setName(QStringLiteral("Прокат"));
    TCodificationTemplateItem* materialItem = codeTemplate->items().AddNew();
    materialItem->setNum(0);
    materialItem->setCodificationTable(table);
    // This item gets no table. Its number 1 places it after the material item, and the typo-size
    // code set below fills its segment.
    codeTemplate->items().AddNew()->setNum(1);
    auto* group = system.create<TCodificationGroup>();
    group->setName(QStringLiteral("Прокат"));
    group->setCode(QStringLiteral("A1"));
    group->setTemplate(codeTemplate);
    auto* coded = system.create<TCodificationObject>();
    coded->setCodificationGroup(group);
    coded->setNativeObject(instance);
    // With false the entry made above is looked up; its first code is the "01" just added.
    AttachCodificationCode(coded, materialItem, SubObjectEntry(table, steel, false)->CodificationCode()[0]);
    // The first typo-size code of a catalog without the typo-size attribute.
    SetTypoSizeCode(ModelCast<TTypoSizeValue>(size), QStringLiteral("07"));
    EXPECT_EQ(coded->delimitedFullCode(), QStringLiteral("A1.01.07"));
    // Writes the composed code, without delimiters, into the instance itself; after the reload it
    // is read back as persistentCodificationCode, "A10107".
    instance->SetCode(coded->fullCode());
    // Closes the change begun by Start; it has to come before Reload, which reads the stored
    // state.
    objectSpace->UndoManager()->Commit();

    ASSERT_TRUE(objectSpace->Reload());
    auto* reloaded = Only<TCodificationObject>(u"CodificationObject");
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->delimitedFullCode(), QStringLiteral("A1.01.07"));
    EXPECT_EQ(GetCodificationState(reloaded), csComplete);
    EXPECT_EQ(reloaded->nativeObject()->persistentCodificationCode(), QStringLiteral("A10107"));
    // The whole code is passed, not just the group's part: "A10107" has to lead to the group whose
    // own code is "A1".
    EXPECT_EQ(FindCodificationGroupByCode(System(), QStringLiteral("A10107")), reloaded->codificationGroup());
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM CODIFICATIONTABLE WHERE STATUS=1")), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CodificationDatabaseTest, sqltest::SqlTestKinds(), sqltest::SqlTestKindName);

}  // namespace
}  // namespace materials::modulestest
