// A catalog shared with other programs, on SQLite and PostgreSQL: keys of the user's configuration that another
// program made meanwhile are found, not made twice; a list whose rows the catalog cannot give says so.

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/core/ExpressionListModel.h"
#include "materials/catalog/core/tests/CatalogDatabaseFixture.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/foundation/ConnectionString.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/RegistryConfig.h"
#include "materials/sql/CatalogDatabase.h"
#include "materials/space/CatalogEvaluator.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"
#include "materials/foundation/Tracer.h"
#include "materials/model/BusinessModel.h"
#include "materials/services/UndoManager.h"
#include "materials/space/CatalogMapping.h"
#include "platform/testing/OwnDataHome.h"
#include "platform/testing/Servers.h"

#include <QFile>
#include <QScopeGuard>

namespace materials::catalogtest {
namespace {

class SharedCatalogTest : public CatalogDatabaseTest {};

// The group "Стали" with the material "Сталь 20", stored; the group.
om::Object* StoreSteels(TObjectSpace& objectSpace) {
    om::Object* group = objectSpace.GetSystem()->create(u"MaterialGroup");
    group->set(u"name", QStringLiteral("Стали"));
    om::Object* material = objectSpace.GetSystem()->create(u"Material");
    material->set(u"name", QStringLiteral("Сталь 20"));
    material->set(u"partOf", om::Value(group));
    objectSpace.UpdateDatabase();
    return group;
}

// Two programs of one user: the first has read the user's keys at its start, the second makes "\properties\bind"
// and saves it; read again, the first finds that key and makes no second one.
TEST_P(SharedCatalogTest, KeysAnotherProgramMadeAreFoundOnceReadAgain) {
    TObjectSpace first;
    ASSERT_TRUE(Connect(first)) << GetCoreObject().ErrorText().toStdString();
    TRegistryConfig registry(*first.GetSystem(), first.GetUserConfig(), [&first] { first.UpdateDatabase(); });
    registry.OpenKey(QStringLiteral("\\sortamentExDrawing"));
    {
        TObjectSpace second;
        ASSERT_TRUE(Connect(second)) << GetCoreObject().ErrorText().toStdString();
        TRegistryConfig other(*second.GetSystem(), second.GetUserConfig());
        other.OpenKey(QStringLiteral("\\properties\\bind\\LEN"));
        other.WriteString(QStringLiteral("unit"), QStringLiteral("M"));
        second.UpdateDatabase();
    }
    registry.Reread();
    registry.OpenKey(QStringLiteral("\\properties\\bind\\LEN"));
    EXPECT_EQ(registry.ReadString(QStringLiteral("unit"), QString()), QStringLiteral("M"));
    registry.Flush();
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM CONFIGKEY WHERE ID = 'properties'")), 1);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM CONFIGKEY WHERE ID = 'unit'")), 1);
}

// A list whose table cannot be read shows no rows and says so once, naming the catalog: a damaged table is not a
// table without rows.
TEST_P(SharedCatalogTest, AListTheCatalogCannotGiveIsToldOnceNamingTheCatalog) {
    {
        TObjectSpace writer;
        ASSERT_TRUE(Connect(writer)) << GetCoreObject().ErrorText().toStdString();
        StoreSteels(writer);
    }
    TObjectSpace objectSpace;
    ASSERT_TRUE(Connect(objectSpace)) << GetCoreObject().ErrorText().toStdString();
    TCatalogSpace space(*objectSpace.GetSystem(), &objectSpace.Evaluator()->model());
    const std::vector<om::Object*> groups = space.EvaluateList(QStringLiteral("MaterialGroup.allInstances"), nullptr);
    ASSERT_EQ(groups.size(), 1u);
    ExecuteStatement(connection_, QStringLiteral("ALTER TABLE MATERIAL RENAME TO MATERIAL_GONE"));
    TExpressionListModel list(space, QStringLiteral("parts"));
    list.SetRoot(groups.front());
    CatalogFixture::ProcessEvents();
    EXPECT_EQ(list.Count(), 0);
    list.Refresh();
    CatalogFixture::ProcessEvents();
    ExecuteStatement(connection_, QStringLiteral("ALTER TABLE MATERIAL_GONE RENAME TO MATERIAL"));
    ASSERT_EQ(boxes.Shown().size(), 1u) << "told once";
    const QString text = boxes.Last().Text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Ошибка чтения базы данных:\n") +
                                objectSpace.Connection().Masked))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("MATERIAL"), Qt::CaseInsensitive)) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, SharedCatalogTest, sqltest::SqlTestKinds(), sqltest::SqlTestKindName);

