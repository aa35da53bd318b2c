// The program on a catalog shared with another program, on a full file system and on a server that stops under
// it, as the session bus starts it for clients that are not our code (python3-dbus, SharedCatalog.py): what is
// written is never lost, a refused change is never written later, and each failure is answered as what it is.

#include "materials/app/tests/AppTestApplication.h"
#include "materials/app/tests/SharedCatalog.h"
#include "materials/app/tests/StartedDesktop.h"
#include "materials/catalog/MainWindow.h"
#include "materials/forms/FormManager.h"
#include "materials/forms/ManagedForm.h"
#include "materials/foundation/DialogTools.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/propvalues/PropValueDialog.h"
#include "materials/space/ObjectSpace.h"
#include "platform/testing/Waiting.h"
#include "platform/testing/OutsideProgram.h"
#include "platform/testing/RequiredTool.h"
#include "platform/testing/Servers.h"

#include <QAction>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

QString Program() {
    const QString other = qEnvironmentVariable("SUITE_MATERIALS_PROGRAM");
    return other.isEmpty() ? QStringLiteral(MATERIALS_PROGRAM) : other;
}

// A run of SharedCatalog.py: its steps and keys once it has ended; the caller answers its "fill", "free", "stop"
// and "start" lines (`answer` does what the line asks and the run goes on).
struct ScenarioRun {
    QJsonObject keys;
    QJsonArray steps;
    QString failure;  // why the run did not end well

    // The step `n` (in the order they went) and whether it answered `code`.
    QJsonObject Step(int n) const { return steps.at(n).toObject(); }
};

ScenarioRun RunScenario(const QString& scenario, const QString& connection, const QStringList& users,
                        const std::function<bool(const QByteArray&)>& answer = {}) {
    ScenarioRun run;
    QTemporaryDir results;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("/usr/bin/python3"),
                  QStringList{QStringLiteral(SUITE_TEST_DATA_DIR) + QStringLiteral("/tests/SharedCatalog.py"), scenario,
                              results.path(), Program(), connection} +
                      users);
    for (QByteArray line; !(line = suite::testing::WaitForLine(process, 5 * 60000)).isEmpty();) {
        if (!answer || !answer(line.trimmed())) {
            run.failure = QStringLiteral("the test could not do what the client asked: ") + QString::fromUtf8(line);
            process.kill();
            break;
        }
        process.write("\n");
    }
    if (!process.waitForFinished(5 * 60000)) {
        process.kill();
        process.waitForFinished();
    }
    QFile file(results.filePath(QStringLiteral("steps.json")));
    if (!file.open(QIODevice::ReadOnly)) {
        run.failure += QStringLiteral(" no steps were written");
        return run;
    }
    const QJsonObject written = QJsonDocument::fromJson(file.readAll()).object();
    run.keys = written.value(u"keys").toObject();
    run.steps = written.value(u"steps").toArray();
    if (written.contains(u"error")) run.failure += written.value(u"error").toString();
    return run;
}

std::string Describe(const ScenarioRun& run) {
    return (QJsonDocument(run.steps).toJson() + run.failure.toUtf8()).toStdString();
}

// A value of the catalog as SQL reads it (a statement of the test's own); none when there is no such row.
std::optional<QString> StoredValue(const QString& connection, const QString& sql, const QString& value) {
    const QString name = QStringLiteral("shared-catalog-value");
    std::optional<QString> found;
    {
        QSqlQuery query(materials::OpenCatalogDatabase(connection, name));
        query.prepare(sql);
        query.addBindValue(value);
        EXPECT_TRUE(query.exec());
        if (query.next()) found = query.value(0).toString();
    }
    materials::CloseCatalogDatabase(name);
    return found;
}

// A material of the catalog as SQL reads it: its code, or none when there is no such row.
std::optional<QString> StoredCode(const QString& connection, const QString& objectId) {
    return StoredValue(connection, QStringLiteral("SELECT CODE FROM MATERIAL WHERE OBJECTID = ?"), objectId);
}

