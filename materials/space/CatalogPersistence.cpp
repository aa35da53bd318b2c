#include "materials/space/CatalogPersistence.h"

#include "materials/foundation/QueryHelper.h"
#include "materials/foundation/Exception.h"
#include "materials/model/ClassCaptions.h"
#include "materials/services/DatabaseLink.h"
#include "materials/sql/BoldADOSQL.h"
#include "materials/sql/CatalogDatabase.h"
#include "platform/objectmodel/Object.h"

#include <QSqlError>

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace materials {

namespace {

// Ids from..to of the list as values to bind.
QVariantList IdValues(const std::vector<qint64>& ids, size_t from, size_t to) {
    QVariantList values;
    values.reserve(qsizetype(to - from));
    for (size_t i = from; i < to; ++i) values << ids[i];
    return values;
}

// Ids in increasing order as a statement over the table's key takes them: each run of kRangeRun or more
// consecutive ids is one range (the statement walks those rows in order and builds and searches no list of keys:
// a quarter fewer of SQLite's instructions than the same rows bound as keys), the others in blocks of at most
// `blockSize` bound keys, a block given out when full and the last one at the end.
constexpr size_t kRangeRun = 4;

template <class Range, class Block>
void ForKeyRuns(const std::vector<qint64>& ids, size_t blockSize, Range&& range, Block&& block) {
    std::vector<qint64> pending;
    for (size_t i = 0; i < ids.size();) {
        size_t j = i + 1;
        while (j < ids.size() && ids[j] - ids[j - 1] == 1) ++j;
        if (j - i >= kRangeRun) {
            range(ids[i], ids[j - 1]);
        } else {
            for (size_t k = i; k < j; ++k) {
                pending.push_back(ids[k]);
                if (pending.size() == blockSize) {
                    block(pending);
                    pending.clear();
                }
            }
        }
        i = j;
    }
    if (!pending.empty()) block(pending);
}

QVariant NullOf(QMetaType::Type type) { return QVariant(QMetaType(type)); }

// A whole number as QVariant::toInt gives it. SQLite gives its integers as 64-bit ones, taken here as toInt takes
// them (their low 32 bits) without its general conversion, which costs more than the rest of reading the value.
int IntOf(const QVariant& v) {
    if (v.metaType().id() == QMetaType::LongLong) return int(*static_cast<const qlonglong*>(v.constData()));
    return v.toInt();
}

// The value of an attribute as its column holds it.
om::Value AttributeValue(const om::MemberInfo& m, const QVariant& v) {
    switch (m.type) {
    case om::AttributeType::String:
    case om::AttributeType::ShortString: return v.toString();
    case om::AttributeType::Integer: return v.isNull() ? om::Value() : om::Value(qint32(IntOf(v)));
    case om::AttributeType::Boolean: return v.isNull() ? om::Value() : om::Value(IntOf(v) != 0);
    case om::AttributeType::Double: return v.isNull() ? om::Value() : om::Value(v.toDouble());
    case om::AttributeType::Blob: return v.toByteArray();
    }
    return {};
}

// The same read straight from a row of a statement: the value in the type the member holds, converted only when the
// column stores another type.
om::Value AttributeValue(const om::MemberInfo& m, const TStatementRun& row, int column) {
    switch (m.type) {
    case om::AttributeType::String:
    case om::AttributeType::ShortString: return row.Text(column);
    case om::AttributeType::Integer: {
        qint64 value = 0;
        return row.Int64At(column, value) ? om::Value(qint32(value)) : om::Value();
    }
    case om::AttributeType::Boolean: {
        qint64 value = 0;
        return row.Int64At(column, value) ? om::Value(qint32(value) != 0) : om::Value();
    }
    case om::AttributeType::Double: {
        double value = 0;
        return row.DoubleAt(column, value) ? om::Value(value) : om::Value();
    }
    case om::AttributeType::Blob: return row.Bytes(column);
    }
    return {};
}

}  // namespace

TCatalogPersistence::TCatalogPersistence(om::System& system, const QSqlDatabase& database,
                                         std::shared_ptr<const TCatalogMapping> mapping)
    : system_(system), database_(database), mapping_(std::move(mapping)), cache_(&TStatementCache::Of(database_)) {
    const auto& classes = mapping_->Types().classes();
    codeByClass_.assign(classes.size(), 0);
    extentLoaded_.assign(classes.size(), false);
    int maxCode = 0;
    ++statements_;
    // A catalog without the table (one being made) has no codes yet.
    try {
        for (TStatementRun row = cache_->Read(QStringLiteral("SELECT BOLD_TYPE, CLASSNAME FROM BOLD_TYPE")); row.Next();) {
            const int code = int(row.Int64(0));
            maxCode = std::max(maxCode, code);
            const om::ClassInfo* cls = mapping_->Types().classInfo(row.Text(1).trimmed());
            if (!cls) continue;
            codeByClass_[size_t(cls->index)] = code;
            SetClassOfCode(code, cls);
            storedRows_.emplace_back(cls, code);
        }
    } catch (const EMaterialsError&) {
    }
    for (const auto& cls : classes) {
        if (!cls->persistent || codeByClass_[size_t(cls->index)] != 0) continue;
        const int code = ++maxCode;
        codeByClass_[size_t(cls->index)] = code;
        SetClassOfCode(code, cls.get());
        unstoredCodes_.insert(code);
    }
    stamps_ = EnsureChangeStamps(database_);
    system_.setPersistence(this);
}

TCatalogPersistence::~TCatalogPersistence() { system_.setPersistence(nullptr); }

int TCatalogPersistence::ClassCode(const om::ClassInfo& cls) const { return codeByClass_[size_t(cls.index)]; }

const om::ClassInfo* TCatalogPersistence::ClassOfCode(int code) const {
    if (code >= 0 && size_t(code) < classByCode_.size()) return classByCode_[size_t(code)];
    const auto it = classOfOtherCode_.find(code);
    return it == classOfOtherCode_.end() ? nullptr : it->second;
}

void TCatalogPersistence::SetClassOfCode(int code, const om::ClassInfo* cls) {
    // Codes are small numbers (SMALLINT): a table by code; any other in a map.
    if (code >= 0 && code <= 0x7fff) {
        if (size_t(code) >= classByCode_.size()) classByCode_.resize(size_t(code) + 1, nullptr);
        classByCode_[size_t(code)] = cls;
    } else {
        classOfOtherCode_[code] = cls;
    }
}

const std::map<QString, int>& TCatalogPersistence::StoredClassCodes() const {
    for (const auto& [cls, code] : storedRows_) storedCodes_[cls->name] = code;
    storedRows_.clear();
    return storedCodes_;
}

bool TCatalogPersistence::ExtentLoaded(const om::ClassInfo& cls) const { return extentLoaded_[size_t(cls.index)]; }

void TCatalogPersistence::SetExtentLoader(const om::ClassInfo& cls, std::function<std::vector<om::Object*>()> loader) {
    extentLoaders_[&cls] = std::move(loader);
}

void TCatalogPersistence::Told(const QString& sql) {
    ++statements_;
    if (OnStatement) OnStatement(sql);
}

void TCatalogPersistence::Exec(QSqlQuery& query, const QString& sql) {
    Told(sql);
    if (!query.exec()) throw DatabaseFailure(query.lastError());
}

QString TCatalogPersistence::SelectList(const TCatalogTable& table) const {
    QString list = QStringLiteral("BOLD_ID, BOLD_TYPE");
    for (const TCatalogColumn& c : table.Columns) list += QStringLiteral(", ") + c.Name;
    return list;
}

QString TCatalogPersistence::CodeList(const om::ClassInfo& cls, int tableIndex, bool* all) const {
    // The codes of the classes of `cls` whose own rows are in the table; no filter is needed when every class
    // with rows there is one of them.
    QStringList codes;
    bool every = true;
    for (const om::ClassInfo* k : mapping_->Table(tableIndex).Classes) {
        if (k->isA(&cls)) codes << QString::number(ClassCode(*k));
        else every = false;
    }
    if (all) *all = every;
    return codes.join(u',');
}

std::vector<om::Object*> TCatalogPersistence::LoadRows(int tableIndex, const QString& where,
                                                       const QVariantList& values, const om::ClassInfo* filter) {
    const TCatalogTable& table = mapping_->Table(tableIndex);
    QString sql = QStringLiteral("SELECT ") + SelectList(table) + QStringLiteral(" FROM ") + table.Name;
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    sql += QStringLiteral(" ORDER BY BOLD_ID");
    // The member each column gives to objects of a class (a column serves like members of several classes), found
    // once for each class the rows hold.
    const int columns = int(table.Columns.size());
    std::vector<std::pair<const om::ClassInfo*, std::vector<const om::MemberInfo*>>> membersByClass;
    auto membersOf = [&](const om::ClassInfo& cls) -> const std::vector<const om::MemberInfo*>& {
        for (const auto& [known, members] : membersByClass)
            if (known == &cls) return members;
        std::vector<const om::MemberInfo*> members(size_t(columns), nullptr);
        for (int c = 0; c < columns; ++c)
            for (const om::MemberInfo* candidate : table.Columns[size_t(c)].Members)
                if (cls.isA(candidate->owner)) {
                    members[size_t(c)] = candidate;
                    break;
                }
        membersByClass.emplace_back(&cls, std::move(members));
        return membersByClass.back().second;
    };
    std::vector<om::Object*> loaded;
    std::vector<PendingLink> pending;
    NoteReadClock();
    Told(sql);
    // The statement is given back before the links are resolved (they may read the same text).
    for (TStatementRun row = cache_->Read(sql, values); row.Next();) {
        const qint64 id = row.Int64(0);
        const om::ClassInfo* cls = ClassOfCode(int(row.Int64(1)));
        if (!cls || (filter && !cls->isA(filter))) continue;
        om::Object* o = system_.loadObject(*cls, id);
        if (o->isDeleted()) continue;
        const std::vector<const om::MemberInfo*>& members = membersOf(o->classInfo());
        for (int c = 0; c < columns; ++c) {
            const om::MemberInfo* m = members[size_t(c)];
            if (!m || o->memberState(m->index) != om::PersistenceState::Invalid) continue;
            if (table.Columns[size_t(c)].Link) {
                qint64 target = -1;
                if (!row.Int64At(c + 2, target)) target = -1;
                om::Object* t = target < 0 ? nullptr : system_.objectByDbId(target);
                if (target >= 0 && !t) pending.push_back({o, m, target});
                else system_.setLoadedLink(o, *m, t);
                continue;
            }
            system_.setLoadedValue(o, *m, AttributeValue(*m, row, c + 2));
        }
        loaded.push_back(o);
    }
    ResolveLinks(pending);
    return loaded;
}

void TCatalogPersistence::ResolveLinks(std::vector<PendingLink>& pending) {
    if (pending.empty()) return;
    std::vector<qint64> unknown;
    std::unordered_set<qint64> seen;
    // Where every class a link may name keeps its own rows in one table (the groups of the trees), the rows are
    // read from there: class and values in one statement, and the links of those rows in turn (a path up a tree
    // costs a statement a level, with no look-up of classes).
    std::map<int, std::vector<qint64>> byTable;
    std::unordered_map<const om::ClassInfo*, int> tableOf;
    for (const PendingLink& p : pending) {
        if (system_.objectByDbId(p.target)) continue;
        // A link to a class that has one concrete class needs no look-up of the class.
        const auto& concrete = mapping_->Storage(*p.member->target).Concrete;
        if (concrete.size() == 1) {
            system_.loadObject(*concrete.front(), p.target);
            continue;
        }
        if (!seen.insert(p.target).second) continue;
        auto [known, added] = tableOf.try_emplace(p.member->target, -1);
        if (added) known->second = CommonMainTable(*p.member->target);
        if (known->second >= 0) byTable[known->second].push_back(p.target);
        else unknown.push_back(p.target);
    }
    for (const auto& [table, ids] : byTable) {
        for (size_t from = 0; from < ids.size(); from += kFetchBlockSize) {
            const size_t to = std::min(ids.size(), from + kFetchBlockSize);
            LoadRows(table, KeysCondition(QStringLiteral("BOLD_ID"), int(to - from)), IdValues(ids, from, to), nullptr);
        }
        for (qint64 id : ids)
            if (!system_.objectByDbId(id)) unknown.push_back(id);
    }
    if (!unknown.empty()) ObjectsByIds(unknown);
    for (const PendingLink& p : pending)
        if (p.object->memberState(p.member->index) == om::PersistenceState::Invalid)
            system_.setLoadedLink(p.object, *p.member, system_.objectByDbId(p.target));
    pending.clear();
}

int TCatalogPersistence::CommonMainTable(const om::ClassInfo& cls) const {
    int table = -1;
    for (const om::ClassInfo* k : mapping_->Storage(cls).Concrete) {
        const int own = mapping_->Storage(*k).MainTable;
        if (own < 0 || (table >= 0 && own != table)) return -1;
        if (mapping_->Table(own).Name.compare(u"BOLD_OBJECT", Qt::CaseInsensitive) == 0) return -1;
        table = own;
    }
    return table;
}

std::vector<om::Object*> TCatalogPersistence::ObjectsByIds(const std::vector<qint64>& ids) {
    std::vector<qint64> missing;
    for (qint64 id : ids)
        if (!system_.objectByDbId(id)) missing.push_back(id);
    for (size_t from = 0; from < missing.size(); from += kFetchBlockSize) {
        const size_t to = std::min(missing.size(), from + kFetchBlockSize);
        const QString sql = QStringLiteral("SELECT BOLD_ID, BOLD_TYPE FROM BOLD_OBJECT WHERE ") +
                            KeysCondition(QStringLiteral("BOLD_ID"), int(to - from));
        NoteReadClock();
        Told(sql);
        TStatementRun row = cache_->Read(sql, IdValues(missing, from, to));
        while (row.Next())
            if (const om::ClassInfo* cls = ClassOfCode(int(row.Int64(1)))) system_.loadObject(*cls, row.Int64(0));
    }
    std::vector<om::Object*> result;
    for (qint64 id : ids)
        if (om::Object* o = system_.objectByDbId(id)) result.push_back(o);
    return result;
}

std::vector<om::Object*> TCatalogPersistence::LoadExtent(const om::ClassInfo& cls) {
    if (!ExtentLoaded(cls)) {
        std::map<int, bool> tables;  // main tables of the classes read by query
        for (const om::ClassInfo* k : mapping_->Storage(cls).Concrete) {
            if (ExtentLoaded(*k)) continue;
            const om::ClassInfo* withLoader = nullptr;
            for (const om::ClassInfo* a = k; a && !withLoader; a = a->superclass)
                if (extentLoaders_.count(a)) withLoader = a;
            if (withLoader) {
                extentLoaders_[withLoader]();
                extentLoaded_[size_t(k->index)] = true;
                continue;
            }
            const int main = mapping_->Storage(*k).MainTable;
            if (main >= 0) tables[main] = true;
        }
        for (const auto& entry : tables) {
            bool all = false;
            const QString codes = CodeList(cls, entry.first, &all);
            LoadRows(entry.first, all ? QString() : QStringLiteral("BOLD_TYPE IN (%1)").arg(codes), {}, &cls);
        }
        for (const auto& c : mapping_->Types().classes())
            if (c->isA(&cls)) extentLoaded_[size_t(c->index)] = true;
    }
    std::vector<om::Object*> result = system_.allInstances(cls);
    SortInExtentOrder(result);
    return result;
}

std::vector<om::Object*> TCatalogPersistence::LoadWhere(const om::ClassInfo& cls, const QString& condition,
                                                        const QVariantList& values) {
    std::map<int, bool> tables;
    for (const om::ClassInfo* k : mapping_->Storage(cls).Concrete) {
        const int main = mapping_->Storage(*k).MainTable;
        if (main >= 0) tables[main] = true;
    }
    std::vector<om::Object*> result;
    for (const auto& entry : tables) {
        bool all = false;
        const QString codes = CodeList(cls, entry.first, &all);
        QString where = condition.isEmpty() ? QString() : QStringLiteral("(%1)").arg(condition);
        if (!all) where = QStringLiteral("BOLD_TYPE IN (%1)").arg(codes) + (where.isEmpty() ? QString() : QStringLiteral(" AND ") + where);
        for (om::Object* o : LoadRows(entry.first, where, values, &cls)) result.push_back(o);
    }
    return result;
}

QString TCatalogPersistence::KeysCondition(const QString& column, int count) {
    QString condition;
    condition.reserve(column.size() + 6 + 3 * qsizetype(std::max(count, 0)));
    condition += column;
    condition += u" IN (";
    for (int i = 0; i < count; ++i) condition += i == 0 ? QStringView(u"?") : QStringView(u", ?");
    condition += u')';
    return condition;
}

std::vector<om::Object*> TCatalogPersistence::LoadByKeys(const om::ClassInfo& cls, const QString& column,
                                                         const QStringList& keys) {
    std::vector<om::Object*> result;
    for (qsizetype from = 0; from < keys.size(); from += kFetchBlockSize) {
        const QStringList block = keys.mid(from, kFetchBlockSize);
        QVariantList values;
        values.reserve(block.size());
        for (const QString& key : block) values << key;
        for (om::Object* o : LoadWhere(cls, KeysCondition(column, int(block.size())), values)) result.push_back(o);
    }
    return result;
}

std::vector<om::Object*> TCatalogPersistence::FindByAttribute(const om::ClassInfo& cls, const om::MemberInfo& attribute,
                                                              const om::Value& value) {
    auto matches = [&](om::Object* o) {
        const om::Value held = system_.heldValue(o, attribute);
        if (attribute.type == om::AttributeType::String || attribute.type == om::AttributeType::ShortString)
            return held.toString() == value.toString();
        return held == value;
    };
    std::vector<om::Object*> result;
    if (!TCatalogMapping::HasColumn(attribute)) {
        for (om::Object* o : LoadExtent(cls))
            if (o->get(attribute.index) == value) result.push_back(o);
        return result;
    }
    // The stored objects whose column holds the value, read where memory does not hold them yet; those memory
    // changed count by what memory holds.
    auto stored = [&] {
        // The table of the attribute for each class (a member may stand in a superclass's table).
        std::map<int, QStringList> codesByTable;
        for (const om::ClassInfo* k : mapping_->Storage(cls).Concrete) {
            const TMemberPlace place = mapping_->Storage(*k).Members[size_t(attribute.index)];
            if (place.Table >= 0) codesByTable[place.Table] << QString::number(ClassCode(*k));
        }
        QVariant bound;
        switch (attribute.type) {
        case om::AttributeType::String:
        case om::AttributeType::ShortString: bound = value.toString(); break;
        case om::AttributeType::Integer: bound = value.toInt(); break;
        case om::AttributeType::Boolean: bound = int(value.toBool()); break;
        case om::AttributeType::Double: bound = value.toDouble(); break;
        case om::AttributeType::Blob: bound = value.toBytes(); break;
        }
        for (const auto& [table, codes] : codesByTable) {
            const QString column = TCatalogMapping::ColumnName(attribute);
            const QString where = QStringLiteral("BOLD_TYPE IN (%1) AND %2 = ?").arg(codes.join(u','), column);
            for (om::Object* o : LoadRows(table, where, {bound}, &cls)) {
                if (o->isDeleted()) continue;
                if (o->memberState(attribute.index) == om::PersistenceState::Invalid) FetchObjects({o});
                if (matches(o)) result.push_back(o);
            }
        }
    };
    if (!ExtentLoaded(cls)) {
        stored();
        // What memory changed: new objects and changed values.
        for (om::Object* o : system_.dirtyObjects()) {
            if (o->isDeleted() || !o->classInfo().isA(&cls)) continue;
            if (std::find(result.begin(), result.end(), o) != result.end()) continue;
            if (o->memberState(attribute.index) == om::PersistenceState::Modified && matches(o)) result.push_back(o);
        }
        return result;
    }
    // Objects of the loaded extent that have not read the attribute (unloaded ones) are read first, in blocks.
    const std::vector<om::Object*> extent = LoadExtent(cls);
    std::vector<om::Object*> unread;
    for (om::Object* o : extent)
        if (o->memberState(attribute.index) == om::PersistenceState::Invalid) unread.push_back(o);
    FetchObjects(unread);
    for (om::Object* o : extent)
        if (matches(o)) result.push_back(o);
    // None in memory: another program may have stored one since the extent was read (an object it made, a value it
    // gave), and the database is asked before the answer is none.
    if (result.empty()) stored();
    return result;
}

std::vector<om::Object*> TCatalogPersistence::LoadTextCandidates(const om::ClassInfo& cls, const om::MemberInfo& attribute,
                                                                 TTextMatch match, const QString& text,
                                                                 TTextCase cases) {
    const bool sqlite = database_.driverName() == u"QSQLITE";
    const QString pattern = sqlite ? TextNarrowingGlob(match, text, cases) : TextNarrowingRegex(match, text, cases);
    const bool narrows = sqlite ? pattern != u"*" : !pattern.isEmpty();
    // Classes whose objects come from an outside source have no rows to narrow.
    bool outside = false;
    for (const om::ClassInfo* k : mapping_->Storage(cls).Concrete)
        for (const om::ClassInfo* a = k; a && !outside; a = a->superclass) outside = extentLoaders_.count(a) != 0;
    if (!narrows || outside || ExtentLoaded(cls) || attribute.isRole() || attribute.isDerived() ||
        !TCatalogMapping::HasColumn(attribute) || !attribute.owner || !cls.isA(attribute.owner))
        return LoadExtent(cls);
    std::map<int, QStringList> codesByTable;
    for (const om::ClassInfo* k : mapping_->Storage(cls).Concrete) {
        const TMemberPlace place = mapping_->Storage(*k).Members[size_t(attribute.index)];
        if (place.Table >= 0) codesByTable[place.Table] << QString::number(ClassCode(*k));
    }
    std::unordered_set<om::Object*> found;
    const QString column = TCatalogMapping::ColumnName(attribute);
    // A plain run of the text every passing value holds is looked for first: cheaper than the pattern.
    const QString literal = TextNarrowingLiteral(match, text, cases);
    QString where = QStringLiteral("BOLD_TYPE IN (%1) AND ");
    QVariantList values;
    if (!literal.isEmpty()) {
        where += sqlite ? QStringLiteral("INSTR(%2, ?) > 0 AND ") : QStringLiteral("STRPOS(%2, ?) > 0 AND ");
        values << literal;
    }
    // A pattern that does not begin with a plain character can use no index: given as an expression rather than
    // a bare parameter, it does not make SQLite prepare the statement anew for its value.
    const bool prefixed = !pattern.isEmpty() && pattern[0] != u'*' && pattern[0] != u'?' && pattern[0] != u'[';
    if (sqlite) where += prefixed ? QStringLiteral("%2 GLOB ?") : QStringLiteral("%2 GLOB (? || '')");
    else where += QStringLiteral("%2 ~ ?");
    values << pattern;
    for (const auto& [table, codes] : codesByTable)
        for (om::Object* o : LoadRows(table, where.arg(codes.join(u','), column), values, &cls)) found.insert(o);
    // What memory changed: new objects and changed values.
    for (om::Object* o : system_.dirtyObjects())
        if (!o->isDeleted() && o->classInfo().isA(&cls) &&
            o->memberState(attribute.index) == om::PersistenceState::Modified)
            found.insert(o);
    std::vector<om::Object*> result(found.begin(), found.end());
    SortInExtentOrder(result);
    return result;
}

void TCatalogPersistence::FetchObjects(const std::vector<om::Object*>& objects) {
    std::map<int, std::vector<qint64>> idsByTable;
    std::vector<bool> wanted;
    for (om::Object* o : objects) {
        if (!o || o->isNew() || o->isDeleted()) continue;
        const TClassStorage& s = mapping_->Storage(o->classInfo());
        wanted.assign(mapping_->Tables().size(), false);
        for (size_t i = 0; i < s.Members.size(); ++i)
            if (s.Members[i].Table >= 0 && o->memberState(int(i)) == om::PersistenceState::Invalid)
                wanted[size_t(s.Members[i].Table)] = true;
        for (size_t t = 0; t < wanted.size(); ++t)
            if (wanted[t]) idsByTable[int(t)].push_back(o->dbId());
    }
    for (auto& [table, ids] : idsByTable)
        for (size_t from = 0; from < ids.size(); from += kFetchBlockSize) {
            const size_t to = std::min(ids.size(), from + kFetchBlockSize);
            LoadRows(table, KeysCondition(QStringLiteral("BOLD_ID"), int(to - from)), IdValues(ids, from, to), nullptr);
        }
}

void TCatalogPersistence::TakeColumnValue(om::Object& object, int table, int column, const QVariant& value) {
    const TCatalogColumn& c = mapping_->Table(table).Columns[size_t(column)];
    if (c.Link || object.isDeleted()) return;
    for (const om::MemberInfo* m : c.Members)
        if (object.classInfo().isA(m->owner)) {
            if (object.memberState(m->index) == om::PersistenceState::Invalid)
                system_.setLoadedValue(&object, *m, AttributeValue(*m, value));
            return;
        }
}

void TCatalogPersistence::FetchAttribute(const std::vector<om::Object*>& objects, QStringView attribute) {
    // The column of the attribute by class (subclasses may keep it in another table), and the ids to read from it.
    std::unordered_map<const om::ClassInfo*, std::pair<const om::MemberInfo*, TMemberPlace>> places;
    std::map<std::pair<int, int>, std::vector<qint64>> idsByColumn;
    for (om::Object* o : objects) {
        if (!o || o->isNew() || o->isDeleted()) continue;
        const om::ClassInfo& cls = o->classInfo();
        auto [at, added] = places.try_emplace(&cls, nullptr, TMemberPlace{});
        if (added) {
            const om::MemberInfo* m = cls.member(attribute);
            if (m && m->kind == om::MemberKind::Attribute && !m->isDerived()) {
                const TMemberPlace place = mapping_->Storage(cls).Members[size_t(m->index)];
                if (place.Table >= 0 && !mapping_->Table(place.Table).Columns[size_t(place.Column)].Link)
                    at->second = {m, place};
            }
        }
        const auto& [m, place] = at->second;
        if (!m || o->memberState(m->index) != om::PersistenceState::Invalid) continue;
        idsByColumn[{place.Table, place.Column}].push_back(o->dbId());
    }
    for (const auto& [where, ids] : idsByColumn) {
        const TCatalogTable& table = mapping_->Table(where.first);
        const TCatalogColumn& column = table.Columns[size_t(where.second)];
        for (size_t from = 0; from < ids.size(); from += kFetchBlockSize) {
            const size_t to = std::min(ids.size(), from + kFetchBlockSize);
            const QString sql = QStringLiteral("SELECT BOLD_ID, %1 FROM %2 WHERE %3")
                                    .arg(column.Name, table.Name, KeysCondition(QStringLiteral("BOLD_ID"), int(to - from)));
            Told(sql);
            TStatementRun row = cache_->Read(sql, IdValues(ids, from, to));
            while (row.Next()) {
                om::Object* o = system_.objectByDbId(row.Int64(0));
                if (!o || o->isDeleted()) continue;
                const auto found = places.find(&o->classInfo());
                if (found == places.end() || !found->second.first) continue;
                const om::MemberInfo& m = *found->second.first;
                if (o->memberState(m.index) == om::PersistenceState::Invalid)
                    system_.setLoadedValue(o, m, AttributeValue(m, row, 1));
            }
        }
    }
}

std::vector<qint64> TCatalogPersistence::OwnersWithRows(int table, const QString& column, const std::vector<qint64>& ids) {
    // Owners made together have ids close to each other: the owners that have rows at all are found by one look at
    // the column's index over the span of their ids, and only theirs are read by keys. A list empty for most owners
    // (the parts of thousands of values a deletion takes along) costs one statement then instead of one a block.
    // Owners spread wider, or few, are read by keys straight away: the span could hold many rows of others.
    if (ids.size() <= size_t(kFetchBlockSize)) return ids;
    const auto [low, high] = std::minmax_element(ids.begin(), ids.end());
    if (quint64(*high - *low) > 4 * quint64(ids.size())) return ids;
    const QString sql = QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %1 BETWEEN ? AND ?")
                            .arg(column, mapping_->Table(table).Name);
    Told(sql);
    std::unordered_set<qint64> present;
    for (TStatementRun row = cache_->Read(sql, {*low, *high}); row.Next();) present.insert(row.Int64(0));
    std::vector<qint64> keys;
    for (qint64 id : ids)
        if (present.count(id)) keys.push_back(id);
    return keys;
}

void TCatalogPersistence::FetchRole(const std::vector<om::Object*>& owners, const om::MemberInfo& role) {
    if (role.isLinkObjects) {
        if (role.linkRole) FetchRole(owners, *role.linkRole);
        return;
    }
    const om::MemberInfo* end = TCatalogMapping::OtherEndColumnMember(role);
    if (!end) return;
    const bool viaLinks = role.linkClass && !role.isLinkEnd;
    const om::MemberInfo* toTarget = viaLinks && role.otherEnd && role.otherEnd->linkObjects
                                         ? role.otherEnd->linkObjects->otherEnd : nullptr;
    if (viaLinks && !toTarget) return;
    std::vector<qint64> ids;
    std::vector<om::Object*> wanted;
    std::unordered_set<const om::Object*> seen;
    ids.reserve(owners.size());
    wanted.reserve(owners.size());
    seen.reserve(owners.size());
    for (om::Object* o : owners) {
        if (!o || o->isNew() || o->isDeleted() || !o->classInfo().isA(role.owner)) continue;
        if (o->memberState(role.index) != om::PersistenceState::Invalid) continue;
        if (!seen.insert(o).second) continue;
        wanted.push_back(o);
        ids.push_back(o->dbId());
    }
    if (wanted.empty()) return;
    // The tables that hold the column of the other end, with the classes whose rows carry it.
    std::map<int, QStringList> codesByTable;
    for (const om::ClassInfo* k : mapping_->Storage(*end->owner).Concrete) {
        const TMemberPlace place = mapping_->Storage(*k).Members[size_t(end->index)];
        if (place.Table < 0) continue;
        codesByTable[place.Table] << QString::number(ClassCode(*k));
    }
    std::vector<om::Object*> rows;
    for (const auto& [table, codes] : codesByTable) {
        bool all = true;
        for (const om::ClassInfo* k : mapping_->Table(table).Classes)
            if (!codes.contains(QString::number(ClassCode(*k)))) all = false;
        const QString column = TCatalogMapping::ColumnName(*end);
        const std::vector<qint64> keys = OwnersWithRows(table, column, ids);
        for (size_t from = 0; from < keys.size(); from += kFetchBlockSize) {
            const size_t to = std::min(keys.size(), from + kFetchBlockSize);
            QString where = KeysCondition(column, int(to - from));
            if (!all) where = QStringLiteral("BOLD_TYPE IN (%1) AND ").arg(codes.join(u',')) + where;
            for (om::Object* o : LoadRows(table, where, IdValues(keys, from, to), end->owner)) rows.push_back(o);
        }
    }
    // Rows by owner; an object whose link memory changed to another owner is not in the list.
    std::unordered_map<om::Object*, std::vector<om::Object*>> byOwner;
    for (om::Object* r : rows) {
        if (r->isDeleted()) continue;
        if (r->memberState(end->index) == om::PersistenceState::Invalid) continue;
        if (om::Object* owner = system_.heldValue(r, *end).toObject()) byOwner[owner].push_back(r);
    }
    // Owners without a row share one empty list rather than an entry each.
    std::vector<om::Object*> none;
    for (om::Object* owner : wanted) {
        const auto at = byOwner.find(owner);
        std::vector<om::Object*>& found = at != byOwner.end() ? at->second : (none.clear(), none);
        if (viaLinks) {
            // New link objects made before the list was read stay in it.
            for (om::Object* l : system_.heldList(owner, *role.linkObjects))
                if (l->isNew() && std::find(found.begin(), found.end(), l) == found.end()) found.push_back(l);
            std::vector<om::Object*> targets;
            for (om::Object* l : found)
                if (om::Object* t = system_.heldValue(l, *toTarget).toObject()) targets.push_back(t);
            if (role.linkObjects->isMulti()) system_.setLoadedLinks(owner, *role.linkObjects, found);
            else system_.setLoadedLink(owner, *role.linkObjects, found.empty() ? nullptr : found.front());
            if (role.isMulti()) system_.setLoadedLinks(owner, role, targets);
            else system_.setLoadedLink(owner, role, targets.empty() ? nullptr : targets.front());
            continue;
        }
        if (role.isMulti()) system_.setLoadedLinks(owner, role, found);
        else system_.setLoadedLink(owner, role, found.empty() ? nullptr : found.front());
    }
}

void TCatalogPersistence::EnsureLinkObjects(om::Object& owner, const om::MemberInfo& linkObjects) {
    if (!linkObjects.isLinkObjects || !linkObjects.linkRole) return;
    if (owner.memberState(linkObjects.linkRole->index) == om::PersistenceState::Invalid)
        FetchRole({&owner}, *linkObjects.linkRole);
}

void TCatalogPersistence::loadExtent(const om::ClassInfo& cls) {
    if (!ExtentLoaded(cls)) LoadExtent(cls);
}

bool TCatalogPersistence::queriesAttribute(const om::ClassInfo& cls, const om::MemberInfo& attribute) const {
    return !attribute.isRole() && !attribute.isDerived() && TCatalogMapping::HasColumn(attribute) &&
           attribute.owner && cls.isA(attribute.owner);
}

std::vector<om::Object*> TCatalogPersistence::findByAttribute(const om::ClassInfo& cls, const om::MemberInfo& attribute,
                                                              const om::Value& value) {
    // In the order of the extent (stored objects by id, then new ones as made), so that "->first" of the
    // selection answers what it would answer over the whole extent.
    std::vector<om::Object*> found = FindByAttribute(cls, attribute, value);
    SortInExtentOrder(found);
    return found;
}

om::Object* TCatalogPersistence::ObjectOfRow(qint64 id, int code) {
    if (om::Object* o = system_.objectByDbId(id)) return o;
    const om::ClassInfo* cls = ClassOfCode(code);
    return cls ? system_.loadObject(*cls, id) : nullptr;
}

TStatementRun TCatalogPersistence::Read(const QString& sql, const QVariantList& values) {
    NoteReadClock();
    Told(sql);
    return cache_->Read(sql, values);
}

QSqlQuery TCatalogPersistence::Select(const QString& sql, const QVariantList& values) {
    QSqlQuery query(database_);
    query.setForwardOnly(true);
    if (!query.prepare(sql)) throw DatabaseFailure(query.lastError());
    for (int i = 0; i < values.size(); ++i) query.bindValue(i, values[i]);
    NoteReadClock();
    Exec(query, sql);
    return query;
}

// ---- change stamps ----

void TCatalogPersistence::NoteReadClock() {
    if (!stamps_ || saving_) return;
    // Bookkeeping of the catalog, not a statement of the program's: not counted or told, and kept out of the
    // program's statements (the cache of the connection holds those).
    QSqlQuery read(database_);
    read.setForwardOnly(true);
    if (!read.exec(QStringLiteral("SELECT %1 FROM %2").arg(QLatin1String(kStampColumn), QLatin1String(kClockTable))))
        throw DatabaseFailure(read.lastError());
    const qint64 clock = read.next() ? read.value(0).toLongLong() : 0;
    const quint64 next = system_.nextSerial();
    if (!readClocks_.empty() && readClocks_.back().first == next) readClocks_.back().second = clock;
    else if (readClocks_.empty() || readClocks_.back().second != clock) readClocks_.emplace_back(next, clock);
}

qint64 TCatalogPersistence::ReadClock(const om::Object& object) const {
    if (!stamps_) return -1;
    if (const auto it = clockOf_.find(object.serial()); it != clockOf_.end()) return it->second;
    // An object made before any clock was read (none is read before the first row) counts as read at the start.
    const auto after = std::upper_bound(readClocks_.begin(), readClocks_.end(), object.serial(),
                                        [](quint64 serial, const auto& epoch) { return serial < epoch.first; });
    return after == readClocks_.begin() ? 0 : std::prev(after)->second;
}

qint64 TCatalogPersistence::NextStamp() {
    const QLatin1String clock(kClockTable), stamp(kStampColumn);
    cache_->Write(QStringLiteral("UPDATE %1 SET %2 = %2 + 1").arg(clock, stamp), {});
    qint64 next = 0;
    for (TStatementRun row = cache_->Read(QStringLiteral("SELECT %1 FROM %2").arg(stamp, clock)); row.Next();)
        next = row.Int64(0);
    return next;
}

bool TCatalogPersistence::HasColumnChanges(om::Object* o) const {
    for (const TSaveTable& table : SavePlan(o->classInfo()).Tables)
        for (const TSaveMember& member : table.Members)
            if (o->memberState(member.Index) == om::PersistenceState::Modified) return true;
    return false;
}

TCatalogPersistence::TStampCheck TCatalogPersistence::CheckStamps(const std::vector<om::Object*>& dirty,
                                                                  const std::vector<qint64>& linked) {
    // A change of a list at its other end only (a material added to a group) writes no row of the owner's: two
    // programs adding to one group both go through.
    std::vector<qint64> ids = linked;
    for (om::Object* o : dirty)
        if (!o->isNew() && (o->isDeleted() || HasColumnChanges(o))) ids.push_back(o->dbId());
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    TStampCheck check;
    const QString select = QStringLiteral("SELECT BOLD_ID, %1 FROM BOLD_OBJECT WHERE ").arg(QLatin1String(kStampColumn));
    const auto take = [&](const QString& sql, const QVariantList& values) {
        for (TStatementRun row = cache_->Read(sql, values); row.Next();) {
            om::Object* o = system_.objectByDbId(row.Int64(0));
            if (!o) continue;
            qint64 stamp = 0;
            if (!row.Int64At(1, stamp)) stamp = 0;  // written before the catalog had stamps
            const bool later = stamp > ReadClock(*o);
            if (o->isDeleted()) {
                if (later) check.Deleted.push_back(o->dbId());
            } else if (HasColumnChanges(o)) {
                if (later) check.Changed.push_back(o->dbId());
            } else if (!later) {
                check.LinkedUnchanged.push_back(o);  // only linked to
            }
        }
    };
    ForKeyRuns(
        ids, size_t(kFetchBlockSize),
        [&](qint64 first, qint64 last) { take(select + QStringLiteral("BOLD_ID BETWEEN ? AND ?"), {first, last}); },
        [&](const std::vector<qint64>& block) {
            take(select + KeysCondition(QStringLiteral("BOLD_ID"), int(block.size())), IdValues(block, 0, block.size()));
        });
    return check;
}

void TCatalogPersistence::WriteStamps(std::vector<qint64> ids, qint64 stamp) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    const QString update = QStringLiteral("UPDATE BOLD_OBJECT SET %1 = ? WHERE ").arg(QLatin1String(kStampColumn));
    ForKeyRuns(
        ids, size_t(kFetchBlockSize),
        [&](qint64 first, qint64 last) { cache_->Write(update + QStringLiteral("BOLD_ID BETWEEN ? AND ?"), {stamp, first, last}); },
        [&](const std::vector<qint64>& block) {
            cache_->Write(update + KeysCondition(QStringLiteral("BOLD_ID"), int(block.size())),
                          QVariantList{stamp} + IdValues(block, 0, block.size()));
        });
}

