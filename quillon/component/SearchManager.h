#pragma once
// The search over the catalog: the rules (what is tested, the comparison, the value) and the search that
// finds the classes meeting them.

#include "quillon/component/Attribute.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace quillon {

class AbstractNode;
class SISystemState;

// What a search rule tests.
enum SearchAttrType : int {
    satName = 0,         // the class name
    satIndexAttr = 1,    // a key attribute of the class's parameter tables
    satUserAttr = 2,     // not supported
    satDesignation = 3,  // the designation of the class's typo-sizes
    satConstraint = 4,   // a constraint text the server evaluates
};

// The comparison of a rule (the automation API passes the number).
enum BoolCondition : int {
    bcLessOrEq = 0,
    bcLess = 1,
    bcEq = 2,
    bcNotEq = 3,
    bcMore = 4,
    bcMoreOrEq = 5,
    bcContainAllStr = 6,
    bcContainAnyStr = 7,
    bcContainStr = 8,
    bcNotContainStr = 9,
    bcMatchMask = 10,
    bcConstraint = 11,
    bcEqualStr = 12,  // the whole text equals the argument
};

// What a rule tests, restricted to a part type (0 any), and the attribute type it names.
class SearchAttribute {
public:
    // A rule on user attributes can't be made: Error "Unknown SAT.".
    SearchAttribute(PartTypeId partType, SearchAttrType sat, AttrTypeId attrType);

    SearchAttrType GetSearchAttrType() const { return fSearchAttrType; }
    PartTypeId PartType() const { return fPartType; }
    const Attribute& GetAttribute() const { return fAttribute; }
    AttrTypeId GetAttrType() const { return fAttribute.AttrType(); }

private:
    SearchAttrType fSearchAttrType;
    PartTypeId fPartType;
    Attribute fAttribute;
};

// One rule of a search.
class FindCondition {
public:
    FindCondition(std::unique_ptr<SearchAttribute> searchAttr, int boolCondition, const QString& argument)
        : fSearchAttr(std::move(searchAttr)), fBoolCondition(boolCondition), fArgument(argument) {}

    const SearchAttribute& SearchAttr() const { return *fSearchAttr; }
    int GetBoolCondition() const { return fBoolCondition; }
    const QString& Argument() const { return fArgument; }

private:
    std::unique_ptr<SearchAttribute> fSearchAttr;
    int fBoolCondition;
    QString fArgument;
};

// Called before the scan (0 scanned) and after each candidate; setting stop ends the scan.
using OnSearchProgress = std::function<void(int maxClasses, int classesScanned, bool& stopSearch)>;
// Called for each class found: its name, the location of the typo-size a rule picked (or empty), the node.
using OnSearchFindClass = std::function<void(const QString& displayName, const QString& location, AbstractNode* node)>;

// The search engine: the classes under a folder that meet every rule. It runs on the calling thread, asks the
// server as the rules need (instantiations, constraints), leaves the prefilter empty and the tested classes'
// filters as the rules set them.
class FindConditer {
public:
    explicit FindConditer(SISystemState& state) : fSISystemState(state) {}

    // The rules are the caller's.
    void AddCondition(const FindCondition* condition) { fFindConditions.push_back(condition); }
    void ClearConditions() { fFindConditions.clear(); }
    void SetSCallBack(OnSearchProgress onProgress, OnSearchFindClass onFind);
    void SetScanFoldersOIDs(const QString& scanFolderOIDs) { fScanFolderOids = scanFolderOIDs; }

    // Candidates: with a part type in a rule, the server's classes of it (below the folder when Recursive,
    // directly in it otherwise); without, every loaded class below the folder (all for an empty OID).
    // Favourites, folders, classes without a method for the document kind and, unless showHiddenClasses, the
    // classes of tabs the host hides are left out. A rule failing on a value that is no number fails for that
    // value; a malformed mask raises Error.
    void StartScan(const QString& parentFolderOID, bool recursive, bool showHiddenClasses);

private:
    bool matches(AbstractNode& node, QString& location);

    std::vector<const FindCondition*> fFindConditions;
    OnSearchProgress fOnProgress;
    OnSearchFindClass fOnFind;
    SISystemState& fSISystemState;
    QString fScanFolderOids;
};

// A receiver of found classes: one line per class (name, character 1, location or OID, CR) and the nodes.
class FindListner {
public:
    void ClearResults();
    void SearchFindCallBack(const QString& displayName, const QString& location, AbstractNode* node);
    OnSearchFindClass CallBack();

    const QString& SearchResults() const { return FLastSearchResults; }
    const std::vector<AbstractNode*>& FindedNodes() const { return fNodesList; }

private:
    QString FLastSearchResults;
    std::vector<AbstractNode*> fNodesList;
};

// The value test of a rule: numbers (either separator; a value or argument that is no number does not
// pass), words, containment, equal texts, masks; a malformed mask raises Error.
bool SearchValuePasses(const QString& value, int condition, const QString& argument);
// A file-name mask: "*" any run, "?" one character, "[a-c]" a set with ranges, "[!x]" its negation; the whole
// text must match. An unclosed or empty set raises Error "Invalid mask".
bool MatchesMask(const QString& text, const QString& mask);

}  // namespace quillon
