#include "materials/space/tests/SpaceFixture.h"

#include "materials/foundation/CommonDefs.h"
#include "materials/foundation/DecimalSeparator.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/BusinessClasses.h"
#include "materials/model/BusinessModel.h"
#include "materials/space/CatalogMapping.h"
#include "materials/foundation/MessageService.h"
#include "materials/services/UndoManager.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"
#include "materials/sql/CatalogDatabase.h"
#include "platform/testing/Servers.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <QRegularExpression>
#include <QScopeGuard>
#include <QWidget>

#include <pwd.h>
#include <unistd.h>

#include <functional>
#include <utility>

namespace materials::spacetest {
namespace {

const char* const kTinyUnits = R"(<MNatureCol><MNature ID="LEN" Name="Длина"><MUnitCol><BasicUnit ID="M" Name="метр"/>
</MUnitCol></MNature></MNatureCol>)";

void ResetCore() {
    TCoreObject& core = GetCoreObject();
    core.SetAutomation(false);
    core.SetErrorCode(ceNone);
    core.SetError(QString(), false);
    // A catalog an earlier case lost (or whose failures it left unlooked at) is not this case's.
    core.ForgetLostConnection();
}

// An object space over the test's database, with a fixed user and a small units catalogue.
void Prepare(TObjectSpace& space, const QString& connectionString) {
    space.SetConnection(ReadConnectionString(connectionString));
    space.UserAccountName = [] { return QStringLiteral("host\\tester"); };
    space.UnitsCatalogue = [] { return QString::fromUtf8(kTinyUnits); };
}

class SpaceObjectSpaceTest : public SpaceTest {
protected:
    void SetUp() override {
        SpaceTest::SetUp();
        ResetCore();
    }
    void SetVersion(const char* text) {
        ExecuteStatement(database, QStringLiteral("UPDATE VERSION SET DATA = ? WHERE ID = 'VERSION'"), {QString::fromLatin1(text)});
    }
    TScriptedMessageService boxes;
    TMessageServiceScope scope{boxes};
};

// The user's configuration in the catalog is bound to the system's account of the process: a start by the session
// bus or a service sets no USER, and anybody can set one to another user's name.
TEST(SpaceObjectSpaceStartTest, TheUserIsTheSystemAccountWhateverTheEnvironmentSays) {
    const passwd* entry = getpwuid(geteuid());
    ASSERT_NE(entry, nullptr);
    const QString login = QString::fromLocal8Bit(entry->pw_name);
    const QByteArray user = qgetenv("USER"), logname = qgetenv("LOGNAME");
    TObjectSpace space;
    QStringList names;
    for (const char* value : {"somebody-else", ""}) {
        qputenv("USER", value);
        qputenv("LOGNAME", value);
        names << space.UserAccountName();
    }
    qunsetenv("USER");
    qunsetenv("LOGNAME");
    names << space.UserAccountName();
    for (const auto& [name, value] : {std::pair{"USER", user}, std::pair{"LOGNAME", logname}})
        if (!value.isNull()) qputenv(name, value);
    EXPECT_EQ(names, QStringList(3, GetCurrentUserName()));
    EXPECT_TRUE(names.front().endsWith(u'\\' + login)) << names.front().toStdString();
}

TEST(SpaceObjectSpaceStartTest, EmptyConnectionStringStartsNothing) {
    ResetCore();
    TScriptedMessageService boxes;
    TMessageServiceScope scope(boxes);
    TObjectSpace space;
    space.SetConnection(ReadConnectionString(QString()));
    EXPECT_FALSE(space.Connect());
    EXPECT_FALSE(space.IsActive());
    EXPECT_EQ(GetCoreObject().ErrorCode(), ceConnection);
    EXPECT_TRUE(GetCoreObject().Failed());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().Text, u"Не настроено соединение с базой данных.\nОбратитесь к администратору баз данных."_qs);
    EXPECT_EQ(GetObjectSpace(), &space);
}

