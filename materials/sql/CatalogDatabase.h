#pragma once

#include "materials/foundation/ConnectionString.h"
#include "materials/foundation/InstallSettings.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <functional>

namespace materials {

// Opens the catalog database that a connection string names ("Provider=SQLite;Data Source=<file>" or
// "Provider=PostgreSQL;Host=..;Port=..;Database=..;User ID=..;Password=..[;Schema=..][;SSL Mode=..]") as the Qt
// connection of the given name. A SQLite file and its folder are made when missing; writers of a shared SQLite
// file wait for one another instead of failing. Raises EMaterialsError: the text of a malformed string, or the
// connection error (ConnectionErrorText) with the driver's message.
QSqlDatabase OpenCatalogDatabase(const QString& connectionString, const QString& connectionName);
// The same on a string already taken apart (its Error raised as it stands, as the parser would raise it).
QSqlDatabase OpenCatalogDatabase(const TConnectionParams& connection, const QString& connectionName);

// The connection error of a catalog: "Ошибка соединения с базой данных (<place>):\n<reason>", the place as
// CatalogPlace names it (the file, or the database and its server); for a string that names no place, the string with
// its password masked on the line after the lead.
QString ConnectionErrorText(const TConnectionParams& connection, const QString& reason);
inline constexpr char16_t kConnectionErrorLead[] = u"Ошибка соединения с базой данных";

// How the catalog a start opens is made where there is none yet.
struct TCatalogPreparation {
    // The user's own SQLite catalog: made where there is none. Any other SQLite file must exist, so that a mistyped
    // name does not become a new, empty catalog.
    QString OwnFile;
    // Asked, with the question naming the server and the database, whether an empty PostgreSQL database (or the
    // schema named) gets the catalog's tables; none: it does not.
    std::function<bool(const QString& question)> AskToCreate;
    // Makes the catalog's tables on the connection (inside the catalog lock).
    std::function<void(const QSqlDatabase& database)> CreateSchema;
};
// Before the catalog opens: a SQLite file that does not exist is refused with the connection error naming it unless
// it is the preparation's own file (the open would make it), and so is a name that is no regular file (a device such
// as /dev/zero, a folder, a pipe). Nothing for a server or a string that does not parse.
void CheckCatalogFile(const TConnectionParams& connection, const TCatalogPreparation& preparation);
// On the catalog just opened: a database without any table (an empty SQLite file, the user's own new catalog, or an
// empty server database the user agreed to) gets the catalog's tables, one process at a time; a file that is no
// database and a database whose tables are not the catalog's are refused with the connection error (EMaterialsError)
// and nothing is made.
void PrepareCatalog(const QSqlDatabase& database, const TConnectionParams& connection,
                    const TCatalogPreparation& preparation);
// Counts the catalog connections this process has opened (OpenCatalogDatabase): a start opens its catalog once.
quint64 CatalogDatabaseOpens();
// Closes and forgets the named connection; nothing when there is none. The handlers added below run first.
void CloseCatalogDatabase(const QString& connectionName);
// Told of a catalog connection about to be closed (what keeps statements on it lets them go, so that the close
// succeeds and rolls back what is open).
void AddCatalogCloseHandler(void (*handler)(const QSqlDatabase& database));

// A count of the schema changes this process may have made or undone on the named connection (DDL run anywhere, a
// transaction or savepoint rolled back on that PostgreSQL connection): what keeps prepared statements makes them
// again when it moved.
quint64 CatalogSchemaChanges(const QString& connectionName);
// Whether a transaction (TSqlTransaction, TSqlReadTransaction) is open on the connection.
bool CatalogTransactionOpen(const QSqlDatabase& database);
void NoteCatalogSchemaChanged();

// The probe of a catalog connection met by a failure: whether it still answers a statement ("SELECT * FROM VERSION").
// A server that answers with an error of its own (a transaction aborted by a failed statement) is there; an error
// whose kind says the connection is gone (IsConnectionLoss), or one of libpq's own without a SQLSTATE, says it is
// not. A SQLite file another writer holds is busy, not gone; any other failure of it is a catalog gone.
bool CatalogConnectionAlive(const QSqlDatabase& database);

// pkSQLite or pkPostgreSQL by the connection's driver; pkNone for any other.
TProviderKind ProviderKindOf(const QSqlDatabase& database);

// Runs one statement with the values bound in order. Raises EMaterialsError with the driver's message.
void ExecuteStatement(const QSqlDatabase& database, const QString& sql, const QVariantList& values = {});

// A table, column or index name that may stand in a statement: letters, digits and "_", not starting with a
// digit. Names cannot be bound as parameters, so every name is checked before it is written into SQL.
bool IsSqlIdentifier(const QString& name);
// Raises EMaterialsError unless IsSqlIdentifier.
const QString& RequireSqlIdentifier(const QString& name);

// One transaction on a connection, rolled back unless committed. The outermost scope on a connection begins
// the transaction (on SQLite as a writer at once, so that two sessions never both read a value they are about
// to change); scopes inside it are savepoints, so that helpers can run either alone or inside a caller's
// transaction. Open every transaction on a catalog connection through this class.
class TSqlTransaction {
public:
    explicit TSqlTransaction(const QSqlDatabase& database);
    ~TSqlTransaction();
    TSqlTransaction(const TSqlTransaction&) = delete;
    TSqlTransaction& operator=(const TSqlTransaction&) = delete;

    void Commit();
    void Rollback();
    bool Outermost() const { return level_ == 1; }

private:
    QSqlDatabase database_;
    int level_ = 0;
    bool open_ = false;
};

// Reads that belong together in one read transaction: one lock and one state of the catalog for all of them
// (SQLite otherwise takes its lock and checks the file anew for every statement). Outside any transaction of the
// connection it begins one (deferred on SQLite) and ends it when it goes; inside a caller's it does nothing. A
// transaction begun within it is a savepoint of it.
class TSqlReadTransaction {
public:
    explicit TSqlReadTransaction(const QSqlDatabase& database);
    ~TSqlReadTransaction();
    TSqlReadTransaction(const TSqlReadTransaction&) = delete;
    TSqlReadTransaction& operator=(const TSqlReadTransaction&) = delete;

private:
    QSqlDatabase database_;
    bool open_ = false;
};

// Work that every process would otherwise do at once on a new shared catalog (its tables, its fixed objects, the
// demo catalog): one process does it and another waits, then finds it done. A transaction on the connection,
// taken on SQLite as the one writer, on PostgreSQL with an advisory lock of the catalog's database held until it
// ends; inside a caller's transaction it is a savepoint under that caller's lock. Commit makes the work visible
// and frees the waiting process; otherwise the work is rolled back.
class TCatalogLock {
public:
    explicit TCatalogLock(const QSqlDatabase& database);
    void Commit() { transaction_.Commit(); }

private:
    TSqlTransaction transaction_;
};

}  // namespace materials
