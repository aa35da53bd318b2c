#pragma once
// The behaviour of the search window (TfrmSearch): what is searched ("Искать"), the groups the search is limited
// to, the condition list and its combination, condition files, the search itself with its progress and stop, and
// the actions on a result. The window shows it.

#include "materials/catalog/search/SearchDefs.h"
#include "materials/catalog/search/SearchEngine.h"

#include <QObject>

#include <functional>
#include <memory>

namespace materials {

// The warning shown when such characters were removed.
QString SqlLikeWarning();
// The text of a condition with SQL LIKE: apostrophes and backslashes are removed; Removed tells whether any was.
QString CleanSqlLikeText(const QString& text, bool& removed);
// The tree the first context node of an object type is chosen in (its context type), and the tabs offered.
int DefaultContextType(int objectType);
std::vector<int> ContextTypesOf(int objectType);
// The context type a group belongs to: 0 material, 1 sortament, 2 processing, 3 shape, 4 document groups.
int ContextTypeOfNode(om::Object* node);

class TSearchWindowLogic : public QObject {
    Q_OBJECT
public:
    explicit TSearchWindowLogic(TCatalogSpace& space, QObject* parent = nullptr);
    ~TSearchWindowLogic() override;

    TCatalogSpace& Space() const { return space_; }
    TSearchContext& Context() const { return *context_; }

    // "Искать" can change only while the condition list is empty.
    bool ObjectTypeLocked() const { return context_->Count() > 0; }
    void SetObjectType(int objectType);
    // The range check box: off forgets the chosen groups.
    void SetRangeContext(bool on);
    bool RangeContext() const { return context_->RangeContext; }
    void SetNode(int which, om::Object* node);
    om::Object* Node(int which) const { return which == 2 ? node2_ : node1_; }
    // The group's path, else "<tree>.Все".
    QString NodeText(int which) const;
    bool SecondNodeUsable() const { return context_->ObjectType == sotMaterialPairs; }

    // A new enabled condition: a copy of the focused one, else "name contains" (property value for pairs).
    TSearchCondition* NewCondition(int focusedRow);
    // Asks "Удалить условие поиска?" ("Удалить условия поиска?" for several) and deletes the rows.
    bool DeleteConditions(std::vector<int> rows);
    void MoveCondition(int from, int to) { context_->MoveCondition(from, to); }
    void SetAsAnd(bool value) { context_->AsAnd = value; }
    bool AndOrEnabled() const { return context_->EnabledCount() > 1; }

    // A file that is no condition list: the error box with the file name; the conditions stay.
    bool LoadConditions(const QString& fileName);
    void SaveConditions(const QString& fileName) const { context_->SaveToFile(fileName); }

    // The search: R and T anew; "Поиск не дал результатов" for nothing found.
    void Search();
    bool Searching() const { return searching_; }
    // "Стоп": asked at the next check.
    void RequestStop() { stopRequested_ = true; }
    // Whether the window may close now (never during a search); during a search a close asks to stop.
    bool CanClose();
    const TSearchList& Results() const { return results_; }
    const TSearchList& TreeList() const { return tree_; }

    // The catalog shows the result (its sortament for a sortament-material); true when it did.
    bool ShowInCatalog(om::Object* result);
    // The own information of the result, or of the object it stands for in the tree (its material, shape,
    // processing or sortament document); nothing for a sortament the view does not list.
    void Inform(om::Object* result);
    // What the details of a result open, or none.
    om::Object* InformTarget(om::Object* result) const;

    // "Показать объекты с учетом применяемости": the lists keep only applicable objects.
    void SetAbilityChecked(bool on) { abilityChecked_ = on; }
    bool AbilityChecked() const { return abilityChecked_; }
    // The result list as shown: R with the applicability rule applied.
    TSearchList VisibleResults();
    // What says that results are found but not shown, naming the mode that hides them; empty when all are shown.
    QString HiddenResultsText();
    // The result view of the last search (the tree's tag).
    int TreeView() const { return treeView_; }
    struct TTreeNode {
        om::Object* Object = nullptr;
        QString Text;
    };
    // The results tree over T: the top groups, and the children of a node (a group's groups and leaves in T; a
    // material's, shape's or processing's instances and the list of its result view).
    std::vector<TTreeNode> TreeRoots();
    std::vector<TTreeNode> TreeChildren(om::Object* node);
    // A node's text: groups, shapes, processings and instances by name, a document proxy by its document's name
    // and title, a sortament with its document, anything else by its display value.
    QString TreeNodeText(om::Object* object) const;
    // The object a result stands for in the result view: a sortament-material's material (views 2-3), a
    // sortament's shape (5-6), processing (8-9) or sortament document (11-12); else the object itself.
    om::Object* RelatedObject(om::Object* current) const;
    // The text of the description panel: the description of the object (of a document proxy's document).
    QString DescriptionOf(om::Object* current) const;

    std::function<bool(const QString& reference)> Locate;
    // Progress of a search (codes of TSearchProgress): the window shows it and lets events through.
    std::function<void(int code, int value)> OnProgress;
    std::function<void()> OnChanged;

private:
    bool Progress(int code, int value);
    void Changed() {
        if (OnChanged) OnChanged();
    }

    TCatalogSpace& space_;
    std::unique_ptr<TSearchContext> context_;
    om::Object* node1_ = nullptr;
    om::Object* node2_ = nullptr;
    TSearchList results_;
    TSearchList tree_;
    bool searching_ = false;
    bool stopRequested_ = false;
    bool abilityChecked_ = false;
    int treeView_ = 0;
};

// The tree picture of an object type of "Искать" (and of the context tabs).
int ObjectTypeImage(int objectType);

}  // namespace materials
