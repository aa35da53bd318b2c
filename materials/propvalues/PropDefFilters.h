#pragma once
// Named filters of property definitions: each filter is a key below the user's key "PropDefFilter" (its id the
// filter's name) listing property-definition groups; the properties frame shows only the values whose definition
// lies in one of the chosen filter's groups. The manager ("Фильтр свойств") edits them over the groups of the common
// domain; including a group with its sub-groups is done explicitly, a whole sub-tree at a time.

#include "materials/model/BusinessModel.h"

#include <QDialog>

#include <memory>
#include <utility>
#include <vector>

class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace materials {

class TCatalogSpace;

// The user's filter root "PropDefFilter", made when missing; none without a current user configuration.
TConfigKey* PropDefFilterRoot(TCatalogSpace& space, bool create = true);
// The user's filters by name, sorted case-insensitively.
std::vector<std::pair<QString, TConfigKey*>> GetPropDefFilterList(TCatalogSpace& space);

// The manager without a screen.
class TPropDefFilterLogic {
public:
    // Marks of a group node: in the filter, partly (a descendant is), or not.
    enum Mark { mkNone = 0, mkPartly = 1, mkMarked = 2 };
    struct Node {
        TPropDefGroup* Group = nullptr;
        int Parent = -1;
        std::vector<int> Children;
    };

    explicit TPropDefFilterLogic(TCatalogSpace& space);
    // Reads the filters (what the window does once it shows): the first one chosen, nothing changed yet.
    void Load();

    const std::vector<Node>& Nodes() const { return nodes_; }
    std::vector<int> Roots() const;
    QStringList FilterNames() const;
    QString Chosen() const;
    void Choose(const QString& name);
    Mark MarkOf(int node) const;
    bool Changed() const { return changed_; }

    // The name dialog's answer for a new filter / a new name; false with the warning shown when the name exists
    // (adding then chooses the existing filter).
    bool AddFilter(const QString& name);
    bool RenameFilter(const QString& name);
    void DeleteFilter();
    // Includes the node's sub-tree when the node is not marked, else excludes it.
    void Toggle(int node);
    void SelectAll(bool include);

    bool CanDelete() const { return chosen_ != nullptr; }
    bool CanUpdate() const { return chosen_ != nullptr; }
    bool CanSelect(int focusedNode) const { return focusedNode >= 0 && CanDelete(); }

private:
    void Collect(TPropDefGroup* group, int parent);
    void SetSubTree(int node, bool include);
    bool Includes(TPropDefGroup* group) const;

    TCatalogSpace& space_;
    TConfigKey* root_ = nullptr;
    TConfigKey* chosen_ = nullptr;
    std::vector<Node> nodes_;
    bool changed_ = false;
};

class TfrmPropDefFilter : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPropDefFilter(TPropDefFilterLogic& logic, QWidget* parent = nullptr);
    QTreeWidget* Tree() const { return tree_; }
    QComboBox* Names() const { return names_; }
    QAction* Action(const QString& name) const;
    void Sync();

private:
    int FocusedNode() const;
    void Fill();

    TPropDefFilterLogic& logic_;
    QTreeWidget* tree_ = nullptr;
    QComboBox* names_ = nullptr;
    std::vector<QTreeWidgetItem*> items_;
};

// The name dialog: mode 0 adding, 1 changing, 2 information; true on OK with the name as typed.
bool ExecuteFilterNameEditor(int mode, QString& name);
// The manager, modal, in one undo block: true when filters changed and it closed with OK; `filterName` is then the
// chosen filter (empty for none).
bool ExecutePropDefFilterManager(TCatalogSpace& space, QString& filterName);

}  // namespace materials
