#include "materials/space/StatementCache.h"

#include "materials/foundation/QueryHelper.h"
#include "materials/foundation/Exception.h"
#include "materials/sql/CatalogDatabase.h"
#include "materials/sql/CatalogWait.h"

#include <QDateTime>
#include <QFile>
#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

#include <dlfcn.h>

#include <atomic>

namespace materials {

struct TStatementRun::Entry {
    QString key;
    sqlite3_stmt* statement = nullptr;  // a direct SQLite statement
    std::unique_ptr<QSqlQuery> query;   // or a statement through QtSql
    bool busy = false;
    bool orphan = false;  // no longer the cache's: its run frees it
    bool retire = false;  // an orphan of a PostgreSQL connection gone: its run hands the query to the cache's set-aside
    std::weak_ptr<std::vector<std::unique_ptr<QSqlQuery>>> setAside;  // that set-aside, while the cache lives
    std::shared_ptr<int> outside;  // the count of direct statements outside the cache this one is in
    ~Entry() {
        if (statement) sqlite3_finalize(statement);
        if (outside) --*outside;
    }
    void CountOutside(const std::shared_ptr<int>& count) {
        if (!statement || outside) return;
        outside = count;
        ++*outside;
    }
};

namespace {

[[noreturn]] void RaiseSqlite(sqlite3* handle) { throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(handle))); }

// Whether QtSql binds the value as NULL: an invalid or null variant, and also a variant holding a null text, byte
// array, date or time (which the variant itself does not count as null).
bool BoundAsNull(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return true;
    switch (value.metaType().id()) {
    case QMetaType::QString: return value.value<QString>().isNull();
    case QMetaType::QByteArray: return value.value<QByteArray>().isNull();
    case QMetaType::QDate: return value.value<QDate>().isNull();
    case QMetaType::QTime: return value.value<QTime>().isNull();
    case QMetaType::QDateTime: return value.value<QDateTime>().isNull();
    default: return false;
    }
}

