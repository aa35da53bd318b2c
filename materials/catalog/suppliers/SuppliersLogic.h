#pragma once
// The behaviour of the suppliers window (TfrmSuppliers, "Производители и поставщики"): the tree of supplier groups
// and suppliers, and for the selected supplier the materials and sortament instances it supplies, each as a list
// or as a tree of their groups; the property values of the focused object and the commentary of the focused link;
// in edit mode suppliers and groups are made, changed and deleted, and materials and instances linked and
// unlinked. The window is a thin view: it reports the focused control, the current rows and nodes and their
// selection, and shows what the hooks ask for.

#include "materials/catalog/core/CatalogTreeModel.h"
#include "materials/catalog/core/ExpressionListModel.h"
#include "materials/controls/LxCommon.h"
#include "materials/catalog/wizards/WizardUtils.h"

#include <QAction>
#include <QHash>
#include <QObject>
#include <QPersistentModelIndex>
#include <QStandardItemModel>

#include <functional>
#include <memory>
#include <vector>

namespace materials {

class TlxSearchBoxController;

// "Свойства производителей/поставщиков..." opens the window opener "propdefs.suppliers" of the space's registry
// (the property-definition manager on the suppliers' page only, editable with the request's Editable); the
// command stays disabled while none is registered.

// The panel toggles of the window, in the order of its "Вид" menu and its settings.
inline constexpr const char* kSuppliersViewToggles[] = {"ActionViewToolBar", "ActionViewStatusBar",
                                                        "ActionViewProperties", "ActionViewSelected",
                                                        "ActionShowFastSearch", "ActionViewCommentary"};

// The fast-find kind of the supplier tree.
inline constexpr int kSuppliersFindKind = 28;

// What has the focus: the supplier tree, the property grid, the materials or the instances.
enum TSuppliersFocus : int { sfOther = 0, sfSuppliers = 1, sfProperties = 2, sfMaterials = 3, sfInstances = 4 };
// The two tabs of linked objects.
enum TSuppliersTab : int { stMaterials = 0, stInstances = 1 };

class TSuppliersLogic : public QObject, public IWizardTree {
    Q_OBJECT
public:
    explicit TSuppliersLogic(TCatalogSpace& space, QObject* parent = nullptr);
    ~TSuppliersLogic() override;

    TCatalogSpace& Space() const { return space_; }
    TCatalogTreeModel& SupplierTree() { return *suppliers_; }
    TExpressionListModel& MaterialList() { return materialList_; }
    TExpressionListModel& InstanceList() { return instanceList_; }
    QStandardItemModel& MaterialTree() { return materialTree_; }
    QStandardItemModel& InstanceTree() { return instanceTree_; }
    TExpressionListModel& Properties() { return properties_; }
    // The object of a node of the material or instance tree.
    static om::Object* ObjectOfItem(const QModelIndex& index);
    QModelIndex ItemOf(QStandardItemModel& tree, const om::Object* object) const;

    QAction* Action(const QString& name) const { return actions_.value(name); }
    QList<QAction*> Actions() const { return actions_.values(); }

    // ---- what the window reports ----
    void SetFocusKind(int kind);
    int FocusKind() const { return focus_; }
    void SetSupplierNode(const QModelIndex& node);
    om::Object* CurrentTreeObject() const;
    om::Object* CurrentSupplier() const;  // none when the current tree object is a group
    void SetActiveTab(int tab);
    int ActiveTab() const { return tab_; }
    bool AsTree(int tab) const { return asTree_[tab]; }
    // The list's focused row and selected rows, the tree's current node and selected nodes.
    void SetListCurrent(int tab, int row);
    void SetListSelection(int tab, const std::vector<int>& rows);
    void SetTreeCurrent(int tab, const QModelIndex& node);
    void SetTreeSelection(int tab, const std::vector<QModelIndex>& nodes);
    // The current material (tab 0) or instance entry (tab 1): the tree's node object on the tree page, the list's
    // focused row on the list page.
    om::Object* CurrentEntry(int tab) const;
    // The object the property grid and the description follow.
    om::Object* ShownObject() const { return shown_; }
    // The link object the commentary shows; none when there is none.
    om::Object* CommentaryObject() const { return commentary_; }

