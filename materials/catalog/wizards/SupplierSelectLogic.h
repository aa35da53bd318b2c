#pragma once
// The behaviour of the supplier selection window (TfrmSupplierSelect): the supplier tree, which commands the
// selection allows, the choice (one supplier, or with a chooser several, also one press after another with
// continued input) and the new suppliers and groups made on the spot. The window shows it and reports the tree's
// current node and selection.

#include "materials/catalog/wizards/TreeSelect.h"

#include <functional>

namespace materials {

class TSupplierSelectLogic : public TTreeSelectLogic {
    Q_OBJECT
public:
    explicit TSupplierSelectLogic(TCatalogSpace& space, QObject* parent = nullptr);
    ~TSupplierSelectLogic() override;

    // With a chooser several suppliers may be chosen, each passed to it at once.
    void SetChooser(std::function<void(om::Object*)> onSupplierChosen) { onChosen_ = std::move(onSupplierChosen); }
    bool MultiSelect() const { return bool(onChosen_); }
    om::Object* InitialSupplier = nullptr;
    om::Object* ChosenSupplier() const { return chosen_; }

    // The window is shown: the tree shows and selects the initial supplier.
    void FormShow();
    bool CanSelect() const;
    void UpdateActions() override;
    // "Выбрать": the chosen suppliers to the chooser; true when the window is to close with OK.
    bool Select();
    // A double click chooses when choosing is possible.
    bool DoubleClick();
    void AddSupplier();
    void AddGroup();
    void Inform();

    QAction* ActionSelect() const { return actionSelect_; }
    QAction* ActionAddSupplier() const { return actionAddSupplier_; }
    QAction* ActionFullCollapse() const { return actionFullCollapse_; }
    QAction* ActionAddGroup() const { return actionAddGroup_; }
    QAction* ActionInform() const { return actionInform_; }

private:
    std::function<void(om::Object*)> onChosen_;
    om::Object* chosen_ = nullptr;
    QAction* actionSelect_ = nullptr;
    QAction* actionAddSupplier_ = nullptr;
    QAction* actionFullCollapse_ = nullptr;
    QAction* actionAddGroup_ = nullptr;
    QAction* actionInform_ = nullptr;
};

}  // namespace materials