// Binds a value the way QtSql's SQLite driver binds it.
int BindSqlite(sqlite3_stmt* statement, int at, const QVariant& value) {
    // Ids, most of what is bound (thousands a statement of keys), go straight.
    if (value.metaType().id() == QMetaType::LongLong && !value.isNull())
        return sqlite3_bind_int64(statement, at, *static_cast<const qlonglong*>(value.constData()));
    if (BoundAsNull(value)) return sqlite3_bind_null(statement, at);
    switch (value.metaType().id()) {
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob(statement, at, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return sqlite3_bind_int64(statement, at, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return sqlite3_bind_double(statement, at, value.toDouble());
    default: {
        const QString text = value.toString();
        return sqlite3_bind_text16(statement, at, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
    }
    }
}

std::atomic<quint64> g_connectionSerial{0};
bool g_foreignSqliteForTests = false;

bool DriverSharesOurSqlite(const QSqlDriver* driver) {
    return DriverReachesProgramSqlite(driver) && !g_foreignSqliteForTests;
}

// libpq's events of a connection, reached through the library Qt's PostgreSQL driver uses: a connection carries a
// serial of this program's as its instance data, which a new connection (wherever libpq puts it) does not have.
using PqEventProc = int (*)(int event, void* info, void* passThrough);
struct PqEvents {
    int (*registerProc)(void* connection, PqEventProc proc, const char* name, void* passThrough) = nullptr;
    int (*setData)(void* connection, PqEventProc proc, void* data) = nullptr;
    void* (*data)(const void* connection, PqEventProc proc) = nullptr;
    int (*transactionStatus)(const void* connection) = nullptr;  // 0: idle, outside a transaction
    bool Usable() const { return registerProc && setData && data; }
};
PqEvents g_pq;

void* NewSerial() { return reinterpret_cast<void*>(quintptr(++g_connectionSerial)); }

// Called by libpq; never throws. A connection reset is a new session under the same handle: a new serial.
int ConnectionEvent(int event, void* info, void*) {
    constexpr int kConnectionReset = 1;
    if (event == kConnectionReset && info) g_pq.setData(*static_cast<void**>(info), &ConnectionEvent, NewSerial());
    return 1;
}

const PqEvents& Pq(const QSqlDriver* driver) {
    static const bool resolved = [&] {
        if (void* library = SqlDriverLibrary(driver)) {
            g_pq.registerProc = reinterpret_cast<decltype(g_pq.registerProc)>(dlsym(library, "PQregisterEventProc"));
            g_pq.setData = reinterpret_cast<decltype(g_pq.setData)>(dlsym(library, "PQsetInstanceData"));
            g_pq.data = reinterpret_cast<decltype(g_pq.data)>(dlsym(library, "PQinstanceData"));
            g_pq.transactionStatus = reinterpret_cast<decltype(g_pq.transactionStatus)>(dlsym(library, "PQtransactionStatus"));
        }
        return true;
    }();
    (void)resolved;
    return g_pq;
}

// The serial of a PostgreSQL connection (given at its first sight); 0 when it cannot be had.
quint64 PostgresSerial(const QSqlDriver* driver, void* connection) {
    const PqEvents& pq = Pq(driver);
    if (!pq.Usable() || !connection) return 0;
    void* data = pq.data(connection, &ConnectionEvent);
    if (!data) {
        if (!pq.registerProc(connection, &ConnectionEvent, "materials statement cache", nullptr)) return 0;
        data = NewSerial();
        if (!pq.setData(connection, &ConnectionEvent, data)) return 0;
    }
    return quint64(quintptr(data));
}

// The cache of a connection lives with its driver.
class CacheHolder : public QObject {
public:
    CacheHolder(const QSqlDatabase& database) : QObject(database.driver()), cache(database) {
        setObjectName(QStringLiteral("materials-statement-cache"));
    }
    TStatementCache cache;
};

}  // namespace

TStatementRun::TStatementRun(TStatementCache* cache, Entry* entry, std::unique_ptr<Entry> own)
    : cache_(cache), entry_(entry), own_(std::move(own)) {
    entry_->busy = true;
}

TStatementRun::TStatementRun(TStatementRun&& other) noexcept
    : cache_(other.cache_), entry_(other.entry_), own_(std::move(other.own_)) {
    other.entry_ = nullptr;
}

TStatementRun::~TStatementRun() {
    if (!entry_) return;
    if (entry_->statement) sqlite3_reset(entry_->statement);
    if (entry_->query) entry_->query->finish();
    entry_->busy = false;
    if (!entry_->orphan) return;
    if (entry_->retire && entry_->query) {
        // The cache may have gone before the run (with its driver): the query is then left unfreed, since freeing it
        // would free a statement of its name on whatever connection is open now.
        if (const auto setAside = entry_->setAside.lock()) setAside->push_back(std::move(entry_->query));
        else (void)entry_->query.release();
    }
    delete entry_;
}

bool TStatementRun::Next() {
    if (entry_->query) {
        if (entry_->query->next()) return true;
        // A row that cannot be read ends the rows too: told, never taken for their end.
        if (const QSqlError error = entry_->query->lastError(); error.isValid()) throw DatabaseFailure(error);
        return false;
    }
    const int rc = sqlite3_step(entry_->statement);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    RaiseSqlite(sqlite3_db_handle(entry_->statement));
}

int TStatementRun::StoredType(int column) const {
    return entry_->statement ? sqlite3_column_type(entry_->statement, column) : 0;
}

bool TStatementRun::IsNull(int column) const {
    if (entry_->query) return entry_->query->isNull(column);
    return sqlite3_column_type(entry_->statement, column) == SQLITE_NULL;
}

QVariant TStatementRun::Value(int column) const {
    if (entry_->query) return entry_->query->value(column);
    sqlite3_stmt* s = entry_->statement;
    switch (sqlite3_column_type(s, column)) {
    case SQLITE_INTEGER: return qint64(sqlite3_column_int64(s, column));
    case SQLITE_FLOAT: return sqlite3_column_double(s, column);
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(s, column)), sqlite3_column_bytes(s, column));
    default: return Text(column);
    }
}

qint64 TStatementRun::Int64(int column) const {
    if (StoredType(column) == SQLITE_INTEGER) return sqlite3_column_int64(entry_->statement, column);
    return Value(column).toLongLong();
}

double TStatementRun::Double(int column) const {
    const int type = StoredType(column);
    if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) return sqlite3_column_double(entry_->statement, column);
    return Value(column).toDouble();
}

