#include "materials/sql/CatalogDatabase.h"
#include "materials/sql/CatalogWait.h"

#include "materials/foundation/QueryHelper.h"
#include "materials/foundation/ConnectionString.h"
#include "materials/foundation/Exception.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <vector>

namespace materials {

namespace {

const QString kSqliteDriver = QStringLiteral("QSQLITE");
const QString kPostgresDriver = QStringLiteral("QPSQL");
const QString kStatementFailed = QStringLiteral("Ошибка при выполнении запроса к базе данных:");
const QString kBeginFailed = QStringLiteral("Не удалось начать транзакцию базы данных:");

[[noreturn]] void RaiseConnectionError(const TConnectionParams& connection, const QString& message) {
    throw EMaterialsError(ConnectionErrorText(connection, message));
}

// A place of CatalogPlace at the start of a sentence.
QString PlaceSentence(const TConnectionParams& connection) {
    QString place = CatalogPlace(connection);
    if (!place.isEmpty()) place[0] = place[0].toUpper();
    return place;
}

std::atomic<quint64> g_opens{0};

// Open transaction scopes per connection name.
QHash<QString, int>& TransactionLevels() {
    static QHash<QString, int> levels;
    return levels;
}

// Rollbacks on each PostgreSQL connection (what they undid of the schema concerns that connection alone).
QHash<QString, quint64>& RolledBack() {
    static QHash<QString, quint64> counts;
    return counts;
}

QSqlError RunControlStatement(const QSqlDatabase& database, const QString& sql) {
    QSqlQuery query(database);
    if (!query.exec(sql)) {
        return query.lastError();
    }
    return QSqlError();
}

void ConfigurePostgres(QSqlDatabase& database, const TConnectionParams& params) {
    static const QStringList sslModes = {QStringLiteral("disable"), QStringLiteral("allow"),
                                         QStringLiteral("prefer"), QStringLiteral("require"),
                                         QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    database.setHostName(params.Host);
    if (params.Port > 0) {
        database.setPort(params.Port);
    }
    database.setDatabaseName(params.Database);
    database.setUserName(params.User);
    database.setPassword(params.Password);
    QStringList options{QStringLiteral("connect_timeout=15")};
    if (!params.SslMode.isEmpty()) {
        if (!sslModes.contains(params.SslMode.toLower())) {
            RaiseConnectionError(params,
                                 QStringLiteral("Неверный режим SSL \"%1\".").arg(params.SslMode));
        }
        options.append(QStringLiteral("sslmode=") + params.SslMode.toLower());
    }
    database.setConnectOptions(options.join(QLatin1Char(';')));
}

}  // namespace

QString ConnectionErrorText(const TConnectionParams& connection, const QString& reason) {
    const QString lead = QString::fromUtf16(kConnectionErrorLead);
    const QString place = CatalogPlace(connection);
    if (place.isEmpty()) return QStringLiteral("%1:\n%2\n%3").arg(lead, connection.Masked, reason);
    return QStringLiteral("%1 (%2):\n%3").arg(lead, place, reason);
}

bool IsSqlIdentifier(const QString& name) {
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(name).hasMatch();
}

const QString& RequireSqlIdentifier(const QString& name) {
    if (!IsSqlIdentifier(name)) {
        throw EMaterialsError(QStringLiteral("Недопустимое имя объекта базы данных: \"%1\".").arg(name));
    }
    return name;
}

QSqlDatabase OpenCatalogDatabase(const QString& connectionString, const QString& connectionName) {
    return OpenCatalogDatabase(ReadConnectionString(connectionString), connectionName);
}

QSqlDatabase OpenCatalogDatabase(const TConnectionParams& params, const QString& connectionName) {
    if (!params.Error.isEmpty()) throw EMaterialsError(params.Error);
    if (params.Kind == pkPostgreSQL && !params.Schema.isEmpty() && !IsSqlIdentifier(params.Schema)) {
        RaiseConnectionError(params, QStringLiteral("Неверное имя схемы \"%1\".").arg(params.Schema));
    }
    const QString driver = params.Kind == pkSQLite ? kSqliteDriver : kPostgresDriver;
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        RaiseConnectionError(params, QStringLiteral("Нет драйвера базы данных %1.").arg(driver));
    }
    CloseCatalogDatabase(connectionName);
    ++g_opens;
    QSqlDatabase database = QSqlDatabase::addDatabase(driver, connectionName);
    if (params.Kind == pkSQLite) {
        QDir().mkpath(QFileInfo(params.DataSource).absolutePath());
        database.setDatabaseName(params.DataSource);
        // The driver's own wait serves only where the program's cannot (its plugin on a SQLite of its own).
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kCatalogBusyTimeoutMs));
    } else {
        ConfigurePostgres(database, params);
    }
    if (!database.open()) {
        const QString message = DatabaseErrorText(database.lastError());
        database = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        RaiseConnectionError(params, message);
    }
    if (params.Kind == pkSQLite) WaitForCatalogLocks(database);
    if (params.Kind == pkPostgreSQL && !params.Schema.isEmpty()) {
        const QSqlError error =
            RunControlStatement(database, QStringLiteral("SET search_path TO \"%1\"").arg(params.Schema));
        if (error.isValid()) {
            database.close();
            database = QSqlDatabase();
            QSqlDatabase::removeDatabase(connectionName);
            RaiseConnectionError(params, DatabaseErrorText(error));
        }
    }
    return database;
}

