#pragma once
// The persistence of an object system in a catalog database (SQLite or PostgreSQL) through the mapping of
// CatalogMapping.h.
//
// Loading is lazy: an object read from a table gets every member its row holds; a member still missing is
// fetched on first use (the object's rows, or for a list the rows naming the owner at the other end). Bulk
// paths load a class extent, the objects of a condition, the list of a role for many owners at once and id lists
// in blocks of 250. A save writes every dirty object in one transaction: it lands whole or not at all.
//
//   TCatalogPersistence persistence(system, database, mapping);   // installs itself in the system
//   auto materials = persistence.LoadExtent(*types.classInfo(u"Material"));
//   persistence.FetchRole(materials, *materialClass->member(u"sortamentMaterial"));
//   persistence.Save();

#include "materials/foundation/Exception.h"
#include "materials/space/CatalogMapping.h"
#include "materials/space/StatementCache.h"
#include "materials/services/TextNarrowing.h"
#include "platform/objectmodel/System.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <map>
#include <memory>
#include <set>

namespace materials {

class TCatalogPersistence : public om::PersistenceController {
public:
    static constexpr int kFetchBlockSize = 250;

    TCatalogPersistence(om::System& system, const QSqlDatabase& database,
                        std::shared_ptr<const TCatalogMapping> mapping);
    ~TCatalogPersistence() override;
    TCatalogPersistence(const TCatalogPersistence&) = delete;
    TCatalogPersistence& operator=(const TCatalogPersistence&) = delete;

    om::System& System() const { return system_; }
    const QSqlDatabase& Database() const { return database_; }
    const TCatalogMapping& Mapping() const { return *mapping_; }

    // Class codes (BOLD_TYPE): read from the database at creation; classes the database does not list get new
    // codes, written with the first save that stores one of their objects.
    int ClassCode(const om::ClassInfo& cls) const;
    const om::ClassInfo* ClassOfCode(int code) const;
    // Model class name to code, as the database lists them.
    const std::map<QString, int>& StoredClassCodes() const;

    // Every stored object of the class and its subclasses (once per class; later calls answer the objects in
    // memory). Deleted objects are left out.
    std::vector<om::Object*> LoadExtent(const om::ClassInfo& cls);
    bool ExtentLoaded(const om::ClassInfo& cls) const;
    // Classes whose objects come from an outside source: their extent is made by `loader` instead of a query.
    void SetExtentLoader(const om::ClassInfo& cls, std::function<std::vector<om::Object*>()> loader);

    // The stored objects of the class (and subclasses) whose rows satisfy `condition`, a condition over the
    // columns of the class's tables written by the program (never outside text: outside values go in `values`,
    // bound to the "?" of the condition). Objects deleted in memory are left out.
    std::vector<om::Object*> LoadWhere(const om::ClassInfo& cls, const QString& condition,
                                       const QVariantList& values = {});
    // "COLUMN IN (?, ?)": the condition on a key column of `count` bound values.
    static QString KeysCondition(const QString& column, int count);
    // The stored objects of the class whose key column holds one of the keys (outside texts, each bound to the
    // statement), one statement a block of kFetchBlockSize keys; keys without a row answer nothing.
    std::vector<om::Object*> LoadByKeys(const om::ClassInfo& cls, const QString& column, const QStringList& keys);
    // The objects of the class whose attribute equals `value`: the stored ones found by a query with the value
    // bound, then corrected by what memory holds (new objects, changed values).
    std::vector<om::Object*> FindByAttribute(const om::ClassInfo& cls, const om::MemberInfo& attribute,
                                             const om::Value& value);

    // The objects of the class whose text attribute may match `text` as `match` asks: the stored ones whose column
    // passes a narrowing pattern (TextNarrowing.h, bound to the statement), and those in memory whose value is new
    // or changed; the caller matches them in memory. In the order the whole extent would give them. The whole
    // extent when it is loaded already, or the attribute has no column.
    std::vector<om::Object*> LoadTextCandidates(const om::ClassInfo& cls, const om::MemberInfo& attribute,
                                                TTextMatch match, const QString& text, TTextCase cases);

