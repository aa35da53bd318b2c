// Access categories stored in a catalog database of the test's own, on SQLite and PostgreSQL: what one session made
// is what the next one's windows show and filter by, and an empty catalog can get its first group.

#include "materials/admin/AdminBinding.h"
#include "materials/admin/AdminCategoryWindows.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/core/tests/CatalogDatabaseFixture.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/model/AdminCategories.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"

namespace materials::admintest {
namespace {

class CategoriesDatabaseTest : public catalogtest::CatalogDatabaseTest {
protected:
    // One start of the program in small. Members are destroyed in reverse order, so the catalog
    // space and the admin binding go before the object space they were built on; keep the
    // declarations in this order.
    struct Session {
        std::unique_ptr<TObjectSpace> objectSpace;
        std::unique_ptr<TAdminBinding> admin;
        std::unique_ptr<TCatalogSpace> space;
        om::System& System() { return *objectSpace->GetSystem(); }
    };
    void SetUp() override {
        // The base class here is the database fixture, so the application object has to be asked
        // for explicitly, before the base set-up and before any actions are made.
        catalogtest::CatalogFixture::EnsureApplication();
        CatalogDatabaseTest::SetUp();
    }
    std::unique_ptr<Session> Open() {
        auto session = std::make_unique<Session>();
        session->objectSpace = std::make_unique<TObjectSpace>();
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed connection is
        // reported with its error text and Open goes on.
        EXPECT_TRUE(Connect(*session->objectSpace)) << GetCoreObject().ErrorText().toStdString();
        session->admin = std::make_unique<TAdminBinding>(*session->objectSpace);
        session->space = std::make_unique<TCatalogSpace>(session->System(), &session->objectSpace->Evaluator()->model());
        session->space->SetUndoManager(session->objectSpace->UndoManager());
        return session;
    }
    // Flattens the tree in display order, a parent before its children. Each level of the
    // recursion adds two spaces, so a category in a top group gets two and one a level deeper
    // would get four.
    static QStringList Names(const std::vector<TAdmTreeNode>& nodes) {
        QStringList names;
        for (const TAdmTreeNode& node : nodes) {
            names << AdmElementName(node.Element);
            for (const QString& below : Names(node.Children)) names << QStringLiteral("  ") + below;
        }
        return names;
    }
};

TEST_P(CategoriesDatabaseTest, TheFirstGroupOfAnEmptyCatalogAndWhatTheNextSessionShowsAndFilters) {
    {
        // The inner block closes the first session before the second opens, so what the second one
        // sees can come from the database alone.
        std::unique_ptr<Session> first = Open();
        TAdmCategoriesLogic logic(*first->space, true, false, {});
        std::vector<QString> names{QStringLiteral("Доступ"), QStringLiteral("Секретно")};
        size_t next = 0;
        // Stands in for the editor window and hands out the names in order: the first addition
        // becomes Доступ, the second Секретно. There are two names for two additions, so a further
        // one needs another name.
        logic.RunEditor = [&](int mode, om::Object* element) {
            EXPECT_EQ(mode, aemAdd);
            element->set(u"name", names[next++]);
            return true;
        };
        ASSERT_TRUE(logic.Tree().empty());
        ASSERT_TRUE(logic.Action(QStringLiteral("ActionNewGroup"))->isEnabled()) << "an empty catalog gets its first group";
        EXPECT_FALSE(logic.Action(QStringLiteral("ActionNewCategory"))->isEnabled());
        logic.Action(QStringLiteral("ActionNewGroup"))->trigger();
        ASSERT_EQ(Names(logic.Tree()), QStringList{"Доступ"});
        // The selected group becomes the parent of the new category; it is also what makes that
        // command usable, since it was disabled while the catalog was empty.
        logic.SetSelection({logic.Tree().front().Element});
        logic.Action(QStringLiteral("ActionNewCategory"))->trigger();
        EXPECT_EQ(Names(logic.Tree()), (QStringList{"Доступ", "  Секретно"}));
        // With a group there, nothing selected makes no second top-level group.
        logic.SetSelection({});
        EXPECT_FALSE(logic.Action(QStringLiteral("ActionNewGroup"))->isEnabled());

        om::Object* steels = CreateTreeElement(first->System(), QStringLiteral("MaterialGroup"), QStringLiteral("Стали"), nullptr);
        om::Object* steel = CreateTreeElement(first->System(), QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
        CreateTreeElement(first->System(), QStringLiteral("Material"), QStringLiteral("Сталь 45"), steels);
        auto* secret = ModelCast<TAdmCategory>(logic.Tree().front().Children.front().Element);
        // Сталь 20 gets the category and Сталь 45 does not, so the filter at the end has one
        // material to keep and one to hide.
        AddAdmCategoryHaving(ModelCast<TSelectedAbleObject>(steel), secret, false);
        logic.Ok();
        logic.Finish();
        // The changes have to be written before the block ends, as the next session has its own
        // object space and shares no objects with this one.
        first->objectSpace->UpdateDatabase();
    }
    // The next start reads the groups and the categories from the database.
    std::unique_ptr<Session> next = Open();
    TAdmCategoriesLogic logic(*next->space, false, true, {});
    EXPECT_EQ(Names(logic.Tree()), (QStringList{"Доступ", "  Секретно"}));
    TAdmCategoryFilterLogic filter(*next->space);
    const std::vector<TAdmTreeNode> tree = filter.Tree();
    ASSERT_EQ(Names(tree), (QStringList{"Доступ", "  Секретно"}));
    // Toggle works on the choice that Begin has loaded, and Apply hands it to the model; without
    // Apply the visibility below would not change.
    filter.Begin();
    filter.Toggle(tree.front().Children.front().Element);
    filter.Apply();
    QStringList visible;
    // The list holds both materials whatever the filter says; the derived visible property is what
    // tells them apart.
    for (om::Object* material : next->space->EvaluateList(QStringLiteral("Material.allInstances"), nullptr))
        if (material->get(u"visible").toBool()) visible << TextOf(material, u"name");
    EXPECT_EQ(visible, QStringList{"Сталь 20"});
}

// The tests of the class run once for each database kind that the generator supplies, with the
// kind in the test's name.
INSTANTIATE_TEST_SUITE_P(Kinds, CategoriesDatabaseTest, sqltest::SqlTestKinds(), sqltest::SqlTestKindName);

}  // namespace
}  // namespace materials::admintest
