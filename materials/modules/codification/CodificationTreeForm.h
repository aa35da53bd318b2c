#pragma once
// What the codifier (TfrmCodification) and the classifier by code (TfrmCodification2) share in their view: a window
// over its own logic, with the tree of codification groups (made again when the logic orders it anew, its current
// node reported to the logic), the status line of a completeness state in that state's colour, the logic's close
// command and state followed, and the logic started each time the window opens.

#include "materials/forms/ManagedForm.h"
#include "materials/modules/codification/Codification.h"
#include "materials/modules/core/ModuleTools.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QTreeView>

#include <memory>

namespace materials {

class TCatalogSpace;

// `TLogic` is made on the catalog space and offers the group tree (`Tree`, `SetCurrentNode`) and its hooks
// (`OnTreeReplaced`, `OnSelectNode`, `OnCollapse`), the start of a showing (`FormShow`) and the hooks of its close
// command and its state (`OnClose`, `OnStateChanged`).
template <class TLogic>
class TCodificationTreeForm : public TManagedForm {
public:
    TLogic& Logic() { return *logic_; }
    QTreeView* Tree() const { return tree_; }
    QLabel* StateLabel() const { return state_; }

protected:
    TCodificationTreeForm(TCatalogSpace& space, QWidget* parent)
        : TManagedForm(parent), logic_(std::make_unique<TLogic>(space)) {}
    // The window's status lines no longer follow the logic once the window itself is going.
    ~TCodificationTreeForm() override { logic_->OnStateChanged = nullptr; }

    // The window's status lines, read again from the logic.
    virtual void ShowState() = 0;
    // Follows the logic once the window's controls are made: its close command closes the window, its state is
    // shown now and again whenever it changes.
    void FollowLogic() {
        logic_->OnClose = [this] { close(); };
        logic_->OnStateChanged = [this] { ShowState(); };
        ShowState();
    }
    // The kept settings are restored first, then the logic starts on them.
    void DoShow() override {
        TManagedForm::DoShow();
        logic_->FormShow();
    }

    // Shows the logic's group tree and follows it: a tree made again is shown again, a node the logic selects is
    // shown, a collapse closes every branch.
    void BindTree() {
        showTree();
        logic_->OnTreeReplaced = [this] { showTree(); };
        logic_->OnSelectNode = [this](const QModelIndex& node) { ShowTreeNode(tree_, node); };
        logic_->OnCollapse = [this] { tree_->collapseAll(); };
    }
    // The status line: the completeness state's text in its colour.
    void ShowCompleteness(int state) {
        state_->setText(CodificationStateText(state));
        QPalette palette = state_->palette();
        palette.setColor(QPalette::WindowText, CodificationStateColor(state, this->palette().color(QPalette::WindowText)));
        state_->setPalette(palette);
    }

    // Shows one of the logic's models in a view of the window, which lets go of it before the logic goes.
    void ShowModel(QAbstractItemView* view, QAbstractItemModel& model) { views_.Show(view, model); }

    std::unique_ptr<TLogic> logic_;
    TLogicViews views_;
    QTreeView* tree_ = nullptr;
    QLabel* state_ = nullptr;

private:
    void showTree() {
        ShowModel(tree_, logic_->Tree());
        connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex& node) { logic_->SetCurrentNode(node); });
    }
};

}  // namespace materials