// Two users A and B, each a session bus of its own whose program opens a new catalog of the test's kind.
class AppSharedCatalogTest : public ::testing::TestWithParam<CatalogKind> {
protected:
    void SetUp() override {
        SUITE_REQUIRE_PROGRAM(daemon, "dbus-daemon", "dbus");
        SUITE_REQUIRE_PYTHON_MODULE("dbus", "python3-dbus");
        catalog.emplace(GetParam());
        ASSERT_TRUE(catalog->Available()) << "no PostgreSQL server here (SUITE_PG_* are not set)";
    }
    // A run of the scenario by users A and B on the catalog.
    ScenarioRun RunByTwo(const char* scenario) const {
        return RunScenario(QString::fromLatin1(scenario), catalog->Connection(), {User("a"), User("b")});
    }
    QString User(const char* name) const { return users.filePath(QString::fromLatin1(name)); }

    QTemporaryDir users;
    std::optional<NewSharedCatalog> catalog;
};

// Two programs on one catalog: B read material M, A deleted it; B's change of M's code is answered "не существует"
// (code 2) and stores nothing, and M leaves B's memory (B reads it as not existing). A material A made after B read
// every material is found by B.
TEST_P(AppSharedCatalogTest, AChangeOfAnObjectAnotherProgramDeletedFailsAndAnObjectItMadeIsFound) {
    const ScenarioRun run = RunByTwo("delete-change");
    ASSERT_TRUE(run.failure.isEmpty()) << Describe(run);
    ASSERT_EQ(run.steps.size(), 9) << Describe(run);
    const QString m = run.keys.value(u"M").toString(), m2 = run.keys.value(u"M2").toString();
    for (int n : {0, 1, 2, 3, 4, 5}) EXPECT_EQ(run.Step(n).value(u"code").toInt(-1), 0) << n << Describe(run);
    const QJsonObject change = run.Step(6);
    EXPECT_EQ(change.value(u"request").toString(), u"setcodematerialorsortamentex"_qs);
    EXPECT_EQ(change.value(u"code").toInt(-1), 2) << Describe(run);
    EXPECT_EQ(change.value(u"message").toString(),
              QStringLiteral("Объект класса \"Material\" с идентификатором \"%1\" не существует").arg(m));
    EXPECT_EQ(run.Step(7).value(u"code").toInt(-1), 2) << "M is no longer in B's memory: " << Describe(run);
    EXPECT_EQ(run.Step(8).value(u"code").toInt(-1), 0) << "M2, made by A after B read every material: " << Describe(run);
    EXPECT_FALSE(StoredCode(catalog->Connection(), m).has_value()) << "M is deleted for good";
    EXPECT_TRUE(StoredCode(catalog->Connection(), m2).has_value());
}

// Two programs on one catalog: B read group G, A deleted it; B's material made in G is answered "не существует" (code
// 2), stored nowhere, and G leaves B's memory. B made a material in group H after A had read H with its contents (none);
// A's deletion of H is refused (106, saying another program added to it) and H and the material stay; deleted again,
// H goes with the material A now reads in it.
TEST_P(AppSharedCatalogTest, AMaterialMadeInADeletedGroupAndADeletionOfAGroupAddedToFailWhole) {
    const ScenarioRun run = RunByTwo("group-gone");
    ASSERT_TRUE(run.failure.isEmpty()) << Describe(run);
    ASSERT_EQ(run.steps.size(), 11) << Describe(run);
    const QString g = run.keys.value(u"G").toString(), h = run.keys.value(u"H").toString();
    for (int n : {0, 1, 2, 5, 6, 7, 9, 10}) EXPECT_EQ(run.Step(n).value(u"code").toInt(-1), 0) << n << Describe(run);
    EXPECT_EQ(run.Step(3).value(u"code").toInt(-1), 2) << Describe(run);
    EXPECT_EQ(run.Step(3).value(u"message").toString(),
              QStringLiteral("Объект класса \"MaterialGroup\" с идентификатором \"%1\" не существует").arg(g));
    EXPECT_TRUE(run.Step(3).value(u"objects").toArray().isEmpty());
    EXPECT_EQ(run.Step(4).value(u"code").toInt(-1), 2) << "G is no longer in B's memory: " << Describe(run);
    const QString material = QStringLiteral("SELECT PARTOF FROM MATERIAL WHERE NAME = ?");
    EXPECT_FALSE(StoredValue(catalog->Connection(), material, QStringLiteral("Сталь в удалённой группе")).has_value())
        << "the material made in the deleted group is stored nowhere";
    const QJsonObject refused = run.Step(8);
    EXPECT_EQ(refused.value(u"code").toInt(-1), 106) << Describe(run);
    EXPECT_EQ(refused.value(u"message").toString(),
              u"Невозможно удалить объект.\nУдаление не записано: другая программа добавила данные к объектам:\n"
              u"Группа материалов \"Пополняемая группа\""_qs)
        << Describe(run);
    // Deleted again, the group goes with the material it holds.
    EXPECT_FALSE(StoredValue(catalog->Connection(), QStringLiteral("SELECT NAME FROM ABSTREENODE WHERE OBJECTID = ?"), h)
                     .has_value());
    EXPECT_FALSE(StoredValue(catalog->Connection(), material, QStringLiteral("Сталь другой программы")).has_value());
}