    // Loads the rows of every object of the list whose members are not all loaded, table by table in blocks.
    void FetchObjects(const std::vector<om::Object*>& objects);
    // Loads one stored attribute of every object of the list that has it and has not loaded it: only its column,
    // in blocks (what a change of that attribute over many objects needs; the other members load on first use).
    void FetchAttribute(const std::vector<om::Object*>& objects, QStringView attribute);
    // Loads a role (a multi link, a single link kept at the other end, or a link-objects list) of every owner of
    // the list with one statement per table and block of owners.
    void FetchRole(const std::vector<om::Object*>& owners, const om::MemberInfo& role);
    // The link objects of a role are read with the role. The object system fetches a link-objects list of a
    // loaded object on its first read like any other member (through fetchMember), so no call is needed before
    // reading one; this loads it now, when it is not loaded yet.
    void EnsureLinkObjects(om::Object& owner, const om::MemberInfo& linkObjects);
    // The objects of the ids (class from BOLD_OBJECT), in blocks; ids without a row are left out.
    std::vector<om::Object*> ObjectsByIds(const std::vector<qint64>& ids);

    // Room for `count` objects of rows about to be met (before many calls of ObjectOfRow).
    void ReserveObjects(size_t count, const om::ClassInfo* cls = nullptr) { system_.reserveLoaded(count, cls); }
    // The object of a row whose id and class code the caller read (no statement when it is in memory).
    om::Object* ObjectOfRow(qint64 id, int code);
    // Takes the value of a column (not a link) of the table that the caller read with the object's row, when the
    // object has not loaded its member yet.
    void TakeColumnValue(om::Object& object, int table, int column, const QVariant& value);
    // Runs a read statement of the program (values bound to its "?"), counted and told like every other.
    QSqlQuery Select(const QString& sql, const QVariantList& values = {});
    // The same through the connection's kept statements: prepared once for every run of its text, its rows read
    // from the run (on SQLite straight through the C API).
    TStatementRun Read(const QString& sql, const QVariantList& values = {});

    void fetchMember(om::Object& object, const om::MemberInfo& member) override;
    // What the object system's expression interpreter asks: Class.allInstances loads the extent (LoadExtent, once
    // per class), and a selection by a stored attribute runs as FindByAttribute.
    void loadExtent(const om::ClassInfo& cls) override;
    bool queriesAttribute(const om::ClassInfo& cls, const om::MemberInfo& attribute) const override;
    std::vector<om::Object*> findByAttribute(const om::ClassInfo& cls, const om::MemberInfo& attribute,
                                             const om::Value& value) override;

    // Writes every dirty object in one transaction (new ids from the atomic allocation). On failure nothing is
    // written, the objects stay dirty and the error passes on. A save that would overwrite or delete rows another
    // program wrote or linked a row to since this program read them (their change stamp is later than the catalog's
    // clock when it read them, CatalogMapping.h) refuses whole with EObjectsChanged naming them, and so does a
    // deletion of such an object; those objects count as read anew at the catalog's clock of the refusal (the undo
    // manager reads them anew), as the objects of EObjectsLinked do. An object whose MayUpdate answers False refuses
    // the whole save, and so does a text to be written that is longer than its column (on every database; the
    // message names the class, the member, the length and the limit). A change or deletion of an object whose row
    // the catalog no longer holds (another program deleted it), and a link written to such an object (a material
    // made in a group another program deleted), refuse the save with EObjectsGone naming them. A deletion of an
    // object that rows the program does not know still name through one of its roles (a material another program
    // made in a group being deleted) refuses the save with EObjectsLinked. Both are checked in the save's
    // transaction once its rows are written; on PostgreSQL the rows linked to are locked against deletion until
    // the commit, so that a deletion of another program waits for it and then finds the rows that name them.
    void Save();

