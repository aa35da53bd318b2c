#pragma once
// The index test: every column through which the catalog links and looks up its objects carries an index in every
// table of the database; the missing ones are made. Runs as a step of the database update and as the first part of
// the data doctor's integrity check, which reports the indexes that could not be made.
//
//   TTestDBIndexes test(space, &indicator);   // the indicator may be null
//   if (!test.Run()) ...;                     // stopped through the indicator, or a failure (shown in a box)
//   for (const QString& line : test.Errors()) ...

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace materials {

class TCustomProgressIndicator;
class TObjectSpace;

class TTestDBIndexes {
public:
    TTestDBIndexes(TObjectSpace& space, TCustomProgressIndicator* indicator);
    // The same on a connection of its own (no object space).
    TTestDBIndexes(const QSqlDatabase& database, TCustomProgressIndicator* indicator);

    // True when every table was examined; false when the indicator answered "stop" or a failure ended the test
    // (an error box "Проверка индексации.\n" with its text, unless ShowFailure is off). Nothing is raised.
    bool Run();
    // Whether a failure that ends the test is shown in a box (on for the stand-alone test; the database update
    // turns it off and reports FailureText with the errors itself).
    bool ShowFailure = true;
    // The text of the failure that ended the last run; empty when none did.
    const QString& FailureText() const { return failure_; }
    // One line "Таблица \"%s\" поле \"%s\" : %s" per index that could not be made.
    const QStringList& Errors() const { return errors_; }

    // The sorted list of the expected column names (60).
    static const QStringList& ExpectedColumns();
    // Whether a column of a table is expected to carry an index (the list, less the excluded cases).
    static bool NeedsIndex(const QString& table, const QString& column);

private:
    void CreateIndex(const QString& table, const QString& column);

    QSqlDatabase database_;
    TCustomProgressIndicator* indicator_;
    QStringList errors_;
    QString failure_;
};

}  // namespace materials
