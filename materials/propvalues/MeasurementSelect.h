#pragma once
// The choice of a measurement unit ("Выбор единицы измерения"): the units catalogue as a tree of entities (their
// sub-entities first, then their units by designation), or one entity's alone; only a unit can be chosen.
//
//   om::Object* unit = SelectMeasurementUnit(space, current, entity);   // `current` when cancelled

#include "materials/catalog/core/CatalogTreeModel.h"

#include <QDialog>
#include <QPersistentModelIndex>

#include <memory>

class QAction;
class QPushButton;
class QTreeView;

namespace materials {

// The tree of entities and units; with an entity its node alone is the root.
TTreeDescription MeasurementUnitTreeDescription(om::Object* entity);

class TMeasurementSelectLogic {
public:
    TMeasurementSelectLogic(TCatalogSpace& space, om::Object* currentUnit, om::Object* entity);

    TCatalogTreeModel& Tree() { return *tree_; }
    // The node of the current unit under the node of its entity; invalid when the tree does not show it.
    QModelIndex InitialSelection();
    void Select(const QModelIndex& index) { selected_ = index; }
    bool CanSelect() const;
    om::Object* Selected() const;
    om::Object* CurrentUnit() const { return current_; }

private:
    std::unique_ptr<TCatalogTreeModel> tree_;
    om::Object* current_;
    om::Object* entity_;
    QPersistentModelIndex selected_;
};

class TfrmMeasurementSelect : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMeasurementSelect(TMeasurementSelectLogic& logic, QWidget* parent = nullptr);
    QTreeView* TreeView() const { return tree_; }
    QPushButton* SelectButton() const { return btnSelect_; }
    QAction* SelectAction() const { return select_; }

private:
    void Refresh();

    TMeasurementSelectLogic& logic_;
    QTreeView* tree_ = nullptr;
    QPushButton* btnSelect_ = nullptr;
    QAction* select_ = nullptr;
};

om::Object* SelectMeasurementUnit(TCatalogSpace& space, om::Object* currentUnit, om::Object* entity = nullptr);

}  // namespace materials
