#pragma once
// "Назначение категорий объектам" (TfrmAdminCategoryAssign): assigns access categories to one catalog object, to the
// objects of a catalog group (its members as a tree) or to a list of objects (a grid), and takes them back. The
// switches "Показать только назначенные" / "Показать только неназначенные" narrow the trees to what has, or lacks,
// the current category.
//
//   AssignAdmCategoriesToObject(space, material, true);
//   AssignAdmCategoriesToList(space, selectedInstances, true);

#include "materials/admin/AdminCategoryWindows.h"

#include <QAction>
#include <QHash>
#include <QObject>

#include <set>
#include <vector>

namespace materials {

class TAdmCategoryAssignLogic : public QObject {
    Q_OBJECT
public:
    // A catalog group (AbsTreeNode) opens in group mode, anything else as the single object.
    TAdmCategoryAssignLogic(TCatalogSpace& space, om::Object* nodeOrObject, bool allowEdit, QObject* parent = nullptr);
    // A list; a list of one object is the single object.
    TAdmCategoryAssignLogic(TCatalogSpace& space, const std::vector<om::Object*>& list, bool allowEdit,
                            QObject* parent = nullptr);
    ~TAdmCategoryAssignLogic() override;

    bool GroupMode() const { return root_ != nullptr; }
    bool ListMode() const { return !GroupMode() && !single_; }
    om::Object* SingleObject() const { return single_; }
    om::Object* RootGroup() const { return root_; }
    // The counter "Выбрано: %d" shows in group and list mode.
    bool CounterVisible() const { return !single_; }
    QString CounterText() const;
    // The members panel shows in group mode and in list mode.
    bool MembersVisible() const { return !single_; }

    // The categories tree: top-level groups always; with a single object and a switch on, groups and categories
    // narrowed to those it has (lacks) directly.
    std::vector<TAdmTreeNode> CategoryTree() const;
    // The members tree in group mode: the root group with its groups and objects as the switches let through.
    TAdmTreeNode MemberTree() const;
    // The grid in list mode.
    std::vector<om::Object*> ListRows() const;

    void SetCurrentCategory(om::Object* category);
    om::Object* CurrentCategory() const { return category_; }
    // The focused member node or grid row; the selected ones (group mode: object nodes only).
    void SetMemberSelection(om::Object* focused, const std::vector<om::Object*>& selected);
    om::Object* CurrentObject() const { return current_; }
    const std::vector<om::Object*>& Chosen() const { return chosen_; }
    void SetMembersFocused(bool focused);

    bool OnlyAssigned() const;
    bool OnlyNotAssigned() const;
    // The groups the member tree shows while a switch is on (recomputed with the category, a switch or a change).
    const std::set<om::Object*>& Groups() const { return groups_; }

    QAction* Action(const QString& name) const { return actions_.value(name); }
    QList<QAction*> Actions() const { return actions_.values(); }
    void UpdateActions();

    void Assign();
    void Remove();
    // "Выбрать все элементы группы": the objects the window selects (group mode: the focused group's objects; list
    // mode: every row).
    std::vector<om::Object*> SelectAllTargets() const;

    // Progress of assigning and removing (done, total); -1 at the end.
    std::function<void(int done, int total)> OnProgress;

signals:
    // The trees and the grid must be read again.
    void ContentsChanged();
    void SelectRequested(const std::vector<om::Object*>& objects);
    void ClearRequested();

private:
    void Init();
    QAction* Make(const QString& name, const QString& caption, const QString& key, bool checkable = false);
    void RecomputeGroups();
    bool Has(om::Object* object) const;
    bool Passes(om::Object* leaf) const;
    void Apply(bool assign);

    TCatalogSpace& space_;
    bool allowEdit_;
    om::Object* root_ = nullptr;
    std::vector<om::Object*> list_;
    om::Object* single_ = nullptr;
    om::Object* current_ = nullptr;
    om::Object* category_ = nullptr;
    std::vector<om::Object*> chosen_;
    bool membersFocused_ = false;
    om::Object* focusedMember_ = nullptr;
    std::set<om::Object*> groups_;
    QHash<QString, QAction*> actions_;
    int deletionListener_ = 0;
};

// The window over one object or group, and over a list. Each opens an undo block: OK commits it, closing otherwise
// asks to drop the changes; afterwards pending changes are written unless an outer block is open.
void AssignAdmCategoriesToObject(TCatalogSpace& space, om::Object* nodeOrObject, bool allowEdit);
void AssignAdmCategoriesToList(TCatalogSpace& space, const std::vector<om::Object*>& list, bool allowEdit);

}  // namespace materials
