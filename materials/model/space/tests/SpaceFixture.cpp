/*
 * Runs the space tests on both database kinds, and lets a test start over with a new object system
 * on the same stored data. SetUp creates the schema once and ends in Reopen.
 */
#include "materials/model/space/tests/SpaceFixture.h"

#include "materials/model/BusinessModel.h"

namespace materials::spacetest {

std::vector<SqlTestKind> SpaceKinds() { return {SqlTestKind::SQLite, SqlTestKind::PostgreSQL}; }

std::string SpaceKindName(const ::testing::TestParamInfo<SqlTestKind>& info) {
    return info.param == SqlTestKind::SQLite ? "SQLite" : "PostgreSQL";
}

void SpaceTest::SetUp() {
    QString reason;
    db = sqltest::SqlTestDatabase::Make(GetParam(), reason);
    if (!db) GTEST_SKIP() << reason.toStdString();
    database = db->Open();
    mapping = std::make_shared<TCatalogMapping>(BusinessTypeSystem());
    CreateCatalogSchema(database, *mapping);
    Reopen();
}

void SpaceTest::TearDown() {
    persistence.reset();
    system.reset();
    // Drops this handle on the connection before the test database itself goes.
    database = QSqlDatabase();
    db.reset();
}

void SpaceTest::Reopen() {
    // The persistence was built on the old system, so it goes before that system is replaced.
    persistence.reset();
    system = CreateBusinessSystem();
    persistence = std::make_unique<TCatalogPersistence>(*system, database, mapping);
}

}  // namespace materials::spacetest
