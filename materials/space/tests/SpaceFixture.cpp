/*
 * Builds and takes down what each test works on: a database, its schema, and an object system with
 * its persistence on top. It also reopens the connection under a live session and counts the
 * process's open descriptors on a file.
 */
#include "materials/space/tests/SpaceFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

#include "materials/model/BusinessModel.h"

namespace materials::spacetest {

std::vector<SqlTestKind> SpaceKinds() { return {SqlTestKind::SQLite, SqlTestKind::PostgreSQL}; }

std::string SpaceKindName(const ::testing::TestParamInfo<SqlTestKind>& info) {
    return info.param == SqlTestKind::SQLite ? "SQLite" : "PostgreSQL";
}

void SpaceTest::SetUp() {
    QString reason;
    db = sqltest::SqlTestDatabase::Make(GetParam(), reason);
    // The skip returns from SetUp with the members still null, so a derived SetUp has to check
    // IsSkipped before using them.
    if (!db) GTEST_SKIP() << reason.toStdString();
    database = db->Open();
    mapping = std::make_shared<TCatalogMapping>(BusinessTypeSystem());
    CreateCatalogSchema(database, *mapping);
    Reopen();
}

void SpaceTest::TearDown() {
    // Users go before what they use: the persistence before its system, the connection handle
    // before the database behind it.
    persistence.reset();
    system.reset();
    database = QSqlDatabase();
    db.reset();
}

void SpaceTest::CloseAndOpenConnection() {
    // Has to be read before the close, because the search path ends with its session.
    const QString schema = GetParam() == SqlTestKind::PostgreSQL ? Scalar(QStringLiteral("SELECT current_schema()")).toString()
                                                                  : QString();
    database.close();
    ASSERT_TRUE(database.open());
    if (!schema.isEmpty()) {
        QSqlQuery query(database);
        ASSERT_TRUE(query.exec(QStringLiteral("SET search_path TO \"%1\"").arg(schema)));
    }
}

int SpaceTest::OpenCatalogFiles() const {
    return GetParam() == SqlTestKind::SQLite ? OpenFiles(database.databaseName()) : 0;
}

int SpaceTest::OpenFiles(const QString& path) {
    // The links in /proc/self/fd point to resolved paths, so the file's path is resolved before
    // comparing.
    const QString file = QFileInfo(path).canonicalFilePath();
    int open = 0;
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
        if (fd.symLinkTarget() == file) ++open;
    return open;
}

void SpaceTest::Reopen() {
    persistence.reset();
    system = CreateBusinessSystem();
    persistence = std::make_unique<TCatalogPersistence>(*system, database, mapping);
}

}  // namespace materials::spacetest
