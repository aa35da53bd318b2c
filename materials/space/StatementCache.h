#pragma once
// Statements of one catalog connection kept per text, so that a statement run again is not prepared again.
//
// Statements on SQLite run straight through the sqlite3 C API on the connection's own handle (in its transaction):
// values are bound as QtSql binds them, rows are read column by column in the column's stored type, without a
// QVariant a value. That needs the SQLite library behind Qt's driver to be this program's own (checked once: a
// driver with a SQLite of its own is run through QtSql). Other databases run through QSqlQuery. The cache holds at most `capacity`
// statements and forgets the one used longest ago; a statement in use is never taken from its user (a nested run
// of the same text gets one of its own). Runs nest: a read inside the loop of another leaves the outer one its rows (on
// PostgreSQL a read's result is fetched whole for that).
//
// Statements are kept only while the connection they were made on is known to be the same: each opening of a
// connection is told apart from the one before (on SQLite the kept statements keep the old connection from being
// freed, so a new one never comes at its address; on PostgreSQL each connection carries a serial of its own), and a
// change of the schema (TStatementCache::NoteSchemaChanged) drops every kept statement. Where an opening cannot be
// told apart, nothing is kept: every run prepares its statement.
//
//   TStatementCache& cache = TStatementCache::Of(database);   // the connection's own, shared by its sessions
//   TStatementRun run = cache.Read(QStringLiteral("SELECT BOLD_ID, NAME FROM MATERIAL WHERE PARTOF = ?"), {id});
//   while (run.Next()) use(run.Int64(0), run.Text(1));

#include <QPointer>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace materials {

class TStatementCache;

// One run of a cached statement; gives the statement back (reset) when it goes.
class TStatementRun {
public:
    TStatementRun(TStatementRun&& other) noexcept;
    TStatementRun& operator=(TStatementRun&&) = delete;
    ~TStatementRun();

    // The next row; false after the last.
    bool Next();
    // Values of the current row. A value of another stored type than asked is converted as QtSql converts it.
    bool IsNull(int column) const;
    qint64 Int64(int column) const;
    double Double(int column) const;
    // The same with one look at the column: false (and `value` untouched) for NULL.
    bool Int64At(int column, qint64& value) const;
    bool DoubleAt(int column, double& value) const;
    QString Text(int column) const;
    QByteArray Bytes(int column) const;
    // The value as QtSql gives it.
    QVariant Value(int column) const;
    // What the statement is on SQLite when read through the C API: the column's stored type (SQLITE_INTEGER...);
    // 0 on other databases.
    int StoredType(int column) const;

private:
    friend class TStatementCache;
    struct Entry;
    TStatementRun(TStatementCache* cache, Entry* entry, std::unique_ptr<Entry> own);
    TStatementCache* cache_;
    Entry* entry_;
    std::unique_ptr<Entry> own_;  // a statement of its own when the cached one was in use
};

class TStatementCache {
public:
    static constexpr size_t kDefaultCapacity = 64;

    // A cache of its own over the database's connection (used while the connection lives).
    explicit TStatementCache(const QSqlDatabase& database, size_t capacity = kDefaultCapacity);
    ~TStatementCache();
    // The cache of the database's connection, shared by every session on it; it goes with the connection.
    static TStatementCache& Of(const QSqlDatabase& database);
    // A table or column was made, changed or dropped: kept statements (whose result types PostgreSQL fixes) are
    // dropped, on every connection, before their next run (a transaction rolled back on a PostgreSQL connection
    // counts as well, for that connection).
    static void NoteSchemaChanged();
    // Lets the statements of the database's connection go (the program's close of a catalog connection does this
    // first, so that Qt's close succeeds).
    static void Release(const QSqlDatabase& database);
    // Whether the library at `path` (loaded already) reaches the same sqlite3 functions as this program.
    static bool SharesSqliteWith(const QString& path);
    // Tests: take the driver's SQLite for another library than this program's.
    static void AssumeForeignSqliteForTests(bool foreign);
    TStatementCache(const TStatementCache&) = delete;
    TStatementCache& operator=(const TStatementCache&) = delete;

    // Runs a read statement with `values` bound to its "?" in order; the rows are read from the run.
    TStatementRun Read(const QString& sql, const QVariantList& values = {});
    // Runs a statement that writes; the number of rows it changed (inserted, updated or deleted).
    qint64 Write(const QString& sql, const QVariantList& values);

    size_t Size() const { return entries_.size(); }
    // Whether reads run through the sqlite3 C API (SQLite, with this program's own library).
    bool ReadsDirectly() const;
    size_t Capacity() const { return capacity_; }
    // How many statements were prepared so far (a statement found in the cache is not prepared again).
    int PreparedCount() const { return prepared_; }

private:
    friend class TStatementRun;
    using Entry = TStatementRun::Entry;
    std::unique_ptr<Entry> Prepare(const QString& sql, bool direct);
    Entry* Cached(const QString& key, const QString& sql, bool direct, std::unique_ptr<Entry>& own);
    // Drops every statement; `stale`: they are of a connection closed since.
    void Forget(bool stale = false);
    // A statement whose run failed leaves the cache (its run frees it).
    void Drop(Entry* entry);
    // Whether the connection is a PostgreSQL one outside any transaction.
    bool OutsideTransaction() const;
    sqlite3* SqliteHandle() const;
    // Whether the statements kept are still of the connection open now; drops them when not. False when an opening
    // of the connection cannot be told from another (nothing is kept then).
    bool CheckConnection();

    QPointer<QSqlDriver> driver_;
    QString connectionName_;
    size_t capacity_;
    const void* connection_ = nullptr;  // the connection the statements belong to
    quint64 serial_ = 0;                // its serial (PostgreSQL)
    quint64 schema_ = 0;                // the schema changes known when they were made
    sqlite3* handle_ = nullptr;         // the same, on SQLite
    sqlite3_stmt* pin_ = nullptr;       // keeps that SQLite connection from being freed under the cache
    sqlite3* pinned_ = nullptr;         // the connection of the pin
    // Direct statements of runs on that connection which the cache no longer holds (a run's own, one set loose
    // while in use): while any is left, the pin stays, so that Qt's close cannot free the connection and the cache
    // closes it (sqlite3_close_v2) once it is closed.
    std::shared_ptr<int> runsOutside_ = std::make_shared<int>(0);
    // Most recently used first.
    std::list<std::unique_ptr<Entry>> entries_;
    std::unordered_map<QString, std::list<std::unique_ptr<Entry>>::iterator> byText_;
    // Statements of PostgreSQL connections gone, never freed by name on the connection open now; they go with the
    // driver. At most the capacity (and the runs then busy) for each time the same driver opens again, which the
    // program never does: it closes a catalog connection by removing it.
    // Shared with the runs whose statements are to be set aside, which may end after the cache.
    std::shared_ptr<std::vector<std::unique_ptr<QSqlQuery>>> retired_ =
        std::make_shared<std::vector<std::unique_ptr<QSqlQuery>>>();
    int prepared_ = 0;
};

}  // namespace materials