void TCatalogPersistence::ReadAnewAt(const std::vector<qint64>& ids, qint64 clock) {
    for (qint64 id : ids)
        if (const om::Object* o = system_.objectByDbId(id)) clockOf_[o->serial()] = clock;
}

EObjectsChanged TCatalogPersistence::ObjectsChanged(const TRowsChanged& changed) const {
    QStringList shown;
    for (qint64 id : changed.Ids) {
        om::Object* o = system_.objectByDbId(id);
        if (!o) continue;
        // A value is known by its property and what holds it.
        QString text = ObjectCaptionText(o, true);
        const om::MemberInfo* def = o->classInfo().member(u"propDef");
        const om::MemberInfo* holder = o->classInfo().member(u"propHavingObject");
        om::Object* property = def ? system_.heldValue(o, *def).toObject() : nullptr;
        om::Object* owner = holder ? system_.heldValue(o, *holder).toObject() : nullptr;
        if (property && owner)
            text = QStringLiteral("%1, свойство \"%2\"").arg(ObjectCaptionText(owner, true), property->get(u"name").toString());
        if (!shown.contains(text)) shown << text;
    }
    const QString lead = changed.Deletion
                             ? QStringLiteral("Удаление не записано: другая программа изменила объекты или добавила к ним данные:\n")
                             : QStringLiteral("Изменения не записаны: другая программа изменила объекты:\n");
    return EObjectsChanged(lead + shown.join(u'\n'), changed.Ids);
}

