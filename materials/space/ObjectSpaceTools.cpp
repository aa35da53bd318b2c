/*
 * Turns parts of the catalog's group tree, id lists and SQL results into business objects read
 * through the catalog persistence. The tree walkers build a PARTOF condition and descend level by
 * level, with one query for the groups of a level and one for its leaves, appending to the
 * caller's vector. The fetcher half works in blocks: it reads the members of known objects, or
 * makes objects from rows of class code and id, optionally taking one mapped column along. Methods
 * that read reach the database through Persistence(), which raises an error when there is no
 * connection.
 */
#include "materials/space/ObjectSpaceTools.h"

#include "materials/foundation/Exception.h"
#include "materials/foundation/ProgressIndicator.h"
#include "materials/space/ObjectSpace.h"
#include "materials/sql/CatalogDatabase.h"
#include "platform/objectmodel/Object.h"

#include <algorithm>

namespace materials {

namespace {

// Null objects and objects not stored yet are left out, so the text can be empty even for a filled
// list: stored 5, a new object and stored 9 give "5,9".
QString JoinIds(const std::vector<om::Object*>& objects) {
    QStringList ids;
    for (om::Object* o : objects)
        if (o && !o->isNew()) ids << QString::number(o->dbId());
    return ids.join(u',');
}

}  // namespace

// A tool stands on either an object space or a bare persistence; it keeps the plain pointer and
// does not own it.
TObjectSpaceTool::TObjectSpaceTool(TObjectSpace* objectSpace) : objectSpace_(objectSpace) {}
TObjectSpaceTool::TObjectSpaceTool(TCatalogPersistence* persistence) : persistence_(persistence) {}

// Looked up on each call rather than kept, because a reload of the space replaces its persistence.
// With a space set, the tool's own persistence pointer is not consulted, even when the space is
// not connected.
TCatalogPersistence& TObjectSpaceTool::Persistence() const {
    TCatalogPersistence* p = objectSpace_ ? objectSpace_->Persistence() : persistence_;
    if (!p) throw EMaterialsError(QStringLiteral("Нет соединения с базой данных."));
    return *p;
}

// Unlike Persistence(), this answers null instead of raising when there is no connection.
om::System* TObjectSpaceTool::GetSystem() const {
    if (objectSpace_) return objectSpace_->GetSystem();
    return persistence_ ? &persistence_->System() : nullptr;
}

// Loads the whole extent of the class, then the objects' members, then the "parts" role for all of
// them in one call. An unknown class name does nothing, and a class without "parts" stops after
// the members.
void TObjectSpaceTool::FetchParts(const QString& className) {
    TCatalogPersistence& p = Persistence();
    const om::ClassInfo* cls = p.Mapping().Types().classInfo(className);
    if (!cls) return;
    const std::vector<om::Object*> all = p.LoadExtent(*cls);
    p.FetchObjects(all);
    if (const om::MemberInfo* parts = cls->member(u"parts")) p.FetchRole(all, *parts);
}

const om::ClassInfo& TObjectSpaceTool::GetGroupClass(const om::ClassInfo& cls) const {
    static const std::pair<const char16_t*, const char16_t*> pairs[] = {
        {u"Material", u"MaterialGroup"}, {u"Sortament", u"SortamentGroup"}, {u"Shape", u"ShapeGroup"},
        {u"Processing", u"ProcessingGroup"}, {u"Context", u"ContextGroup"}, {u"PropDef", u"PropDefGroup"},
        {u"Coating", u"CoatingGroup"}};
    const om::TypeSystem& types = Persistence().Mapping().Types();
    // Only the class name itself is compared, so a subclass with another name is not matched here.
    // The group class is dereferenced directly: the mapping must know each group name of the
    // table.
    for (const auto& [leaf, group] : pairs)
        if (cls.name.compare(QStringView(leaf), Qt::CaseInsensitive) == 0) return *types.classInfo(QStringView(group));
    // Proxies are matched by inheritance, so classes derived from GOST_Proxy share GostGroup too.
    // A class that matches nothing is its own group class.
    if (const om::ClassInfo* proxy = types.classInfo(u"GOST_Proxy"); proxy && cls.isA(proxy))
        return *types.classInfo(u"GostGroup");
    return cls;
}

// The condition serves both classes, so both tables need the columns it names. ffParents has no
// effect here; the callers add the parents themselves.
void TObjectSpaceTool::FetchBySQL(const om::ClassInfo& groupClass, const om::ClassInfo& leafClass, int flags,
                                  bool recursive, const QString& whereClause, std::vector<om::Object*>& result) {
    TCatalogPersistence& p = Persistence();
    const std::vector<om::Object*> groups = p.LoadWhere(groupClass, whereClause);
    if (flags & ffGroups) result.insert(result.end(), groups.begin(), groups.end());
    // One query covers a whole level: if "PARTOF=7" finds groups 8 and 9, the next level asks
    // "PARTOF IN (8,9)". The descent ends at a level without groups, so it counts on PARTOF
    // forming a tree. Leaves of a level are appended after everything from the levels below it.
    if (recursive && !groups.empty())
        FetchBySQL(groupClass, leafClass, flags & ~ffParents, true, QStringLiteral("PARTOF IN (%1)").arg(JoinIds(groups)),
                   result);
    if (flags & ffLeaves) {
        const std::vector<om::Object*> leaves = p.LoadWhere(leafClass, whereClause);
        result.insert(result.end(), leaves.begin(), leaves.end());
    }
}

void TObjectSpaceTool::FetchChildren(const om::ClassInfo& groupClass, const om::ClassInfo& leafClass, int flags,
                                     bool recursive, om::Object* parent, std::vector<om::Object*>& result) {
    if ((flags & ffParents) && parent) result.push_back(parent);
    // A parent not stored yet has no children in the database (its id would read as the top level).
    if (parent && parent->isNew()) return;
    // No parent means the top level, which is stored as PARTOF=-1.
    FetchBySQL(groupClass, leafClass, flags, recursive,
               QStringLiteral("PARTOF=%1").arg(parent ? parent->dbId() : qint64(-1)), result);
}

void TObjectSpaceTool::FetchChildrenOfList(const om::ClassInfo& groupClass, const om::ClassInfo& leafClass, int flags,
                                           bool recursive, const std::vector<om::Object*>& parents,
                                           std::vector<om::Object*>& result) {
    // An empty list yields nothing; it does not mean the top level, as a null parent does in
    // FetchChildren.
    if (parents.empty()) return;
    if (flags & ffParents) result.insert(result.end(), parents.begin(), parents.end());
    const QString ids = JoinIds(parents);
    // Parents that are all new leave no ids, and the condition would become "PARTOF IN ()", which
    // standard SQL does not accept. They are still in the result if ffParents asked for them.
    if (ids.isEmpty()) return;
    FetchBySQL(groupClass, leafClass, flags, recursive, QStringLiteral("PARTOF IN (%1)").arg(ids), result);
}

void TObjectSpaceTool::FetchLeaves(const om::ClassInfo& groupClass, const om::ClassInfo& leafClass,
                                   const std::function<bool(om::Object*)>& filter, om::Object* parent,
                                   std::vector<om::Object*>& result) {
    // Collected apart from the result, so that the filter never sees or removes what the caller
    // already had there.
    std::vector<om::Object*> found;
    FetchChildren(groupClass, leafClass, ffLeaves, true, parent, found);
    // Runs from the last leaf to the first, so erasing one does not shift those still to be
    // tested. With three leaves the indexes are 2, 1, 0; with none the loop body is not entered.
    if (filter)
        for (auto i = found.size(); i-- > 0;)
            if (!filter(found[i])) found.erase(found.begin() + std::ptrdiff_t(i));
    result.insert(result.end(), found.begin(), found.end());
}

// At least 1, because the block loops advance by this size and would never end with 0.
TOSFetcher::TOSFetcher(TObjectSpace* objectSpace, int blockSize)
    : TObjectSpaceTool(objectSpace), blockSize_(std::max(1, blockSize)) {}
TOSFetcher::TOSFetcher(TCatalogPersistence* persistence, int blockSize)
    : TObjectSpaceTool(persistence), blockSize_(std::max(1, blockSize)) {}

bool TOSFetcher::FetchList(const std::vector<om::Object*>& list, TCustomProgressIndicator* progress,
                           const QString& caption) {
    std::vector<om::Object*> ignored;
    // The filter is set aside while FetchFiltered runs, since the objects it would choose are
    // thrown away here. It is put back on both ways out, also when the fetch raises.
    const auto filter = std::move(OnFilter);
    OnFilter = nullptr;
    bool done = true;
    try {
        done = FetchFiltered(list, ignored, caption, progress);
    } catch (...) {
        OnFilter = filter;
        throw;
    }
    OnFilter = filter;
    return done;
}

bool TOSFetcher::FetchFiltered(const std::vector<om::Object*>& list, std::vector<om::Object*>& target,
                               const QString& caption, TCustomProgressIndicator* progress) {
    TCatalogPersistence& p = Persistence();
    // Called only after the range has been fetched, so OnFilter can read members without loading
    // objects one by one.
    auto pass = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            if (!OnFilter || OnFilter(list[i])) target.push_back(list[i]);
    };
    if (!progress) {
        p.FetchObjects(list);
        pass(0, list.size());
        return true;
    }
    progress->Start(int(list.size()), QStringLiteral("%1 (%2)").arg(caption).arg(list.size()));
    const size_t step = size_t(std::max(1, progress->GetStep()));
    bool done = true;
    for (size_t from = 0; from < list.size(); from += step) {
        const size_t to = std::min(list.size(), from + step);
        p.FetchObjects(std::vector<om::Object*>(list.begin() + std::ptrdiff_t(from), list.begin() + std::ptrdiff_t(to)));
        // A refusal stops before this block reaches the target. With 250 objects and a step of
        // 100, a refusal at 100 leaves only objects from the first hundred, although the second
        // hundred has been fetched.
        if (!progress->Progress(int(from))) {
            done = false;
            break;
        }
        pass(from, to);
    }
    progress->Finish();
    return done;
}