// Two programs on one catalog: B read group G (not its parts); A made material Y in G since. B's deletion of G, which
// reads G's parts, is refused whole (106, saying another program changed or added to G) and G, X and Y stay; B, reading G anew, counts both
// materials and its next deletion takes them along.
TEST_P(AppSharedCatalogTest, ADeletionOfAGroupAMaterialWasAddedToSinceItWasReadIsRefusedWhole) {
    const ScenarioRun run = RunByTwo("group-grown");
    ASSERT_TRUE(run.failure.isEmpty()) << Describe(run);
    ASSERT_EQ(run.steps.size(), 10) << Describe(run);
    for (int n : {0, 1, 2, 3, 4, 6, 7, 8, 9}) EXPECT_EQ(run.Step(n).value(u"code").toInt(-1), 0) << n << Describe(run);
    EXPECT_EQ(run.Step(3).value(u"attributes").toObject().value(u"").toString(), u"Растущая группа"_qs) << Describe(run);
    const QJsonObject refused = run.Step(5);
    EXPECT_EQ(refused.value(u"request").toString(), u"objectdelete"_qs);
    EXPECT_EQ(refused.value(u"code").toInt(-1), 106) << Describe(run);
    EXPECT_EQ(refused.value(u"message").toString(),
              u"Невозможно удалить объект.\nУдаление не записано: другая программа изменила объекты или добавила к ним "
              u"данные:\nГруппа материалов \"Растущая группа\""_qs)
        << Describe(run);
    EXPECT_EQ(run.Step(8).value(u"attributes").toObject().value(u"").toString(), u"2"_qs)
        << "B reads G anew with both materials: " << Describe(run);
    const auto stored = [&](const char* table, const char* key) {
        return StoredValue(catalog->Connection(), QStringLiteral("SELECT BOLD_ID FROM %1 WHERE OBJECTID = ?").arg(QLatin1String(table)),
                           run.keys.value(QLatin1String(key)).toString())
            .has_value();
    };
    EXPECT_FALSE(stored("ABSTREENODE", "G")) << "G goes with the second deletion";
    EXPECT_FALSE(stored("MATERIAL", "X"));
    EXPECT_FALSE(stored("MATERIAL", "Y"));
}

// Two programs on one catalog: A and B read material M's density, 7820; A sets 7830. B, who has not read M again,
// sets 7840: refused whole (the catalog's failure 1000 saying another program changed the value), 7830 stays, and B
// reads M anew with A's 7830; set again, B's 7840 is stored.
TEST_P(AppSharedCatalogTest, AChangeOfAValueAnotherProgramChangedSinceItWasReadIsRefusedWhole) {
    const ScenarioRun run = RunByTwo("overwrite");
    ASSERT_TRUE(run.failure.isEmpty()) << Describe(run);
    ASSERT_EQ(run.steps.size(), 10) << Describe(run);
    for (int n : {0, 1, 2, 3, 4, 5, 6, 8, 9}) EXPECT_EQ(run.Step(n).value(u"code").toInt(-1), 0) << n << Describe(run);
    const auto xmlValue = [&](int n) {
        const QString xml = run.Step(n).value(u"attributes").toObject().value(u"xml").toString();
        const auto found = QRegularExpression(QStringLiteral(" Value=\"([^\"]*)\"")).match(xml);
        return found.hasMatch() ? found.captured(1) : xml;
    };
    EXPECT_EQ(xmlValue(5), u"7820"_qs) << Describe(run);
    const QJsonObject refused = run.Step(7);
    EXPECT_EQ(refused.value(u"request").toString(), u"setproperty"_qs);
    EXPECT_EQ(refused.value(u"code").toInt(-1), 1000) << Describe(run);
    EXPECT_TRUE(refused.value(u"message").toString().startsWith(
        u"Изменения не записаны: другая программа изменила объекты:\n"_qs))
        << Describe(run);
    EXPECT_EQ(xmlValue(8), u"7830"_qs) << "B reads M anew with A's value: " << Describe(run);
    const std::optional<QString> stored = StoredValue(
        catalog->Connection(),
        QStringLiteral("SELECT v.BU_ORIGIN FROM PROPVALUE v JOIN MATERIAL m ON v.PROPHAVINGOBJECT = m.BOLD_ID "
                       "WHERE m.OBJECTID = ?"),
        run.keys.value(u"M").toString());
    ASSERT_TRUE(stored.has_value());
    EXPECT_DOUBLE_EQ(stored->toDouble(), 7840.0) << "B's value stored once B had read A's";
}