    // ---- commands ----
    void SetEditMode(bool on);
    // While the window is open (from its opening to its closing) it is in the edit mode of the window the space
    // serves (the main window's) and follows its changes; its own "Режим редактирования" still switches it.
    void FollowCallerEditMode(bool open) { open ? editModeFollower_.Take() : editModeFollower_.Stop(); }
    bool IsEditMode() const { return editMode_; }
    std::function<bool()> CheckWriteAccess;
    QString EditStateText() const;
    void SetAbilityChecked(bool on);
    bool AbilityChecked() const;
    // The fast find in the supplier tree (only applicable suppliers while "Показать с учетом применяемости" is on).
    bool FastFind(TlxSearchBoxController& controller, TlxButtonType button);
    // "Свойства производителей/поставщиков...".
    void ShowPropDefs();
    // Before (false) and after (true) the object space reloads: the trees leave and take up the space's objects.
    void SetAttached(bool attached);
    void NewGroup();
    void NewSupplier();
    void UpdateSupplier();
    void InformSupplier();
    void DeleteSupplier();
    void LinkMaterials();
    void LinkInstances();
    // "Удалить связь" of the tab: asks, then unlinks what the page selects.
    void Unlink(int tab);
    // Unlinks without asking (the answer was Yes).
    void UnlinkSelected(int tab);
    void SetAsTree(int tab, bool on);
    void InformEntry(int tab);
    void FindEntry(int tab);
    void UpdateActionStates();
    // Shows the object in the supplier tree.
    void ShowObject(om::Object* object) override;
    om::Object* SelectedElement() override { return CurrentTreeObject(); }
    // Re-reads the lists and trees of linked objects (after a link changed).
    void RereadLinked();
    // Writes an edited commentary back in an edit block of its own (saved like every other change); nothing outside
    // edit mode or without changes. Before the commentary follows another link, when the edit mode goes off, when
    // the window closes and before the space reloads.
    void SaveCommentary();

    // ---- hooks of the window ----
    // Hands a reference to the main window; true when it found the object (the window then hides).
    std::function<bool(const QString& reference)> Locate;
    std::function<void(const QModelIndex&)> OnSelectSupplierNode;
    std::function<void(int tab, int row)> OnFocusListRow;
    std::function<void(int tab, const QModelIndex&)> OnSelectTreeNode;
    std::function<void(int tab)> OnClearSelection;
    std::function<void(int tab, bool asTree)> OnPageChanged;
    std::function<void()> OnShownChanged;        // property grid, description and commentary re-bind
    // The commentary frame: whether its text was edited, and writing the text back into the link object (false
    // when it could not; the frame has told why).
    std::function<bool()> CommentaryModified;
    std::function<bool()> OnSaveCommentary;
    std::function<void()> OnHide;
    std::function<bool(const QString&)> Confirm;  // a Yes/No question; unset: the message box
    std::function<void()> OnStateChanged;
    std::function<void()> OnViewChanged;         // a panel toggle changed

private:
    void MakeActions();
    QAction* Make(const char* name, const QString& caption, const QString& shortcut = {}, bool checkable = false);
    void RebuildMaterialTree();
    void RebuildInstanceTree();
    void UpdateShown();
    std::vector<om::Object*> SelectedLinked(int tab) const;
    om::Object* LinkObjectOf(int tab, om::Object* linked) const;
    void FocusEntry(int tab, om::Object* object);

    TCatalogSpace& space_;
    std::unique_ptr<TCatalogTreeModel> suppliers_;
    TExpressionListModel materialList_;
    TExpressionListModel instanceList_;
    TExpressionListModel properties_;
    QStandardItemModel materialTree_;
    QStandardItemModel instanceTree_;
    QHash<QString, QAction*> actions_;
    QPersistentModelIndex supplierNode_;
    int focus_ = sfOther;
    int tab_ = stMaterials;
    bool asTree_[2] = {false, false};
    int listRow_[2] = {-1, -1};
    std::vector<int> listSelection_[2];
    QPersistentModelIndex treeNode_[2];
    std::vector<QPersistentModelIndex> treeSelection_[2];
    bool editMode_ = false;
    om::Object* shown_ = nullptr;
    om::Object* commentary_ = nullptr;
    int deletionListener_ = 0;
    TEditModeFollower editModeFollower_{space_, [this](bool on) {
        if (on != editMode_) SetEditMode(on);
    }};
};

}  // namespace materials
