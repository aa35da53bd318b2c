/*
 * Sets up and takes down one test of the database update, on either kind of database. SetUp makes
 * the database, then the object space with its bindings, and last a hook through which an update
 * window is recorded and told to run or close. A test can then load a layout, connect, and look at
 * the recorded window, the boxes, a query or a dump. Scripts and dumps go through command line
 * programs; a fatal assertion in those methods ends only the method, so the test itself goes on
 * unless it checks for failure.
 */
#include "materials/admin/tests/UpdateFixture.h"

#include "materials/admin/UpdateDataBaseForm.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/space/CoreObject.h"
#include "platform/testing/OutsideProgram.h"
#include "platform/testing/RequiredTool.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

namespace materials::admintest {

std::string UpdateKindName(const ::testing::TestParamInfo<SqlTestKind>& info) {
    return info.param == SqlTestKind::SQLite ? "SQLite" : "PostgreSQL";
}

namespace {

QString SqliteFile(const QString& connectionString) {
    return connectionString.section(QStringLiteral("Data Source="), 1);
}

QString SchemaOf(const QString& connectionString) {
    // With "Schema=t1;Port=5" the first cut leaves "t1;Port=5" and the second "t1".
    return connectionString.section(QStringLiteral("Schema="), 1).section(u';', 0, 0);
}

}  // namespace

void UpdateTest::SetUp() {
    catalogtest::CatalogFixture::EnsureApplication();
    QString reason;
    db = sqltest::SqlTestDatabase::Make(GetParam(), reason);
    // The skip returns from SetUp here, but TearDown still runs, so it meets null pointers for all
    // that is made below.
    if (!db) GTEST_SKIP() << reason.toStdString();
    connection = db->Open();
    GetCoreObject().SetAutomation(false);
    boxScope = std::make_unique<TMessageServiceScope>(boxes);
    objectSpace = std::make_unique<TObjectSpace>();
    properties = std::make_unique<TPropertiesBinding>(*objectSpace);
    admin = std::make_unique<TAdminBinding>(*objectSpace);
    SetUpdateWindowHook([this](TfrmUpdateDataBase& window) {
        ++windows;
        windowCaption = window.windowTitle();
        windowColumns = window.Columns();
        windowItems.clear();
        for (QCheckBox* item : window.Items()) windowItems << item->text();
        // Called before action is read, so a test can still change action from inside it.
        if (onWindow) onWindow(window);
        // The zero timer puts the step off until the event loop runs, after this hook has
        // returned. With the window as its context, the call is dropped if the window is destroyed
        // first.
        if (action == WindowAction::Run) QTimer::singleShot(0, &window, [&window] { window.RunUpdate(); });
        if (action == WindowAction::Close) QTimer::singleShot(0, &window, [&window] { window.CloseButton()->click(); });
    });
}

void UpdateTest::TearDown() {
    // The hook captures this fixture, so it is cleared before anything it could reach. The
    // bindings then go before the object space they were given, and the connection handle before
    // the database object that opened it.
    SetUpdateWindowHook(nullptr);
    admin.reset();
    properties.reset();
    objectSpace.reset();
    boxScope.reset();
    connection = QSqlDatabase();
    db.reset();
}

bool UpdateTest::Connect() {
    return catalogtest::CatalogFixture::ConnectObjectSpace(*objectSpace, db->ConnectionString());
}

bool UpdateTest::Shown(const QString& text) const {
    for (const auto& shown : boxes.Shown())
        if (shown.Text == text) return true;
    return false;
}

void UpdateTest::RunScript(const QString& sql) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("script.sql"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    if (GetParam() == SqlTestKind::SQLite) {
        out.write(sql.toUtf8());
        // Closing flushes the text, so that the program started next reads the whole script.
        out.close();
        SUITE_REQUIRE_PROGRAM(sqlite3, "sqlite3", "sqlite3");
        const auto run = suite::testing::RunProgram(
            sqlite3, {QStringLiteral("-bail"), SqliteFile(db->ConnectionString()), QStringLiteral(".read ") + file});
        ASSERT_TRUE(run.finished && run.exitCode == 0) << run.errors.toStdString();
        return;
    }
    // psql has no blob type of that name: the old catalogs' blobs are BYTEA there.
    QString text = sql;
    // Whole words in capitals only: "Data BLOB" becomes "Data BYTEA", while BLOB_ID stays as it
    // is.
    text.replace(QRegularExpression(QStringLiteral("\\bBLOB\\b")), QStringLiteral("BYTEA"));
    // The path must come first in the script, so that unqualified table names resolve to the
    // test's schema.
    out.write(QStringLiteral("SET search_path TO %1;\n").arg(SchemaOf(db->ConnectionString())).toUtf8() + text.toUtf8());
    out.close();
    SUITE_REQUIRE_PROGRAM(psql, "psql", "postgresql-client");
    // Without ON_ERROR_STOP psql goes on after a failed statement and still exits with 0, which
    // the check below would take for success.
    const auto run = suite::testing::RunProgram(
        psql, {QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"),
               qEnvironmentVariable("SUITE_PG_HOST"), QStringLiteral("-p"), qEnvironmentVariable("SUITE_PG_PORT"),
               QStringLiteral("-U"), qEnvironmentVariable("SUITE_PG_USER"), QStringLiteral("-d"),
               qEnvironmentVariable("SUITE_PG_DATABASE"), QStringLiteral("-f"), file});
    ASSERT_TRUE(run.finished && run.exitCode == 0) << run.errors.toStdString();
}

void UpdateTest::LoadLayout(const QString& name) {
    QFile file(QStringLiteral(SUITE_TEST_DATA_DIR "/tests/data/") + name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    RunScript(QString::fromUtf8(file.readAll()));
}

void UpdateTest::Dump(QString& text) {
    if (GetParam() == SqlTestKind::SQLite) {
        SUITE_REQUIRE_PROGRAM(sqlite3, "sqlite3", "sqlite3");
        const auto run = suite::testing::RunProgram(sqlite3, {SqliteFile(db->ConnectionString()), QStringLiteral(".dump")});
        ASSERT_TRUE(run.finished && run.exitCode == 0) << run.errors.toStdString();
        text = QString::fromUtf8(run.output);
        return;
    }
    SUITE_REQUIRE_PROGRAM(pgDump, "pg_dump", "postgresql-client");
    const auto run = suite::testing::RunProgram(
        pgDump, {QStringLiteral("-h"), qEnvironmentVariable("SUITE_PG_HOST"), QStringLiteral("-p"),
                 qEnvironmentVariable("SUITE_PG_PORT"), QStringLiteral("-U"), qEnvironmentVariable("SUITE_PG_USER"),
                 QStringLiteral("-n"), SchemaOf(db->ConnectionString()), qEnvironmentVariable("SUITE_PG_DATABASE")});
    ASSERT_TRUE(run.finished && run.exitCode == 0) << run.errors.toStdString();
    // pg_dump guards its output with a key made anew for every dump.
    QStringList lines = QString::fromUtf8(run.output).split(u'\n');
    // With these lines gone, two dumps of an unchanged catalog do not differ by the key.
    lines.removeIf([](const QString& line) { return line.startsWith(u"\\restrict") || line.startsWith(u"\\unrestrict"); });
    text = lines.join(u'\n');
}

}  // namespace materials::admintest
