#pragma once
// A copy of a SQLite catalog made with SQLite's backup interface into a private temporary folder, put back into the
// catalog on request and thrown away with the object.

#include <QSqlDatabase>
#include <QTemporaryDir>

namespace materials {

class TDatabaseBackup {
public:
    // Copies the catalog behind the connection (a SQLite connection without an open transaction). Raises
    // EMaterialsError when the copy cannot be made.
    explicit TDatabaseBackup(const QSqlDatabase& database);
    // Writes the copy back over the catalog behind the connection (no statement of it may be open).
    void Restore(const QSqlDatabase& database) const;
    QString FileName() const;

private:
    QTemporaryDir dir_;
};

}  // namespace materials
