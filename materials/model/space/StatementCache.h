#pragma once
// Statements of one catalog connection kept per text, so that a statement run again is not prepared again.
//
// Read statements on SQLite run straight through the sqlite3 C API on the connection's own handle: rows are read
// column by column in the column's stored type, without a QVariant a value. Other databases, and every statement
// that writes, run through QSqlQuery. The cache holds at most `capacity` statements and forgets the one used
// longest ago; a statement in use is never taken from its user (a nested run of the same text gets one of its own).
//
//   TStatementCache cache(database);
//   TStatementRun run = cache.Read(QStringLiteral("SELECT BOLD_ID, NAME FROM MATERIAL WHERE PARTOF = ?"), {id});
//   while (run.Next()) use(run.Int64(0), run.Text(1));

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <list>
#include <memory>
#include <unordered_map>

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

    explicit TStatementCache(const QSqlDatabase& database, size_t capacity = kDefaultCapacity);
    ~TStatementCache();
    TStatementCache(const TStatementCache&) = delete;
    TStatementCache& operator=(const TStatementCache&) = delete;

    // Runs a read statement with `values` bound to its "?" in order; the rows are read from the run.
    TStatementRun Read(const QString& sql, const QVariantList& values = {});
    // Runs a statement that writes (through QSqlQuery on every database).
    void Write(const QString& sql, const QVariantList& values);

    size_t Size() const { return entries_.size(); }
    size_t Capacity() const { return capacity_; }
    // How many statements were prepared so far (a statement found in the cache is not prepared again).
    int PreparedCount() const { return prepared_; }

private:
    friend class TStatementRun;
    using Entry = TStatementRun::Entry;
    std::unique_ptr<Entry> Prepare(const QString& sql, bool direct);
    Entry* Cached(const QString& key, const QString& sql, bool direct, std::unique_ptr<Entry>& own);
    void Forget();
    sqlite3* SqliteHandle() const;

    QSqlDatabase database_;
    size_t capacity_;
    const void* connection_ = nullptr;  // the connection the statements belong to
    sqlite3* handle_ = nullptr;         // the same, on SQLite
    sqlite3_stmt* pin_ = nullptr;       // keeps that SQLite connection from being freed under the cache
    sqlite3* pinned_ = nullptr;         // the connection of the pin
    // Most recently used first.
    std::list<std::unique_ptr<Entry>> entries_;
    std::unordered_map<QString, std::list<std::unique_ptr<Entry>>::iterator> byText_;
    int prepared_ = 0;
};

}  // namespace materials
