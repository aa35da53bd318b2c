#pragma once
// Contexts of property values: the context manager ("Контексты"; browse, create, change, move, delete, choose), the
// context wizard, the window of the values that use a context (with re-assignment to another context) and the
// deletion of a context with a check of the values that use it.
//
//   ShowContextManager(space, editable);
//   TContext* chosen = SelectContext(space, current, editable);   // `current` when cancelled

#include "materials/catalog/core/CatalogTreeModel.h"
#include "materials/catalog/core/ExpressionListModel.h"

#include <QDialog>
#include <QPersistentModelIndex>

#include <functional>
#include <memory>

class QAction;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolBar;
class QTreeView;

namespace materials {

class TfrmDescriptionEditor;
class TlxSearchBoxBarManager;

TTreeDescription ContextTreeDescription();

class TContextManagerLogic : public QObject {
    Q_OBJECT
public:
    TContextManagerLogic(TCatalogSpace& space, bool editable, bool selectionMode, om::Object* current);
    ~TContextManagerLogic() override;

    TCatalogSpace& Space() const { return space_; }
    TCatalogTreeModel& Tree() { return *tree_; }
    bool Editable() const { return editable_; }
    bool SelectionMode() const { return selectionMode_; }
    QAction* Action(const QString& name) const;
    QList<QAction*> Actions() const { return actions_; }

    void Select(const QModelIndex& node);
    om::Object* Selected() const;
    om::Object* CutObject() const { return cut_; }
    // The context chosen with "Выбрать" (never a group).
    TContext* Chosen() const { return chosen_; }
    bool SelectionFlag() const { return selectionFlag_; }
    // The node of the context given on opening (its groups loaded); invalid when the tree does not show it.
    QModelIndex Locate(om::Object* object);
    void UpdateActions();
    bool CanPaste() const;

    // The handlers.
    void NewGroup();
    void NewContext();
    void Update();
    void Inform();
    void Delete();
    void SelectContextNow();
    void ContextObjects();
    void Cut();
    void Paste();
    // A double click: choose in selection mode, else change when editable, else inform.
    void DoubleClick();

    std::function<void(const QModelIndex&)> OnSelectNode;
    std::function<void()> OnClose;

private:
    QAction* Make(const char* name, const QString& caption, const char* shortcut, void (TContextManagerLogic::*handler)());
    om::Object* GroupOfSelection() const;
    void ShowObject(om::Object* object);

    TCatalogSpace& space_;
    std::unique_ptr<TCatalogTreeModel> tree_;
    bool editable_;
    bool selectionMode_;
    QPersistentModelIndex selected_;
    om::Object* cut_ = nullptr;
    TContext* chosen_ = nullptr;
    bool selectionFlag_ = false;
    QList<QAction*> actions_;
    int deletionListener_ = 0;
};

class TfrmContextManager : public QDialog {
    Q_OBJECT
public:
    explicit TfrmContextManager(TContextManagerLogic& logic, om::Object* current, QWidget* parent = nullptr);
    QTreeView* TreeView() const { return tree_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    QToolBar* SearchBar() const { return barSearch_; }
    TfrmDescriptionEditor* Description() const { return description_; }
    void Sync();
    // Closing an editable manager without the choice asks before the changes are dropped.
    void reject() override;

private:
    TContextManagerLogic& logic_;
    QTreeView* tree_ = nullptr;
    QToolBar* barSearch_ = nullptr;
    TlxSearchBoxBarManager* searchBox_ = nullptr;
    TfrmDescriptionEditor* description_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

void ShowContextManager(TCatalogSpace& space, bool editable);
TContext* SelectContext(TCatalogSpace& space, TContext* current, bool editable);
// Mode 0 adds a context to `group`, 1 changes `context`, any other shows it; the context, or none when cancelled.
TContext* ExecuteContextWizard(TCatalogSpace& space, int mode, TContext* context, om::Object* group, bool makePersistent);

// The values that use a context: those of objects and those of pairs of objects (assemblies).
class TContextPropertiesLogic {
public:
    TContextPropertiesLogic(TCatalogSpace& space, TContext* context, bool editable);
    TExpressionListModel& Objects() { return objects_; }
    TExpressionListModel& Pairs() { return pairs_; }
    TContext* Context() const { return context_; }
    bool Editable() const { return editable_; }
    // Gives every value of the list the chosen context (the manager, not editable); false when none was chosen or it
    // is the same.
    bool Reassign(const std::vector<om::Object*>& values, om::Object* focused);
    void Edit(om::Object* value);

private:
    TCatalogSpace& space_;
    TContext* context_;
    bool editable_;
    TExpressionListModel objects_;
    TExpressionListModel pairs_;
};

class TfrmContextProperties : public QDialog {
    Q_OBJECT
public:
    TfrmContextProperties(TContextPropertiesLogic& logic, QWidget* parent = nullptr);
    QTabWidget* Tabs() const { return tabs_; }
    QTableView* ObjectGrid() const { return objectGrid_; }
    QTableView* PairGrid() const { return pairGrid_; }
    QAction* EditAction() const { return edit_; }
    QAction* ReassignAction() const { return reassign_; }
    void Sync();

private:
    QTableView* CurrentGrid() const;
    std::vector<om::Object*> SelectedValues(QTableView* grid) const;

    TContextPropertiesLogic& logic_;
    QTabWidget* tabs_ = nullptr;
    QTableView* objectGrid_ = nullptr;
    QTableView* pairGrid_ = nullptr;
    QAction* edit_ = nullptr;
    QAction* reassign_ = nullptr;
};

void ShowContextProperties(TCatalogSpace& space, bool editable, TContext* context);
// Deletes a context after asking; with values using it, after showing them (they stay and lose the context).
bool DeleteContextWithCheck(TCatalogSpace& space, TContext* context);

}  // namespace materials
