#pragma once
// The sortament-instance selection (TfrmSortamentExSelect): the sortament groups with their sortaments, the pairs of
// each sortament and the pairs' instances. Every picked instance goes to the caller's callback at once; with
// "Непрерывный ввод" the window stays open for more picks.
//
//   om::Object* last = ExecuteSortamentExSelect(space, [&](om::Object* instance) { link(instance); });

#include "materials/catalog/wizards/TreeSelect.h"

namespace materials {

class TSortamentExSelectLogic : public TTreeSelectLogic {
    Q_OBJECT
public:
    TSortamentExSelectLogic(TCatalogSpace& space, std::function<void(om::Object*)> onPicked, QObject* parent = nullptr);

    void UpdateActions() override;
    bool CanSelect() const;
    // The pick: each selected instance, and each instance of each selected pair in its order, to the callback, all
    // in one edit block of the space; the last becomes the result. True when the window closes.
    bool Select();
    om::Object* Result() const { return result_; }
    void Inform();
    // Pairs and instances are found below their sortament.
    QModelIndex LocateNode(om::Object* object) override;

    QAction* ActionSelect() const { return actionSelect_; }
    QAction* ActionInform() const { return actionInform_; }
    QAction* ActionFullCollapse() const { return actionFullCollapse_; }

private:
    std::vector<om::Object*> InstancesOf(om::Object* pair) const;

    std::function<void(om::Object*)> onPicked_;
    om::Object* result_ = nullptr;
    QAction* actionSelect_ = nullptr;
    QAction* actionInform_ = nullptr;
    QAction* actionFullCollapse_ = nullptr;
};

class TfrmSortamentExSelect : public TfrmTreeSelect {
    Q_OBJECT
public:
    TfrmSortamentExSelect(TCatalogSpace& space, std::function<void(om::Object*)> onPicked, QWidget* parent = nullptr);
    TSortamentExSelectLogic& Logic() const { return static_cast<TSortamentExSelectLogic&>(BaseLogic()); }
};

// The last picked instance after "Выбрать" closed the window; none when it was closed otherwise (picks made with
// "Непрерывный ввод" have reached the callback all the same).
om::Object* ExecuteSortamentExSelect(TCatalogSpace& space, std::function<void(om::Object*)> onPicked);

}  // namespace materials
