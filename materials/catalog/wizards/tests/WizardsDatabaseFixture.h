#pragma once
// The wizards over an object space connected to a catalog database of the test's own, on each kind of database;
// the tests of the windows above the wizards that read their changes back from the database share it.

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/search/SearchConditions.h"
#include "materials/catalog/search/SearchDefs.h"
#include "materials/catalog/core/tests/CatalogDatabaseFixture.h"
#include "materials/space/ObjectSpace.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace materials::catalogtest {

class CatalogWizardDatabaseTest : public CatalogDatabaseTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The names of the objects (groups left out) a search of the context finds with one name condition, sorted.
    static QStringList NamesFound(TCatalogSpace& on, TSearchContext& context, int operation, const char* text);
    // The rows of the table with the name.
    int Rows(const QString& table, const QString& name);

    std::unique_ptr<TObjectSpace> objectSpace;
    std::unique_ptr<TCatalogSpace> space;
};

}  // namespace materials::catalogtest
