#pragma once
// The two pickers of a classifier object's catalog counterpart:
// - the sortament-instance picker "Выбор экземпляра сортамента": the typo-sizes of one sortament material beside
//   their instances (the typo-size and instance frames with the window's own action lists), where instances can be
//   changed and deleted too; the instance frame's "Выбрать" hands the instance to the window through the form
//   manager's object chooser;
// - the prototype picker "Выбор материала / сортамента" of a classifier leaf: the material groups with their
//   materials and, unless the leaf is a material ("MATERIAL"), each material's sortaments, whose instance is then
//   chosen in the instance picker. Leaving without a choice keeps the leaf's prototype.
//
//   om::Object* instance = ExecuteSelectSortamentEx(space, pair, true, leafPrototype);   // none when left
//   om::Object* prototype = ExecuteLegacySelectPrototype(space, leaf);                   // the old one when left

#include "materials/catalog/core/ExpressionListModel.h"
#include "materials/catalog/sortament/SortamentExFrameLogic.h"
#include "materials/catalog/wizards/TreeSelect.h"
#include "materials/catalog/sortament/TypoSizeFrameLogic.h"
#include "materials/forms/FormInterfaces.h"

#include <QList>

#include <functional>

class QLabel;
class QTabWidget;
class QTableView;

namespace materials {

class TlxLocator;

// ---- the sortament-instance picker ----

class TSelectSortamentExLogic : public QObject {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 310;

    // A preselected instance of another sortament material is dropped.
    TSelectSortamentExLogic(TCatalogSpace& space, om::Object* sortamentMaterial, bool editMode, om::Object* instance,
                            QObject* parent = nullptr);
    ~TSelectSortamentExLogic() override;

    TCatalogSpace& Space() const { return space_; }
    om::Object* SortamentMaterial() const { return pair_; }
    om::Object* Preselected() const { return preselected_; }
    om::Object* Result() const { return result_; }
    bool EditMode() const { return editMode_; }
    // The texts of the top panel: "material.nameAndDocument" and "sortament.nameAndDocument".
    QString MaterialText() const;
    QString SortamentText() const;

    TTypoSizeFrameLogic& TypoSizes() { return typoSizes_; }
    TSortamentExFrameLogic& Instances() { return instances_; }
    // "Размеры": the property values of the focused typo-size.
    TExpressionListModel& Sizes() { return sizes_; }
    // The window's lists handed to the frames: the typo-sizes' four and the instances' eight, by position.
    const QList<QAction*>& TypoSizeActions() const { return typoSizeActions_; }
    const QList<QAction*>& InstanceActions() const { return instanceActions_; }
    // The instance frame's "Выбрать" (position 7), which the default button follows.
    QAction* ChooseAction() const { return instanceActions_.value(7); }

    // Which grid has the focus: the typo-sizes or the instances.
    void SetTypoSizesActive();
    void SetInstancesActive();
    // The first tick after the window is shown: the preselected instance's typo-size focused, then the instance.
    void AfterShow();
    // The object chooser: the object is the result and the window closes.
    bool Choose(om::Object* object);

    // The window closes with the result.
    std::function<void()> OnAccept;

private:
    TCatalogSpace& space_;
    om::Object* pair_;
    om::Object* preselected_ = nullptr;
    om::Object* result_ = nullptr;
    bool editMode_;
    TTypoSizeFrameLogic typoSizes_;
    TSortamentExFrameLogic instances_;
    TExpressionListModel sizes_;
    QList<QAction*> typoSizeActions_;
    QList<QAction*> instanceActions_;
    int deletionListener_ = 0;
};

class TfrmSelectSortamentEx : public TManagedForm, public IObjectChooser {
    Q_OBJECT
public:
    TfrmSelectSortamentEx(TCatalogSpace& space, om::Object* sortamentMaterial, bool editMode, om::Object* instance,
                          QWidget* parent = nullptr);
    ~TfrmSelectSortamentEx() override;

    TSelectSortamentExLogic& Logic() { return logic_; }
    QTableView* TypoSizeGrid() const { return typoSizeGrid_; }
    QTableView* InstanceGrid() const { return instanceGrid_; }
    QTableView* SizesGrid() const { return sizesGrid_; }
    QPushButton* ChooseButton() const { return btnChoose_; }
    QPushButton* ExitButton() const { return btnExit_; }