bool TStatementRun::Int64At(int column, qint64& value) const {
    if (sqlite3_stmt* s = entry_->statement) {
        switch (sqlite3_column_type(s, column)) {
        case SQLITE_INTEGER: value = sqlite3_column_int64(s, column); return true;
        case SQLITE_NULL: return false;
        default: value = Value(column).toLongLong(); return true;
        }
    }
    if (entry_->query->isNull(column)) return false;
    value = entry_->query->value(column).toLongLong();
    return true;
}

bool TStatementRun::DoubleAt(int column, double& value) const {
    if (sqlite3_stmt* s = entry_->statement) {
        switch (sqlite3_column_type(s, column)) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT: value = sqlite3_column_double(s, column); return true;
        case SQLITE_NULL: return false;
        default: value = Value(column).toDouble(); return true;
        }
    }
    if (entry_->query->isNull(column)) return false;
    value = entry_->query->value(column).toDouble();
    return true;
}

QString TStatementRun::Text(int column) const {
    if (StoredType(column) == SQLITE_TEXT) {
        sqlite3_stmt* s = entry_->statement;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(s, column));
    }
    return Value(column).toString();
}

QByteArray TStatementRun::Bytes(int column) const {
    if (StoredType(column) == SQLITE_BLOB) {
        sqlite3_stmt* s = entry_->statement;
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(s, column)), sqlite3_column_bytes(s, column));
    }
    return Value(column).toByteArray();
}

TStatementCache::TStatementCache(const QSqlDatabase& database, size_t capacity)
    : driver_(database.driver()), connectionName_(database.connectionName()), capacity_(std::max<size_t>(1, capacity)) {}

TStatementCache::~TStatementCache() {
    Forget();
    // A cache that goes before its connection closes (one of the program's own, not the connection's) leaves the
    // connection to Qt: its close then succeeds once the runs still reading have ended.
    if (pin_) sqlite3_finalize(pin_);
    pin_ = nullptr;
    pinned_ = nullptr;
}

TStatementCache& TStatementCache::Of(const QSqlDatabase& database) {
    // A catalog connection closed by the program lets its statements go first: Qt's close then succeeds (and
    // rolls back what is open) instead of leaving the connection to the pin.
    static const bool releasedAtClose = (AddCatalogCloseHandler(&TStatementCache::Release), true);
    (void)releasedAtClose;
    QSqlDriver* driver = database.driver();
    if (QObject* found = driver->findChild<QObject*>(QStringLiteral("materials-statement-cache"), Qt::FindDirectChildrenOnly))
        return static_cast<CacheHolder*>(found)->cache;
    return (new CacheHolder(database))->cache;
}

void TStatementCache::NoteSchemaChanged() { NoteCatalogSchemaChanged(); }

void TStatementCache::Release(const QSqlDatabase& database) {
    QSqlDriver* driver = database.driver();
    if (!driver) return;
    if (QObject* found = driver->findChild<QObject*>(QStringLiteral("materials-statement-cache"), Qt::FindDirectChildrenOnly))
        static_cast<CacheHolder*>(found)->cache.Forget();
}

bool TStatementCache::SharesSqliteWith(const QString& path) {
    return LibraryReachesProgramSqlite(dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_NOLOAD));
}

void TStatementCache::AssumeForeignSqliteForTests(bool foreign) { g_foreignSqliteForTests = foreign; }

