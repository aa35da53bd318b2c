/*
 * Prepares a test database by making the catalog's tables on the connection of the SQL test base
 * class, and leaves connecting and row counting to small helpers.
 */
#include "materials/catalog/core/tests/CatalogDatabaseFixture.h"

#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/model/BusinessModel.h"
#include "materials/space/CatalogMapping.h"
#include "materials/space/CoreObject.h"

namespace materials::catalogtest {

void CatalogDatabaseTest::SetUp() {
    CatalogFixture::EnsureApplication();
    sqltest::SqlDatabaseTest::SetUp();
    // The application exists before the base set-up runs; a skipped test stops here, before tables
    // are made.
    if (IsSkipped()) return;
    CreateCatalogSchema(connection_, TCatalogMapping(BusinessTypeSystem()));
    GetCoreObject().SetAutomation(false);
}

bool CatalogDatabaseTest::Connect(TObjectSpace& objectSpace) const {
    return CatalogFixture::ConnectObjectSpace(objectSpace, db_->ConnectionString());
}

int CatalogDatabaseTest::Rows(const QString& sql) const { return sqltest::SqlTestScalar(connection_, sql).toInt(); }

}  // namespace materials::catalogtest