void TCatalogPersistence::fetchMember(om::Object& object, const om::MemberInfo& member) {
    if (object.isNew() || object.isDeleted()) return;
    if (TCatalogMapping::HasColumn(member)) {
        // Objects of the class that have not read the member either (unloaded after a write past the model, or
        // just loaded) are read with it, a block at one statement a table, rather than one statement each as
        // a list reads them one after another.
        FetchObjects(system_.unreadAlike(object, member, kFetchBlockSize));
        return;
    }
    if (member.isRole()) FetchRole({&object}, member);
}

QVariant TCatalogPersistence::ColumnValue(om::Object* o, const TCatalogColumn& column, const om::MemberInfo& m,
                                          const std::unordered_map<om::Object*, qint64>& newIds) const {
    const om::Value v = system_.heldValue(o, m);
    if (column.Link) {
        om::Object* t = v.toObject();
        if (!t || t->isDeleted()) return qint64(-1);
        if (t->isNew()) {
            const auto it = newIds.find(t);
            return it == newIds.end() ? qint64(-1) : it->second;
        }
        return t->dbId();
    }
    switch (m.type) {
    case om::AttributeType::String:
    case om::AttributeType::ShortString: {
        // An empty string is stored as an empty string, never as null.
        const QString text = v.toString();
        return text.isNull() ? QString(QLatin1String("")) : text;
    }
    case om::AttributeType::Integer: return v.isNull() ? NullOf(QMetaType::Int) : QVariant(v.toInt());
    case om::AttributeType::Boolean: return v.isNull() ? NullOf(QMetaType::Int) : QVariant(int(v.toBool()));
    case om::AttributeType::Double: return v.isNull() ? NullOf(QMetaType::Double) : QVariant(v.toDouble());
    case om::AttributeType::Blob: return v.isNull() ? NullOf(QMetaType::QByteArray) : QVariant(v.toBytes());
    }
    return QVariant();
}