// The server of the catalog stops while the program shows its lists (a PostgreSQL server of the test's own): the
// lists that can no longer be read show no box of their own; the one box says "Потеряно соединение с базой
// данных!\nПриложение будет закрыто." naming the change that was not saved, the trace log says so, and the
// program ends.
TEST(SharedCatalogLostTest, AServerThatStopsUnderTheListsIsToldOnceAsTheLostConnection) {
    // The trace log, read back below, lies in the user's data folder.
    suite::testing::UseOwnDataHome();
    SUITE_REQUIRE_OWN_POSTGRES(server);
    CatalogFixture::EnsureApplication();
    // The core object is the process's, and the cases after this one run on it when the program runs whole: the
    // loss goes with the case, however it ends.
    const auto forget = qScopeGuard([automation = GetCoreObject().Automation()] {
        GetCoreObject().ForgetLostConnection();
        GetCoreObject().SetAutomation(automation);
    });
    GetCoreObject().SetAutomation(false);
    const QString connection = QStringLiteral("Provider=PostgreSQL;") + server.Server();
    const QString tables = QStringLiteral("lost-catalog-tables");
    CreateCatalogSchema(OpenCatalogDatabase(connection, tables), TCatalogMapping(BusinessTypeSystem()));
    CloseCatalogDatabase(tables);
    TScriptedMessageService boxes;
    TMessageServiceScope scope{boxes};
    bool ended = false;
    // The program's end is heard here; the handler it had comes back when the case ends, however it ends.
    const auto restore = qScopeGuard([previous = GetCoreObject().Terminate] { GetCoreObject().Terminate = previous; });
    GetCoreObject().Terminate = [&ended] { ended = true; };
    {
        TObjectSpace objectSpace;
        ASSERT_TRUE(CatalogFixture::ConnectObjectSpace(objectSpace, connection)) << GetCoreObject().ErrorText().toStdString();
        om::Object* group = StoreSteels(objectSpace);
        om::Object* material = group->list(u"parts").at(0);
        TCatalogSpace space(*objectSpace.GetSystem(), &objectSpace.Evaluator()->model());
        TExpressionListModel first(space, QStringLiteral("parts"));
        TExpressionListModel second(space, QStringLiteral("parts->select(name <> '')"));
        first.SetRoot(group);
        second.SetRoot(group);
        CatalogFixture::ProcessEvents();
        ASSERT_EQ(first.Count(), 1);
        boxes.Clear();
        ASSERT_TRUE(server.Stop());
        objectSpace.UndoManager()->Start();
        material->set(u"code", QStringLiteral("C-2"));
        EXPECT_THROW(objectSpace.UndoManager()->Commit(), EMaterialsError);
        first.Refresh();
        second.Refresh();
        (void)first.CellText(0, 0);
        CatalogFixture::ProcessEvents();
        ASSERT_TRUE(server.Start());
    }
    EXPECT_TRUE(ended);
    QStringList shown;
    for (const auto& box : boxes.Shown()) shown << box.Text;
    ASSERT_EQ(boxes.Shown().size(), 1u) << shown.join(u"\n---\n").toStdString();
    const QString text = boxes.Last().Text;
    EXPECT_TRUE(text.startsWith(u"Потеряно соединение с базой данных!\nПриложение будет закрыто.\n\n"
                                u"Не сохранены изменения:\nизменённый объект: "_qs))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"\"Сталь 20\""_qs)) << text.toStdString();
    QFile log(GetTracer().FileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(u"Потеряно соединение с базой данных!"_qs));
}


}  // namespace
}  // namespace materials::catalogtest