quint64 CatalogDatabaseOpens() { return g_opens.load(); }

void CheckCatalogFile(const TConnectionParams& connection, const TCatalogPreparation& preparation) {
    if (connection.Kind != pkSQLite || !connection.Error.isEmpty()) return;
    const QString file = QFileInfo(connection.DataSource).absoluteFilePath();
    const bool own = !preparation.OwnFile.isEmpty() && QFileInfo(preparation.OwnFile).absoluteFilePath() == file;
    if (!own && !QFileInfo::exists(file))
        RaiseConnectionError(connection,
                             QStringLiteral("Файл базы данных \"%1\" не найден.").arg(QDir::toNativeSeparators(file)));
    // A device (/dev/zero reads as an endless empty file), a folder or a pipe is no catalog: the open would "create"
    // the catalog's tables in it and fail as a failed save.
    const QFileInfo info(file);
    if (info.exists() && !info.isFile())
        RaiseConnectionError(connection, info.isDir() ? QStringLiteral("Это папка, а не файл базы данных.")
                                                      : QStringLiteral("Это устройство или канал, а не файл базы "
                                                                       "данных: справочник в нём храниться не может."));
}

namespace {

// The names of the tables the connection's catalog holds (of its schema on a server), upper-case.
QStringList CatalogTables(const QSqlDatabase& database, const TConnectionParams& connection, const QString& damaged) {
    QSqlQuery probe(database);
    const QString sql = connection.Kind == pkSQLite
                            ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")
                            : QStringLiteral("SELECT table_name FROM information_schema.tables "
                                             "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'");
    if (!probe.exec(sql)) RaiseConnectionError(connection, damaged + DatabaseErrorText(probe.lastError()));
    QStringList tables;
    while (probe.next()) tables << probe.value(0).toString().toUpper();
    return tables;
}

}  // namespace

