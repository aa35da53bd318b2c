/*
 * Derives from the model which tables and columns hold its objects, and uses the result to create
 * a catalog database. The constructor does the derivation once: it registers the tables the
 * classes name, then walks each concrete persistent class from its root down, recording its tables
 * and the place of each member with a column. HasColumn and ColumnName are the rules behind it,
 * and the persistence code applies them too, so a change to either alters loading and saving as
 * well. CreateCatalogSchema turns the finished mapping into tables and adds the change stamps
 * last, by the same statements EnsureChangeStamps runs on an existing catalog. GetDatabaseVersion
 * needs only the connection.
 */
#include "materials/space/CatalogMapping.h"

#include "materials/foundation/Exception.h"
#include "materials/sql/CatalogDatabase.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <functional>
#include <limits>

namespace materials {

// The constructor relies on this search to let members of the same name share one column, so the
// comparison here decides what counts as the same column.
int TCatalogTable::ColumnIndex(const QString& name) const {
    for (size_t i = 0; i < Columns.size(); ++i)
        if (Columns[i].Name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

bool TCatalogMapping::HasColumn(const om::MemberInfo& m) {
    if (!m.stored() || m.external) return false;
    if (m.kind == om::MemberKind::Attribute) return true;
    // Multi links stop here, and so does a single link that its other end keeps.
    if (m.kind != om::MemberKind::SingleLink || m.keptInOtherEnd) return false;
    // A direct role of an association with link objects is kept by its link objects.
    return !(m.linkClass && !m.isLinkEnd);
}

const om::MemberInfo* TCatalogMapping::OtherEndColumnMember(const om::MemberInfo& role) {
    if (!role.isRole() || role.external) return nullptr;
    // A direct role of an association with link objects has no column opposite it. The owner is
    // named by the link object's row, so the search goes through the role's linkObjects member to
    // that member's other end.
    if (role.linkClass && !role.isLinkObjects && !role.isLinkEnd) {
        if (!role.linkObjects || !role.linkObjects->otherEnd) return nullptr;
        return HasColumn(*role.linkObjects->otherEnd) ? role.linkObjects->otherEnd : nullptr;
    }
    // For a list of children this gives the child's single link to its parent. FetchRole loads
    // nothing for a role that gets nullptr here.
    if (!role.otherEnd || !HasColumn(*role.otherEnd)) return nullptr;
    return role.otherEnd;
}

QString TCatalogMapping::ColumnName(const om::MemberInfo& m) {
    return (m.isRole() && !m.columnName.isEmpty() ? m.columnName : m.name).toUpper();
}

// Follows "=super" upward first, so the persistent and table tests apply to the class reached, not
// to the one passed in. With B marked "=super" under A with table T, B gives T. An empty result
// means no table of its own, which covers "-" and other values starting with "=".
QString TCatalogMapping::ResolvedTable(const om::ClassInfo* cls) const {
    while (cls && cls->table == u"=super") cls = cls->superclass;
    if (!cls || !cls->persistent || cls->table.isEmpty() || cls->table.startsWith(u'=') || cls->table == u"-")
        return QString();
    return cls->table;
}

int TCatalogMapping::TableIndex(const QString& name) const {
    for (size_t i = 0; i < tables_.size(); ++i)
        if (tables_[i].Name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

namespace {

// Describes the column a member asks for; the caller has already checked HasColumn. A role becomes
// an integer column flagged as a link, since it stores the id of the object it points to.
TCatalogColumn ColumnOfMember(const om::MemberInfo& m) {
    TCatalogColumn c;
    if (m.isRole()) {
        c.Name = TCatalogMapping::ColumnName(m);
        c.Kind = TColumnKind::Integer;
        c.Link = true;
        return c;
    }
    c.Name = TCatalogMapping::ColumnName(m);
    switch (m.type) {
    case om::AttributeType::String:
    case om::AttributeType::ShortString:
        c.Kind = TColumnKind::String;
        // A model length of zero or less means none was given, and the column gets 255.
        c.Length = m.length > 0 ? m.length : 255;
        break;
    case om::AttributeType::Integer: c.Kind = TColumnKind::Integer; break;
    case om::AttributeType::Boolean: c.Kind = TColumnKind::SmallInt; break;
    case om::AttributeType::Double: c.Kind = TColumnKind::Double; break;
    case om::AttributeType::Blob: c.Kind = TColumnKind::Blob; break;
    }
    return c;
}

}  // namespace

TCatalogMapping::TCatalogMapping(std::shared_ptr<const om::TypeSystem> types) : types_(std::move(types)) {
    const auto& classes = types_->classes();
    // Indexed by class index, so each index must lie below the number of classes.
    storage_.resize(classes.size());
    // Finds a table or appends it. Names differing only in case are one table, which keeps the
    // spelling of the class that named it first.
    auto tableOf = [this](const QString& name) {
        int i = TableIndex(name);
        if (i >= 0) return i;
        tables_.push_back(TCatalogTable{name, {}, {}});
        return int(tables_.size()) - 1;
    };
    // Tables in model order of the classes that name them.
    for (const auto& cls : classes) {
        // Abstract classes count here too, so a table can exist in the mapping without any
        // concrete class having rows in it.
        const QString t = ResolvedTable(cls.get());
        if (!t.isEmpty()) tableOf(t);
    }
    for (const auto& up : classes) {
        const om::ClassInfo* k = up.get();
        // Classes skipped here keep an empty Members list and a MainTable of -1; only their
        // Concrete list is filled, by their subclasses. Look up member places through a concrete
        // class.
        if (!k->persistent || k->abstract) continue;
        // Starts at k itself, so a concrete class is listed among its own Concrete classes as well
        // as among those of each ancestor.
        for (const om::ClassInfo* a = k; a; a = a->superclass) storage_[size_t(a->index)].Concrete.push_back(k);
        TClassStorage& s = storage_[size_t(k->index)];
        std::vector<const om::ClassInfo*> chain;  // root first
        for (const om::ClassInfo* a = k; a; a = a->superclass) chain.insert(chain.begin(), a);
        for (const om::ClassInfo* a : chain) {
            const QString t = ResolvedTable(a);
            if (t.isEmpty()) continue;
            const int ti = tableOf(t);
            // Classes of the chain that share a table, as "=super" ones do, add it once: an object
            // has one row per table.
            if (std::find(s.Tables.begin(), s.Tables.end(), ti) == s.Tables.end()) {
                s.Tables.push_back(ti);
                tables_[size_t(ti)].Classes.push_back(k);
            }
            // The last class with a table wins. For a chain A with T1, B with "=super" and C with
            // T2, Tables becomes T1, T2 and MainTable is T2.
            s.MainTable = ti;
        }
        // Each place starts at -1, -1 and stays so for members without a column.
        s.Members.assign(k->members.size(), TMemberPlace{});
        for (const om::MemberInfo* m : k->members) {
            if (!HasColumn(*m)) continue;
            // The declaring class's table, or for a class without one the first class below it on the way
            // down to k that has one.
            QString t = ResolvedTable(m->owner);
            if (t.isEmpty()) {
                const auto at = std::find(chain.begin(), chain.end(), m->owner);
                // An owner that is not in the chain leaves the iterator at the end, which must not
                // be advanced; the member then gets no place.
                for (auto it = at == chain.end() ? chain.end() : at + 1; it != chain.end(); ++it) {
                    t = ResolvedTable(*it);
                    if (!t.isEmpty()) break;
                }
            }
            if (t.isEmpty()) continue;
            const int ti = tableOf(t);
            // Taken after tableOf, which may grow tables_ and would leave an earlier reference
            // dangling.
            TCatalogTable& table = tables_[size_t(ti)];
            TCatalogColumn col = ColumnOfMember(*m);
            // The first member to use a name fixes the column's kind, length and link flag. Later
            // ones of that name only join its Members.
            int ci = table.ColumnIndex(col.Name);
            if (ci < 0) {
                table.Columns.push_back(col);
                ci = int(table.Columns.size()) - 1;
            }
            auto& members = table.Columns[size_t(ci)].Members;
            // An inherited member comes by once for each concrete subclass and must be listed only
            // once.
            if (std::find(members.begin(), members.end(), m) == members.end()) members.push_back(m);
            s.Members[size_t(m->index)] = TMemberPlace{ti, ci};
        }
    }
}

QString TCatalogMapping::ColumnType(const TCatalogColumn& column, TProviderKind provider) {
    switch (column.Kind) {
    case TColumnKind::Integer: return QStringLiteral("INTEGER");
    case TColumnKind::SmallInt: return QStringLiteral("SMALLINT");
    case TColumnKind::Double: return QStringLiteral("DOUBLE PRECISION");
    case TColumnKind::String: return QStringLiteral("VARCHAR(%1)").arg(column.Length);
    case TColumnKind::Date: return QStringLiteral("DATE");
    case TColumnKind::Blob:
        if (provider == pkPostgreSQL) return QStringLiteral("BYTEA");
        if (provider == pkSQLite) return QStringLiteral("BLOB");
        return QStringLiteral("IMAGE");
    }
    // Reached only by a value outside the enumeration, since each kind returns above.
    return QString();
}

std::vector<std::pair<QString, int>> TCatalogMapping::DefaultClassCodes() const {
    std::vector<std::pair<QString, int>> codes;
    int code = 1;
    for (const auto& cls : types_->classes())
        if (cls->persistent) codes.emplace_back(cls->name, code++);
    return codes;
}

namespace {

// The clock starts at 0; rows stored before the stamps have none (read as 0: older than any read).
QStringList ChangeStampStatements() {
    const QLatin1String clock(kClockTable), stamp(kStampColumn);
    // The order matters, as the row needs its table. NextStamp only updates the clock, so without
    // the inserted row it would never advance. The last statement needs BOLD_OBJECT to exist.
    return {QStringLiteral("CREATE TABLE %1 (%2 INTEGER NOT NULL)").arg(clock, stamp),
            QStringLiteral("INSERT INTO %1 (%2) VALUES (0)").arg(clock, stamp),
            QStringLiteral("ALTER TABLE BOLD_OBJECT ADD %1 INTEGER").arg(stamp)};
}

// The condition 1 = 0 returns no rows, so each query only tests that the table and column can be
// read. Both must succeed, and a failure for another reason also reads as no stamps.
bool HasChangeStamps(const QSqlDatabase& database) {
    QSqlQuery probe(database);
    probe.setForwardOnly(true);
    return probe.exec(QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0").arg(QLatin1String(kStampColumn), QLatin1String(kClockTable))) &&
           probe.exec(QStringLiteral("SELECT %1 FROM BOLD_OBJECT WHERE 1 = 0").arg(QLatin1String(kStampColumn)));
}

}  // namespace

void CreateCatalogSchema(const QSqlDatabase& database, const TCatalogMapping& mapping) {
    const TProviderKind provider = ProviderKindOf(database);
    TSqlTransaction transaction(database);
    auto run = [&](const QString& sql, const QVariantList& values = {}) { ExecuteStatement(database, sql, values); };
    run(QStringLiteral("CREATE TABLE BOLD_ID (BOLD_ID INTEGER NOT NULL)"));
    run(QStringLiteral("INSERT INTO BOLD_ID (BOLD_ID) VALUES (1)"));
    run(QStringLiteral("CREATE TABLE BOLD_TYPE (BOLD_TYPE SMALLINT NOT NULL, CLASSNAME VARCHAR(255) NOT NULL)"));
    run(QStringLiteral("CREATE TABLE BOLD_TABLES (TABLENAME VARCHAR(255) NOT NULL)"));
    run(QStringLiteral("CREATE TABLE VERSION (ID VARCHAR(255), DATA VARCHAR(255))"));
    run(QStringLiteral("INSERT INTO VERSION (ID, DATA) VALUES (?, ?)"),
        {QStringLiteral("VERSION"), QStringLiteral("3.1")});
    for (const auto& [name, code] : mapping.DefaultClassCodes())
        run(QStringLiteral("INSERT INTO BOLD_TYPE (BOLD_TYPE, CLASSNAME) VALUES (?, ?)"), {code, name.toUpper()});
    for (const TCatalogTable& table : mapping.Tables()) {
        // Names are pasted into the SQL text because a placeholder can stand only for a value, so
        // table and column names pass through RequireSqlIdentifier first.
        const QString& name = RequireSqlIdentifier(table.Name);
        QStringList columns{QStringLiteral("BOLD_ID INTEGER NOT NULL"), QStringLiteral("BOLD_TYPE SMALLINT NOT NULL")};
        for (const TCatalogColumn& c : table.Columns)
            columns << RequireSqlIdentifier(c.Name) + u' ' + TCatalogMapping::ColumnType(c, provider);
        columns << QStringLiteral("PRIMARY KEY (BOLD_ID)");
        run(QStringLiteral("CREATE TABLE %1 (%2)").arg(name, columns.join(QStringLiteral(", "))));
        run(QStringLiteral("INSERT INTO BOLD_TABLES (TABLENAME) VALUES (?)"), {name});
        // Lists are read by the column at their other end and extents by class code: both want an index.
        if (table.Classes.size() > 1 || name == u"BOLD_OBJECT")
            run(QStringLiteral("CREATE INDEX IX_%1_BOLD_TYPE ON %1 (BOLD_TYPE)").arg(name));
        // Runs after the table is created, on column names already checked above. A link column
        // PARENT of table T gets the index IX_T_PARENT.
        for (const TCatalogColumn& c : table.Columns)
            if (c.Link) run(QStringLiteral("CREATE INDEX IX_%1_%2 ON %1 (%2)").arg(name, c.Name));
    }
    // Must follow the loop, since one of these statements alters BOLD_OBJECT.
    for (const QString& sql : ChangeStampStatements()) run(sql);
    transaction.Commit();
}

bool EnsureChangeStamps(const QSqlDatabase& database) {
    if (!database.isOpen()) return false;
    // Each try in a transaction of its own (a savepoint of one the caller holds): a statement that fails spoils no
    // transaction of the caller's on PostgreSQL. SQLite's failed statements spoil none, so its catalog with stamps is
    // known without one (and without waiting for the file another program writes).
    const auto inTransaction = [&](const std::function<bool()>& step) {
        // A transaction that cannot be started or committed counts as a failed step, so the caller
        // gets false rather than an exception.
        try {
            TSqlTransaction transaction(database);
            const bool done = step();
            if (done) transaction.Commit();
            else transaction.Rollback();
            return done;
        } catch (const EMaterialsError&) {
            return false;
        }
    };
    const auto has = [&] { return HasChangeStamps(database); };
    if (ProviderKindOf(database) == pkSQLite ? has() : inTransaction(has)) return true;
    // Plain statements: a catalog that refuses them (open for reading only, a user without the right) is no failure
    // of the catalog to be told. Stamps another program added at the same time are found by the last look.
    const bool added = inTransaction([&] {
        // The first refused statement returns false and rolls back those before it, so the stamps
        // are added whole or not at all.
        QSqlQuery add(database);
        for (const QString& sql : ChangeStampStatements())
            if (!add.exec(sql)) return false;
        return true;
    });
    return added || inTransaction(has);
}

int GetDatabaseVersion(const QSqlDatabase& database) {
    if (!database.isOpen()) return 0;
    QSqlQuery query(database);
    query.setForwardOnly(true);
    // All columns are selected because the table has two layouts; the index of a column that is
    // absent is -1, and that tells them apart below.
    if (!query.exec(QStringLiteral("SELECT * FROM VERSION"))) return 0;
    const QSqlRecord record = query.record();
    const int id = record.indexOf(QStringLiteral("ID"));
    const int data = record.indexOf(QStringLiteral("DATA"));
    const int num = record.indexOf(QStringLiteral("NUM"));
    const int subnum = record.indexOf(QStringLiteral("SUBNUM"));
    int result = 0;
    bool needsProbe = false;
    while (query.next()) {
        if (id >= 0 && data >= 0) {
            // Other rows of this layout are passed over; the first VERSION row ends the search,
            // whatever its text.
            if (query.value(id).toString().compare(u"VERSION", Qt::CaseInsensitive) != 0) continue;
            const QString text = query.value(data).toString();
            if (text == u"3.1") result = kCurrentDatabaseVersion;
            else if (text == u"3.0") { result = 300; needsProbe = true; }
            else if (const auto m = QRegularExpression(QStringLiteral("^(\\d+)\\.(\\d)$")).match(text); m.hasMatch()) {
                // A version written by a later program: known as newer, so that it is refused rather than
                // taken for an unreadable one.
                // A number too large for a version is as late as one can be.
                bool ok = false;
                const qint64 major = m.captured(1).toLongLong(&ok);
                // "4.2" gives 4 * 100 + 2 * 10 = 420. The limit on major keeps the sum within int:
                // at most 21474835 * 100 + 90 = 2147483590.
                const int later = ok && major < std::numeric_limits<int>::max() / 100
                                      ? int(major * 100 + m.captured(2).toInt() * 10)
                                      : std::numeric_limits<int>::max();
                // A version that is not newer, such as "2.9" with 290, leaves the result at 0, as
                // does text of another form such as "3.10".
                if (later > kCurrentDatabaseVersion) result = later;
            }
            break;
        }
        if (num >= 0 && subnum >= 0) {
            // Held within int, whatever the columns hold.
            constexpr qint64 kBound = 1'000'000'000;
            // NUM 2 and SUBNUM 5 give 25. With both held to the bound, the sum stays near 11
            // billion at most, which fits 64 bits before the last clamp brings it into int.
            const qint64 major = std::clamp<qint64>(query.value(num).toLongLong(), -kBound, kBound);
            const qint64 minor = std::clamp<qint64>(query.value(subnum).toLongLong(), -kBound, kBound);
            result = int(std::clamp<qint64>(major * 10 + minor, std::numeric_limits<int>::min(),
                                            std::numeric_limits<int>::max()));
            break;
        }
    }
    // Ends the first statement before the probe runs on the same connection.
    query.finish();
    if (needsProbe) {
        QSqlQuery probe(database);
        // A "3.0" catalog whose CLASSIFICATIONLIBRARY table cannot be queried is reported as 301
        // instead of 300.
        if (!probe.exec(QStringLiteral("SELECT * FROM CLASSIFICATIONLIBRARY WHERE 1=0"))) result = 301;
    }
    return result;
}

}  // namespace materials