sqlite3* TStatementCache::SqliteHandle() const {
    const QSqlDriver* driver = driver_.data();
    if (!driver || !driver->isOpen()) return nullptr;
    const QVariant handle = driver->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

bool TStatementCache::ReadsDirectly() const { return SqliteHandle() && DriverSharesOurSqlite(driver_.data()); }

bool TStatementCache::CheckConnection() {
    const QSqlDriver* driver = driver_.data();
    const void* connection = nullptr;
    quint64 serial = 0;
    bool known = false;
    if (driver && driver->isOpen()) {
        const QVariant handle = driver->handle();
        if (handle.isValid() && QByteArray(handle.typeName()).endsWith('*'))
            connection = *static_cast<void* const*>(handle.constData());
        if (qstrcmp(handle.typeName(), "sqlite3*") == 0) {
            // The pin keeps the connection's memory while statements are kept: a new one comes elsewhere.
            known = DriverSharesOurSqlite(driver);
        } else if (qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0) {
            serial = PostgresSerial(driver, const_cast<void*>(connection));
            known = serial != 0;
        }
    }
    const quint64 schema = CatalogSchemaChanges(connectionName_);
    const bool stale = connection != connection_ || serial != serial_;
    if ((!entries_.empty() || pin_) && (stale || schema != schema_)) Forget(stale);
    connection_ = connection;
    serial_ = serial;
    schema_ = schema;
    return known && connection;
}

void TStatementCache::Forget(bool stale) {
    // The connection was closed under the cache: SQLite did not close it while the pin (and maybe kept statements)
    // were open. sqlite3_close_v2 closes it once its last statement is finalized, runs still in use included; on a
    // connection Qt already closed that way it only reports a misuse, since the pin keeps its memory.
    sqlite3* const open = SqliteHandle();
    if (pinned_ && pinned_ != open) {
        sqlite3_close_v2(pinned_);
        runsOutside_ = std::make_shared<int>(0);
    }
    for (auto it = entries_.begin(); it != entries_.end();) {
        // A PostgreSQL statement frees its server-side statement by name on the driver's connection: one of a
        // connection gone would try it on the new one (and break the transaction open there). It stays unused
        // until the connection's driver goes.
        if (stale && serial_ != 0 && (*it)->query && !(*it)->busy) retired_->push_back(std::move((*it)->query));
        // A statement in use stays with its run, which frees it (one of a PostgreSQL connection gone is set aside).
        if ((*it)->busy) {
            (*it)->retire = stale && serial_ != 0;
            if ((*it)->retire) (*it)->setAside = retired_;
            (*it)->orphan = true;
            if (pinned_ && pinned_ == open) (*it)->CountOutside(runsOutside_);
            (void)it->release();
        }
        it = entries_.erase(it);
    }
    byText_.clear();
    // A run still reading from the connection open now (the program letting the statements go before its close):
    // Qt's close would fail on its statement and leave the connection open for good. The pin stays, so that Qt
    // cannot free the connection, and the next look at it (or the cache's end with its driver) closes it.
    if (!(pinned_ && pinned_ == open && *runsOutside_ > 0)) {
        if (pin_) sqlite3_finalize(pin_);
        pin_ = nullptr;
        pinned_ = nullptr;
    }
    handle_ = nullptr;
    connection_ = nullptr;
    serial_ = 0;
}

std::unique_ptr<TStatementRun::Entry> TStatementCache::Prepare(const QString& sql, bool direct) {
    auto entry = std::make_unique<Entry>();
    ++prepared_;
    if (direct) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(handle_, text.constData(), int(text.size()), &entry->statement, nullptr) != SQLITE_OK)
            RaiseSqlite(handle_);
        return entry;
    }
    if (!driver_) throw EDatabaseError(QStringLiteral("The catalog connection is gone"));
    entry->query = std::make_unique<QSqlQuery>(driver_->createResult());
    // On PostgreSQL a forward-only result is fetched row by row, and a statement run on the connection before its
    // last row silently ends it: a read inside the loop of another would cut the outer loop short. There the whole
    // result is fetched at once, so runs nest; elsewhere rows are read as they come.
    entry->query->setForwardOnly(driver_->dbmsType() != QSqlDriver::PostgreSQL);
    if (!entry->query->prepare(sql)) throw DatabaseFailure(entry->query->lastError());
    return entry;
}

TStatementRun::Entry* TStatementCache::Cached(const QString& key, const QString& sql, bool direct,
                                              std::unique_ptr<Entry>& own) {
    // Statements of a connection closed since are of no use (and a direct one would keep it open); where the
    // connection cannot be told from the next, the statement is the run's own.
    if (!CheckConnection()) {
        if (direct) handle_ = SqliteHandle();
        own = Prepare(sql, direct);
        return own.get();
    }
    // On SQLite a statement of the cache's own stays open on the connection while the cache holds statements: Qt's
    // close then cannot free it, so a connection opened again never comes at the same address as this one.
    if (sqlite3* sqlite = SqliteHandle(); sqlite && !pin_) {
        if (sqlite3_prepare_v2(sqlite, "SELECT 1", -1, &pin_, nullptr) != SQLITE_OK) RaiseSqlite(sqlite);
        pinned_ = sqlite;
    }
    if (direct) handle_ = SqliteHandle();
    const auto found = byText_.find(key);
    if (found != byText_.end()) {
        Entry* entry = found->second->get();
        if (entry->busy) {
            own = Prepare(sql, direct);
            if (direct && pinned_ == handle_) own->CountOutside(runsOutside_);
            return own.get();
        }
        entries_.splice(entries_.begin(), entries_, found->second);
        return entry;
    }
    std::unique_ptr<Entry> made = Prepare(sql, direct);
    made->key = key;
    entries_.push_front(std::move(made));
    byText_[key] = entries_.begin();
    // The statement used longest ago goes first; statements in use are passed over.
    for (auto it = entries_.end(); entries_.size() > capacity_ && it != entries_.begin();) {
        --it;
        if ((*it)->busy || it == entries_.begin()) continue;
        byText_.erase((*it)->key);
        it = entries_.erase(it);
    }
    return entries_.front().get();
}

