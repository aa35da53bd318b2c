#pragma once
// Small routines over object systems that the program shares: finding an object by its id, set operations on
// object lists and id lists, lists and texts from model expressions, and id lists as text for SQL "IN" lists.
//
// Object ids are database ids; an object not stored yet has the negative of its serial as its id.

#include "platform/objectmodel/System.h"
#include "platform/objectmodel/ocl/Interpreter.h"

#include <QStringList>

#include <functional>
#include <vector>

class QSqlQuery;

namespace materials {

using TObjectIdList = std::vector<qint64>;
using TObjectVector = std::vector<om::Object*>;

qint64 ObjectIdOf(const om::Object* object);
// The object of an id among the objects in memory, without loading anything; nullptr when none.
om::Object* ObjectOfId(const om::System& system, qint64 id);

// nullptr for a text that is not a number or is -1, without asking the database.
om::Object* GetObjectById(om::System& system, const QString& idText);
om::Object* GetObjectByIntId(om::System& system, int id);
// Asks the database (the system's fetcher); nullptr without one, for unknown ids and objects that do not exist.
om::Object* FetchObjectById(om::System& system, qint64 id);

// Each changes only Target.
void IntersectObjectLists(const TObjectVector& filter, TObjectVector& target);
void SubtractObjectLists(const TObjectVector& source, TObjectVector& target);
void UnionObjectLists(const TObjectVector& source, TObjectVector& target);
void IntersectIdLists(const TObjectIdList& filter, TObjectIdList& target);
void SubtractIdLists(const TObjectIdList& source, TObjectIdList& target);
void UnionIdLists(const TObjectIdList& source, TObjectIdList& target);
// Operation 0 intersection, 1 difference, 2 union; any other leaves Target as it is.
void CombineObjectLists(om::System& system, const TObjectVector& source, TObjectVector& target, int operation,
                        bool byIds);

// A string list with an object per string, as list boxes are filled.
struct TObjectStrings {
    QStringList Texts;
    std::vector<om::ocl::Value> Objects;
    void Clear() { Texts.clear(); Objects.clear(); }
    int IndexOf(const QString& text) const { return int(Texts.indexOf(text)); }
};

// Fills Strings from the list Expression gives on Element; an error leaves what was filled so far. Answers the
// position of SelectedText, -1 when it is empty or absent.
int FillStringsFromOCL(om::ocl::Interpreter& interpreter, TObjectStrings& strings, const om::ocl::Value& element,
                       const QString& expression, const QString& selectedText,
                       const om::ocl::Variables& variables = {});
// The objects of ListExpression (on Root) whose MemberExpression gives Value (without regard to case; any
// non-empty text when Value is empty). Never raises.
void FindObjectsByMemberValue(om::ocl::Interpreter& interpreter, TObjectVector& result, const om::ocl::Value& root,
                              const QString& listExpression, const QString& memberExpression, const QString& value,
                              const om::ocl::Variables& variables = {});

// "12,7,40": at most Count ids from Start.
void IdListToCommaText(const TObjectIdList& idList, int start, int count, QString& text);
void ObjectListToCommaText(const TObjectVector& list, int start, int count, QString& text);

// Appends the integer of column FieldIndex of every row of the query (from the first row) to IdList, telling
// OnRow each row index.
void FillIdListFromRecordset(TObjectIdList& idList, QSqlQuery& recordset, int fieldIndex,
                             const std::function<void(int)>& onRow = {});

}  // namespace materials
