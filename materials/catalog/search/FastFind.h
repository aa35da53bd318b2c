#pragma once
// Fast find: moves the selection of a catalog tree to an object whose name matches the text of a search box. One
// model expression per tree kind finds the hits; every hit becomes an entry that knows where it sits in the tree
// (its identifier path, which the tree is walked by) and a display path (which orders the entries in tree order);
// the find buttons pick the first, previous, next or last entry from the selected node. The hit list of the last
// search is kept per process until the text, method, kind or filter changes, or an undo block of the model ends.
// From a database the expression tests only the objects whose stored texts may match (narrowed by the database, then
// matched in memory), so a search loads what it finds rather than whole extents.
//
//   FastFindInTree(space, kind, tree, selectedNode, selectNode, searchBox.Controller(), btNext, ffVisible);

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/controls/LxCommon.h"

#include <QList>
#include <QModelIndex>
#include <QString>

#include <array>
#include <functional>
#include <vector>

namespace materials {

class TCatalogTreeModel;
class TlxSearchBoxController;

// The filter a caller passes, one byte of bits.
enum TFastFindFlag : quint8 {
    ffGroupsOnly = 1,           // only groups are searched
    ffVisible = 2,              // a selectable hit must be visible
    ffVisibleAsComposite = 4,   // a hit must be visible as a composite
    ffCoatingForMaterial = 8,   // a coating must be visible for the material
};
using TFastFindFilter = quint8;

// The marks of entry keys.
inline constexpr QChar kFastFindGroupMark = QChar(1);
inline constexpr QChar kFastFindLeafMark = QChar(2);
inline constexpr QChar kFastFindEnd = QChar(3);

// The condition on a member for a method ("name.subString(1,varArgument.length).toUpper=varArgument", ...).
QString FastFindCondition(const QString& member, TlxLocatorMethod method);
// The search expression of a tree kind; empty for a kind fast find does not serve. The text is the variable
// varArgument; kinds 11-14 and 29 compare with the object space's fixed property-definition domain in varDomain.
QString FastFindExpression(int kind, TlxLocatorMethod method, TFastFindFilter filter);
// Orders two entry keys by their display paths: word by word, a group before a leaf, names ignoring case.
int CompareFastFindKeys(const QString& a, const QString& b);

class TFastFind {
public:
    struct TEntry {
        QString Key;  // identifier path, #3, upper-cased display path
        om::Object* Object = nullptr;
    };

    // The identifier path of the chosen entry (the ids from the root down to the hit); empty when none. An empty
    // text or kind -1 searches nothing and says nothing.
    QList<qint64> Find(TCatalogSpace& space, int kind, TlxLocatorMethod method, const QString& text, TlxButtonType mode,
                       const QString& currentKey, TFastFindFilter filter);
    // Fills the hit list; an unchanged search keeps it.
    void BuildHitList(TCatalogSpace& space, int kind, TlxLocatorMethod method, const QString& text,
                      TFastFindFilter filter);
    // Drops the hit list and disables the find buttons of every search box.
    void Reset();
    // What a search that shows nothing says: the objects that match are hidden, and by what (the applicability
    // mode, the category filter, the composites mode), or none matches.
    QString NothingShownText() const;

    const std::vector<TEntry>& Entries() const { return entries_; }
    int Kind() const { return kind_; }
    QString Text() const { return text_; }
    // How many times a search expression was evaluated (tests).
    int Queries() const { return queries_; }

private:
    void AddHits(TCatalogSpace& space, om::Object* object);
    void AddEntry(om::Object* object, int kind);
    bool Passes(TCatalogSpace& space, om::Object* object) const;
    bool Matches(TCatalogSpace& space, om::Object* object) const;

    std::vector<TEntry> entries_;
    int kind_ = -1;
    TlxLocatorMethod method_ = lmBeginFrom;
    QString text_;
    TFastFindFilter filter_ = 0;
    int queries_ = 0;
};

// The one fast find of the process.
TFastFind& GetFastFind();

// The key of a tree node: from the root down, a mark (#1 group, #2 other) and the node text each closed by #3, the
// whole after one #3 and upper-cased; empty for no node.
QString FastFindNodeKey(TCatalogTreeModel& tree, const QModelIndex& node);
// The node the identifier path leads to, walked from the root level (children made present on the way); invalid
// when the first id is not at the root level.
QModelIndex FastFindNodeByIdPath(TCatalogTreeModel& tree, const QList<qint64>& ids);

// Searches with the search box's method and text and selects the chosen node; true when a node was selected. The
// find buttons follow: all off for an empty hit list, first and previous off at the start, next and last at the end.
bool FastFindInTree(TCatalogSpace& space, int kind, TCatalogTreeModel& tree, const QModelIndex& selected,
                    const std::function<void(const QModelIndex&)>& selectNode, TlxSearchBoxController& controller,
                    TlxButtonType mode, TFastFindFilter filter);

}  // namespace materials
