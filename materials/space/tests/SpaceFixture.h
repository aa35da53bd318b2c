#pragma once
// A catalog database of its own for each test (SQLite, and PostgreSQL when a server is configured), with the
// business model's tables made and an object system persisted in it. `Reopen` drops the object system and
// makes a fresh one over the same database, so that what a test reads back comes from the database.

#include "materials/sql/tests/SqlTestDatabase.h"
#include "materials/space/CatalogPersistence.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace materials::spacetest {

// The application of the tests that show the program's windows (its main window, for the core object), made by the
// first of them.
inline QApplication& SpaceWidgetApplication() {
    static int argc = 1;
    static char name[] = "materials_space_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance())
                                   ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                   : new QApplication(argc, argv);
    return *app;
}

using sqltest::SqlTestKind;

class SpaceTest : public ::testing::TestWithParam<SqlTestKind> {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new object system and persistence over the database (the old ones are dropped, unsaved changes lost).
    void Reopen();
    // Closes the test's connection and opens it again under the live session, on the same catalog (a PostgreSQL
    // test catalog is a schema, named again for the new connection).
    void CloseAndOpenConnection();
    // How many descriptors of this process are open on the SQLite catalog file (0 on PostgreSQL).
    int OpenCatalogFiles() const;
    // How many descriptors of this process are open on the file.
    static int OpenFiles(const QString& file);
    om::Object* Create(QStringView className) { return system->create(className); }
    const om::ClassInfo& Class(QStringView name) const { return *system->typeSystem().classInfo(name); }
    // A single value of a statement of the test.
    QVariant Scalar(const QString& sql) const { return sqltest::SqlTestScalar(database, sql); }
    int Count(const QString& sql) const { return Scalar(sql).toInt(); }

    std::unique_ptr<sqltest::SqlTestDatabase> db;
    QSqlDatabase database;
    std::shared_ptr<const TCatalogMapping> mapping;
    std::unique_ptr<om::System> system;
    std::unique_ptr<TCatalogPersistence> persistence;
};

// Both kinds of database; PostgreSQL cases skip themselves when no server is configured.
std::vector<SqlTestKind> SpaceKinds();
std::string SpaceKindName(const ::testing::TestParamInfo<SqlTestKind>& info);

}  // namespace materials::spacetest