const TCatalogPersistence::TSavePlan& TCatalogPersistence::SavePlan(const om::ClassInfo& cls) const {
    if (savePlans_.size() <= size_t(cls.index)) savePlans_.resize(size_t(cls.index) + 1);
    std::unique_ptr<TSavePlan>& plan = savePlans_[size_t(cls.index)];
    if (plan) return *plan;
    plan = std::make_unique<TSavePlan>();
    const TClassStorage& storage = mapping_->Storage(cls);
    for (int ti : storage.Tables) {
        TSaveTable table{ti, {}};
        for (size_t i = 0; i < storage.Members.size(); ++i)
            if (storage.Members[i].Table == ti)
                table.Members.push_back({int(i), &mapping_->Table(ti).Columns[size_t(storage.Members[i].Column)]});
        if (!table.Members.empty()) plan->Tables.push_back(std::move(table));
    }
    for (size_t i = 0; i < storage.Members.size(); ++i) {
        const TMemberPlace place = storage.Members[i];
        if (place.Table < 0) continue;
        const TCatalogColumn& column = mapping_->Table(place.Table).Columns[size_t(place.Column)];
        if (column.Kind == TColumnKind::String) plan->Strings.push_back({int(i), &column});
        if (column.Link) plan->Links.push_back({int(i), &column});
    }
    // The rows a deletion of an object of the class reads through its roles (deleteObject takes them along or
    // unlinks them), where the catalog keeps them: the tables of the other end's column, with the classes whose
    // rows use the column for that end.
    for (const om::MemberInfo* role : cls.members) {
        if (!role->isRole() || role->isDerived()) continue;
        const om::MemberInfo* end = TCatalogMapping::OtherEndColumnMember(*role);
        if (!end) continue;
        std::map<int, QStringList> codesByTable;
        for (const om::ClassInfo* k : mapping_->Storage(*end->owner).Concrete) {
            const TMemberPlace place = mapping_->Storage(*k).Members[size_t(end->index)];
            if (place.Table >= 0) codesByTable[place.Table] << QString::number(ClassCode(*k));
        }
        for (const auto& [table, codes] : codesByTable) {
            bool all = true;
            for (const om::ClassInfo* k : mapping_->Table(table).Classes)
                if (!codes.contains(QString::number(ClassCode(*k)))) all = false;
            TNamingRows rows{table, TCatalogMapping::ColumnName(*end),
                             all ? QString() : QStringLiteral("BOLD_TYPE IN (%1) AND ").arg(codes.join(u',')),
                             role->name};
            if (std::find(plan->NamedBy.begin(), plan->NamedBy.end(), rows) == plan->NamedBy.end())
                plan->NamedBy.push_back(std::move(rows));
        }
    }
    return *plan;
}