TEST(SpaceObjectSpaceStartTest, ConnectionErrorNamesTheServerAndNeverThePassword) {
    ResetCore();
    TScriptedMessageService boxes;
    TMessageServiceScope scope(boxes);
    TObjectSpace space;
    space.ConfigurationToolPath = QStringLiteral("MaterialsCfg.exe");  // not absolute: never started
    space.SetConnection(
        ReadConnectionString(QStringLiteral("Provider=PostgreSQL;Host=127.0.0.1;Port=1;Database=x;User ID=u;Password=secret")));
    EXPECT_FALSE(space.Connect());
    EXPECT_EQ(GetCoreObject().ErrorCode(), ceConnection);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(boxes.Last().Text.startsWith(u"Ошибка соединения с базой данных (база данных \"x\" на сервере 127.0.0.1:1):\n"_qs))
        << boxes.Last().Text.toStdString();
    EXPECT_FALSE(boxes.Last().Text.contains(u"User ID"_qs)) << "no raw string";
    EXPECT_FALSE(boxes.Last().Text.contains(u"secret"_qs));
}

TEST_P(SpaceObjectSpaceTest, ActivationPreparesTheFixedObjectsOnce) {
    TObjectSpace space;
    Prepare(space, db->ConnectionString());
    ASSERT_TRUE(space.Connect()) << GetCoreObject().ErrorText().toStdString();
    EXPECT_TRUE(space.Ready());
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM USERCONFIG")), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PROPDEFDOMAIN")), 5);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CLASSIFICATIONDISPATCHER")), 1);
    EXPECT_EQ(space.GetPropDefDomain(0)->get(u"objectID").toString(), u"VBD749880201D5E5399D9F9C7D29DD402"_qs);
    EXPECT_EQ(space.GetPropDefDomain(128 + 4)->get(u"name").toString(), u"Свойства производителей/поставщиков"_qs);
    EXPECT_EQ(space.GetUserConfig()->get(u"ID").toString(), u"host\\tester"_qs);
    EXPECT_EQ(space.GetSysConfig()->get(u"ID").toString(), QString::fromLatin1(kSysConfigId));
    EXPECT_EQ(space.GetBoldType(QStringLiteral("Material")), persistence->ClassCode(Class(u"Material")));
    EXPECT_EQ(space.GetBoldType(QStringLiteral("NoSuchClass")), -1);
    EXPECT_EQ(GetObjectSpace(space.GetSysConfig()), &space);
    EXPECT_TRUE(space.MeasurementManager()->IsConnected());

    // A change through the undo manager reaches the database when the outermost transaction ends.
    space.UndoManager()->Start();
    om::Object* material = space.GetSystem()->create(u"Material");
    material->set(u"name", QStringLiteral("Новый"));
    space.UndoManager()->Commit();
    space.UpdateDatabase();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE NAME = 'Новый'")), 1);

    // Reload finds everything present and creates none of it again.
    ASSERT_TRUE(space.Reload());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM USERCONFIG")), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PROPDEFDOMAIN")), 5);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CLASSIFICATIONDISPATCHER")), 1);
}

TEST_P(SpaceObjectSpaceTest, OrphanMaterialsAreGoneAfterTheNextSave) {
    om::Object* group = Create(u"MaterialGroup");
    om::Object* kept = Create(u"Material");
    kept->set(u"partOf", group);
    Create(u"Material")->set(u"name", QStringLiteral("orphan"));
    persistence->Save();
    TObjectSpace space;
    Prepare(space, db->ConnectionString());
    ASSERT_TRUE(space.Connect());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL")), 2);  // the deletion is pending
    space.UpdateDatabase();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE NAME = 'orphan'")), 0);
}