    // The first tick after the window is shown (a timer of 100 ms): the preselected instance focused.
    void AfterShow();

    bool ChooseLocation(const QString&) override { return true; }
    bool ChooseObject(om::Object* object) override { return logic_.Choose(object); }

protected:
    void DoShow() override;

private:
    void ShowCurrentInstance();
    // The grids' current rows follow the frames' focused typo-size and current instance.
    void ShowFocused();
    // The instance rows as high as the current instance's designation needs.
    void FitRows();
    TSelectSortamentExLogic logic_;
    TlxLocator* locator_ = nullptr;
    QTableView* typoSizeGrid_ = nullptr;
    QTableView* instanceGrid_ = nullptr;
    QTableView* sizesGrid_ = nullptr;
    QPushButton* btnChoose_ = nullptr;
    QPushButton* btnExit_ = nullptr;
};

// The instance chosen in the picker of the sortament material; none when the window was left otherwise.
om::Object* ExecuteSelectSortamentEx(TCatalogSpace& space, om::Object* sortamentMaterial, bool editMode,
                                     om::Object* instance);

// ---- the prototype picker ----

class TLegacySelectPrototypeLogic : public TTreeSelectLogic {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 309;

    TLegacySelectPrototypeLogic(TCatalogSpace& space, om::Object& leaf, QObject* parent = nullptr);

    om::Object& Leaf() const { return leaf_; }
    // The leaf's class id is "MATERIAL" (in any case): materials only, no sortaments below them.
    bool MaterialMode() const { return materialMode_; }
    // The leaf's prototype until something is chosen.
    om::Object* Result() const { return result_; }
    // Found on the selected node's path: its material, and the sortament of its sortament-material node.
    om::Object* FoundMaterial() const { return material_; }
    om::Object* FoundSortament() const { return sortament_; }

    // The selection's state: "Вы&брать" with a material in material mode, else with both.
    void UpdateActions() override;
    // The first tick after the window is shown: the prototype located in the tree; an instance opens the instance
    // picker at once.
    void AfterShow();
    void Select();
    // "Избранное...": a favourite of the leaf's kinds becomes the result; the window closes in every case.
    void Favourites();
    void Inform();
    // A sortament material is found below its material; others by their group path.
    QModelIndex LocateNode(om::Object* object) override;

    QAction* ActionSelect() const { return actionSelect_; }
    QAction* ActionCollapse() const { return actionCollapse_; }
    QAction* ActionSelected() const { return actionSelected_; }
    QAction* ActionInform() const { return actionInform_; }
    QAction* ActionExit() const { return actionExit_; }

    // The instance picker (ExecuteSelectSortamentEx unless replaced) and the favourites' modal choice (a reference
    // text; SelectFromFavorites unless replaced).
    std::function<om::Object*(om::Object* sortamentMaterial, om::Object* preselected)> SelectInstance;
    std::function<QString()> ChooseFavourite;
    // The window closes without a result of its own (leaving keeps the result).
    std::function<void()> OnExit;

private:
    om::Object* PreselectedInstance() const;
    void Close(om::Object* result);
    void SaveChanges();

    om::Object& leaf_;
    bool materialMode_;
    om::Object* result_;
    om::Object* material_ = nullptr;
    om::Object* sortament_ = nullptr;
    QAction* actionSelect_ = nullptr;
    QAction* actionCollapse_ = nullptr;
    QAction* actionSelected_ = nullptr;
    QAction* actionInform_ = nullptr;
    QAction* actionExit_ = nullptr;
};

class TfrmLegacySelectPrototype : public TfrmTreeSelect {
    Q_OBJECT
public:
    TfrmLegacySelectPrototype(TCatalogSpace& space, om::Object& leaf, QWidget* parent = nullptr);
    TLegacySelectPrototypeLogic& Logic() const { return static_cast<TLegacySelectPrototypeLogic&>(BaseLogic()); }

protected:
    void FormShow() override;
};

// The leaf's new prototype; its old one when the user leaves without choosing.
om::Object* ExecuteLegacySelectPrototype(TCatalogSpace& space, om::Object& leaf);

}  // namespace materials
