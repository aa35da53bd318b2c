#pragma once
// The behaviour of the supplier selection window (TfrmSupplierSelect): the supplier tree, which commands the
// selection allows, the choice (one supplier, or with a chooser several, also one press after another with
// continued input) and the new suppliers and groups made on the spot. The window shows it and reports the tree's
// current node and selection.

#include "materials/catalog/CatalogTreeModel.h"
#include "materials/catalog/WizardUtils.h"
#include "materials/controls/LxCommon.h"

#include <QAction>
#include <QObject>
#include <QPersistentModelIndex>

#include <functional>
#include <memory>
#include <vector>

namespace materials {

class TlxSearchBoxController;

class TSupplierSelectLogic : public QObject, public IWizardTree {
    Q_OBJECT
public:
    explicit TSupplierSelectLogic(TCatalogSpace& space, QObject* parent = nullptr);
    ~TSupplierSelectLogic() override;

    TCatalogSpace& Space() const { return space_; }
    TCatalogTreeModel& Tree() { return *tree_; }

    // With a chooser several suppliers may be chosen, each passed to it at once.
    void SetChooser(std::function<void(om::Object*)> onSupplierChosen) { onChosen_ = std::move(onSupplierChosen); }
    bool MultiSelect() const { return bool(onChosen_); }
    om::Object* InitialSupplier = nullptr;
    om::Object* ChosenSupplier() const { return chosen_; }
    // "Непрерывный ввод": a choice keeps the window open.
    bool ContinuedSelect = false;

    // The tree's current node and its selected nodes, in the order they were selected.
    void SetCurrent(const QModelIndex& node);
    void SetSelection(const std::vector<QModelIndex>& nodes);
    om::Object* CurrentElement() const;

    // The window is shown: the tree shows and selects the initial supplier.
    void FormShow();
    bool CanSelect() const;
    void UpdateActions();
    // "Выбрать": the chosen suppliers to the chooser; true when the window is to close with OK.
    bool Select();
    // A double click chooses when choosing is possible.
    bool DoubleClick();
    void AddSupplier();
    void AddGroup();
    void Inform();
    void FullCollapse();
    // Fast find over supplier groups and suppliers by name (kind 28) with the search box's method and text.
    bool FastFind(TlxSearchBoxController& controller, TlxButtonType button);

    QAction* ActionSelect() const { return actionSelect_; }
    QAction* ActionAddSupplier() const { return actionAddSupplier_; }
    QAction* ActionFullCollapse() const { return actionFullCollapse_; }
    QAction* ActionAddGroup() const { return actionAddGroup_; }
    QAction* ActionInform() const { return actionInform_; }

    // IWizardTree: what the new supplier and group go under, and where they are shown afterwards.
    om::Object* SelectedElement() override { return CurrentElement(); }
    void ShowObject(om::Object* object) override;

    // Hooks of the window.
    std::function<void(const QModelIndex&)> OnSelectNode;  // the tree shows and selects the node
    std::function<void()> OnCollapse;                        // the tree collapses completely
    std::function<void()> OnAccept;                          // the window closes with OK

private:
    TCatalogSpace& space_;
    std::unique_ptr<TCatalogTreeModel> tree_;
    std::function<void(om::Object*)> onChosen_;
    om::Object* chosen_ = nullptr;
    QPersistentModelIndex current_;
    std::vector<QPersistentModelIndex> selection_;
    QAction* actionSelect_ = nullptr;
    QAction* actionAddSupplier_ = nullptr;
    QAction* actionFullCollapse_ = nullptr;
    QAction* actionAddGroup_ = nullptr;
    QAction* actionInform_ = nullptr;
};

}  // namespace materials
