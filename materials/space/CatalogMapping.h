#pragma once
// The relational mapping of the business model: which table holds the rows of each class, which column holds
// each stored member, the column types per database, and the creation of an empty catalog.
//
// Rules: every object has a row in BOLD_OBJECT (its id and class code) and one row, under the same BOLD_ID, in
// the table of each class of its chain that has a table of its own ("=super" classes use their superclass's
// table, "=subclasses" classes have none and their members stand in the tables of their subclasses). Stored
// attributes and single links that keep their own column are columns named after the member (or the role's
// column name) in upper case; an empty link is -1, an empty string ''. Multi links have no column: they are the
// rows whose column at the other end names the owner.

#include "materials/foundation/InstallSettings.h"
#include "platform/objectmodel/Model.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <vector>

namespace materials {

enum class TColumnKind { Integer, SmallInt, Double, String, Blob, Date };

struct TCatalogColumn {
    QString Name;  // upper case
    TColumnKind Kind = TColumnKind::Integer;
    int Length = 0;  // strings
    bool Link = false;
    // The members stored in this column; a row uses the one whose declaring class its object's class is.
    std::vector<const om::MemberInfo*> Members;
};

struct TCatalogTable {
    QString Name;
    std::vector<TCatalogColumn> Columns;  // after BOLD_ID and BOLD_TYPE
    std::vector<const om::ClassInfo*> Classes;  // concrete classes whose objects have a row here
    int ColumnIndex(const QString& name) const;  // -1 when absent (name compared without regard to case)
};

// Where one member of a class stands: table and column index in the mapping, -1 when not stored in a column.
struct TMemberPlace {
    int Table = -1;
    int Column = -1;
};

struct TClassStorage {
    std::vector<int> Tables;             // concrete classes: the tables of their rows, BOLD_OBJECT first
    int MainTable = -1;                  // the deepest of them (the class's own rows)
    std::vector<TMemberPlace> Members;   // by member index
    std::vector<const om::ClassInfo*> Concrete;  // the class and its subclasses that can have objects
};

class TCatalogMapping {
public:
    explicit TCatalogMapping(std::shared_ptr<const om::TypeSystem> types);

    const om::TypeSystem& Types() const { return *types_; }
    const std::vector<TCatalogTable>& Tables() const { return tables_; }
    const TCatalogTable& Table(int index) const { return tables_[size_t(index)]; }
    int TableIndex(const QString& name) const;  // -1 when the mapping owns no such table
    const TClassStorage& Storage(const om::ClassInfo& cls) const { return storage_[size_t(cls.index)]; }

    // The member has a column of its own (stored, not read from an outside source, not kept at the other end).
    static bool HasColumn(const om::MemberInfo& member);
    // The column name of a member with a column: the role's column name or the member's name, in upper case.
    static QString ColumnName(const om::MemberInfo& member);
    // The column of a single link at the other end that lists `role`'s links (multi links, single links kept in
    // the other end, link objects); nullptr when the role cannot be read from the database.
    static const om::MemberInfo* OtherEndColumnMember(const om::MemberInfo& role);

    // Column types of a database: VARCHAR(n), INTEGER, SMALLINT, DOUBLE PRECISION, DATE; blobs are BLOB on
    // SQLite and BYTEA on PostgreSQL (IMAGE in the catalog's original dialect).
    static QString ColumnType(const TCatalogColumn& column, TProviderKind provider);

    // The class codes of a new catalog: the model order of the persistent classes, from 1.
    std::vector<std::pair<QString, int>> DefaultClassCodes() const;

private:
    QString ResolvedTable(const om::ClassInfo* cls) const;
    std::shared_ptr<const om::TypeSystem> types_;
    std::vector<TCatalogTable> tables_;
    std::vector<TClassStorage> storage_;
};

// The current database version (the text "3.1" in the VERSION row "VERSION").
inline constexpr int kCurrentDatabaseVersion = 310;

// Creates an empty catalog of the mapping in one transaction: BOLD_OBJECT, BOLD_ID (next id 1), BOLD_TYPE (one
// row per class), BOLD_TABLES (one row per table), VERSION (ID, DATA) with the row ("VERSION", "3.1"), every
// class table and the change stamps. Raises EMaterialsError and leaves nothing created when a statement fails.
void CreateCatalogSchema(const QSqlDatabase& database, const TCatalogMapping& mapping);

// The change stamps of a catalog: the catalog's clock (the one row of BOLD_TIMESTAMP, counted up by every save of the
// program) and, in BOLD_OBJECT.BOLD_TIME_STAMP, the clock of the save that last wrote each object's rows or linked a
// row to it (null: none since the catalog has stamps). A save compares them with the clock at which it read its
// objects (TCatalogPersistence::Save).
inline constexpr const char* kClockTable = "BOLD_TIMESTAMP";
inline constexpr const char* kStampColumn = "BOLD_TIME_STAMP";
// Whether the catalog has its change stamps: a catalog of version 3.1 made before them gets them here when the
// connection may change its tables (in one transaction; another program adding them meanwhile is no failure). False
// when it has none and they cannot be added (a catalog open for reading only, a server user without the right).
bool EnsureChangeStamps(const QSqlDatabase& database);

// The stored database version: 310 for "3.1", 300 for "3.0", NUM * 10 + SUBNUM in the older layout, 0 when the
// table cannot be read or holds no version.
int GetDatabaseVersion(const QSqlDatabase& database);

}  // namespace materials