// The program's object space derives the chains of parents of its trees (the codifier's groups, the administration
// tree) as shared chains, and they follow a move of a stored subtree under a group never read, after a save too.
TEST_P(SpaceObjectSpaceTest, TheSpaceSharesChainsOfParentsAndFollowsMovesOfStoredSubtrees) {
    for (const char16_t* cls : {u"CodificationGroup", u"AdmCategoryGroup"}) {
        SCOPED_TRACE(QString::fromUtf16(cls).toStdString());
        Reopen();
        std::vector<om::Object*> made;
        for (const char* name : {"top", "middle", "leaf", "other"}) {
            made.push_back(Create(cls));
            made.back()->set(u"name", QString::fromUtf8(name));
        }
        made[1]->set(u"partOf", made[0]);
        made[2]->set(u"partOf", made[1]);
        persistence->Save();
        std::vector<qint64> ids;
        for (om::Object* g : made) ids.push_back(g->dbId());
        auto names = [](om::Object* o) {
            QStringList out;
            for (om::Object* p : o->list(u"allParents").items()) out << p->get(u"name").toString();
            return out.join(u'/').toStdString();
        };
        for (int round = 0; round < 2; ++round) {
            TObjectSpace space;
            Prepare(space, db->ConnectionString());
            ASSERT_TRUE(space.Connect()) << GetCoreObject().ErrorText().toStdString();
            ASSERT_EQ(space.GetSystem()->expressionEvaluator(), space.Evaluator());
            const std::vector<om::Object*> g = space.Persistence()->ObjectsByIds(ids);
            ASSERT_EQ(g.size(), 4u);
            if (round == 0) {
                EXPECT_EQ(names(g[2]), "middle/top");
                g[1]->set(u"partOf", g[3]);  // under a group never read
                EXPECT_EQ(names(g[2]), "middle/other");
                EXPECT_NE(g[2]->list(u"allParents").sharedChain(), nullptr) << "derived as a shared chain";
                space.UpdateDatabase();
            } else {
                EXPECT_EQ(names(g[2]), "middle/other");
                EXPECT_NE(g[2]->list(u"allParents").sharedChain(), nullptr) << "derived as a shared chain";
                g[3]->set(u"partOf", g[0]);
                EXPECT_EQ(names(g[2]), "middle/other/top");
            }
        }
    }
}

TEST_P(SpaceObjectSpaceTest, OlderDatabaseGoesToTheUpdateAndTheProbeChangesNothing) {
    SetVersion("3.0");
    int updates = 0;
    TObjectSpace space;
    Prepare(space, db->ConnectionString());
    space.RunDatabaseUpdate = [&](TObjectSpace&) {
        ++updates;
        return false;
    };
    EXPECT_FALSE(space.Connect());
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM VERSION")), 1);
    // Without the administration's update: the refusal text for versions above 1.3.2.
    TObjectSpace plain;
    Prepare(plain, db->ConnectionString());
    EXPECT_FALSE(plain.Connect());
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Last().Text, u"Данная версия базы данных не поддерживается."_qs);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM VERSION")), 1);
}

TEST_P(SpaceObjectSpaceTest, NewerDatabaseIsRefusedInEveryStartMode) {
    SetVersion("3.2");
    for (bool automation : {false, true}) {
        GetCoreObject().SetAutomation(automation);
        TObjectSpace space;
        Prepare(space, db->ConnectionString());
        EXPECT_FALSE(space.Connect()) << automation;
        EXPECT_TRUE(GetCoreObject().Failed());
        EXPECT_TRUE(GetCoreObject().ErrorText().contains(u"новее"_qs));
    }
    EXPECT_EQ(boxes.Shown().size(), 1u);  // under automation with no window nothing is shown
    GetCoreObject().SetAutomation(false);
}

TEST_P(SpaceObjectSpaceTest, ReadOnlyUserWithOlderDatabaseGetsTheWriteAccessMessage) {
    if (GetParam() != SqlTestKind::PostgreSQL) GTEST_SKIP() << "database rights are a server's";
    SetVersion("3.0");
    const QString schema = db->ConnectionString().section(QStringLiteral("Schema="), 1).section(u';', 0, 0);
    const QString role = schema + QStringLiteral("_ro");
    ExecuteStatement(database, QStringLiteral("CREATE ROLE %1 LOGIN").arg(role));
    ExecuteStatement(database, QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schema, role));
    ExecuteStatement(database, QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA %1 TO %2").arg(schema, role));
    QString readOnly = db->ConnectionString();
    readOnly.replace(QRegularExpression(QStringLiteral("User ID=[^;]*")), QStringLiteral("User ID=") + role);
    {
        int updates = 0;
        TObjectSpace space;
        Prepare(space, readOnly);
        space.RunDatabaseUpdate = [&](TObjectSpace&) { return ++updates > 0; };
        EXPECT_FALSE(space.Connect());
        EXPECT_EQ(updates, 0);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_TRUE(boxes.Last().Text.startsWith(u"Отсутствуют права на запись в базу данных (схема \""_qs))
            << boxes.Last().Text.toStdString();
        EXPECT_TRUE(boxes.Last().Text.contains(u"\" на сервере "_qs)) << boxes.Last().Text.toStdString();
    }
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DATA FROM VERSION")).toString(), u"3.0"_qs);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM VERSION")), 1);
    ExecuteStatement(database, QStringLiteral("DROP OWNED BY %1").arg(role));
    ExecuteStatement(database, QStringLiteral("DROP ROLE %1").arg(role));
}