bool TOSFetcher::FetchIdsBySQL(std::vector<qint64>& ids, const QString& sqlText, const QString& caption,
                               TCustomProgressIndicator* progress) {
    QSqlQuery query = Persistence().Select(sqlText);
    // All rows are read before the progress starts, because its range and caption need the count.
    std::vector<qint64> found;
    while (query.next()) found.push_back(query.value(0).toLongLong());
    if (progress) {
        progress->Start(int(found.size()), QStringLiteral("%1 (%2)").arg(caption).arg(found.size()));
        for (size_t i = 0; i < found.size(); ++i) progress->Progress(int(i));
        progress->Finish();
    }
    ids.insert(ids.end(), found.begin(), found.end());
    return true;
}

TOSFetcher::TColumnRead TOSFetcher::ColumnRead(const QString& table, const QString& column) {
    // The column read with the rows, when the mapping has it in that table.
    TColumnRead read;
    TCatalogPersistence& p = Persistence();
    if (column.isEmpty() || (read.Table = p.Mapping().TableIndex(table)) < 0) return read;
    const std::vector<TCatalogColumn>& columns = p.Mapping().Table(read.Table).Columns;
    // Link columns are skipped, as only plain values are taken with the rows. The name then comes
    // from the mapping, so the caller's spelling does not enter the SQL text.
    for (size_t c = 0; c < columns.size(); ++c)
        if (!columns[c].Link && columns[c].Name.compare(column, Qt::CaseInsensitive) == 0) read.Column = int(c);
    if (read.Column >= 0) read.Name = columns[size_t(read.Column)].Name;
    return read;
}

