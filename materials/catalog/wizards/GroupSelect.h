#pragma once
// The group selection (TfrmGroupSelect): one group of a catalog tree, of a model class and an extra condition,
// with its subgroups; a new group can be made in place.
//
//   om::Object* group = SelectGroup(space, nullptr, "Выбор группы документов", 0, nullptr, "groupType=2", "GOSTGroup");

#include "materials/catalog/wizards/TreeSelect.h"

namespace materials {

// The fast-find kind of a group tree: by the class name (letter case ignored, but "LegacyGroup" exactly), the
// condition and, for property-definition groups, the domain's index among the object space's domains 0 to 3
// (-1 when it is none of them); -1 for a tree fast find does not serve.
int GroupSelectFindKind(const QString& className, const QString& condition, int domainIndex);

class TGroupSelectLogic : public TTreeSelectLogic {
    Q_OBJECT
public:
    // className: a model class of groups (letter case ignored); condition: a model expression on the group, empty
    // for all; propDefDomain: the domain of new property-definition groups and of the fast find.
    TGroupSelectLogic(TCatalogSpace& space, const QString& className, const QString& condition,
                      om::Object* propDefDomain, QObject* parent = nullptr);

    om::Object* InitialGroup = nullptr;
    void FormShow();
    void UpdateActions() override;
    // "Выбрать": the focused group; true when the window closes.
    bool Select();
    om::Object* Chosen() const { return chosen_; }
    // "Создать новую группу...": a group of the focused group's class under it (a top group without one).
    void Insert();

    QAction* ActionSelect() const { return actionSelect_; }
    QAction* ActionInsert() const { return actionInsert_; }
    QAction* ActionFullCollapse() const { return actionFullCollapse_; }

private:
    QString className_;
    om::Object* domain_;
    om::Object* chosen_ = nullptr;
    QAction* actionSelect_ = nullptr;
    QAction* actionInsert_ = nullptr;
    QAction* actionFullCollapse_ = nullptr;
};

class TfrmGroupSelect : public TfrmTreeSelect {
    Q_OBJECT
public:
    TfrmGroupSelect(TCatalogSpace& space, const QString& className, const QString& condition,
                    om::Object* propDefDomain, int helpContext, QWidget* parent = nullptr);
    TGroupSelectLogic& Logic() const { return static_cast<TGroupSelectLogic&>(BaseLogic()); }

protected:
    void FormShow() override { Logic().FormShow(); }
};

// The chosen group, none when cancelled. Help context 0 stands for 703.
om::Object* SelectGroup(TCatalogSpace& space, om::Object* focus, const QString& caption, int helpContext,
                        om::Object* propDefDomain, const QString& condition, const QString& className);

}  // namespace materials