// Connecting is for a space that is not connected: a second Connect or Activate is refused and leaves the
// connected space working (reconnecting is Reload's), while the update window's Disconnect, Activate,
// AfterActivate still reconnects.
TEST_P(SpaceObjectSpaceTest, ConnectAndActivateOnAConnectedSpaceAreRefused) {
    TObjectSpace space;
    Prepare(space, db->ConnectionString());
    ASSERT_TRUE(space.Connect());
    om::System* system = space.GetSystem();
    TUndoManager* undo = space.UndoManager();
    for (const auto& call : {std::function<bool()>([&] { return space.Connect(); }),
                             std::function<bool()>([&] { return space.Activate(); }),
                             std::function<bool()>([&] { return space.AfterActivate(); })}) {
        try {
            call();
            ADD_FAILURE() << "a connected space connected again";
        } catch (const EMaterialsError& e) {
            EXPECT_EQ(e.Message(), u"Объектное пространство уже подключено к базе данных."_qs);
        }
        EXPECT_EQ(space.GetSystem(), system);
        EXPECT_EQ(space.UndoManager(), undo);
    }
    space.UndoManager()->Start();
    space.GetSystem()->create(u"Material")->set(u"name", QStringLiteral("after"));
    space.UndoManager()->Commit();
    space.UpdateDatabase();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE NAME = 'after'")), 1);
    EXPECT_NE(space.MeasurementManager(), nullptr);

    space.Disconnect();
    ASSERT_TRUE(space.Activate());
    ASSERT_TRUE(space.AfterActivate());
    EXPECT_TRUE(space.IsActive());
    EXPECT_EQ(space.GetSysConfig()->get(u"ID").toString(), QString::fromLatin1(kSysConfigId));
    EXPECT_TRUE(space.Reload());
}

// A save that fails on the way out keeps everything: the close path shows why and the changes stay in memory,
// connected, to be corrected and saved; the destructor's own save reports its failure instead of dropping it.
TEST_P(SpaceObjectSpaceTest, AFailedFinalSaveIsReportedAndKeepsTheChanges) {
    {
        TObjectSpace space;
        Prepare(space, db->ConnectionString());
        ASSERT_TRUE(space.Connect());
        om::Object* material = space.GetSystem()->create(u"Material");
        material->set(u"name", QString(256, u'x'));
        boxes.Clear();
        EXPECT_FALSE(space.SaveBeforeClose());
        ASSERT_EQ(boxes.Shown().size(), 1u);
        // The object and what of it is too long in the user's words, a long name cut short.
        const QString shown = u"Материал \""_qs + QString(59, u'x') + u"…\""_qs;
        EXPECT_TRUE(boxes.Last().Text.startsWith(u"Изменения не сохранены в базе данных:\n"_qs + shown +
                                                 u": наименование длиной 256 символов длиннее допустимых 255."_qs))
            << boxes.Last().Text.toStdString();
        // The question names what closing without saving would lose; No (the default) keeps it.
        EXPECT_TRUE(boxes.Last().Text.contains(u"новый объект: "_qs + shown));
        EXPECT_TRUE(boxes.Last().Text.endsWith(u"Закрыть без сохранения?"_qs));
        EXPECT_TRUE(space.IsActive());
        EXPECT_TRUE(material->isNew());
        EXPECT_THROW(space.Disconnect(), EMaterialsError);
        EXPECT_TRUE(space.IsActive());
        material->set(u"name", QStringLiteral("corrected"));
        EXPECT_TRUE(space.SaveBeforeClose());
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE NAME = 'corrected'")), 1);
        space.GetSystem()->create(u"Material")->set(u"name", QString(300, u'y'));
        boxes.Clear();
    }
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(boxes.Last().Text.contains(u"\": наименование длиной 300"_qs)) << boxes.Last().Text.toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL")), 1);
}