void TOSFetcher::FetchRowsOf(const QString& tableName, const std::function<QString(const QString&, int)>& statement,
                             const std::vector<qint64>& keys, std::vector<om::Object*>& result, const QString& column) {
    if (keys.empty()) return;
    TCatalogPersistence& p = Persistence();
    const QString& table = RequireSqlIdentifier(tableName);
    const TColumnRead read = ColumnRead(table, column);
    // The order matters: rows are read by position, 0 the id, 1 the class code, 2 the extra
    // column. The statement callback must select this text first and hold as many placeholders as
    // the count it is given.
    QString columns = QStringLiteral("%1.BOLD_ID, %1.BOLD_TYPE").arg(table);
    if (read.Column >= 0) columns += QStringLiteral(", %1.%2").arg(table, read.Name);
    // Each row's object is made as the row comes: rows kept until the end would be megabytes of fresh memory for a
    // read of a hundred thousand. The rows come in runs of ids in order (the instances of one owner after another);
    // the objects are put in the order of their ids, each once, only when they came otherwise. The value of an
    // object's first row is the one taken (a member once read keeps its value).
    const size_t first = result.size();
    bool ordered = true;
    for (size_t from = 0; from < keys.size(); from += size_t(blockSize_)) {
        const size_t to = std::min(keys.size(), from + size_t(blockSize_));
        QVariantList values;
        values.reserve(qsizetype(to - from));
        for (size_t i = from; i < to; ++i) values << keys[i];
        TStatementRun row = p.Read(statement(columns, int(to - from)), values);
        while (row.Next()) {
            om::Object* o = p.ObjectOfRow(row.Int64(0), int(row.Int64(1)));
            // An object deleted in memory may still have its row in the database, so it is
            // skipped.
            if (!o || o->isDeleted()) continue;
            if (read.Column >= 0) p.TakeColumnValue(*o, read.Table, read.Column, row.Value(2));
            // Equal ids count as out of order too, so 3, 5, 5 leads to the clean-up below. The
            // size test keeps objects from before this call out of the comparison.
            if (ordered && result.size() > first && result.back()->dbId() >= o->dbId()) ordered = false;
            result.push_back(o);
        }
        // Room for the objects of the other blocks, as many again for each as this one gave.
        if (from == 0 && to < keys.size()) {
            // If 200 of 1000 keys gave 300 objects, room is made for 300 * 800 / 200 = 1200 more.
            // Multiplying first keeps the integer division from losing small yields.
            const size_t more = (result.size() - first) * (keys.size() - to) / (to - from);
            result.reserve(result.size() + more);
            p.ReserveObjects(more, result.size() > first ? &result.back()->classInfo() : nullptr);
        }
    }
    if (ordered) return;
    const auto byId = [](const om::Object* a, const om::Object* b) { return a->dbId() < b->dbId(); };
    // Sorting brings repeated objects together, which std::unique needs. Only this call's part is
    // touched; objects already in the result keep their places and may appear again.
    std::sort(result.begin() + qsizetype(first), result.end(), byId);
    result.erase(std::unique(result.begin() + qsizetype(first), result.end()), result.end());
}

