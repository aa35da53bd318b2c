#pragma once
// The fetch tools of an object space: the tree tool (a whole level of a group/leaf tree by one "PARTOF IN (...)"
// statement) and the block fetcher (object lists loaded block by block with progress, id lists resolved in
// blocks of the fetch block size, 250).
//
//   TAbsTreeManager tree(persistence);
//   std::vector<om::Object*> found;
//   tree.FetchChildren(materialGroup, material, ffGroups | ffLeaves, true, nullptr, found);  // "PARTOF=-1"
//   TOSFetcher fetcher(persistence);
//   fetcher.FetchByIds("MATERIAL", found, "Материалы", &indicator, ids);

#include "materials/space/CatalogPersistence.h"

#include <QString>

#include <functional>
#include <vector>

namespace materials {

class TCustomProgressIndicator;
class TObjectSpace;

// Flags of the tree fetches.
enum TFetchFlag : int { ffGroups = 1, ffLeaves = 2, ffParents = 4 };

class TObjectSpaceTool {
public:
    // Bound to an object space (its persistence as it is at each call) or to a persistence of its own.
    explicit TObjectSpaceTool(TObjectSpace* objectSpace);
    explicit TObjectSpaceTool(TCatalogPersistence* persistence);
    virtual ~TObjectSpaceTool() = default;

    om::System* GetSystem() const;
    TCatalogPersistence& Persistence() const;  // raises EMaterialsError when not connected
    TObjectSpace* ObjectSpace() const { return objectSpace_; }

    // Loads every object of the class, then the "parts" of all of them in one go.
    void FetchParts(const QString& className);
    // The group class of a leaf class (Material -> MaterialGroup, ..., any GOST_Proxy -> GostGroup); itself
    // for every other class.
    const om::ClassInfo& GetGroupClass(const om::ClassInfo& cls) const;

    // Groups satisfying the condition (flags 1), recursively the deeper levels by "PARTOF IN (...)", then the
    // leaves satisfying it (flags 2). The condition is program text over the tables' columns.
    void FetchBySQL(const om::ClassInfo& groupClass, const om::ClassInfo& leafClass, int flags, bool recursive,
                    const QString& whereClause, std::vector<om::Object*>& result);
    // "PARTOF=<id>" of the parent, "PARTOF=-1" for the top level (no parent); flags 4 adds the parent first.
    void FetchChildren(const om::ClassInfo& groupClass, const om::ClassInfo& leafClass, int flags, bool recursive,
                       om::Object* parent, std::vector<om::Object*>& result);
    void FetchChildrenOfList(const om::ClassInfo& groupClass, const om::ClassInfo& leafClass, int flags,
                             bool recursive, const std::vector<om::Object*>& parents, std::vector<om::Object*>& result);
    // The leaves below the parent at any depth that pass the filter (all without one).
    void FetchLeaves(const om::ClassInfo& groupClass, const om::ClassInfo& leafClass,
                     const std::function<bool(om::Object*)>& filter, om::Object* parent,
                     std::vector<om::Object*>& result);

private:
    TObjectSpace* objectSpace_ = nullptr;
    TCatalogPersistence* persistence_ = nullptr;
};

class TAbsTreeManager : public TObjectSpaceTool {
public:
    using TObjectSpaceTool::TObjectSpaceTool;
};

// Every Boolean result is False only when the user stopped the progress.
class TOSFetcher : public TObjectSpaceTool {
public:
    TOSFetcher(TObjectSpace* objectSpace, int blockSize = TCatalogPersistence::kFetchBlockSize);
    TOSFetcher(TCatalogPersistence* persistence, int blockSize = TCatalogPersistence::kFetchBlockSize);

    int BlockSize() const { return blockSize_; }
    std::function<bool(om::Object*)> OnFilter;

    bool FetchList(const std::vector<om::Object*>& list, TCustomProgressIndicator* progress, const QString& caption);
    bool FetchFiltered(const std::vector<om::Object*>& list, std::vector<om::Object*>& target, const QString& caption,
                       TCustomProgressIndicator* progress);
    // Runs a statement of the program whose first column is an object id and appends the ids.
    bool FetchIdsBySQL(std::vector<qint64>& ids, const QString& sqlText, const QString& caption,
                       TCustomProgressIndicator* progress);
    // Turns the ids into loaded objects of one table, one statement per block; ids that are no rows of the
    // table are left out. Progress: the ids done after each block. With `column` (a column of the table that
    // holds an attribute), that attribute is read with the rows.
    bool FetchByIds(const QString& tableName, std::vector<om::Object*>& result, const QString& caption,
                    TCustomProgressIndicator* progress, const std::vector<qint64>& ids, const QString& column = {});
    // Loads the rows of one table that a statement of the program selects for the keys, one statement per block
    // of bound keys: `statement(columns, count)` selects the given columns (the table's, named with it) for
    // `count` keys. Each object once, in the order of its id; with `column`, that attribute is read with it.
    void FetchRowsOf(const QString& tableName, const std::function<QString(const QString&, int)>& statement,
                     const std::vector<qint64>& keys, std::vector<om::Object*>& result, const QString& column = {});

private:
    // The place and name of a column of the table that holds an attribute (none: -1 and empty).
    struct TColumnRead {
        int Table = -1;
        int Column = -1;
        QString Name;
    };
    TColumnRead ColumnRead(const QString& table, const QString& column);

    int blockSize_;
};

}  // namespace materials