    // Raises EObjectsGone naming the stored object when its row is no longer in the catalog (another program deleted
    // it); its user text says so ("Другая программа удалила объект из справочника:").
    void ExpectStored(om::Object& object);

    // Members kept by an outside source (the classification engine), in three steps of a save that has passed its
    // checks (a refused save never reaches them): OnAssignOutsideKeys once the transaction is open and before any
    // row is written (new objects get their outside keys; the source may make them there); OnWriteOutside after the
    // last row statement, just before the commit (the values); OnOutsideSaveFailed when anything after the keys
    // fails, the commit included (the source takes back what it made). An error raised by a step fails the save
    // with nothing written to the database. Only a failed commit can leave values written outside.
    std::function<void(const std::vector<om::Object*>& dirty)> OnAssignOutsideKeys;
    std::function<void(const std::vector<om::Object*>& dirty)> OnWriteOutside;
    std::function<void()> OnOutsideSaveFailed;

    // Told of every statement before it runs (tests count them; the interrupted-save test ends the process).
    std::function<void(const QString& sql)> OnStatement;
    // Whether the catalog has change stamps (without them a save checks only for rows gone and rows linked).
    bool ChangeStamps() const { return stamps_; }
    // The catalog's clock when the object's rows were read (or last saved by this program); -1 without stamps.
    qint64 ReadClock(const om::Object& object) const;
    int StatementCount() const { return statements_; }
    // The statements kept for running again (at most TStatementCache::kDefaultCapacity): the connection's, shared
    // by every session on it.
    const TStatementCache& Statements() const { return *cache_; }

private:
    // A statement of a save changed fewer rows than it named.
    struct TRowsMissing {
        std::vector<qint64> Ids;
    };
    // Which of the ids named the catalog does not hold, once the save is taken back; the error that says so.
    EObjectsGone ObjectsGone(const std::vector<qint64>& named,
                             const QString& lead = QStringLiteral("Изменения не записаны: другая программа удалила из справочника объекты:"));
    // Stored objects whose rows another program wrote, or linked rows to, since they were read: a change of them
    // (Deletion false) or a deletion.
    struct TRowsChanged {
        std::vector<qint64> Ids;
        bool Deletion;
    };
    EObjectsChanged ObjectsChanged(const TRowsChanged& changed) const;
    // The catalog's clock, read before a statement that may make objects of its rows: the objects made after it
    // were read at that clock or later.
    void NoteReadClock();
    // The clock of the save: counted up in the save's transaction, first, so that saves take turns on it until their
    // commit (PostgreSQL's row lock; SQLite has one writer anyway).
    qint64 NextStamp();
    // Of the stored objects the save changes (columns) or deletes and the stored objects it links to: those whose
    // stamp is later than their read clock (changed, deleted), and the linked ones whose stamp is not (they may take
    // the save's stamp as their clock).
    struct TStampCheck {
        std::vector<qint64> Changed, Deleted;
        std::vector<om::Object*> LinkedUnchanged;
    };
    TStampCheck CheckStamps(const std::vector<om::Object*>& dirty, const std::vector<qint64>& linked);
    // Every row the save writes or links to gets its stamp.
    void WriteStamps(std::vector<qint64> ids, qint64 stamp);
    // Objects read anew (or to be) at the clock: later changes of another program count against them.
    void ReadAnewAt(const std::vector<qint64>& ids, qint64 clock);
    bool HasColumnChanges(om::Object* o) const;
    struct PendingLink {
        om::Object* object;
        const om::MemberInfo* member;
        qint64 target;
    };
    void Told(const QString& sql);  // counts a statement and tells OnStatement
    void Exec(QSqlQuery& query, const QString& sql);
    QString SelectList(const TCatalogTable& table) const;
    void CheckStringLengths(const std::vector<om::Object*>& dirty) const;
    // The stored objects (by id, increasing, once each) that the rows the save writes link to: every link of a new
    // object, the changed links of a stored one.
    std::vector<qint64> LinkedStoredObjects(const std::vector<om::Object*>& dirty) const;
    // In the save's transaction, after its rows: every object of `linked` still has its row (TRowsMissing naming
    // those of a block that missed one), held against deletion by another session until the end of the
    // transaction where the database takes such a lock; no row names an object the save deletes through one of the
    // object's roles (EObjectsLinked naming them).
    void ExpectLinkedRows(const std::vector<qint64>& linked);
    void ExpectNoRowsNamingDeleted(const std::vector<om::Object*>& dirty);
    // What a save needs of a class, worked out on its first save (the mapping never changes): the members with a
    // column, table by table in the order of the class's tables, and those in text columns, by member index.
    struct TSaveMember {
        int Index;  // in the class's members
        const TCatalogColumn* Column;
    };
    struct TSaveTable {
        int Table;
        std::vector<TSaveMember> Members;
    };
    // Rows of a table that name an object of the class through the column of the other end of one of its roles
    // (the rows a deletion of the object reads and takes along or unlinks).
    struct TNamingRows {
        int Table;
        QString Column;
        QString Classes;  // "BOLD_TYPE IN (...) AND " when other classes' rows in the table use the column otherwise
        QString Role;
        bool operator==(const TNamingRows&) const = default;
    };
    struct TSavePlan {
        std::vector<TSaveTable> Tables;
        std::vector<TSaveMember> Strings;
        std::vector<TSaveMember> Links;
        std::vector<TNamingRows> NamedBy;
    };
    const TSavePlan& SavePlan(const om::ClassInfo& cls) const;
    // Runs a select over one table (columns as SelectList) and loads every row; answers the objects in row order.
    std::vector<om::Object*> LoadRows(int tableIndex, const QString& where, const QVariantList& values,
                                      const om::ClassInfo* filter);
    void ResolveLinks(std::vector<PendingLink>& pending);
    // Of many owners, those that have a row in the table naming them in the column (all of them when that is not
    // worth a statement), in the order given.
    std::vector<qint64> OwnersWithRows(int table, const QString& column, const std::vector<qint64>& ids);
    // The table that holds the own rows of every concrete class of the class; -1 when they are not all in one.
    int CommonMainTable(const om::ClassInfo& cls) const;
    QString CodeList(const om::ClassInfo& cls, int tableIndex, bool* all) const;
    QVariant ColumnValue(om::Object* o, const TCatalogColumn& column, const om::MemberInfo& m,
                         const std::unordered_map<om::Object*, qint64>& newIds) const;