INSTANTIATE_TEST_SUITE_P(Kinds, AppSharedCatalogTest, ::testing::Values(CatalogKind::SQLite, CatalogKind::PostgreSQL),
                         [](const ::testing::TestParamInfo<CatalogKind>& info) {
                             return std::string(info.param == CatalogKind::SQLite ? "SQLite" : "PostgreSQL");
                         });

// One user on a SQLite catalog of the test's own, whose client also opens the catalog's file itself (python3's
// sqlite3).
class AppSqliteClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        SUITE_REQUIRE_PROGRAM(daemon, "dbus-daemon", "dbus");
        SUITE_REQUIRE_PYTHON_MODULE("dbus", "python3-dbus");
        SUITE_REQUIRE_PYTHON_MODULE("sqlite3", "python3");
    }
    // A run of the scenario by the user on the catalog.
    ScenarioRun RunByOne(const char* scenario) const {
        return RunScenario(QString::fromLatin1(scenario), catalog.Connection(), {users.filePath(QStringLiteral("a"))});
    }

    QTemporaryDir users;
    NewSharedCatalog catalog{CatalogKind::SQLite};
};
using AppNumberKeysTest = AppSqliteClientTest;
using AppLockedCatalogTest = AppSqliteClientTest;

// Keys by number name an object of the class asked for or nothing, for a client that is not our code (python3-dbus):
// the database id of a material asked for as a document finds nothing, as a material it finds the material; the
// identity numbers of the program's objects in memory, asked for as materials, find the one material or nothing
// (not a unit or an entity of the units catalogue); "properties" of the material's id as a document answers "не
// существует".
TEST_F(AppNumberKeysTest, ANumberKeyAnswersAnObjectOfTheClassAskedForOrNone) {
    const ScenarioRun run = RunByOne("keys");
    ASSERT_TRUE(run.failure.isEmpty()) << Describe(run);
    ASSERT_EQ(run.steps.size(), 2 + 2 + 150 + 1) << Describe(run);
    // GetObject answers an object of the class and key asked for in any case, filled from the object found.
    EXPECT_EQ(run.Step(2).value(u"name").toString(), QString()) << Describe(run);
    EXPECT_EQ(run.Step(3).value(u"name").toString(), u"Сталь ключей"_qs) << Describe(run);
    for (int n = 4; n < 4 + 150; ++n) {
        const QString name = run.Step(n).value(u"name").toString();
        EXPECT_TRUE(name.isEmpty() || name == u"Сталь ключей"_qs)
            << run.Step(n).value(u"key").toString().toStdString() << " answered " << name.toStdString();
    }
    const QJsonObject properties = run.Step(4 + 150);
    EXPECT_EQ(properties.value(u"code").toInt(-1), 2) << Describe(run);
    EXPECT_EQ(properties.value(u"message").toString(),
              QStringLiteral("Объект класса \"GOST\" с идентификатором \"%1\" не существует").arg(run.keys.value(u"P").toString()));
}