void TStatementCache::Drop(Entry* entry) {
    // A statement that failed is not kept: the next run of its text prepares it again.
    const auto found = byText_.find(entry->key);
    if (entry->key.isEmpty() || found == byText_.end() || found->second->get() != entry) return;
    entry->orphan = true;
    (void)found->second->release();
    entries_.erase(found->second);
    byText_.erase(found);
}

bool TStatementCache::OutsideTransaction() const {
    // libpq knows idle (0), in a transaction (2) and failed in one (3); while QtSql has not drained a command's
    // results it says active (1), and then the program's own count of its transactions decides.
    const QSqlDriver* driver = driver_.data();
    if (!driver || !driver->isOpen()) return false;
    const QVariant handle = driver->handle();
    if (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0) return false;
    const PqEvents& pq = Pq(driver);
    if (!pq.transactionStatus) return false;
    const int status = pq.transactionStatus(*static_cast<void* const*>(handle.constData()));
    if (status == 0) return true;
    if (status != 1) return false;
    return !CatalogTransactionOpen(QSqlDatabase::database(connectionName_, false));
}

TStatementRun TStatementCache::Read(const QString& sql, const QVariantList& values) {
    for (int attempt = 0;; ++attempt) {
        const bool direct = ReadsDirectly();
        std::unique_ptr<Entry> own;
        Entry* entry = Cached(direct ? QStringLiteral("r:") + sql : QStringLiteral("q:") + sql, sql, direct, own);
        TStatementRun run(this, entry, std::move(own));
        if (entry->statement) {
            for (int i = 0; i < values.size(); ++i)
                if (BindSqlite(entry->statement, i + 1, values[i]) != SQLITE_OK) RaiseSqlite(handle_);
            return run;
        }
        for (int i = 0; i < values.size(); ++i) entry->query->bindValue(i, values[i]);
        if (entry->query->exec()) return run;
        const QSqlError error = entry->query->lastError();
        Drop(entry);
        const bool outside = attempt == 0 && OutsideTransaction();
        // PostgreSQL fixes a prepared statement's result type: a table changed since (by another connection, or a
        // change rolled back) refuses it. Outside a transaction the failure aborted nothing: a fresh one runs once.
        if (outside && error.nativeErrorCode() == QLatin1String("0A000")) continue;
        throw DatabaseFailure(error);
    }
}

qint64 TStatementCache::Write(const QString& sql, const QVariantList& values) {
    const bool direct = ReadsDirectly();
    std::unique_ptr<Entry> own;
    Entry* entry = Cached(direct ? QStringLiteral("w:") + sql : QStringLiteral("q:") + sql, sql, direct, own);
    TStatementRun run(this, entry, std::move(own));
    if (entry->statement) {
        bool ok = true;
        for (int i = 0; ok && i < values.size(); ++i) ok = BindSqlite(entry->statement, i + 1, values[i]) == SQLITE_OK;
        int rc = SQLITE_DONE;
        while (ok && (rc = sqlite3_step(entry->statement)) == SQLITE_ROW) {
        }
        if (ok && rc == SQLITE_DONE) return sqlite3_changes(handle_);
        const QString error = QString::fromUtf8(sqlite3_errmsg(handle_));
        Drop(entry);
        throw EDatabaseError(error);
    }
    for (int i = 0; i < values.size(); ++i) entry->query->bindValue(i, values[i]);
    if (entry->query->exec()) return entry->query->numRowsAffected();
    const QSqlError error = entry->query->lastError();
    Drop(entry);
    throw DatabaseFailure(error);
}

}  // namespace materials