// The catalog lost while editing: the one box says so and names the changes that go with the catalog, and the close
// that follows tries no save (no second box with an empty reason).
TEST_P(SpaceObjectSpaceTest, ALostCatalogNamesTheChangesItTakesAndTheCloseSavesNothing) {
    TObjectSpace space;
    Prepare(space, db->ConnectionString());
    ASSERT_TRUE(space.Connect());
    space.GetSystem()->create(u"Material")->set(u"name", QStringLiteral("Сталь 20"));
    SpaceWidgetApplication();
    QWidget client;
    client.show();
    TCoreObject core;
    core.Client = &client;
    core.DatabaseAlive = [] { return false; };
    bool ended = false;
    core.Terminate = [&] { ended = true; };
    boxes.Clear();
    core.ApplicationException(nullptr, QStringLiteral("server closed the connection unexpectedly"));
    EXPECT_TRUE(ended);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().Text, u"Потеряно соединение с базой данных!\nПриложение будет закрыто.\n\n"
                                 u"Не сохранены изменения:\nновый объект: Материал \"Сталь 20\""_qs);
    boxes.Clear();
    EXPECT_TRUE(space.SaveBeforeClose());
    EXPECT_TRUE(boxes.Shown().empty());
}

// A failure that aborts the catalog's transaction (a statement the server refused) leaves the connection as it was:
// the probe finds the catalog there, whatever the aborted transaction refuses until it ends, and the failure is no
// lost connection.
TEST_P(SpaceObjectSpaceTest, AFailureInsideATransactionItAbortedIsNoLostConnection) {
    TObjectSpace space;
    Prepare(space, db->ConnectionString());
    ASSERT_TRUE(space.Connect());
    TCoreObject core;
    core.Terminate = [] {};
    TSqlTransaction transaction(space.Database());
    QString failure;
    try {
        ExecuteStatement(space.Database(), QStringLiteral("SELECT * FROM NO_SUCH_TABLE"));
    } catch (const EMaterialsError& error) {
        failure = error.Message();
    }
    ASSERT_FALSE(failure.isEmpty());
    EXPECT_FALSE(core.ConnectionLostOn(failure)) << failure.toStdString();
    EXPECT_FALSE(core.Lost());
}

// Texts made by expressions (a composite part's range, a translated kind) and by code (a property value) follow
// one program setting for the decimal separator and one localizer.
TEST_P(SpaceObjectSpaceTest, ExpressionsAndCodeShowNumbersAndTranslationsAlike) {
    TObjectSpace space;
    Prepare(space, db->ConnectionString());
    ASSERT_TRUE(space.Connect());
    om::System& system = *space.GetSystem();
    auto* material = system.create<TMaterial>();
    auto* propDef = system.create<TPropDef>();
    propDef->setPropType(0);
    const auto texts = [&] {
        auto* value = system.create<TPropValue>();
        value->setPropDef(propDef);
        value->setPropHavingObject(material);
        value->setFormatType(1);
        value->setBu_Origin(2.5);
        value->setBu_Min(2.5);
        value->setBu_Max(2.5);
        auto* part = system.create<TCompositePart>();
        part->setIsUnknown(false);
        part->setIsRange(true);
        part->setVMin(1.5);
        part->setVMax(2.5);
        return value->format() + u'|' + part->format();
    };
    {
        TDecimalSeparatorScope comma(u',');
        EXPECT_EQ(texts().toStdString(), "2,5|1,5 .. 2,5");
        SetDecimalSeparator(u'.');
        EXPECT_EQ(texts().toStdString(), "2.5|1.5 .. 2.5");
    }
    auto* part = system.create<TCompositePart>();
    part->setKind(0);
    auto localizer = std::make_unique<TCustomLocalizer>();
    TExternalLocalizer::TModule module;
    module.Translate = [](const QString& text, const QString& section, const QString&, const QString&,
                          const QString&) { return section + u':' + text; };
    localizer->External.SetModule(module);
    SetLocalizer(std::move(localizer));
    const QString kind = part->kindStr();
    SetLocalizer(std::make_unique<TCustomLocalizer>());
    EXPECT_EQ(kind.toStdString(), "OCLadds:Состав");
}

INSTANTIATE_TEST_SUITE_P(Space, SpaceObjectSpaceTest, ::testing::ValuesIn(SpaceKinds()), SpaceKindName);