std::vector<qint64> TCatalogPersistence::LinkedStoredObjects(const std::vector<om::Object*>& dirty) const {
    std::vector<qint64> linked;
    for (om::Object* o : dirty) {
        if (o->isDeleted()) continue;
        const om::ClassInfo& cls = o->classInfo();
        for (const TSaveMember& link : SavePlan(cls).Links) {
            if (!o->isNew() && o->memberState(link.Index) != om::PersistenceState::Modified) continue;
            // A link to an object deleted in memory is written empty, one to a new object names a row this save
            // writes.
            const om::Object* t = system_.heldValue(o, *cls.members[size_t(link.Index)]).toObject();
            if (t && !t->isDeleted() && !t->isNew() && t->dbId() >= 0) linked.push_back(t->dbId());
        }
    }
    std::sort(linked.begin(), linked.end());
    linked.erase(std::unique(linked.begin(), linked.end()), linked.end());
    return linked;
}

void TCatalogPersistence::ExpectLinkedRows(const std::vector<qint64>& linked) {
    if (linked.empty()) return;
    // PostgreSQL: a row linked to stays until the commit, a deletion of another session waiting for it (and then
    // finding the rows that name it). SQLite lets one writer at a time into the file: none can come in between.
    const QString lock = database_.driverName() == u"QSQLITE" ? QString() : QStringLiteral(" FOR KEY SHARE");
    for (size_t from = 0; from < linked.size(); from += kFetchBlockSize) {
        const size_t to = std::min(linked.size(), from + kFetchBlockSize);
        const QString sql = QStringLiteral("SELECT BOLD_ID FROM BOLD_OBJECT WHERE ") +
                            KeysCondition(QStringLiteral("BOLD_ID"), int(to - from)) + lock;
        size_t found = 0;
        for (TStatementRun row = Read(sql, IdValues(linked, from, to)); row.Next();) ++found;
        if (found != to - from) throw TRowsMissing{std::vector<qint64>(linked.begin() + qsizetype(from), linked.begin() + qsizetype(to))};
    }
}

