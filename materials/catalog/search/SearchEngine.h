#pragma once
// The search engine: one condition search (a TSearchContext) over the catalog, filling the result list R (the
// objects of the searched type below the context node that satisfy the conditions) and the tree list T (what a
// results tree needs to show R in the chosen tree: the results, the objects they are reached through and every
// group above them). Candidates are tested in batches; a progress handler is told where the search is and asked,
// between batches, whether to stop.
//
//   TSearchObjectListLoader loader(space, 250, progress, &context);
//   std::vector<om::Object*> results, tree;
//   RunSearch(loader, results, tree);

#include "materials/catalog/search/SearchConditions.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace materials {

// Progress: code 0 start (value: the number of candidates), 1 position (the last candidate of the next batch),
// 2 end, 3 ask (the answer true stops the search).
using TSearchProgress = std::function<bool(int code, int value)>;

using TSearchList = std::vector<om::Object*>;

// The objects of the list that are applicable (`abilited`; objects that have no such member count as applicable).
TSearchList ApplicableOnly(TCatalogSpace& space, const TSearchList& list);
// A list as the value of an expression variable or of `self`.
om::ocl::Value SearchListValue(const TSearchList& list);
// The objects of an expression evaluated with the list as `self`.
TSearchList EvaluateOnList(TCatalogSpace& space, const QString& expression, const TSearchList& list,
                           const om::ocl::Variables& vars = {});
// Appends the items not in the list yet (nor nil), in order.
void AddUnique(TSearchList& list, const TSearchList& items);

class TSearchObjectListLoader {
public:
    enum : int { lfTestCandidates = 1, lfTestReached = 2 };

    TSearchObjectListLoader(TCatalogSpace& space, int maxBatch, TSearchProgress progress, TSearchContext* context);

    TCatalogSpace& Space() const { return space_; }
    TSearchContext* Context() const { return context_; }
    // The batch size for a number of candidates: 2 below 50, 5 below 100, else a hundredth, at most MaxBatch;
    // without a progress handler always MaxBatch.
    int BatchSize(int candidates) const;

    void Reset();
    // The objects of the expression on the node appended to the candidates.
    void LoadFromNode(const QString& expression);
    bool MatchesContext(om::Object* object) const;
    // Removes every object that does not match, from the last to the first.
    void FilterList(TSearchList& list) const;
    void Run();
    bool Stopped() const { return stopped_; }

    TSearchList Candidates;
    TSearchList* Target = nullptr;
    QString Navigation;
    TSearchList* NavigationTarget = nullptr;
    om::Object* Node = nullptr;
    int Flags = 0;
    QStringList FetchMembers;

    bool Report(int code, int value) const { return progress_ ? progress_(code, value) : false; }

private:
    // The objects the navigation reaches from the candidate (tested where the flags ask); false for none.
    bool NavigationStep(om::Object* candidate, TSearchList& reached);

    TCatalogSpace& space_;
    int maxBatch_;
    TSearchProgress progress_;
    TSearchContext* context_;
    bool stopped_ = false;
};

// Runs the loader's context into R and T.
void RunSearch(TSearchObjectListLoader& loader, TSearchList& results, TSearchList& tree);

}  // namespace materials
