#pragma once
// The choice of the measured entity of a numeric property ("Выбор измеряемой сущности"): the tree of the units
// catalogue's entities by caption, every level expanded, the current entity selected along its parents.
//
//   om::Object* entity = SelectMeasurementEntity(space, current);   // none when cancelled

#include "materials/catalog/core/CatalogTreeModel.h"

#include <QDialog>
#include <QModelIndex>

#include <memory>

class QPushButton;
class QTreeView;

namespace materials {

// The tree of entities: roots without a parent, children by caption, the node text the caption.
TTreeDescription MeasurementEntityTreeDescription();

class TMEntitySelectLogic {
public:
    TMEntitySelectLogic(TCatalogSpace& space, om::Object* current);

    TCatalogTreeModel& Tree() { return *tree_; }
    // The node selected on showing: the current entity found level by level from its root (nothing when a level is
    // missing), a root entity's first node, or the first node without a current entity.
    QModelIndex InitialSelection();
    void Select(const QModelIndex& index) { selected_ = index; }
    bool CanSelect() const;
    om::Object* Selected() const;

private:
    std::unique_ptr<TCatalogTreeModel> tree_;
    om::Object* current_;
    QPersistentModelIndex selected_;
};

class TfrmMEntitySelect : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMEntitySelect(TMEntitySelectLogic& logic, QWidget* parent = nullptr);
    QTreeView* TreeView() const { return tree_; }
    QPushButton* SelectButton() const { return btnSelect_; }

private:
    void Refresh();

    TMEntitySelectLogic& logic_;
    QTreeView* tree_ = nullptr;
    QPushButton* btnSelect_ = nullptr;
};

om::Object* SelectMeasurementEntity(TCatalogSpace& space, om::Object* current);

}  // namespace materials
