#pragma once

#include "materials/foundation/Exception.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <deque>
#include <vector>

namespace materials {

// Data types of statement parameters and table fields, numbered as the catalog's tools number them.
enum TFieldType : int {
    ftUnknown = 0,
    ftString = 1,
    ftSmallint = 2,
    ftInteger = 3,
    ftWord = 4,
    ftBoolean = 5,
    ftFloat = 6,
    ftCurrency = 7,
    ftBCD = 8,
    ftDate = 9,
    ftTime = 10,
    ftDateTime = 11,
    ftBytes = 12,
    ftVarBytes = 13,
    ftAutoInc = 14,
    ftBlob = 15,
    ftMemo = 16,
};

// A statement parameter. Values always reach the database bound, never written into the statement's text.
struct TParameter {
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;  // kept for callers; QtSql binds no size, so it neither cuts nor pads a value
    QVariant Value;
};

// One statement on a connection with its parameters. A parameter whose name the statement holds as ":name" is
// bound by name, to every occurrence (names match in any letter case); the others, and all those of a "?"
// statement, in the order of the list. The statement is prepared once and executed again for each new set of
// values.
class TSqlQuery {
public:
    explicit TSqlQuery(const QSqlDatabase& connection);

    const QSqlDatabase& Connection() const { return connection_; }
    const QString& SQL() const { return sql_; }
    void SetSQL(const QString& sql);
    std::deque<TParameter>& Parameters() { return parameters_; }
    TParameter& Param(int index);

    // Runs a statement that returns rows; they are read through Cursor(). Raises EMaterialsError with the
    // driver's message on failure.
    void Open();
    // Runs a statement that returns no rows; the number of rows it changed (-1 when the driver cannot tell).
    int ExecSQL();
    void Close();
    QSqlQuery& Cursor() { return query_; }

private:
    void Run();

    QSqlDatabase connection_;
    QString sql_;
    std::deque<TParameter> parameters_;
    QSqlQuery query_;
    QString preparedSql_;
    QStringList placeholders_;  // the named placeholders of the prepared statement, with their colon
    // The placeholders each parameter binds to, matched once for the prepared statement and the parameters' names
    // (a statement run again for each row of a copy keeps both).
    QStringList matchedNames_;
    std::vector<std::vector<int>> matchedPlaceholders_;
};

// Sets the statement as the query's only text and clears its parameters.
void PrepareQuery(TSqlQuery& query, const QString& sql);

// A database error as the user reads it: what it means in Russian for the errors a user meets (a read-only or
// locked file, a file that is no database, a full disk, no rights on the server), else Qt's words for the step that
// failed, with the database's own text after it in brackets.
QString DatabaseErrorText(const QSqlError& error);
// Whether a database's code of a refused statement (SQLite's result code, a PostgreSQL SQLSTATE) says the user may
// not write: a read-only file or folder, a role without the right, a read-only transaction; not a full disk or a
// busy or damaged catalog.
bool IsWriteRightsRefusal(const QString& code);
// Whether a database error code says that the disk (the server's, for a SQLSTATE) is full.
bool IsStorageFull(const QString& code);
// Whether the error's code says that the connection is gone: a PostgreSQL connection exception (SQLSTATE class 08)
// or the server ending the session (57P01 administrator shutdown, 57P02 crash shutdown, 57P03 cannot connect now).
// Errors without such a code (libpq's own "server closed the connection unexpectedly", anything of SQLite) say
// nothing either way: a probe of the connection tells those.
bool IsConnectionLoss(const QSqlError& error);
// The failure of a statement on the catalog as it is raised: the context line (what could not be done) when given,
// then DatabaseErrorText, with the error's kind of connection loss.
EDatabaseError DatabaseFailure(const QSqlError& error, const QString& context = {});
// Adds a parameter; a Size of 0 leaves the driver's default.
TParameter& AddQueryParam(TSqlQuery& query, const QString& name, TFieldType dataType, int size);
TParameter& AddQueryParamValue(TSqlQuery& query, const QString& name, TFieldType dataType, const QVariant& value);

// Runs a SELECT and keeps its whole result in memory, field by field, so that callers read it by row and
// field index while the query runs other statements.
class TADOSQL {
public:
    explicit TADOSQL(const QSqlDatabase& connection);
    virtual ~TADOSQL();
    TADOSQL(const TADOSQL&) = delete;
    TADOSQL& operator=(const TADOSQL&) = delete;

    TSqlQuery& Query() { return query_; }
    // Closes the query and forgets the fetched rows.
    void Clear();
    // Runs the statement with the values bound in order and fetches every row. Errors of the database
    // propagate (EMaterialsError); nothing is fetched then.
    void Execute(const QString& sql, const QVariantList& values = {});
    // 0 when nothing was fetched.
    int GetRowCount() const;
    int GetFieldCount() const { return static_cast<int>(data_.size()); }
    // Field is the position of the column in the SELECT list, from 0; a null value outside the fetched rows.
    QVariant GetValue(int row, int field) const;

protected:
    TSqlQuery query_;

private:
    std::vector<std::vector<QVariant>> data_;  // data_[field][row]
};

}  // namespace materials