// The catalog on a file system that fills up under the program (a tmpfs of the test's own: the test runs as root):
// a change of code and a deletion are refused, each saying what the database said, and memory keeps what the
// catalog holds; once there is room again, the next write stores only itself: the refused changes never reach the
// catalog.
TEST(AppFullCatalogTest, RefusedWritesOnAFullFileSystemNeverReachTheCatalogLater) {
    SUITE_REQUIRE_PROGRAM(daemon, "dbus-daemon", "dbus");
    SUITE_REQUIRE_PYTHON_MODULE("dbus", "python3-dbus");
    SUITE_REQUIRE_SMALL_FILE_SYSTEM(disk, 16384);
    QTemporaryDir users;
    NewSharedCatalog catalog(CatalogKind::SQLite, disk.Path());
    const ScenarioRun run = RunScenario(QStringLiteral("full"), catalog.Connection(), {users.filePath(QStringLiteral("a"))},
                                        [&](const QByteArray& line) {
                                            if (line == "fill") return disk.Fill() >= 0;
                                            if (line == "free") {
                                                disk.Free();
                                                return true;
                                            }
                                            return false;
                                        });
    ASSERT_TRUE(run.failure.isEmpty()) << Describe(run);
    ASSERT_EQ(run.steps.size(), 7) << Describe(run);
    const QString m = run.keys.value(u"M").toString();
    const QJsonObject change = run.Step(2), deletion = run.Step(3), read = run.Step(4), after = run.Step(6);
    EXPECT_EQ(change.value(u"code").toInt(-1), 1000) << Describe(run);
    EXPECT_TRUE(change.value(u"message").toString().contains(u"full"_qs)) << Describe(run);
    EXPECT_EQ(deletion.value(u"code").toInt(-1), 106) << Describe(run);
    EXPECT_TRUE(deletion.value(u"message").toString().startsWith(u"Невозможно удалить объект.\n"_qs)) << Describe(run);
    EXPECT_EQ(read.value(u"code").toInt(-1), 0) << "M is still there for the program: " << Describe(run);
    EXPECT_EQ(read.value(u"object_attributes").toObject().value(u"Code").toString(), u"C-1"_qs) << Describe(run);
    EXPECT_EQ(run.Step(5).value(u"code").toInt(-1), 0) << "M3 is made once there is room: " << Describe(run);
    EXPECT_EQ(after.value(u"object_attributes").toObject().value(u"Code").toString(), u"C-1"_qs) << Describe(run);
    EXPECT_EQ(StoredCode(catalog.Connection(), m), std::optional<QString>(QStringLiteral("C-1")))
        << "the refused change and deletion never reached the catalog";
    EXPECT_TRUE(StoredCode(catalog.Connection(), run.keys.value(u"M3").toString()).has_value());
}

// The catalog's file held by another writer (an exclusive transaction of the client's own): the change of code and
// the deletion asked for meanwhile fail with "database is locked" once the program's wait for the file is over (the
// change 1000, the deletion 106 "Невозможно удалить объект." with the database's words), never as an object that
// does not exist; while the change waits, the calls that need no catalog (a new provider, its number) are answered;
// the object and its code are as they were.
TEST_F(AppLockedCatalogTest, AFileAnotherWriterHoldsIsAnsweredAsLockedNotAsAMissingObject) {
    const ScenarioRun run = RunByOne("locked");
    ASSERT_TRUE(run.failure.isEmpty()) << Describe(run);
    ASSERT_EQ(run.steps.size(), 6) << Describe(run);
    EXPECT_FALSE(run.Step(2).value(u"after_the_change").toBool(true)) << "a new provider waited for the change: "
                                                                      << Describe(run);
    for (int n : {3, 4}) {
        const QJsonObject step = run.Step(n);
        EXPECT_EQ(step.value(u"code").toInt(-1), n == 3 ? 1000 : 106) << Describe(run);
        EXPECT_TRUE(step.value(u"message").toString().contains(u"database is locked"_qs)) << Describe(run);
    }
    EXPECT_TRUE(run.Step(4).value(u"message").toString().startsWith(u"Невозможно удалить объект.\n"_qs)) << Describe(run);
    EXPECT_EQ(run.Step(5).value(u"code").toInt(-1), 0) << Describe(run);
    EXPECT_EQ(run.Step(5).value(u"object_attributes").toObject().value(u"Code").toString(), u"C-1"_qs);
    EXPECT_EQ(StoredCode(catalog.Connection(), run.keys.value(u"M").toString()), std::optional<QString>(QStringLiteral("C-1")));
}