void PrepareCatalog(const QSqlDatabase& database, const TConnectionParams& connection,
                    const TCatalogPreparation& preparation) {
    const QString place = PlaceSentence(connection);
    // A file that is no database at all fails the first read of its table list.
    const QString damaged =
        connection.Kind == pkSQLite ? place + QStringLiteral(" повреждён или не является базой данных: ") : QString();
    QStringList tables = CatalogTables(database, connection, damaged);
    if (tables.isEmpty()) {
        // An empty database named by the user becomes a catalog only on the user's word; a SQLite file without
        // tables is the user's own new catalog or an empty file given for one.
        if (connection.Kind == pkPostgreSQL &&
            (!preparation.AskToCreate ||
             !preparation.AskToCreate(place + QStringLiteral(" пуста.\nСоздать в ней таблицы справочника?"))))
            RaiseConnectionError(connection, place + QStringLiteral(" пуста: в ней нет таблиц справочника."));
        // Two first starts at once on one new catalog: the second waits for the first one's tables and finds them.
        // Nothing of the user's is saved here: a failure (a full disk, a file that takes no writes) is the catalog
        // that could not be made, told with the database's reason.
        try {
            TCatalogLock lock(database);
            if (CatalogTables(database, connection, QString()).isEmpty() && preparation.CreateSchema)
                preparation.CreateSchema(database);
            lock.Commit();
        } catch (const EDatabaseError& e) {
            QString reason = e.Message();
            const qsizetype lineEnd = reason.indexOf(u'\n');
            if (lineEnd > 0 && reason.at(lineEnd - 1) == u':') reason = reason.mid(lineEnd + 1);
            RaiseConnectionError(connection, QStringLiteral("Не удалось создать таблицы справочника:\n") + reason);
        }
    } else if (!tables.contains(QStringLiteral("BOLD_TYPE"))) {
        RaiseConnectionError(connection, connection.Kind == pkSQLite
                                             ? place + QStringLiteral(" не является базой данных справочника: в нём нет "
                                                                      "таблиц справочника.")
                                             : place + QStringLiteral(" не является базой данных справочника: в ней нет "
                                                                      "таблиц справочника."));
    }
}

namespace {

std::vector<void (*)(const QSqlDatabase&)>& CloseHandlers() {
    static std::vector<void (*)(const QSqlDatabase&)> handlers;
    return handlers;
}

std::atomic<quint64> g_schemaChanges{0};

}  // namespace

void AddCatalogCloseHandler(void (*handler)(const QSqlDatabase& database)) {
    auto& handlers = CloseHandlers();
    if (std::find(handlers.begin(), handlers.end(), handler) == handlers.end()) handlers.push_back(handler);
}

quint64 CatalogSchemaChanges(const QString& connectionName) {
    return g_schemaChanges.load() + RolledBack().value(connectionName, 0);
}

bool CatalogTransactionOpen(const QSqlDatabase& database) {
    return TransactionLevels().value(database.connectionName(), 0) != 0;
}

void NoteCatalogSchemaChanged() { ++g_schemaChanges; }