void TCatalogPersistence::ExpectNoRowsNamingDeleted(const std::vector<om::Object*>& dirty) {
    // The deleted stored objects by class, then by the rows that could name them (the classes of a deletion share
    // most of their roles' rows).
    std::unordered_map<const om::ClassInfo*, std::vector<qint64>> byClass;
    for (om::Object* o : dirty)
        if (o->isDeleted() && !o->isNew()) byClass[&o->classInfo()].push_back(o->dbId());
    std::vector<std::pair<const TNamingRows*, std::vector<qint64>>> wanted;
    for (const auto& [cls, ids] : byClass)
        for (const TNamingRows& rows : SavePlan(*cls).NamedBy) {
            auto at = std::find_if(wanted.begin(), wanted.end(), [&](const auto& w) { return *w.first == rows; });
            if (at == wanted.end()) at = wanted.insert(wanted.end(), {&rows, {}});
            at->second.insert(at->second.end(), ids.begin(), ids.end());
        }
    std::vector<std::pair<qint64, QString>> named;
    for (auto& want : wanted) {
        const TNamingRows* rows = want.first;
        std::vector<qint64>& ids = want.second;
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        const QString select = QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %3")
                                   .arg(rows->Column, mapping_->Table(rows->Table).Name, rows->Classes);
        const auto take = [&](const QString& sql, const QVariantList& values) {
            for (TStatementRun row = Read(sql, values); row.Next();) named.emplace_back(row.Int64(0), rows->Role);
        };
        ForKeyRuns(
            ids, size_t(kFetchBlockSize),
            [&](qint64 first, qint64 last) { take(select + rows->Column + QStringLiteral(" BETWEEN ? AND ?"), {first, last}); },
            [&](const std::vector<qint64>& block) {
                take(select + KeysCondition(rows->Column, int(block.size())), IdValues(block, 0, block.size()));
            });
    }
    if (named.empty()) return;
    QStringList objects;
    for (const auto& [id, role] : named) {
        const QString text = ObjectCaptionText(system_.objectByDbId(id), true);
        if (!objects.contains(text)) objects << text;
    }
    throw EObjectsLinked(QStringLiteral("Удаление не записано: другая программа добавила данные к объектам:\n") +
                             objects.join(u'\n'),
                         std::move(named));
}

namespace {

// What a text member is to the user ("наименование"); a member of no caption of its own is "текст".
QString MemberCaptionText(const QString& member) {
    static const QHash<QString, QString> captions = {
        {QStringLiteral("name"), QStringLiteral("наименование")},
        {QStringLiteral("shortName"), QStringLiteral("краткое наименование")},
        {QStringLiteral("code"), QStringLiteral("код")},
        {QStringLiteral("designation"), QStringLiteral("обозначение")},
        {QStringLiteral("textValue"), QStringLiteral("текстовое значение")},
        {QStringLiteral("itemValue"), QStringLiteral("значение")},
        {QStringLiteral("data"), QStringLiteral("значение")},
        {QStringLiteral("id"), QStringLiteral("имя")},
        {QStringLiteral("prefix"), QStringLiteral("префикс")},
        {QStringLiteral("suffix"), QStringLiteral("суффикс")},
        {QStringLiteral("fileName"), QStringLiteral("имя файла")},
    };
    return captions.value(member, QStringLiteral("текст"));
}

}  // namespace

void TCatalogPersistence::CheckStringLengths(const std::vector<om::Object*>& dirty) const {
    om::forEachAhead(dirty, [this](om::Object* o) {
        if (o->isDeleted()) return;
        const om::ClassInfo& cls = o->classInfo();
        for (const TSaveMember& string : SavePlan(cls).Strings) {
            const TCatalogColumn& column = *string.Column;
            // What is written: every member of a new object, the changed ones of a stored object.
            if (!o->isNew() && o->memberState(string.Index) != om::PersistenceState::Modified) continue;
            const om::MemberInfo& member = *cls.members[size_t(string.Index)];
            const QString text = system_.heldValue(o, member).toString();
            if (text.size() <= column.Length) continue;
            // Databases count characters; a character outside the basic plane is two UTF-16 units.
            qsizetype characters = 0;
            for (qsizetype k = 0; k < text.size(); ++k, ++characters)
                if (text.at(k).isHighSurrogate() && k + 1 < text.size() && text.at(k + 1).isLowSurrogate()) ++k;
            if (characters <= column.Length) continue;
            // The user reads the object and what of it is too long, never the model's names.
            throw EMaterialsError(QStringLiteral("%1: %2 длиной %3 символов длиннее допустимых %4.")
                                      .arg(ObjectCaptionText(o), MemberCaptionText(member.name))
                                      .arg(characters)
                                      .arg(column.Length));
        }
    });
}