// The server of the catalog stops under the program (a PostgreSQL server of the test's own): the change and the
// new material asked for then are answered with the lost connection (code 1, "Потеряно соединение с базой
// данных!"), which the trace log says too; the program ends each time, and the next provider, once the server is
// back, is served by a fresh program that stores the change.
TEST(AppLostServerTest, AStoppedServerIsAnsweredAsLostAndAFreshProgramServesWhenItIsBack) {
    SUITE_REQUIRE_PROGRAM(daemon, "dbus-daemon", "dbus");
    SUITE_REQUIRE_PYTHON_MODULE("dbus", "python3-dbus");
    SUITE_REQUIRE_OWN_POSTGRES(server);
    QTemporaryDir users;
    std::optional<QString> m;
    {
        NewSharedCatalog catalog(CatalogKind::PostgreSQL, server.Server());
        ASSERT_TRUE(catalog.Available());
        const ScenarioRun run = RunScenario(QStringLiteral("lost"), catalog.Connection(),
                                            {users.filePath(QStringLiteral("a"))}, [&](const QByteArray& line) {
                                                if (line == "stop") return server.Stop();
                                                if (line == "start") return server.Start();
                                                return false;
                                            });
        ASSERT_TRUE(run.failure.isEmpty()) << Describe(run);
        ASSERT_EQ(run.steps.size(), 8) << Describe(run);
        for (int n : {2, 4}) {
            const QJsonObject lost = run.Step(n);
            EXPECT_EQ(lost.value(u"code").toInt(-1), 1) << n << Describe(run);
            EXPECT_EQ(lost.value(u"message").toString(),
                      u"Потеряно соединение с базой данных!\nПриложение будет закрыто."_qs)
                << n << Describe(run);
            EXPECT_EQ(run.Step(n + 1).value(u"code").toInt(-1), 0) << "the program ended: " << Describe(run);
        }
        const QJsonArray programs = run.keys.value(u"programs").toArray();
        ASSERT_EQ(programs.size(), 3);
        EXPECT_NE(programs[0].toInt(), programs[1].toInt());
        EXPECT_NE(programs[1].toInt(), programs[2].toInt());
        EXPECT_EQ(run.Step(6).value(u"code").toInt(-1), 0) << Describe(run);
        EXPECT_EQ(run.Step(7).value(u"object_attributes").toObject().value(u"Code").toString(), u"L-2"_qs);
        EXPECT_TRUE(run.keys.value(u"trace").toString().contains(u"Потеряно соединение с базой данных!"_qs))
            << run.keys.value(u"trace").toString().toStdString();
        m = StoredCode(catalog.Connection(), run.keys.value(u"M").toString());
    }
    EXPECT_EQ(m, std::optional<QString>(QStringLiteral("L-2")));
}

}  // namespace