    om::System& system_;
    QSqlDatabase database_;
    std::shared_ptr<const TCatalogMapping> mapping_;
    std::vector<int> codeByClass_;  // by class index, 0 for none
    void SetClassOfCode(int code, const om::ClassInfo* cls);
    std::vector<const om::ClassInfo*> classByCode_;  // by code
    std::unordered_map<int, const om::ClassInfo*> classOfOtherCode_;
    // Codes as BOLD_TYPE lists them, in the order read or stored: made into the map by name when asked for.
    mutable std::vector<std::pair<const om::ClassInfo*, int>> storedRows_;
    mutable std::map<QString, int> storedCodes_;
    std::set<int> unstoredCodes_;   // codes given here, not yet in BOLD_TYPE
    std::vector<bool> extentLoaded_;  // by class index
    std::unordered_map<const om::ClassInfo*, std::function<std::vector<om::Object*>()>> extentLoaders_;
    TStatementCache* cache_;
    mutable std::vector<std::unique_ptr<TSavePlan>> savePlans_;  // by class index, made on first use
    int statements_ = 0;
    bool stamps_ = false;
    bool saving_ = false;  // the clock a save reads is its own, not yet the catalog's
    // The read clocks of loaded objects: (the first serial of the objects made at or after the clock, the clock),
    // both increasing; objects read anew or saved since, by serial.
    std::vector<std::pair<quint64, qint64>> readClocks_;
    std::unordered_map<quint64, qint64> clockOf_;
};

}  // namespace materials
