#pragma once
// A SQLite catalog with a damaged page, as a disk or a copy cut short leaves one: the first page of one table is
// overwritten, the schema page stays whole, so that the file opens and lists its tables and only a read of that
// table fails ("database disk image is malformed").

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QUuid>

namespace materials {

// Damages the first page of `table` in the SQLite file; false when the file holds no such table.
inline bool DamageCatalogTable(const QString& file, const QString& table) {
    qint64 page = 0, pageSize = 0;
    const QString name = QStringLiteral("damage-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(file);
        if (database.open()) {
            QSqlQuery query(database);
            if (query.exec(QStringLiteral("PRAGMA page_size")) && query.next()) pageSize = query.value(0).toLongLong();
            query.prepare(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type = 'table' AND UPPER(name) = ?"));
            query.addBindValue(table.toUpper());
            if (query.exec() && query.next()) page = query.value(0).toLongLong();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (page < 2 || pageSize <= 0) return false;
    QFile out(file);
    if (!out.open(QIODevice::ReadWrite) || !out.seek((page - 1) * pageSize)) return false;
    return out.write(QByteArray(int(pageSize), '\xA5')) == pageSize;
}

}  // namespace materials
