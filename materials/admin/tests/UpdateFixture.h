#pragma once
// Catalogs of older versions for the tests of the database update: a database of the test's own (SQLite, and
// PostgreSQL where a server is configured) loaded from a layout script by the sqlite3 command line or by psql, an
// object space with the administration bound, and the update window driven by the test.

#include "materials/admin/AdminBinding.h"
#include "materials/admin/UpdateDataBase.h"
#include "materials/foundation/MessageService.h"
#include "materials/space/ObjectSpace.h"
#include "materials/sql/tests/SqlTestDatabase.h"
#include "materials/properties/PropertiesBinding.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace materials::admintest {

using sqltest::SqlTestKind;

class UpdateTest : public ::testing::TestWithParam<SqlTestKind> {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a layout script (tests/data/<name>) on the database by the command line program of its kind.
    void LoadLayout(const QString& name);
    // Runs SQL text on the database by the command line program.
    void RunScript(const QString& sql);
    // The whole catalog as text, by `sqlite3 .dump` or `pg_dump` of the test's schema.
    void Dump(QString& text);
    // Connects the object space (the update runs on connect when the window is driven); its result.
    bool Connect();
    // What the window does when it opens: run the update, close it, or nothing (the test drives it).
    enum class WindowAction { Run, Close, None };
    WindowAction action = WindowAction::Run;
    // Told with the window before it acts.
    std::function<void(TfrmUpdateDataBase&)> onWindow;
    int windows = 0;
    QStringList windowItems;
    QString windowCaption;
    int windowColumns = 0;

    QVariant Scalar(const QString& sql) const { return sqltest::SqlTestScalar(connection, sql); }
    int Count(const QString& sql) const { return Scalar(sql).toInt(); }
    bool Shown(const QString& text) const;

    std::unique_ptr<sqltest::SqlTestDatabase> db;
    QSqlDatabase connection;
    std::unique_ptr<TObjectSpace> objectSpace;
    std::unique_ptr<TPropertiesBinding> properties;
    std::unique_ptr<TAdminBinding> admin;
    TScriptedMessageService boxes;
    std::unique_ptr<TMessageServiceScope> boxScope;
};

std::string UpdateKindName(const ::testing::TestParamInfo<SqlTestKind>& info);

}  // namespace materials::admintest