namespace {

// The program on the desktop (started in this process on the demo catalog, its main window shown, in edit mode)
// and another program on the same catalog file: the automation program the session bus starts for a client that is
// not our code (SharedCatalog.py "requests").
class AppDesktopBesideAnotherProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        SUITE_REQUIRE_PROGRAM(daemon, "dbus-daemon", "dbus");
        SUITE_REQUIRE_PYTHON_MODULE("dbus", "python3-dbus");
        for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString folder = Folder(variable);
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            qputenv(variable, folder.toLocal8Bit());
        }
        materials::AppTestApplication();
        materials::GetFormManager().Reset();
        materials::TStartOptions options;
        options.Demo = true;
        services = materials::StartDesktop(options, true);
        ASSERT_TRUE(services);
        window = services->MainWindow();
        window->Logic().SetEditMode(true);
        ASSERT_TRUE(window->Logic().IsEditMode());
    }
    void TearDown() override {
        services.reset();
        materials::GetCoreObject().ReleaseMutex();
        materials::GetCoreObject().SetError({}, false);
        materials::GetFormManager().Reset();
    }
    QString Folder(const char* name) const { return QDir(root.path()).filePath(QString::fromLatin1(name)); }
    materials::TObjectSpace& Space() const { return *services->ObjectSpace(); }
    QString Connection() const {
        return QStringLiteral("Provider=SQLite;Data Source=") + Space().Persistence()->Database().databaseName();
    }
    // The other program asks the requests ([request, {attribute: value}], a number sent as a bus double) and ends.
    ScenarioRun Other(const QJsonArray& requests) {
        qputenv("SHARED_CATALOG_REQUESTS", QJsonDocument(requests).toJson(QJsonDocument::Compact));
        ScenarioRun run = RunScenario(QStringLiteral("requests"), Connection(), {Folder("other")});
        qunsetenv("SHARED_CATALOG_REQUESTS");
        return run;
    }
    // The node of the material tree whose object is a material of the name (the tree's nodes read as a user opens
    // them); invalid when there is none.
    QModelIndex MaterialNode(const QString& name, const QModelIndex& parent = {}) {
        materials::TCatalogTreeModel& tree = window->Logic().Tree(materials::mtMaterial);
        tree.EnsureChildren(parent);
        for (int row = 0; row < tree.rowCount(parent); ++row) {
            const QModelIndex node = tree.index(row, 0, parent);
            om::Object* o = tree.ObjectAt(node);
            if (o && o->isA(u"Material") && o->get(u"name").toString() == name) return node;
            if (o && o->isA(u"MaterialGroup"))
                if (const QModelIndex below = MaterialNode(name, node); below.isValid()) return below;
        }
        return {};
    }
    // The material selected in the tree as a click selects it.
    om::Object* SelectMaterial(const QString& name) {
        window->Logic().SetActiveTab(materials::mtMaterial);
        const QModelIndex node = MaterialNode(name);
        if (!node.isValid()) return nullptr;
        window->TreeView(materials::mtMaterial)->setFocus();
        window->TreeView(materials::mtMaterial)->setCurrentIndex(node);
        QCoreApplication::processEvents();
        return window->Logic().Tree(materials::mtMaterial).ObjectAt(node);
    }
    QAction* Action(const char* name) { return window->Logic().Action(QString::fromLatin1(name)); }

    QTemporaryDir root;
    materials::TScriptedMessageService boxes;
    materials::TMessageServiceScope boxScope{boxes};
    std::unique_ptr<materials::TDesktopStartupServices> services;
    materials::TfrmClient* window = nullptr;
};

// Two programs on 40Х's density, 7820: the desktop program shows it, the other program sets 7830. The user, who has
// not read 40Х again, changes the value in the value dialog to 7840: the save is refused whole with one box naming
// the value, 7830 stays stored and is what the program shows now; changed again, the user's 7840 is stored.
TEST_F(AppDesktopBesideAnotherProgramTest, AValueDialogOverAValueAnotherProgramChangedIsRefusedAndShowsItsValue) {
    om::Object* steel = SelectMaterial(QStringLiteral("40Х"));
    ASSERT_TRUE(steel);
    materials::TExpressionListModel& values = window->Logic().PropertyValues();
    int densityRow = -1;
    for (int row = 0; row < values.rowCount(); ++row)
        if (materials::TextOf(materials::LinkOf(values.ObjectAt(row), u"propDef"), u"name") == u"Плотность")
            densityRow = row;
    ASSERT_GE(densityRow, 0);
    om::Object* density = values.ObjectAt(densityRow);
    ASSERT_DOUBLE_EQ(density->get(u"bu_Origin").toDouble(), 7820.0);
    const QString densityDef = materials::TextOf(materials::LinkOf(density, u"propDef"), u"objectID");
    const ScenarioRun other = Other(QJsonArray{QJsonArray{
        QStringLiteral("setproperty"), QJsonObject{{"ClassID", "Material"}, {"ObjectID", materials::TextOf(steel, u"objectID")},
                                                   {"PropID", densityDef}, {"ValueType", "1"}, {"Value", 7830}}}});
    ASSERT_TRUE(other.failure.isEmpty()) << Describe(other);
    ASSERT_EQ(other.Step(0).value(u"code").toInt(-1), 0) << Describe(other);
    const auto stored = [&] {
        const std::optional<QString> value = StoredValue(
            Connection(), QStringLiteral("SELECT BU_ORIGIN FROM PROPVALUE WHERE BOLD_ID = ?"), QString::number(density->dbId()));
        return value ? value->toDouble() : -1.0;
    };
    EXPECT_DOUBLE_EQ(stored(), 7830.0);
    int dialogs = 0;
    const materials::TModalRunnerScope runner([&](QDialog& dialog) {
        ++dialogs;
        auto* number = dialog.findChild<QLineEdit*>(QStringLiteral("edNumberSimple"));
        EXPECT_TRUE(number) << "the dialog edits a single number";
        if (number) number->setText(QStringLiteral("7840"));
        dynamic_cast<materials::TfrmPropValueEditor&>(dialog).PressOk();
        return dialog.result();
    });
    const auto editDensity = [&] {
        window->PropertyGrid()->setFocus();
        window->PropertyGrid()->setCurrentIndex(window->PropertyGrid()->model()->index(densityRow, 0));
        QCoreApplication::processEvents();
        ASSERT_TRUE(Action("ActionPropertiesUpdate")->isEnabled());
        Action("ActionPropertiesUpdate")->trigger();
        QCoreApplication::processEvents();
    };
    boxes.Clear();
    editDensity();
    EXPECT_EQ(dialogs, 1);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().Text,
              u"Изменения не записаны: другая программа изменила объекты:\nМатериал \"40Х\", свойство \"Плотность\""_qs)
        << boxes.Last().Text.toStdString();
    EXPECT_DOUBLE_EQ(stored(), 7830.0) << "the refused save stored nothing";
    EXPECT_EQ(Space().GetSystem()->dirtyCount(), 0);
    EXPECT_DOUBLE_EQ(density->get(u"bu_Origin").toDouble(), 7830.0) << "the program reads the other program's value";
    // The user has seen 7830 now: the change goes through.
    boxes.Clear();
    editDensity();
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Last().Text.toStdString();
    EXPECT_DOUBLE_EQ(stored(), 7840.0);
}