// A start on a catalog whose disk is full: nothing of it could be written, so the catalog opens for reading, and no
// box says a save failed (a commit of nothing failed: "cannot commit - no transaction is active"). The edit mode's
// write probe then says the disk is full and of which catalog file, in the user's words with the database's own after
// them, not that the user lacks the rights.
TEST(SpaceFullCatalogTest, AStartOnAFullDiskOpensForReadingAndTheProbeNamesTheDisk) {
    SUITE_REQUIRE_SMALL_FILE_SYSTEM(disk, 16384);
    ResetCore();
    TScriptedMessageService boxes;
    TMessageServiceScope scope{boxes};
    const QString connection = QStringLiteral("Provider=SQLite;Data Source=") + disk.Path() + QStringLiteral("/catalog.db");
    const QString tables = QStringLiteral("full-start-tables");
    CreateCatalogSchema(OpenCatalogDatabase(connection, tables), TCatalogMapping(BusinessTypeSystem()));
    CloseCatalogDatabase(tables);
    ASSERT_GT(disk.Fill(), 0);
    TObjectSpace space;
    Prepare(space, connection);
    ASSERT_TRUE(space.Connect()) << GetCoreObject().ErrorText().toStdString();
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Last().Text.toStdString();
    EXPECT_TRUE(space.ReadOnly());
    EXPECT_FALSE(space.CheckWriteAccess());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    const QString text = boxes.Last().Text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Запись в базу данных невозможна (файл \"%1/catalog.db\").\n").arg(disk.Path())))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(u"нет места на диске для базы данных (database or disk is full)"_qs)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"права"_qs)) << text.toStdString();
    disk.Free();
    boxes.Clear();
    EXPECT_TRUE(space.CheckWriteAccess()) << "with room again the edit mode may start";
    EXPECT_TRUE(boxes.Shown().empty());
}

// A start on a catalog that holds all a start makes writes nothing to its file: the write probe is taken back
// before the start's own transaction, which then has nothing to save. Inside it, the page the probe touched was
// written back with the start's commit, and every start waited for the disk's syncs.
TEST(SpaceQuietStartTest, AStartOnAPreparedCatalogLeavesItsFileAsItWas) {
    ResetCore();
    TScriptedMessageService boxes;
    TMessageServiceScope scope{boxes};
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("catalog.db"));
    const QString connection = QStringLiteral("Provider=SQLite;Data Source=") + file;
    const QString tables = QStringLiteral("quiet-start-tables");
    CreateCatalogSchema(OpenCatalogDatabase(connection, tables), TCatalogMapping(BusinessTypeSystem()));
    CloseCatalogDatabase(tables);
    auto bytes = [&file] {
        QFile read(file);
        return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
    };
    {
        TObjectSpace first;
        Prepare(first, connection);
        ASSERT_TRUE(first.Connect()) << GetCoreObject().ErrorText().toStdString();
    }
    const QByteArray prepared = bytes();
    TObjectSpace space;
    Prepare(space, connection);
    ASSERT_TRUE(space.Connect()) << GetCoreObject().ErrorText().toStdString();
    EXPECT_FALSE(space.ReadOnly());
    EXPECT_TRUE(bytes() == prepared) << "the start wrote to the catalog";
    EXPECT_TRUE(boxes.Shown().empty());
}

