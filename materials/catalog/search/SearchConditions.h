#pragma once
// A condition search: what is searched, below which group, and the conditions (on a property value, the name, the
// description, the code, a defined size, the status) combined with "and" or "or". The context is what the search
// window edits and what the condition files hold; the search engine and the analog search match catalog objects
// against it.
//
// Condition file (UTF-8 XML, no declaration):
//   <conditionList objectType="0" contextType="0" contextNode1="MaterialGroup:V..." contextNode2="" documentType="-1"
//                  rangeContext="false" asAnd="true">
//     <condition searchType="1" operation="2" priority="0" propDef="" externalPropDef="" mUnitID=""
//                numberValue="0" rangeStrong="false" enabled="true">сталь</condition>
//   </conditionList>

#include "materials/catalog/core/CatalogSpace.h"

#include <QString>

#include <memory>
#include <vector>

namespace materials {

class TSearchContext;

// The largest condition file read (a list of typed conditions is a few kilobytes); a larger one is refused.
inline constexpr qint64 kMaxConditionFileBytes = 1024 * 1024;
// The characters of a condition's presentation a row of the condition list shows (a longer text ends in "…"):
// laying out millions of characters at every repaint froze the window.
inline constexpr qsizetype kConditionRowChars = 500;

class TSearchCondition {
public:
    explicit TSearchCondition(TSearchContext& context) : context_(&context) {}

    TSearchContext& Context() const { return *context_; }
    int Priority = 0;
    int SearchType = -1;
    int Operation = -1;
    om::Object* PropDef = nullptr;
    om::Object* ExternalPropDef = nullptr;
    // The number in the unit MUnit (in basic units without one); the status of a status condition.
    double NumberValue = 0;
    // What numeric tests compare with, in the basic unit; set before each search.
    double CompareValue = 0;
    om::Object* MUnit = nullptr;
    // Ranges must satisfy the operation as a whole (true) or in part (false).
    bool RangeStrong = false;
    bool Enabled = false;
    QString Text;
    // The value the analogs window built the condition from; not stored, not copied.
    om::Object* SourceValue = nullptr;

    // Copies everything but Enabled and the source value.
    void Assign(const TSearchCondition& source);
    void SetEnabled(bool value) { Enabled = value; }
    // The one-line text of the condition list.
    QString Presentation() const;
    // A disabled condition matches.
    bool Matches(om::Object* object) const;
    bool MatchesValue(om::Object* propValue) const;
    // The text test: an empty value never matches; operation 0 equal, 1 begins with, 2 contains (ignoring case),
    // -1 an SQL LIKE pattern ("*" and "?" as "%" and "_").
    bool MatchesText(const QString& value) const;
    // The set test on a set value's text: 0 the same groups, 1 not, 2 every group of the condition a subset of a
    // group of the value, 3 not.
    bool MatchesSet(const QString& valueFormat) const;

private:
    bool MatchesRange(double min, double max, bool strong) const;
    bool MatchesExternal(om::Object* leaf) const;

    TSearchContext* context_;
};

class TSearchContext {
public:
    explicit TSearchContext(TCatalogSpace& space) : space_(space) {}
    TSearchContext(const TSearchContext&) = delete;
    TSearchContext& operator=(const TSearchContext&) = delete;

    TCatalogSpace& Space() const { return space_; }
    int ObjectType = 0;
    int ContextType = 0;
    om::Object* ContextNode1 = nullptr;
    om::Object* ContextNode2 = nullptr;
    bool RangeContext = false;
    bool AsAnd = true;

    TSearchCondition* AddCondition();
    void DeleteCondition(int index);
    void RemoveCondition(TSearchCondition* condition);
    void MoveCondition(int from, int to);
    int Count() const { return static_cast<int>(conditions_.size()); }
    TSearchCondition* Condition(int index) const { return conditions_.at(size_t(index)).get(); }
    int EnabledCount() const;
    // The view of the results (0-19) by context type and object type.
    int ResultView() const;
    // Forgets deleted context nodes and drops conditions that lost their property definition.
    void Validate();
    bool Matches(om::Object* object) const;

    // The condition file's text; loading raises EMaterialsError for a file that is no condition list.
    QString AsXML() const;
    void LoadFromXML(const QString& xml);
    void LoadFromFile(const QString& fileName);
    // Written to a temporary file and renamed into place.
    void SaveToFile(const QString& fileName) const;

    // "<classID>:<objectID>", "<classID>:EK_<extKey>" for external definitions and nodes; empty otherwise.
    static QString ObjectReference(om::Object* object);
    // None for an empty or unresolved reference.
    static om::Object* FindReferencedObject(TCatalogSpace& space, const QString& reference);

private:
    TCatalogSpace& space_;
    std::vector<std::unique_ptr<TSearchCondition>> conditions_;
};

// A new context loaded from a condition file; on any failure EMaterialsError with the file name, an empty line and
// "Неправильная структура файла!".
std::unique_ptr<TSearchContext> LoadSearchContext(TCatalogSpace& space, const QString& fileName);

}  // namespace materials
