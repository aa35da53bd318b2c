/*
 * Hands out object ids from the BOLD_ID counter, writes the matching BOLD_OBJECT rows, and builds
 * model tables from lists of fields and indexes. Allocation first moves the counter in one
 * transaction and then, if asked, inserts the rows in another. A table is described first, with
 * its name set before the default indexes are added, and CreateTable then turns the description
 * into statements under one outer transaction. Names pass the identifier check because they are
 * pasted into the SQL text, while ids and class numbers travel as parameters.
 */
#include "materials/sql/BoldADOSQL.h"

#include "materials/foundation/Exception.h"
#include "materials/foundation/ProgressIndicator.h"
#include "materials/sql/CatalogDatabase.h"

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <limits>

namespace materials {

namespace {

// Numbers index definitions for the whole run; the first number given is 1.
std::atomic<int> g_indexCounter{0};

// The atomic increment gives concurrent callers different numbers.
int NextIndexNumber() {
    return ++g_indexCounter;
}

// Finishes the indicator on every way out of the insert loop.
class IndicatorRun {
public:
    IndicatorRun(TCustomProgressIndicator* indicator, int count, const QString& text) : indicator_(indicator) {
        if (indicator_) {
            indicator_->Start(count, text);
        }
    }
    ~IndicatorRun() {
        if (indicator_) {
            indicator_->Finish();
        }
    }
    // A copy would call Finish a second time for the same run.
    IndicatorRun(const IndicatorRun&) = delete;
    IndicatorRun& operator=(const IndicatorRun&) = delete;

private:
    TCustomProgressIndicator* indicator_;
};

// The columns of an index: identifiers separated by ",", spaces around them allowed.
QStringList IndexColumns(const QString& fields) {
    QStringList columns;
    // Empty pieces are kept by the split and refused by the check, so an empty list or a trailing
    // comma raises instead of being skipped.
    for (const QString& piece : fields.split(QLatin1Char(','))) {
        columns.append(RequireSqlIdentifier(piece.trimmed()));
    }
    return columns;
}

}  // namespace

TBoldADOSQL::TBoldADOSQL(const QSqlDatabase& connection, TCustomProgressIndicator* indicator)
    : TADOSQL(connection), indicator_(indicator) {}

// Moves the counter by count and works back to the start of the block: with the counter at 10 and
// count 3 the row becomes 13 and the result is 10, which reserves 10 to 12. Each throw leaves
// before Commit, so the transaction's destructor undoes the update.
int TBoldADOSQL::ReserveIds(int count) {
    TSqlTransaction transaction(query_.Connection());
    const auto emptyCounter = [] {
        return EMaterialsError(QStringLiteral("Таблица BOLD_ID пуста: нет счетчика идентификаторов объектов."));
    };
    const auto brokenCounter = [] {
        return EMaterialsError(
            QStringLiteral("Таблица BOLD_ID повреждена: в ней несколько строк счетчика идентификаторов."));
    };
    // Ids are 32-bit integers: the counter (the next free id) never passes the largest one.
    const qint64 lastCounter = std::numeric_limits<int>::max();
    // The counter row is written before it is read: the write takes the row (SQLite: the database) for this
    // session, so another session waits and then reads what this one left. A block that would pass the range
    // changes no row.
    bool outOfRange = false;
    if (count > 0) {
        PrepareQuery(query_,
                     QStringLiteral("UPDATE BOLD_ID SET BOLD_ID = BOLD_ID + :count WHERE BOLD_ID <= :highest"));
        AddQueryParamValue(query_, QStringLiteral("count"), ftInteger, count);
        // Comparing with the limit less count keeps the addition from overflowing: for count 3 the
        // highest counter accepted is 2147483644, which becomes exactly 2147483647.
        AddQueryParamValue(query_, QStringLiteral("highest"), ftInteger, int(lastCounter - count));
        const int updated = query_.ExecSQL();
        if (updated > 1) {
            throw brokenCounter();
        }
        // No changed row means either a full range or an empty table; the SELECT below tells them
        // apart.
        outOfRange = updated == 0;
    }
    Execute(QStringLiteral("SELECT BOLD_ID FROM BOLD_ID"));
    // Also catches a second row that the UPDATE missed because its value was above the limit.
    if (GetRowCount() != 1) {
        throw GetRowCount() == 0 ? emptyCounter() : brokenCounter();
    }
    bool ok = false;
    // Read as 64 bits so that a stored counter beyond the int range is still recognised and
    // reported.
    const qint64 next = GetValue(0, 0).toLongLong(&ok);
    if (!ok) {
        throw EMaterialsError(QStringLiteral("Таблица BOLD_ID повреждена: счетчик идентификаторов не число."));
    }
    // With count 0 no UPDATE has run, so the second test is the one that guards the narrowing to
    // int below.
    if (outOfRange || next > lastCounter) {
        throw EMaterialsError(
            QStringLiteral("Нельзя выделить %1 идентификаторов объектов: свободных идентификаторов осталось %2.")
                .arg(count)
                .arg(std::max<qint64>(0, lastCounter - next)));
    }
    transaction.Commit();
    Clear();
    return int(next - count);
}

void TBoldADOSQL::InsertObjects(int boldType, int first, int count, const QString& progressText) {
    TSqlTransaction transaction(query_.Connection());
    PrepareQuery(query_, QStringLiteral("INSERT INTO BOLD_OBJECT(BOLD_ID, BOLD_TYPE) VALUES(:bold_id, :bold_type)"));
    // Must stay the first parameter added, since the loop sets the id through Param(0).
    AddQueryParam(query_, QStringLiteral("bold_id"), ftInteger, 0);
    AddQueryParamValue(query_, QStringLiteral("bold_type"), ftInteger, boldType);
    {
        // The inner scope finishes the indicator before the commit; when an insert throws, it is
        // finished before the rows are rolled back.
        IndicatorRun run(indicator_, count, progressText);
        for (int i = 0; i < count; ++i) {
            // Cannot overflow for a block from ReserveIds, which keeps first + count within int.
            query_.Param(0).Value = first + i;
            query_.ExecSQL();
            if (indicator_) {
                indicator_->Progress(i + 1);
            }
        }
    }
    transaction.Commit();
}

int TBoldADOSQL::AllocateIds(int boldType, bool insertObjects, int count, const QString& progressText) {
    if (count < 0) {
        throw EMaterialsError(QStringLiteral("Неверное число идентификаторов объектов: %1.").arg(count));
    }
    const int first = ReserveIds(count);
    if (insertObjects) {
        InsertObjects(boldType, first, count, progressText);
    }
    return first;
}

void FillIdListFromSQL(const TADOSQL& sql, std::vector<int>& idList, int fieldIndex,
                       const std::function<void(int)>& onRow) {
    const int rows = sql.GetRowCount();
    for (int row = 0; row < rows; ++row) {
        // Appended before onRow runs, so the callback finds this row's id at the back of the list.
        // A value that does not convert becomes 0.
        idList.push_back(sql.GetValue(row, fieldIndex).toInt());
        if (onRow) {
            onRow(row);
        }
    }
}

// The kind is taken once, here: assigning Connection later does not change it, and a table made
// without a connection stays at pkNone, for which blobs become IMAGE.
TTable_::TTable_(const QSqlDatabase& connection)
    : Connection(connection), ProviderKind(connection.isValid() ? ProviderKindOf(connection) : pkNone) {}

void TTable_::AddField(const QString& name, TFieldType dataType, int size) {
    FieldDefs.push_back(TFieldDef{name, dataType, size});
}

void TTable_::ResetFields() {
    FieldDefs.clear();
    AddField(QStringLiteral("BOLD_ID"), ftInteger, 0);
    AddField(QStringLiteral("BOLD_TYPE"), ftSmallint, 0);
}

void TTable_::AddIndex(const QString& tableName, const QString& fields, TIndexOptions options) {
    IndexDefs.push_back(
        TIndexDef{QStringLiteral("IDX_%1_%2").arg(tableName).arg(NextIndexNumber()), fields, options});
}

void TTable_::ResetIndexes() {
    IndexDefs.clear();
    // Uses TableName as it is now, so the name has to be set before this call.
    AddIndex(TableName, QStringLiteral("BOLD_ID"), ixUnique);
    AddIndex(TableName, QStringLiteral("BOLD_TYPE"), ixNone);
}

QString TTable_::ColumnType(const TFieldDef& field) const {
    switch (field.DataType) {
        case ftString:
            // Size matters for strings alone; the other types ignore it.
            return QStringLiteral("VARCHAR(%1)").arg(field.Size);
        case ftInteger:
            return QStringLiteral("Integer");
        case ftFloat:
            return QStringLiteral("FLOAT");
        case ftBlob:
            switch (ProviderKind) {
                case pkFirebird:
                case pkOracle:
                case pkSQLite:
                    return QStringLiteral("BLOB");
                case pkPostgreSQL:
                    return QStringLiteral("BYTEA");
                default:
                    return QStringLiteral("IMAGE");
            }
        default:
            return QString();
    }
}

// Tries a name made of table and columns, then a shorter one. For table Part, a unique index on
// BOLD_ID is tried as Part_BOLD_ID and then IBOLD_ID; a plain one on BOLD_TYPE at position 1 as
// Part_BOLD_TYPE and then Part_1.
void TTable_::CreateIndex(const TIndexDef& index, int position) {
    // Stays outside the try, so a bad column name raises at once instead of leading to the second
    // attempt.
    const QStringList columns = IndexColumns(index.Fields);
    const QString list = columns.join(QStringLiteral(", "));
    const QString suffix = columns.join(QLatin1Char('_'));
    const bool unique = (index.Options & ixUnique) != 0;
    const QString create = unique ? QStringLiteral("CREATE UNIQUE INDEX") : QStringLiteral("CREATE INDEX");
    try {
        // The first attempt runs in a savepoint: a refused statement must not spoil the whole transaction.
        TSqlTransaction attempt(Connection);
        ExecuteStatement(Connection, QStringLiteral("%1 %2_%3 ON %2 (%4)").arg(create, TableName, suffix, list));
        attempt.Commit();
        return;
    } catch (const EMaterialsError&) {
    }
    // The attempt's destructor has already rolled back to its savepoint here, so the outer
    // transaction can take another statement.
    const QString fallback = unique ? QStringLiteral("I") + suffix
                                    : QStringLiteral("%1_%2").arg(TableName).arg(position);
    // A failure here is not caught: it reaches CreateTable and undoes the whole table.
    ExecuteStatement(Connection, QStringLiteral("%1 %2 ON %3 (%4)").arg(create, fallback, TableName, list));
}

void TTable_::CreateTable() {
    // Names are checked before the transaction opens, so a bad one raises with nothing sent to the
    // database.
    RequireSqlIdentifier(TableName);
    for (const TFieldDef& field : FieldDefs) {
        RequireSqlIdentifier(field.Name);
    }
    TSqlTransaction transaction(Connection);
    ExecuteStatement(Connection,
                     QStringLiteral("CREATE TABLE %1 (BOLD_ID Integer NOT NULL, BOLD_TYPE SMALLINT NOT NULL)")
                         .arg(TableName));
    // Fields 0 and 1 are covered by the fixed columns above, whatever their definitions say.
    for (std::size_t i = 2; i < FieldDefs.size(); ++i) {
        const QString type = ColumnType(FieldDefs[i]);
        // A type without a column form is skipped silently; ftSmallint from field 2 on is one such
        // case.
        if (!type.isEmpty()) {
            ExecuteStatement(Connection,
                             QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(TableName, FieldDefs[i].Name, type));
        }
    }
    for (std::size_t i = 0; i < IndexDefs.size(); ++i) {
        // Creation advances the shared counter too: in a fresh run two default indexes take 1 and
        // 2, creating them uses 3 and 4, and the next AddIndex gets 5.
        NextIndexNumber();
        CreateIndex(IndexDefs[i], static_cast<int>(i));
    }
    transaction.Commit();
}

}  // namespace materials
