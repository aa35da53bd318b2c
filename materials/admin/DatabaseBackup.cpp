/*
 * Takes a snapshot of an open SQLite database on construction and writes it back in Restore. Both
 * directions use the same Copy with source and target swapped, working on the raw handle that the
 * Qt driver exposes. The connection to the snapshot lasts for one call, so in between just the
 * file in dir_ remains.
 */
#include "materials/admin/DatabaseBackup.h"

#include "materials/foundation/Exception.h"

#include <QSqlDriver>

#include <sqlite3.h>

namespace materials {

namespace {

sqlite3* HandleOf(const QSqlDatabase& database) {
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    // The type name is compared first because the cast below reads the variant's storage as a
    // sqlite3 pointer, which another driver's handle would not be.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw EMaterialsError(QStringLiteral("Соединение не является соединением SQLite."));
    sqlite3* db = *static_cast<sqlite3* const*>(handle.constData());
    if (!db) throw EMaterialsError(QStringLiteral("Соединение SQLite закрыто."));
    return db;
}

// Copies the main database of `from` into `to` in one step.
void Copy(sqlite3* to, sqlite3* from) {
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup) throw EMaterialsError(QString::fromUtf8(sqlite3_errmsg(to)));
    const int step = sqlite3_backup_step(backup, -1);
    // Finish runs even after a failed step because it releases the backup handle, so the throw has
    // to wait for it.
    const int finish = sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE || finish != SQLITE_OK)
        throw EMaterialsError(QStringLiteral("Ошибка копирования базы данных: %1")
                                  .arg(QString::fromUtf8(sqlite3_errstr(step != SQLITE_DONE ? step : finish))));
}

// A connection of our own to the copy, closed when it goes.
struct TCopyFile {
    explicit TCopyFile(const QString& fileName, int flags) {
        if (sqlite3_open_v2(fileName.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
            // The message is read before the close because it belongs to the handle. The close is
            // needed here since the destructor does not run when a constructor throws.
            const QString message = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
            sqlite3_close(db);
            throw EMaterialsError(QStringLiteral("Ошибка копирования базы данных: %1").arg(message));
        }
    }
    ~TCopyFile() { sqlite3_close(db); }
    sqlite3* db = nullptr;
};

}  // namespace

TDatabaseBackup::TDatabaseBackup(const QSqlDatabase& database) {
    if (!dir_.isValid()) throw EMaterialsError(QStringLiteral("Не удалось создать временную папку."));
    TCopyFile copy(FileName(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    Copy(copy.db, HandleOf(database));
}

void TDatabaseBackup::Restore(const QSqlDatabase& database) const {
    TCopyFile copy(FileName(), SQLITE_OPEN_READONLY);
    Copy(HandleOf(database), copy.db);
}

QString TDatabaseBackup::FileName() const { return dir_.filePath(QStringLiteral("catalog-before-update.db")); }

}  // namespace materials
