#pragma once
// The behaviour of the classifier of materials by code (TfrmCodification2, "Классификатор материалов по коду"): the
// tree of codification groups, the coded objects of the current group, the completeness state and the path of the
// selection, the start from a code ("C" + code) or from an object's location ("L" + location), and the choice of
// objects for a caller. It changes nothing in the codification.

#include "materials/catalog/core/CatalogTreeModel.h"
#include "materials/catalog/core/ExpressionListModel.h"

#include <QAction>
#include <QObject>
#include <QPersistentModelIndex>

#include <functional>
#include <memory>
#include <vector>

namespace materials {

class TCodeClassifierLogic : public QObject {
    Q_OBJECT
public:
    explicit TCodeClassifierLogic(TCatalogSpace& space, QObject* parent = nullptr);
    ~TCodeClassifierLogic() override;

    TCatalogSpace& Space() const { return space_; }
    TCatalogTreeModel& Tree() { return *tree_; }
    TExpressionListModel& Objects() { return objects_; }

    // A run: choosing or browsing, the start text, and the caller's way to show an object's location in the
    // catalog (none: "Показать объект в справочнике" stays disabled). The chosen flag is cleared.
    void Prepare(bool selectMode, const QString& startText, std::function<bool(const QString&)> showInCatalog);
    bool SelectMode() const { return selectMode_; }
    // The window is shown: the start text selects its group and object.
    void FormShow();
    // The window closes: without a choice the result is emptied.
    void FormClose();
    const std::vector<om::Object*>& Result() const { return result_; }
    bool Chosen() const { return chosen_; }

    // The tree's current node and the grid's focused and selected rows, as the window reports them.
    void SetCurrentNode(const QModelIndex& node);
    void SetFocusedRow(int row);
    void SetSelectedRows(const std::vector<int>& rows);
    om::Object* CurrentGroup() const { return group_; }
    om::Object* FocusedObject() const;

    // The completeness state of the focused object's codification object (0 without one), and the path of the
    // selection: the names of the group and its parents from the root, then the focused object's name.
    int FocusedState() const;
    QString PathText() const;

    void SetOrderByCode(bool byCode);
    bool OrderByCode() const { return orderByCode_; }
    void UpdateActions();
    // A double click on the grid: "Выбрать" when enabled, else "Показать объект в справочнике" when enabled.
    void DoubleClick();

    QAction* ActionSelect() const { return actionSelect_; }
    QAction* ActionShowObject() const { return actionShowObject_; }
    QAction* ActionInformObj() const { return actionInform_; }
    QAction* ActionAddToSelected() const { return actionAddToSelected_; }
    QAction* ActionSortByName() const { return actionSortByName_; }
    QAction* ActionSortByCode() const { return actionSortByCode_; }
    QAction* ActionCollapse() const { return actionCollapse_; }
    QAction* ActionExit() const { return actionExit_; }

    // Hooks of the window.
    std::function<void(const QModelIndex&)> OnSelectNode;  // the tree shows and selects the node
    std::function<void(int)> OnFocusRow;                    // the grid focuses the row (-1: none) and takes the focus
    std::function<void()> OnTreeReplaced;                   // the tree model was made again (another ordering)
    std::function<void()> OnCollapse;
    std::function<void()> OnClose;
    std::function<void()> OnStateChanged;                   // the status texts must be read again

private:
    void ShowGroup(om::Object* group);
    void Choose();
    void ShowInCatalog();
    void AddToFavorites();
    void Inform();

    TCatalogSpace& space_;
    std::unique_ptr<TCatalogTreeModel> tree_;
    TExpressionListModel objects_;
    bool orderByCode_ = true;
    bool selectMode_ = false;
    bool chosen_ = false;
    QString startText_;
    std::function<bool(const QString&)> showInCatalog_;
    om::Object* group_ = nullptr;
    int focusedRow_ = -1;
    std::vector<int> selectedRows_;
    std::vector<om::Object*> result_;
    int deletionListener_ = 0;

    QAction* actionSelect_ = nullptr;
    QAction* actionShowObject_ = nullptr;
    QAction* actionInform_ = nullptr;
    QAction* actionAddToSelected_ = nullptr;
    QAction* actionSortByName_ = nullptr;
    QAction* actionSortByCode_ = nullptr;
    QAction* actionCollapse_ = nullptr;
    QAction* actionExit_ = nullptr;
};

}  // namespace materials