// The catalog's session ended by its server (an administrator's pg_terminate_backend on a PostgreSQL server of the
// test's own: "FATAL: terminating connection due to administrator command", SQLSTATE 57P01): the transaction of the
// next save cannot begin, and that failure is the lost connection by its kind, with no probe asked.
TEST(SpaceLostSessionTest, ASessionTheServerEndedIsLostByTheFailuresKind) {
    SUITE_REQUIRE_OWN_POSTGRES(server);
    // The ended session's failure is raised on this thread, where the process's core object would take it for the
    // loss of the next case's catalog: it goes with this case, however it ends.
    const auto forget = qScopeGuard([] { GetCoreObject().ForgetLostConnection(); });
    const QString connection = QStringLiteral("Provider=PostgreSQL;") + server.Server();
    const QString other = QStringLiteral("lost-session-administrator");
    CreateCatalogSchema(OpenCatalogDatabase(connection, other), TCatalogMapping(BusinessTypeSystem()));
    TObjectSpace space;
    Prepare(space, connection);
    ASSERT_TRUE(space.Connect()) << GetCoreObject().ErrorText().toStdString();
    QSqlQuery backend(space.Database());
    ASSERT_TRUE(backend.exec(QStringLiteral("SELECT pg_backend_pid()")) && backend.next());
    // The administrator's end of the session, waited for until the session's process has gone.
    ExecuteStatement(QSqlDatabase::database(other, false), QStringLiteral("SELECT pg_terminate_backend(?, 60000)"),
                     {backend.value(0)});
    CloseCatalogDatabase(other);
    TCoreObject core;
    int probes = 0;
    core.DatabaseAlive = [&probes] {
        ++probes;
        return true;
    };
    core.Terminate = [] {};
    QString failure;
    try {
        TSqlTransaction transaction(space.Database());
    } catch (const EMaterialsError& error) {
        failure = error.Message();
    }
    // The server's words follow its locale; its code does not.
    EXPECT_TRUE(failure.contains(u"57P01"_qs)) << failure.toStdString();
    EXPECT_TRUE(core.ConnectionLostOn(failure));
    EXPECT_EQ(probes, 0);
    space.DiscardOnClose();
}

// The program's windows save through the undo manager; with the catalog on a file system that fills up (a tmpfs of
// the test's own: the test runs as root), a change and a deletion are refused, memory keeps what the catalog holds,
// and the next save, once there is room, stores only itself.
TEST(SpaceFullCatalogTest, RefusedSavesOnAFullFileSystemLeaveMemoryAsTheCatalogAndNeverReachItLater) {
    SUITE_REQUIRE_SMALL_FILE_SYSTEM(disk, 16384);
    ResetCore();
    TScriptedMessageService boxes;
    TMessageServiceScope scope{boxes};
    const QString connection = QStringLiteral("Provider=SQLite;Data Source=") + disk.Path() + QStringLiteral("/catalog.db");
    const QString tables = QStringLiteral("full-catalog-tables");
    CreateCatalogSchema(OpenCatalogDatabase(connection, tables), TCatalogMapping(BusinessTypeSystem()));
    CloseCatalogDatabase(tables);
    {
        TObjectSpace space;
        Prepare(space, connection);
        ASSERT_TRUE(space.Connect()) << GetCoreObject().ErrorText().toStdString();
        TUndoManager& undo = *space.UndoManager();
        om::Object* material = space.GetSystem()->create(u"Material");
        material->set(u"name", QStringLiteral("Сталь 20"));
        material->set(u"code", QStringLiteral("C-1"));
        undo.UpdateDatabase();
        const qint64 id = material->dbId();
        ASSERT_GT(disk.Fill(), 0);
        undo.Start();
        material->set(u"code", QStringLiteral("C-2"));
        EXPECT_THROW(undo.Commit(), EMaterialsError);
        EXPECT_EQ(material->get(u"code").toString(), u"C-1"_qs);
        undo.Start();
        material->deleteObject();
        EXPECT_THROW(undo.Commit(), EMaterialsError);
        ASSERT_EQ(space.GetSystem()->objectByDbId(id), material);
        EXPECT_FALSE(material->isDeleted());
        EXPECT_EQ(space.GetSystem()->dirtyCount(), 0);
        EXPECT_TRUE(undo.NotSaved().join(u'\n').contains(u"удалённый объект: Material"_qs)) << undo.NotSaved().join(u'\n').toStdString();
        disk.Free();
        undo.Start();
        space.GetSystem()->create(u"Material")->set(u"name", QStringLiteral("Сталь 45"));
        undo.Commit();
        space.Disconnect();
    }
    const QString reader = QStringLiteral("full-catalog-read");
    {
        QSqlQuery query(OpenCatalogDatabase(connection, reader));
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT NAME, CODE FROM MATERIAL ORDER BY NAME")));
        QStringList rows;
        while (query.next()) rows << query.value(0).toString() + u' ' + query.value(1).toString();
        EXPECT_EQ(rows, (QStringList{u"Сталь 20 C-1"_qs, u"Сталь 45 "_qs}));
    }
    CloseCatalogDatabase(reader);
}



}  // namespace
}  // namespace materials::spacetest