void TCatalogPersistence::ExpectStored(om::Object& object) {
    if (object.isNew() || object.dbId() < 0) return;
    for (TStatementRun row = Read(QStringLiteral("SELECT BOLD_ID FROM BOLD_OBJECT WHERE BOLD_ID = ?"), {object.dbId()});
         row.Next();)
        return;
    throw ObjectsGone({object.dbId()}, QStringLiteral("Другая программа удалила объект из справочника:"));
}

EObjectsGone TCatalogPersistence::ObjectsGone(const std::vector<qint64>& named, const QString& lead) {
    // The save's transaction is taken back: the rows that exist are there to be found again.
    std::set<qint64> found;
    for (size_t from = 0; from < named.size(); from += kFetchBlockSize) {
        const size_t to = std::min(named.size(), from + kFetchBlockSize);
        const QString sql = QStringLiteral("SELECT BOLD_ID FROM BOLD_OBJECT WHERE ") +
                            KeysCondition(QStringLiteral("BOLD_ID"), int(to - from));
        for (TStatementRun row = Read(sql, IdValues(named, from, to)); row.Next();) found.insert(row.Int64(0));
    }
    std::vector<qint64> gone;
    for (qint64 id : named)
        if (!found.count(id) && (gone.empty() || gone.back() != id)) gone.push_back(id);
    QStringList lines, shown;
    for (qint64 id : gone) {
        om::Object* o = system_.objectByDbId(id);
        if (!o) continue;
        // Named as a request names it: by its object identifier where it has one.
        const om::MemberInfo* key = o->classInfo().member(u"objectID");
        const QString text = key ? system_.heldValue(o, *key).toString() : QString();
        lines << QStringLiteral("Объект класса \"%1\" с идентификатором \"%2\" не существует")
                     .arg(o->classInfo().name, text.isEmpty() ? QStringLiteral("P%1").arg(id) : text);
        // The user knows it by its caption and name.
        shown << ObjectCaptionText(o, true);
    }
    // Rows that came back meanwhile leave a save that cannot be told apart from a refused one.
    if (gone.empty()) throw EDatabaseError(QStringLiteral("Изменения не записаны: строки объектов не найдены."));
    return EObjectsGone(lines.join(u'\n'), std::move(gone), lead + u'\n' + shown.join(u'\n'));
}