// Objects come in the order of the blocks and, within one, as the database returns them; ids
// without a row are passed over silently. An id repeated in two blocks gives its object twice, as
// nothing is merged here.
bool TOSFetcher::FetchByIds(const QString& tableName, std::vector<om::Object*>& result, const QString& caption,
                            TCustomProgressIndicator* progress, const std::vector<qint64>& ids, const QString& column) {
    if (ids.empty()) return true;
    TCatalogPersistence& p = Persistence();
    const QString& table = RequireSqlIdentifier(tableName);
    const TColumnRead read = ColumnRead(table, column);
    const int tableIndex = read.Table, columnIndex = read.Column;
    const QString also = columnIndex >= 0 ? QStringLiteral(", ") + read.Name : QString();
    if (progress) progress->Start(int(ids.size()), caption);
    bool done = true;
    for (size_t from = 0; from < ids.size(); from += size_t(blockSize_)) {
        const size_t to = std::min(ids.size(), from + size_t(blockSize_));
        // The class code comes with the id, so that the objects need no second look-up. The ids are bound: every
        // full block runs one statement, prepared once.
        QVariantList values;
        values.reserve(qsizetype(to - from));
        for (size_t i = from; i < to; ++i) values << ids[i];
        TStatementRun row = p.Read(QStringLiteral("SELECT BOLD_ID, BOLD_TYPE%1 FROM %2 WHERE ").arg(also, table) +
                                       TCatalogPersistence::KeysCondition(QStringLiteral("BOLD_ID"), int(to - from)),
                                   values);
        while (row.Next())
            if (om::Object* o = p.ObjectOfRow(row.Int64(0), int(row.Int64(1))); o && !o->isDeleted()) {
                if (columnIndex >= 0) p.TakeColumnValue(*o, tableIndex, columnIndex, row.Value(2));
                result.push_back(o);
            }
        // Reported after the block is stored, so a refusal keeps it: with 450 ids in blocks of 200
        // the calls are 200, 400, 450, and stopping at 200 leaves the first block's objects in the
        // result.
        if (progress && !progress->Progress(int(to))) {
            done = false;
            break;
        }
    }
    if (progress) progress->Finish();
    return done;
}

}  // namespace materials
