/*
 * Finds objects by id, combines lists of objects or ids, and turns model expressions and query
 * results into lists and texts. Id lookups try the objects in memory first and then the fetcher
 * registered for the system. The list operations are templates shared by both kinds of list, and
 * they change the target in place. The expression routines catch standard exceptions, so a caller
 * sees a shorter or empty result and not an error.
 */
#include "materials/services/BoldTools.h"

#include "materials/services/DatabaseLink.h"
#include "platform/objectmodel/ocl/RuntimeModel.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <unordered_set>

namespace materials {

// Stored and new objects share one number range, split by sign: dbId 57 gives 57, while an object
// with a negative dbId and serial 12 gives -12. ObjectOfId reverses this by looking up the key
// "M12".
qint64 ObjectIdOf(const om::Object* object) {
    return object->dbId() >= 0 ? object->dbId() : -qint64(object->serial());
}

om::Object* ObjectOfId(const om::System& system, qint64 id) {
    if (id >= 0) return system.objectByDbId(id);
    return system.objectByKey(QStringLiteral("M%1").arg(-id));
}

om::Object* GetObjectById(om::System& system, const QString& idText) {
    // Blanks around the digits are read over; anything else makes no number.
    bool ok = false;
    const qint64 id = idText.toLongLong(&ok);
    // Stopping here keeps bad text and the id -1 from causing a database read.
    if (!ok || id == -1) return nullptr;
    if (om::Object* known = system.objectByDbId(id)) return known;
    return FetchObjectById(system, id);
}

// Goes through the text form so that both entry points follow the same rules, including the one
// for -1.
om::Object* GetObjectByIntId(om::System& system, int id) { return GetObjectById(system, QString::number(id)); }

om::Object* FetchObjectById(om::System& system, qint64 id) {
    IObjectFetcher* fetcher = GetObjectFetcher(system);
    if (!fetcher) return nullptr;
    om::Object* object = fetcher->FetchObjectById(id);
    // An object the fetcher returns but that is marked deleted counts as not found.
    return object && !object->isDeleted() ? object : nullptr;
}

// ---- list operations, shared by object lists and id lists ----

namespace {

// Keeps the order of the target and any duplicates in it. An empty filter matches nothing, so it
// empties the target.
template <class T> void IntersectLists(const std::vector<T>& filter, std::vector<T>& target) {
    if (filter.empty()) {
        target.clear();
        return;
    }
    const std::unordered_set<T> keep(filter.begin(), filter.end());
    target.erase(std::remove_if(target.begin(), target.end(), [&keep](const T& e) { return !keep.count(e); }),
                 target.end());
}

// Each source element removes at most one occurrence, the first: {5, 7, 5} less {5} leaves {7, 5}.
template <class T> void SubtractLists(const std::vector<T>& source, std::vector<T>& target) {
    for (const T& e : source) {
        auto it = std::find(target.begin(), target.end(), e);
        if (it != target.end()) target.erase(it);
    }
}

// New elements go to the end in source order, each once: {1, 2} with {2, 3, 3} gives {1, 2, 3}.
// Duplicates the target already had stay.
template <class T> void UnionLists(const std::vector<T>& source, std::vector<T>& target) {
    std::unordered_set<T> held(target.begin(), target.end());
    for (const T& e : source)
        if (held.insert(e).second) target.push_back(e);
}

template <class T> void CombineLists(const std::vector<T>& source, std::vector<T>& target, int operation) {
    switch (operation) {
    case 0: IntersectLists(source, target); break;
    case 1: SubtractLists(source, target); break;
    case 2: UnionLists(source, target); break;
    default: break;
    }
}

}  // namespace

void IntersectObjectLists(const TObjectVector& filter, TObjectVector& target) { IntersectLists(filter, target); }
void SubtractObjectLists(const TObjectVector& source, TObjectVector& target) { SubtractLists(source, target); }
void UnionObjectLists(const TObjectVector& source, TObjectVector& target) { UnionLists(source, target); }
void IntersectIdLists(const TObjectIdList& filter, TObjectIdList& target) { IntersectLists(filter, target); }
void SubtractIdLists(const TObjectIdList& source, TObjectIdList& target) { SubtractLists(source, target); }
void UnionIdLists(const TObjectIdList& source, TObjectIdList& target) { UnionLists(source, target); }

void CombineObjectLists(om::System& system, const TObjectVector& source, TObjectVector& target, int operation,
                        bool byIds) {
    if (!byIds) {
        CombineLists(source, target, operation);
        return;
    }
    // An unknown operation must leave before the target is rebuilt, since the rebuild below could
    // drop objects even when the id lists do not change.
    if (operation < 0 || operation > 2) return;
    TObjectIdList sourceIds, targetIds;
    for (const om::Object* o : source) sourceIds.push_back(ObjectIdOf(o));
    for (const om::Object* o : target) targetIds.push_back(ObjectIdOf(o));
    CombineLists(sourceIds, targetIds, operation);
    target.clear();
    // Lookup is in memory only, so an id that the system does not resolve drops out of the target.
    for (qint64 id : targetIds)
        if (om::Object* o = ObjectOfId(system, id)) target.push_back(o);
}

// ---- expressions and texts ----

namespace {

// The default text of a value: an object's default string representation, a number in the C locale.
QString BoldToolsElementText(const om::ocl::Interpreter& interpreter, const om::ocl::Value& e) {
    switch (e.kind()) {
    case om::ocl::Value::Kind::Object: return interpreter.model().objectText(e.toObject(), 1);
    case om::ocl::Value::Kind::String: return e.toText();
    case om::ocl::Value::Kind::Boolean: return e.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case om::ocl::Value::Kind::Integer: return QString::number(e.toInteger());
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 reads "0.3".
    case om::ocl::Value::Kind::Real: return QString::number(e.toReal(), 'g', 15);
    default: return {};
    }
}

}  // namespace

int FillStringsFromOCL(om::ocl::Interpreter& interpreter, TObjectStrings& strings, const om::ocl::Value& element,
                       const QString& expression, const QString& selectedText, const om::ocl::Variables& variables) {
    // Cleared before the evaluation, so a failing expression leaves an empty list and not the
    // previous contents.
    strings.Clear();
    try {
        const om::ocl::Value list = interpreter.evaluate(expression, element, variables);
        for (const om::ocl::Value& e : list.asCollection().elements()) {
            // Texts and Objects grow together; the index returned at the end is valid for both.
            strings.Texts << BoldToolsElementText(interpreter, e);
            strings.Objects.push_back(e);
        }
    } catch (const std::exception&) {
        // A bad expression leaves what was filled so far.
    }
    // The match is exact, including case, and the first of several equal texts wins.
    return selectedText.isEmpty() ? -1 : strings.IndexOf(selectedText);
}

void FindObjectsByMemberValue(om::ocl::Interpreter& interpreter, TObjectVector& result, const om::ocl::Value& root,
                              const QString& listExpression, const QString& memberExpression, const QString& value,
                              const om::ocl::Variables& variables) {
    result.clear();
    try {
        const om::ocl::Value list = interpreter.evaluate(listExpression, root, variables);
        TObjectVector objects;
        for (const om::ocl::Value& e : list.asCollection().elements())
            if (e.isObject()) objects.push_back(om::ocl::RuntimeModel::object(e.toObject()));
        // Loads all objects in one go so that the loop does not read them one by one. The system
        // is taken from the first object, so the list is expected to belong to a single system.
        if (!objects.empty()) FetchObjects(objects.front()->objectSystem(), objects);
        for (om::Object* object : objects) {
            const om::ocl::Value member =
                interpreter.evaluate(memberExpression, om::ocl::RuntimeModel::value(object), variables);
            // An object whose member is nil is passed over even when the value is empty and no
            // text is compared.
            if (member.isNil()) continue;
            const QString text = BoldToolsElementText(interpreter, member);
            if (!value.isEmpty() && text.compare(value, Qt::CaseInsensitive) != 0) continue;
            result.push_back(object);
        }
    } catch (const std::exception&) {
        // Result keeps what was collected so far.
    }
}

void IdListToCommaText(const TObjectIdList& idList, int start, int count, QString& text) {
    // A negative start counts as 0, and a count of 0 or less gives an empty text. Each id is
    // written with a comma before it, and the leading one is cut at the end: ids 12, 7, 40 with
    // start 1 and count 2 make ",7,40", then "7,40".
    text.clear();
    for (int i = std::max(start, 0), n = 0; i < int(idList.size()) && n < count; ++i, ++n)
        text += u',' + QString::number(idList[size_t(i)]);
    if (!text.isEmpty()) text.remove(0, 1);
}

// Converts the whole list before the range is applied; objects not stored yet appear as negative
// numbers.
void ObjectListToCommaText(const TObjectVector& list, int start, int count, QString& text) {
    TObjectIdList ids;
    ids.reserve(list.size());
    for (const om::Object* o : list) ids.push_back(ObjectIdOf(o));
    IdListToCommaText(ids, start, count, text);
}

void FillIdListFromRecordset(TObjectIdList& idList, QSqlQuery& recordset, int fieldIndex,
                             const std::function<void(int)>& onRow) {
    // Moves to the first row, so a query already stepped through is read from its start. An
    // inactive or empty query adds nothing.
    if (!recordset.isActive() || !recordset.first()) return;
    int row = 0;
    do {
        // A NULL field is added as 0. The id is in the list before onRow is told its zero-based
        // row.
        idList.push_back(recordset.value(fieldIndex).toLongLong());
        if (onRow) onRow(row);
        ++row;
    } while (recordset.next());
}

}  // namespace materials