// "Изменить объект..." (F4) on a material another program deleted since the tree showed it opens no window: the user
// is told at once, naming the material, and the material leaves the tree.
TEST_F(AppDesktopBesideAnotherProgramTest, AnEditOfAnObjectAnotherProgramDeletedIsToldBeforeItsWindowOpens) {
    om::Object* steel = SelectMaterial(QStringLiteral("40Х"));
    ASSERT_TRUE(steel);
    om::Object* gone = Space().GetSystem()->create(u"Material");
    gone->set(u"name", QStringLiteral("Сталь на удаление"));
    gone->set(u"partOf", steel->get(u"partOf"));
    gone->set(u"ability", om::Value(qint32(1)));  // applicable: the tree shows it
    Space().UpdateDatabase();
    window->Logic().Tree(materials::mtMaterial).ApplyPendingChanges();
    const qint64 id = gone->dbId();
    ASSERT_EQ(SelectMaterial(QStringLiteral("Сталь на удаление")), gone);
    const ScenarioRun other = Other(QJsonArray{QJsonArray{
        QStringLiteral("objectdelete"), QJsonObject{{"ClassID", "Material"}, {"ObjectID", materials::TextOf(gone, u"objectID")}}}});
    ASSERT_TRUE(other.failure.isEmpty()) << Describe(other);
    ASSERT_EQ(other.Step(0).value(u"code").toInt(-1), 0) << Describe(other);
    int dialogs = 0;
    const materials::TModalRunnerScope runner([&](QDialog& dialog) {
        ++dialogs;
        return int(QDialog::Rejected) + 0 * dialog.result();
    });
    boxes.Clear();
    // F4 runs from the event loop, as the user's key does.
    QTimer::singleShot(0, qApp, [&] { Action("ActionUpdate")->trigger(); });
    ASSERT_TRUE(suite::testing::WaitUntil([&] { return !boxes.Shown().empty(); }));
    EXPECT_EQ(dialogs, 0) << "no edit window opened";
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().Text, u"Другая программа удалила объект из справочника:\nМатериал \"Сталь на удаление\""_qs);
    EXPECT_EQ(Space().GetSystem()->objectByDbId(id), nullptr) << "the material left memory";
    EXPECT_FALSE(MaterialNode(QStringLiteral("Сталь на удаление")).isValid()) << "the tree reads anew without it";
    EXPECT_TRUE(MaterialNode(QStringLiteral("40Х")).isValid());
}

}  // namespace
