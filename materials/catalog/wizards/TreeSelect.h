#pragma once
// What the catalog's selection dialogs over one tree share (group, material, document and sortament-instance
// selection): the logic keeps the tree model, its current node and its selected nodes in the order they were
// selected, shows objects in the tree, runs the fast find of its kind and collapses; the window is a toolbar with
// the search box, the tree and the button row "Выбрать" "Закрыть" "Справка" with "Непрерывный ввод".
//
//   class TGroupSelectLogic : public TTreeSelectLogic { ... UpdateActions() override ... };
//   TfrmTreeSelect window(std::make_unique<TGroupSelectLogic>(...), "frmGroupSelect", 703);
//   window.AddCommands({logic.ActionSelect(), nullptr, logic.ActionInsert()});   // nullptr: a separator

#include "materials/catalog/core/CatalogTreeModel.h"
#include "materials/catalog/search/FastFind.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/forms/ManagedForm.h"

#include <QAction>
#include <QObject>
#include <QPersistentModelIndex>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QHBoxLayout;
class QPushButton;
class QToolBar;
class QTreeView;
class QVBoxLayout;

namespace materials {

class TResourceString;
class TlxSearchBoxBarManager;
class TlxSearchBoxController;

class TTreeSelectLogic : public QObject, public IWizardTree {
    Q_OBJECT
public:
    TTreeSelectLogic(TCatalogSpace& space, TTreeDescription description, QObject* parent = nullptr);
    ~TTreeSelectLogic() override;

    TCatalogSpace& Space() const { return space_; }
    TCatalogTreeModel& Tree() { return *tree_; }

    void SetCurrent(const QModelIndex& node);
    void SetSelection(const std::vector<QModelIndex>& nodes);
    QModelIndex CurrentNode() const { return current_; }
    om::Object* CurrentElement() const;
    // The objects of the selected nodes in the order they were selected; the current one when none is selected.
    std::vector<om::Object*> SelectedElements() const;
    // "Непрерывный ввод": a choice keeps the window open.
    bool ContinuedSelect = false;

    // Every command's state, after each selection change and command.
    virtual void UpdateActions() = 0;
    // The fast find of the tree with its kind and filter; true when a node was selected.
    bool FastFind(TlxSearchBoxController& controller, TlxButtonType button);
    int FindKind = -1;
    TFastFindFilter FindFilter = 0;
    void FullCollapse();

    // IWizardTree: what new objects go under, and where they are shown afterwards.
    om::Object* SelectedElement() override { return CurrentElement(); }
    void ShowObject(om::Object* object) override;
    // The node of an object, its path expanded; invalid when the tree has none.
    virtual QModelIndex LocateNode(om::Object* object);

    // Hooks of the window.
    std::function<void(const QModelIndex&)> OnSelectNode;  // the tree shows and selects the node
    std::function<void()> OnCollapse;                        // the tree clears its selection and collapses
    std::function<void()> OnAccept;                          // the window closes with OK

protected:
    // An action of the dialog: caption through the localizer's section, hint, shortcut.
    QAction* MakeAction(const char* name, const QString& caption, const QString& section, const QString& shortcut);
    QAction* MakeAction(const char* name, const TResourceString& caption, const QString& shortcut);
    void SelectNodeNow(const QModelIndex& node);

    TCatalogSpace& space_;
    std::unique_ptr<TCatalogTreeModel> tree_;
    QPersistentModelIndex current_;
    std::vector<QPersistentModelIndex> selection_;
};

class TfrmTreeSelect : public TManagedForm {
    Q_OBJECT
public:
    // The window owns the logic.
    TfrmTreeSelect(std::unique_ptr<TTreeSelectLogic> logic, const QString& objectName, int helpContext,
                   QWidget* parent = nullptr);
    ~TfrmTreeSelect() override;

    // The commands of the toolbar and of the tree's context menu, in order (nullptr: a separator); their shortcuts
    // act in the whole window.
    void AddCommands(const QList<QAction*>& actions);
    // The button "Вы&брать" follows the action; a double click triggers it when enabled.
    void SetSelectAction(QAction* action);
    // The search box: "Найти", the name contains the text, previous and next only.
    void SetSearchCaption(const QString& caption);
    void SetMultiSelect(bool on);

    TTreeSelectLogic& BaseLogic() const { return logic_; }
    QTreeView* Tree() const { return btv_; }
    QCheckBox* ContinuedSelectBox() const { return cbContinuedSelect_; }
    QPushButton* SelectButton() const { return btnSelect_; }
    QPushButton* CancelButton() const { return btnCancel_; }
    QToolBar* ToolBar() const { return toolBar_; }
    TlxSearchBoxBarManager* SearchBox() const { return searchBox_; }
    // Where a dialog puts a panel of its own between the tree and the buttons.
    QVBoxLayout* Body() const { return body_; }

protected:
    void DoShow() override;
    // The dialog's own show step, after the tree is made present (locating the element to focus).
    virtual void FormShow() {}

private:
    void TreeChanged();

    std::unique_ptr<TTreeSelectLogic> owned_;
    TTreeSelectLogic& logic_;
    QAction* select_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QTreeView* btv_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QPushButton* btnSelect_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QPushButton* btnHelp_ = nullptr;
    QCheckBox* cbContinuedSelect_ = nullptr;
    TlxSearchBoxBarManager* searchBox_ = nullptr;
};

}  // namespace materials
