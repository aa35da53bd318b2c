#pragma once
// Shapes and processings, the two kinds of sortament member: the member wizard ("Добавление формы",
// "Добавление обработки"), the selections "Выбор формы" and "Выбор обработки" that the sortament wizard opens,
// the warning before a sortament's shape changes under its instances and the window of the shape's links.
//
//   om::Object* shape = SelectShape(space, sortament's shape);
//   if (ConfirmShapeChange(space, sortament, oldShape, instanceIds)) ...
//   ExecuteSortamentMemberWizard(space, 0, nullptr, true, shapeGroup);   // a new shape, stored at once

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/wizards/MaterialsWizard.h"
#include "materials/catalog/wizards/TreeSelect.h"
#include "materials/forms/ManagedForm.h"

#include <QSize>
#include <QWidget>

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace materials {

// ---- the member wizard ----

// The shape or processing created, changed or shown; none when cancelled. The class is the group's leaf class.
om::Object* ExecuteSortamentMemberWizard(TCatalogSpace& space, int editMode, om::Object* member, bool makePersistent,
                                         om::Object* parentGroup);

class TfrmSortamentMemberWizard : public QWidget {
    Q_OBJECT
public:
    TfrmSortamentMemberWizard(TCatalogSpace& space, int editMode, bool shape);
    ~TfrmSortamentMemberWizard() override;

    TlxCustomWizard& Wizard() { return wizard_; }
    TAbsTreeLeafWizard* ObjectWizard() const { return objectWizard_.get(); }
    void SetObjectWizard(std::unique_ptr<TAbsTreeLeafWizard> wizard);
    QComboBox* NameEdit() const { return edName_; }
    QLabel* PartOfLabel() const { return edPartOf_; }
    QWidget* DescriptionHost() const { return pnDescription_; }
    bool IsShape() const { return shape_; }
    // Another object of the group with the typed name: the question; true when there is one.
    bool CheckNameUnique();

private:
    TCatalogSpace& space_;
    bool shape_;
    TlxCustomWizard wizard_;
    std::unique_ptr<TAbsTreeLeafWizard> objectWizard_;
    QWidget* pnMain_ = nullptr;
    QComboBox* edName_ = nullptr;
    QLabel* edPartOf_ = nullptr;
    QWidget* pnDescription_ = nullptr;
};

// ---- the selections ----

class TSortamentMemberSelectLogic : public TTreeSelectLogic {
    Q_OBJECT
public:
    // Shape: "Shape" and its groups; otherwise "Processing".
    TSortamentMemberSelectLogic(TCatalogSpace& space, bool shape, QObject* parent = nullptr);
    void FormShow();
    void UpdateActions() override;
    bool Select();
    // A new member of the focused group (the focused member's group), stored at once and selected.
    void AddMember();
    void AddGroup();

    bool IsShape() const { return shape_; }
    om::Object* Initial = nullptr;
    om::Object* Result() const { return result_; }
    QAction* ActionSelect() const { return actionSelect_; }
    QAction* ActionAddMember() const { return actionAddMember_; }
    QAction* ActionAddGroup() const { return actionAddGroup_; }
    QAction* ActionFullCollapse() const { return actionFullCollapse_; }

private:
    bool shape_;
    om::Object* result_ = nullptr;
    QAction* actionSelect_ = nullptr;
    QAction* actionAddMember_ = nullptr;
    QAction* actionAddGroup_ = nullptr;
    QAction* actionFullCollapse_ = nullptr;
};

class TfrmSortamentMemberSelect : public TfrmTreeSelect {
    Q_OBJECT
public:
    TfrmSortamentMemberSelect(TCatalogSpace& space, bool shape, QWidget* parent = nullptr);
    TSortamentMemberSelectLogic& Logic() const { return static_cast<TSortamentMemberSelectLogic&>(BaseLogic()); }

protected:
    void FormShow() override { Logic().FormShow(); }
};

om::Object* SelectShape(TCatalogSpace& space, om::Object* current);
om::Object* SelectProcessing(TCatalogSpace& space, om::Object* current);

// ---- the shape-change warning and the shape's links ----

// The sortament instances of the ids (loaded when needed), in memory.
std::vector<om::Object*> SortamentExOfIds(TCatalogSpace& space, const std::vector<qint64>& ids);

class TfrmSortWizardYesNoMore : public TManagedForm {
    Q_OBJECT
public:
    TfrmSortWizardYesNoMore(TCatalogSpace& space, om::Object* sortament, om::Object* shape, std::vector<qint64> ids,
                            QWidget* parent = nullptr);
    QPushButton* YesButton() const { return btnYes_; }
    QPushButton* NoButton() const { return btnNo_; }
    QPushButton* MoreButton() const { return btnMore_; }
    // "Подробнее": the links window of the shape for these instances; the warning stays open.
    void More();

private:
    TCatalogSpace& space_;
    om::Object* sortament_;
    om::Object* shape_;
    std::vector<qint64> ids_;
    QPushButton* btnYes_ = nullptr;
    QPushButton* btnNo_ = nullptr;
    QPushButton* btnMore_ = nullptr;
};

// True when the user answers "&Да".
bool ConfirmShapeChange(TCatalogSpace& space, om::Object* sortament, om::Object* shape, const std::vector<qint64>& ids);

// A node of the links window: a header ("Участвует в ..."), a document, a material link or an instance.
struct TShapeDependentNode {
    QString Text;
    om::Object* Object = nullptr;  // none for a header
    bool Header = false;
    std::vector<TShapeDependentNode> Children;
};
// The two headers of the shape's links among the given instances, each left out when it has no children; a
// document without children is left out too.
std::vector<TShapeDependentNode> ShapeDependentTree(TCatalogSpace& space, om::Object* shape,
                                                     const std::vector<om::Object*>& instances);

class TfrmShapeDependents : public TManagedForm {
    Q_OBJECT
public:
    TfrmShapeDependents(TCatalogSpace& space, om::Object* shape, om::Object* sortament,
                        const std::vector<om::Object*>& instances, QWidget* parent = nullptr);
    QTreeWidget* Tree() const { return tree_; }
    QAction* ActionInform() const { return actionInform_; }
    om::Object* FocusedObject() const;
    void UpdateActions();
    void Inform();

private:
    TCatalogSpace& space_;
    QTreeWidget* tree_ = nullptr;
    QAction* actionInform_ = nullptr;
    QAction* actionCollapseAll_ = nullptr;
    QAction* actionExpandAll_ = nullptr;
};

void ShowShapeDependents(TCatalogSpace& space, om::Object* shape, om::Object* sortament,
                         const std::vector<om::Object*>& instances);

}  // namespace materials
