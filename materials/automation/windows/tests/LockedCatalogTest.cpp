// The automation server over a catalog file another program holds, with every request the program answers.

#include "materials/automation/MaterialsServer.h"
#include "materials/automation/tests/AutomationFixture.h"
#include "materials/sql/CatalogDatabase.h"
#include "materials/sql/CatalogWait.h"

namespace materials::automationtest {
namespace {

namespace bo = outside::bosimple;

// A catalog file another program holds (a writer's exclusive transaction) longer than the busy timeout: each request
// that must read the file answers the locked catalog (1000 with the database's words) once the timeout has passed,
// never an object that does not exist, having waited for the lock once however many of its statements met it; with
// the file free again the object is answered. (A short timeout: the wait's length is not what is tested.)
class AutomationLockedFileTest : public AutomationFixture {};

TEST_P(AutomationLockedFileTest, EachRequestWaitsForTheLockOnceAndAnswersTheLockedCatalog) {
    TMaterialGroup* group = Group(QStringLiteral("Стали"));
    TMaterial* material = Material(QStringLiteral("Сталь 20"), group);
    Save();
    const QString m = material->objectID(), g = group->objectID();
    // Nothing of the catalog in memory: the requests read the file.
    ASSERT_TRUE(space->Reload());
    TMaterialsServer server;
    QSqlDatabase holder = db->Open(QStringLiteral("holder"));
    ExecuteStatement(holder, QStringLiteral("BEGIN EXCLUSIVE"));
    struct ShortWait {
        int saved = SetCatalogBusyTimeout(300);
        ~ShortWait() { SetCatalogBusyTimeout(saved); }
    } shortWait;
    const auto text = [](const char* name, const QString& value) {
        return std::pair<QString, bo::Variant>{QString::fromLatin1(name), bo::Variant(value)};
    };
    struct Case {
        const char* request;
        std::vector<std::pair<QString, bo::Variant>> attributes;
    };
    const QString locked = QStringLiteral("database is locked");
    const std::vector<Case> cases = {
        {"properties", {text("Action", u"get"_qs), text("ClassID", u"Material"_qs), text("ObjectID", m)}},
        {"setcodematerialorsortamentex", {text("ClassID", u"Material"_qs), text("ObjectID", m), text("Code", u"C-2"_qs)}},
        {"objectdelete", {text("ClassID", u"Material"_qs), text("ObjectID", m)}},
        {"createobjectbyxml",
         {text("xml", u"<newobject><classname>Material</classname><name>Сталь 30</name><partof><objectid>%1</objectid>"
                      "</partof></newobject>"_qs.arg(g))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        const quint64 waits = CatalogLockWaitsRunOut();
        query = server.NewQuery();
        query->Request()->SetName(QString::fromLatin1(c.request));
        for (const auto& [name, value] : c.attributes) query->Request()->Attributes()->Add(name, value);
        int code = -1;
        QString message;
        server.ExecuteQuery(query, code, message);
        EXPECT_EQ(code, 1000) << message.toStdString();
        EXPECT_TRUE(message.contains(locked)) << message.toStdString();
        EXPECT_EQ(CatalogLockWaitsRunOut() - waits, 1u);
    }
    ExecuteStatement(holder, QStringLiteral("ROLLBACK"));
    QString message;
    EXPECT_EQ(Run(server, QStringLiteral("properties"),
                  {text("Action", u"get"_qs), text("ClassID", u"Material"_qs), text("ObjectID", m)}, &message), 0)
        << message.toStdString();
    ASSERT_EQ(query->Response()->Objects()->Count(), 1);
    EXPECT_EQ(query->Response()->Object(0)->Name(), u"Сталь 20"_qs);
}

INSTANTIATE_TEST_SUITE_P(Kinds, AutomationLockedFileTest, ::testing::Values(SqlTestKind::SQLite), AutomationKindName);

}  // namespace
}  // namespace materials::automationtest