void CloseCatalogDatabase(const QString& connectionName) {
    if (!QSqlDatabase::contains(connectionName)) {
        return;
    }
    {
        QSqlDatabase database = QSqlDatabase::database(connectionName, false);
        for (auto handler : CloseHandlers()) handler(database);
        database.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    TransactionLevels().remove(connectionName);
}

bool CatalogConnectionAlive(const QSqlDatabase& database) {
    if (!database.isOpen()) return false;
    QSqlQuery probe(database);
    if (probe.exec(QStringLiteral("SELECT * FROM VERSION"))) return true;
    const QSqlError error = probe.lastError();
    if (IsConnectionLoss(error)) return false;
    const QString code = error.nativeErrorCode();
    // A server that answers with an error of its own (a transaction a failed statement aborted, a table that is
    // gone) is still there; libpq's own errors carry no SQLSTATE: the session is gone.
    if (ProviderKindOf(database) == pkPostgreSQL) return !code.isEmpty();
    // A file another writer holds is busy, not gone (SQLITE_BUSY, SQLITE_LOCKED, also as extended codes).
    bool number = false;
    const int primary = code.toInt(&number) & 0xFF;
    return number && (primary == 5 || primary == 6);
}

TProviderKind ProviderKindOf(const QSqlDatabase& database) {
    if (database.driverName() == kSqliteDriver) {
        return pkSQLite;
    }
    if (database.driverName() == kPostgresDriver) {
        return pkPostgreSQL;
    }
    return pkNone;
}

void ExecuteStatement(const QSqlDatabase& database, const QString& sql, const QVariantList& values) {
    QSqlQuery query(database);
    // PostgreSQL prepares no schema statements: a statement without values runs as it is.
    if (values.isEmpty()) {
        if (!query.exec(sql)) throw DatabaseFailure(query.lastError(), kStatementFailed);
        return;
    }
    if (!query.prepare(sql)) throw DatabaseFailure(query.lastError(), kStatementFailed);
    for (qsizetype i = 0; i < values.size(); ++i) {
        query.bindValue(static_cast<int>(i), values.at(i));
    }
    if (!query.exec()) throw DatabaseFailure(query.lastError(), kStatementFailed);
}

TSqlTransaction::TSqlTransaction(const QSqlDatabase& database) : database_(database) {
    int& level = TransactionLevels()[database.connectionName()];
    const int next = level + 1;
    QString begin;
    if (next == 1) {
        begin = ProviderKindOf(database) == pkSQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
    } else {
        begin = QStringLiteral("SAVEPOINT materials_%1").arg(next);
    }
    const QSqlError error = RunControlStatement(database, begin);
    if (error.isValid()) throw DatabaseFailure(error, kBeginFailed);
    level = next;
    level_ = next;
    open_ = true;
}

TSqlReadTransaction::TSqlReadTransaction(const QSqlDatabase& database) : database_(database) {
    int& level = TransactionLevels()[database.connectionName()];
    if (level != 0 || !database.isOpen()) return;
    // Without a transaction the reads run each on its own, as they would anyway.
    if (RunControlStatement(database, QStringLiteral("BEGIN")).isValid()) return;
    level = 1;
    open_ = true;
}

TSqlReadTransaction::~TSqlReadTransaction() {
    if (!open_) return;
    TransactionLevels()[database_.connectionName()] = 0;
    // Nothing was written in it unless by a savepoint released into it: that work is kept, as the caller meant.
    if (RunControlStatement(database_, QStringLiteral("COMMIT")).isValid())
        RunControlStatement(database_, QStringLiteral("ROLLBACK"));
}

TSqlTransaction::~TSqlTransaction() {
    if (open_) {
        try {
            Rollback();
        } catch (...) {
            // A failed roll-back leaves nothing more to undo here; the connection reports it on its next use.
        }
    }
}

void TSqlTransaction::Commit() {
    if (!open_) {
        return;
    }
    const QString sql = level_ == 1 ? QStringLiteral("COMMIT")
                                    : QStringLiteral("RELEASE SAVEPOINT materials_%1").arg(level_);
    const QSqlError error = RunControlStatement(database_, sql);
    if (error.isValid()) throw DatabaseFailure(error, QStringLiteral("Не удалось сохранить изменения в базе данных:"));
    open_ = false;
    TransactionLevels()[database_.connectionName()] = level_ - 1;
}

void TSqlTransaction::Rollback() {
    if (!open_) {
        return;
    }
    open_ = false;
    TransactionLevels()[database_.connectionName()] = level_ - 1;
    // What the transaction changed of the schema is undone with it: PostgreSQL statements kept on the connection are
    // made again (SQLite prepares its own again when the schema changed).
    if (ProviderKindOf(database_) == pkPostgreSQL) ++RolledBack()[database_.connectionName()];
    QSqlError error;
    if (level_ == 1) {
        error = RunControlStatement(database_, QStringLiteral("ROLLBACK"));
    } else {
        error = RunControlStatement(database_, QStringLiteral("ROLLBACK TO SAVEPOINT materials_%1").arg(level_));
        if (!error.isValid()) {
            error = RunControlStatement(database_, QStringLiteral("RELEASE SAVEPOINT materials_%1").arg(level_));
        }
    }
    if (error.isValid()) throw DatabaseFailure(error, QStringLiteral("Не удалось отменить изменения в базе данных:"));
}

TCatalogLock::TCatalogLock(const QSqlDatabase& database) : transaction_(database) {
    if (transaction_.Outermost() && ProviderKindOf(database) == pkPostgreSQL) {
        // One number for the catalog's first-start work ("MATERILS"); released with the transaction.
        const QSqlError error = RunControlStatement(database, QStringLiteral("SELECT pg_advisory_xact_lock(5566823271116655699)"));
        if (error.isValid()) throw DatabaseFailure(error, kBeginFailed);
    }
}

}  // namespace materials
