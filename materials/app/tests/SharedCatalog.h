#pragma once
// A catalog of a test's own for programs to share: an empty SQLite file (in a folder of the test's own, or in the
// folder given: a small file system the test fills), or a schema on the test server (SUITE_PG_*, or the server
// given) with the catalog's tables and no object, dropped at the end.

#include "materials/model/BusinessModel.h"
#include "materials/space/CatalogMapping.h"
#include "materials/sql/CatalogDatabase.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <map>

namespace {

enum class CatalogKind { SQLite, PostgreSQL };

class NewSharedCatalog {
public:
    // `where`: the folder of a SQLite catalog, or "Host=...;Port=...;User ID=...;Database=..." of a PostgreSQL
    // server; empty: the test's own folder, or the test server.
    explicit NewSharedCatalog(CatalogKind kind, const QString& where = QString()) {
        const QString id = QUuid::createUuid().toString(QUuid::Id128).left(12);
        if (kind == CatalogKind::SQLite) {
            const QString file = (where.isEmpty() ? dir_.path() : where) + QStringLiteral("/catalog.db");
            QFile(file).open(QIODevice::WriteOnly);
            connection_ = QStringLiteral("Provider=SQLite;Data Source=") + file;
            return;
        }
        const QString host = qEnvironmentVariable("SUITE_PG_HOST"), port = qEnvironmentVariable("SUITE_PG_PORT");
        const QString user = qEnvironmentVariable("SUITE_PG_USER"), database = qEnvironmentVariable("SUITE_PG_DATABASE");
        if (where.isEmpty() && (host.isEmpty() || port.isEmpty() || user.isEmpty() || database.isEmpty())) return;
        const QString server = QStringLiteral("Provider=PostgreSQL;") +
                               (where.isEmpty() ? QStringLiteral("Host=%1;Port=%2;User ID=%3;Database=%4")
                                                      .arg(host, port, user, database)
                                                : where);
        schema_ = QStringLiteral("two_starts_") + id.toLower();
        admin_ = QStringLiteral("two-starts-admin-") + id;
        server_ = server;
        materials::ExecuteStatement(materials::OpenCatalogDatabase(server, admin_),
                                    QStringLiteral("CREATE SCHEMA %1").arg(schema_));
        // The server may be stopped and started again meanwhile: the schema goes over a connection of its own.
        materials::CloseCatalogDatabase(admin_);
        connection_ = server + QStringLiteral(";Schema=") + schema_;
        const QString tables = QStringLiteral("two-starts-tables-") + id;
        materials::CreateCatalogSchema(materials::OpenCatalogDatabase(connection_, tables),
                                       materials::TCatalogMapping(materials::BusinessTypeSystem()));
        materials::CloseCatalogDatabase(tables);
    }
    ~NewSharedCatalog() {
        if (schema_.isEmpty()) return;
        try {
            materials::ExecuteStatement(materials::OpenCatalogDatabase(server_, admin_),
                                        QStringLiteral("DROP SCHEMA %1 CASCADE").arg(schema_));
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the test schema " << schema_.toStdString() << " stays: " << e.what();
        }
        materials::CloseCatalogDatabase(admin_);
    }
    bool Available() const { return !connection_.isEmpty(); }
    const QString& Connection() const { return connection_; }

    // The stored objects by class.
    std::map<QString, int> Objects() const {
        const QString name = QStringLiteral("two-starts-read");
        std::map<QString, int> objects;
        {
            QSqlQuery query(materials::OpenCatalogDatabase(connection_, name));
            EXPECT_TRUE(query.exec(QStringLiteral("SELECT t.CLASSNAME, COUNT(*) FROM BOLD_OBJECT o JOIN BOLD_TYPE t "
                                                  "ON t.BOLD_TYPE = o.BOLD_TYPE GROUP BY t.CLASSNAME")));
            while (query.next()) objects[query.value(0).toString().toUpper()] = query.value(1).toInt();
        }
        materials::CloseCatalogDatabase(name);
        return objects;
    }

private:
    QTemporaryDir dir_;
    QString connection_, schema_, admin_, server_;
};

}  // namespace
