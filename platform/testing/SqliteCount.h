#pragma once

// The one number a statement such as "SELECT COUNT(*) ..." answers, read straight through the sqlite3 library: what a
// benchmark checks the rows of a catalog file by, beside the program's own reading. Header only: the programs that
// include it link the sqlite3 library themselves.

#include <sqlite3.h>

#include <QString>

#include <cstdint>

namespace suite::testing {

// The first column of the first row the statement answers on the open database; -1 when it answers no row or fails.
inline std::int64_t SqliteCount(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    std::int64_t value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

// The same on the file, opened for the one statement.
inline std::int64_t SqliteCount(const QString& file, const char* sql) {
    sqlite3* db = nullptr;
    const std::int64_t value = sqlite3_open(file.toUtf8().constData(), &db) == SQLITE_OK ? SqliteCount(db, sql) : -1;
    sqlite3_close(db);
    return value;
}

}  // namespace suite::testing