void TCatalogPersistence::Save() {
    std::vector<om::Object*> dirty;
    dirty.reserve(size_t(system_.dirtyCount()));
    system_.forEachDirty([&dirty](om::Object* o) {
        if (o->classInfo().persistent && !(o->isNew() && o->isDeleted())) dirty.push_back(o);
    });
    if (dirty.empty()) {
        if (OnWriteOutside) OnWriteOutside(dirty);
        return;
    }
    om::forEachAhead(dirty, [](om::Object* o) {
        if (!o->isDeleted() && !o->MayUpdate())
            throw EMaterialsError(QStringLiteral("Объект не может быть сохранён: %1.").arg(ObjectCaptionText(o)));
    });
    CheckStringLengths(dirty);
    const std::vector<qint64> linked = LinkedStoredObjects(dirty);
    std::unordered_map<om::Object*, qint64> newIds;
    std::set<int> codesWritten;
    qint64 stamp = 0;
    TStampCheck stamps;
    saving_ = true;
    struct TSaving {
        bool& flag;
        ~TSaving() { flag = false; }
    } saving{saving_};
    try {
        TSqlTransaction transaction(database_);
        if (stamps_) {
            stamp = NextStamp();
            stamps = CheckStamps(dirty, linked);
            if (!stamps.Changed.empty()) throw TRowsChanged{stamps.Changed, false};
        }
        int created = 0;
        for (om::Object* o : dirty)
            if (o->isNew()) ++created;
        if (created > 0) {
            qint64 next = TBoldADOSQL(database_).AllocateIds(0, false, created, QString());
            for (om::Object* o : dirty)
                if (o->isNew()) newIds[o] = next++;
        }
        // The outside stores (the classification library) hear of the save once it has passed its checks and the
        // database has taken the transaction: new objects get their outside keys now, before their rows are
        // written; the values go out after the last row, just before the commit. A failure in between takes back
        // what the outside store made.
        try {
            if (OnAssignOutsideKeys) OnAssignOutsideKeys(dirty);
            auto bindRun = [this](const QString& sql, const QVariantList& values) {
                Told(sql);
                return cache_->Write(sql, values);
            };
            // A change or deletion of stored rows must find every row it names: one another program deleted since
            // it was read is no change made. The ids named end the save; which of them are gone is known once the
            // transaction has been taken back.
            // The ids are listed only for a statement that missed rows, not for each one that found them all.
            auto expect = [](qint64 changed, const std::vector<qint64>& ids) {
                if (changed != qint64(ids.size())) throw TRowsMissing{ids};
            };
            auto expectRange = [](qint64 changed, qint64 first, qint64 last) {
                if (changed == last - first + 1) return;
                std::vector<qint64> ids;
                for (qint64 id = first; id <= last; ++id) ids.push_back(id);
                throw TRowsMissing{std::move(ids)};
            };
            auto expectOne = [](qint64 changed, qint64 id) {
                if (changed != 1) throw TRowsMissing{{id}};
            };
            for (om::Object* o : dirty) {
                const int code = ClassCode(o->classInfo());
                if (o->isNew() && unstoredCodes_.count(code) && codesWritten.insert(code).second)
                    bindRun(QStringLiteral("INSERT INTO BOLD_TYPE (BOLD_TYPE, CLASSNAME) VALUES (?, ?)"),
                            {code, o->classInfo().name.toUpper()});
            }
            // Deleted rows go first, table by table, a statement for each range of consecutive ids or block of bound
            // ids (a sortament's defined size takes a value from each of thousands of typo-sizes at once).
            std::vector<std::pair<int, std::vector<qint64>>> deletions;
            for (om::Object* o : dirty) {
                if (!o->isDeleted()) continue;
                const TClassStorage& s = mapping_->Storage(o->classInfo());
                for (auto it = s.Tables.rbegin(); it != s.Tables.rend(); ++it) {
                    auto found = std::find_if(deletions.begin(), deletions.end(),
                                              [&](const auto& d) { return d.first == *it; });
                    if (found == deletions.end()) found = deletions.insert(deletions.end(), {*it, {}});
                    found->second.push_back(o->dbId());
                }
            }
            for (auto& [table, ids] : deletions) {
                std::sort(ids.begin(), ids.end());
                const QString& name = mapping_->Table(table).Name;
                ForKeyRuns(
                    ids, size_t(kFetchBlockSize),
                    [&](qint64 first, qint64 last) {
                        expectRange(bindRun(QStringLiteral("DELETE FROM %1 WHERE BOLD_ID BETWEEN ? AND ?").arg(name),
                                            {first, last}),
                                    first, last);
                    },
                    [&](const std::vector<qint64>& block) {
                        expect(bindRun(QStringLiteral("DELETE FROM %1 WHERE %2")
                                           .arg(name, KeysCondition(QStringLiteral("BOLD_ID"), int(block.size()))),
                                       IdValues(block, 0, block.size())),
                               block);
                    });
            }
            // Stored objects in a row whose change sets the same columns of one table to the same values (one status
            // given to many objects) are written by one statement for each block of them, in the same place of the
            // order; any other change is a statement of its own.
            struct TBatch {
                int Table = -1;
                std::vector<int> Members;  // the changed members, by index
                QVariantList Values;
                std::vector<qint64> Ids;
            } batch;
            batch.Ids.reserve(dirty.size());  // once, not grown as a block of a hundred thousand comes
            auto setList = [this](int table, const om::ClassInfo& cls, const std::vector<int>& members) {
                const TClassStorage& storage = mapping_->Storage(cls);
                QStringList columns;
                for (int i : members)
                    columns << mapping_->Table(table).Columns[size_t(storage.Members[size_t(i)].Column)].Name;
                return columns.join(QStringLiteral(" = ?, "));
            };
            const om::ClassInfo* batchClass = nullptr;
            QVariantList bound;  // the values of a block's statement; its buffer serves every block
            auto flush = [&] {
                if (batch.Ids.empty()) return;
                // Every row of the batch takes the same values: in the order of their ids, the ranges and blocks walk
                // the table's pages from start to end instead of coming back to them at random (a change made from the
                // last object to the first gives them in reverse).
                if (std::is_sorted(batch.Ids.rbegin(), batch.Ids.rend())) std::reverse(batch.Ids.begin(), batch.Ids.end());
                else if (!std::is_sorted(batch.Ids.begin(), batch.Ids.end())) std::sort(batch.Ids.begin(), batch.Ids.end());
                const QString& table = mapping_->Table(batch.Table).Name;
                const QString columns = setList(batch.Table, *batchClass, batch.Members);
                if (batch.Ids.size() == 1) {
                    expectOne(bindRun(QStringLiteral("UPDATE %1 SET %2 = ? WHERE BOLD_ID = ?").arg(table, columns),
                                      batch.Values + QVariantList{batch.Ids.front()}),
                              batch.Ids.front());
                } else {
                    auto statement = [&](const QString& condition) {
                        return QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3").arg(table, columns, condition);
                    };
                    QString range, whole;  // the texts of every range and of every full block, made once
                    auto run = [&](const qint64* ids, size_t count, const QString& sql) {
                        bound.clear();
                        bound.reserve(batch.Values.size() + qsizetype(count));
                        for (const QVariant& value : batch.Values) bound << value;
                        for (size_t i = 0; i < count; ++i) bound << ids[i];
                        return bindRun(sql, bound);
                    };
                    ForKeyRuns(
                        batch.Ids, size_t(kFetchBlockSize),
                        [&](qint64 first, qint64 last) {
                            if (range.isEmpty()) range = statement(QStringLiteral("BOLD_ID BETWEEN ? AND ?"));
                            const qint64 ends[] = {first, last};
                            expectRange(run(ends, 2, range), first, last);
                        },
                        [&](const std::vector<qint64>& block) {
                            if (block.size() < size_t(kFetchBlockSize)) {
                                expect(run(block.data(), block.size(),
                                           statement(KeysCondition(QStringLiteral("BOLD_ID"), int(block.size())))),
                                       block);
                                return;
                            }
                            if (whole.isEmpty())
                                whole = statement(KeysCondition(QStringLiteral("BOLD_ID"), int(block.size())));
                            expect(run(block.data(), block.size(), whole), block);
                        });
                }
                batch.Ids.clear();
            };
            auto sameValues = [](const QVariantList& a, const QVariantList& b) {
                if (a.size() != b.size()) return false;
                for (qsizetype i = 0; i < a.size(); ++i)
                    if (a[i].metaType() != b[i].metaType() || a[i].isNull() != b[i].isNull() || a[i] != b[i])
                        return false;
                return true;
            };
            // The changed members of a stored object in the order of its class's tables, each with its table; the
            // values of a change of one table. Both kept from one object to the next: most objects change alike.
            std::vector<std::pair<const TSaveTable*, const TSaveMember*>> modified;
            QVariantList values;
            for (size_t n = 0; n < dirty.size(); ++n) {
                om::Object* o = dirty[n];
                om::prefetchAhead(dirty, n);
                const om::ClassInfo& cls = o->classInfo();
                const TClassStorage& s = mapping_->Storage(cls);
                const int code = ClassCode(cls);
                if (!o->isDeleted() && !o->isNew()) {
                    modified.clear();
                    for (const TSaveTable& table : SavePlan(cls).Tables)
                        for (const TSaveMember& member : table.Members)
                            if (o->memberState(member.Index) == om::PersistenceState::Modified)
                                modified.emplace_back(&table, &member);
                    // One table changed (the first and the last change are in the same one).
                    if (!modified.empty() && modified.front().first == modified.back().first) {
                        const TSaveTable& table = *modified.front().first;
                        values.clear();
                        for (const auto& [t, member] : modified)
                            values << ColumnValue(o, *member->Column, *cls.members[size_t(member->Index)], newIds);
                        // A member index may name another column in another class: the class is part of the key.
                        bool same = !batch.Ids.empty() && batchClass == &cls && batch.Table == table.Table &&
                                    batch.Members.size() == modified.size();
                        for (size_t k = 0; same && k < modified.size(); ++k)
                            same = batch.Members[k] == modified[k].second->Index;
                        if (!same || !sameValues(batch.Values, values)) {
                            flush();
                            batchClass = &cls;
                            batch.Table = table.Table;
                            batch.Members.clear();
                            for (const auto& [t, member] : modified) batch.Members.push_back(member->Index);
                            std::swap(batch.Values, values);
                        }
                        batch.Ids.push_back(o->dbId());
                        continue;
                    }
                    flush();
                    for (size_t k = 0; k < modified.size();) {
                        const TSaveTable& table = *modified[k].first;
                        std::vector<int> members;
                        QVariantList change;
                        for (; k < modified.size() && modified[k].first == &table; ++k) {
                            const TSaveMember& member = *modified[k].second;
                            members.push_back(member.Index);
                            change << ColumnValue(o, *member.Column, *cls.members[size_t(member.Index)], newIds);
                        }
                        change << o->dbId();
                        expectOne(bindRun(QStringLiteral("UPDATE %1 SET %2 = ? WHERE BOLD_ID = ?")
                                              .arg(mapping_->Table(table.Table).Name, setList(table.Table, cls, members)),
                                          change),
                                  o->dbId());
                    }
                    continue;
                }
                if (o->isDeleted()) continue;  // written above
                flush();
                // A new object: every member, a row in each of its tables.
                const qint64 id = newIds[o];
                for (int ti : s.Tables) {
                    const TCatalogTable& table = mapping_->Table(ti);
                    QStringList columns;
                    QVariantList values{id, code};
                    for (size_t i = 0; i < s.Members.size(); ++i) {
                        if (s.Members[i].Table != ti) continue;
                        const TCatalogColumn& column = table.Columns[size_t(s.Members[i].Column)];
                        columns << column.Name;
                        values << ColumnValue(o, column, *cls.members[i], newIds);
                    }
                    QString marks = QStringLiteral("?, ?");
                    for (int i = 0; i < columns.size(); ++i) marks += QStringLiteral(", ?");
                    const QString names =
                        columns.isEmpty() ? QString() : QStringLiteral(", ") + columns.join(QStringLiteral(", "));
                    bindRun(QStringLiteral("INSERT INTO %1 (BOLD_ID, BOLD_TYPE%2) VALUES (%3)")
                                .arg(table.Name, names, marks),
                            values);
                }
            }
            flush();
            // What another program deleted or linked meanwhile is found now that the rows are written: the save
            // holds the catalog (SQLite) or the rows it links to (PostgreSQL) until its commit.
            ExpectLinkedRows(linked);
            ExpectNoRowsNamingDeleted(dirty);
            // Rows linked since that the deletion read (and takes along) leave the deleted object's stamp later
            // than its read: the deletion that found no unknown row is refused too.
            if (!stamps.Deleted.empty()) throw TRowsChanged{stamps.Deleted, true};
            if (stamps_) {
                // An object changed only in a list kept at the other end wrote no row of its own.
                std::vector<qint64> written = linked;
                for (om::Object* o : dirty)
                    if (o->isNew()) written.push_back(newIds[o]);
                    else if (!o->isDeleted() && HasColumnChanges(o)) written.push_back(o->dbId());
                WriteStamps(std::move(written), stamp);
            }
            if (OnWriteOutside) OnWriteOutside(dirty);
            transaction.Commit();
        } catch (...) {
            if (OnOutsideSaveFailed) OnOutsideSaveFailed();
            throw;
        }
    } catch (const TRowsMissing& missing) {
        saving_ = false;
        throw ObjectsGone(missing.Ids);
    } catch (const TRowsChanged& changed) {
        // The save held the clock: stamp - 1 is the catalog's now, and no later write of another program was in.
        ReadAnewAt(changed.Ids, stamp - 1);
        throw ObjectsChanged(changed);
    } catch (const EObjectsLinked& linkedSince) {
        std::vector<qint64> ids;
        for (const auto& [id, role] : linkedSince.Links()) ids.push_back(id);
        if (stamps_) ReadAnewAt(ids, stamp - 1);
        throw;
    }
    // What this save wrote is what the catalog holds at its stamp; an object linked to keeps its clock when another
    // program wrote it since it was read.
    if (stamps_) {
        for (om::Object* o : dirty)
            if (o->isNew() || (!o->isDeleted() && HasColumnChanges(o))) clockOf_[o->serial()] = stamp;
        for (om::Object* o : stamps.LinkedUnchanged) clockOf_[o->serial()] = stamp;
    }
    for (int code : codesWritten) {
        unstoredCodes_.erase(code);
        if (const om::ClassInfo* cls = ClassOfCode(code)) storedRows_.emplace_back(cls, code);
    }
    system_.markSaved(dirty, [&newIds](const om::Object* o) {
        return o->isNew() ? newIds.at(const_cast<om::Object*>(o)) : o->dbId();
    });
}

}  // namespace materials
