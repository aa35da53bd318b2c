#pragma once
// The behaviour of the catalog's main window (TfrmClient): the six catalog trees on tabs, the current object and
// the views that follow it, the edit mode, the actions with their visibility and enabling, the pending cut and
// paste, navigation to saved-object references, the interactive selection that automation clients ask for, the
// window's two private messages (queued events here) and its stored settings. The widget is a thin view over it.

#include "materials/catalog/classifier/ClassifierEditors.h"
#include "materials/catalog/core/CatalogReference.h"
#include "materials/catalog/core/CatalogTreeModel.h"
#include "materials/catalog/core/ExpressionListModel.h"
#include "materials/catalog/core/PropertiesPanel.h"
#include "materials/catalog/sortament/SortamentExFrameLogic.h"
#include "materials/catalog/sortament/TypoSizeFrameLogic.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/controls/LxCommon.h"

#include <QAction>
#include <QHash>
#include <QObject>
#include <QPersistentModelIndex>

class QComboBox;
class QToolBar;
class QTableView;

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace materials {

class TCustomRegistry;
class TlxSearchBoxController;

// Tabs of the tree stack, in their order.
enum TMainTab : int { mtMaterial = 0, mtSortament, mtProcessing, mtShape, mtGost, mtLegacy, mtCount };

// Kinds of the focused control.
enum TActiveControlKind : int {
    ackOther = 0,
    ackMaterialTree = 1,
    ackGostTree = 2,
    ackSortamentTree = 3,
    ackShapeTree = 4,
    ackProcessingTree = 5,
    ackLegacyTree = 6,
    ackLegacyGrid = 7,
    ackTypoSizes = 8,
    ackSortamentEx = 9,
    ackProperties = 10,
    ackSummary = 11,
    ackDefinedSizes = 12,  // the "Размеры" tab of the typo-size
};

// The private messages of the main window, delivered as queued events.
inline constexpr int kMsgNavigate = 0x5F8;  // a saved-object reference to show
inline constexpr int kMsgRepaintTree = 0x5F9;  // repaint the active tree

// The text returned in place of a reference when a selection is refused.
inline constexpr char16_t kBusyMarker[] = u"{AE3141A8-FE1F-5020-82A2-A536D9D3431F}";

// What the panels of the window show; the widget follows it.
struct TMainPanels {
    bool Prototype = false;       // the mapped-object row (classifier tab only)
    bool TypoSizes = true;        // pnTSV
    bool SortamentEx = true;      // pcSortamentEx with its splitter
    bool LegacyBox = false;       // the classifier group box
    bool Summary = true;          // the summary grid with its splitter
    bool Substitutes = false;     // the substitutes box
    bool AdditionalInfo = true;   // the tab "Дополнительная информация"
    bool Properties = true;       // pcProperties with its splitter
    bool ToolBar = true;
    bool StatusBar = true;
    bool SelectedBar = true;      // pnSelected
    bool SearchBar = true;
    bool SortPropValuesBar = false;
    bool CategoryFilter = false;  // status panel "Включен фильтр по категориям"
};

class TMainWindowLogic : public QObject {
    Q_OBJECT
public:
    explicit TMainWindowLogic(TCatalogSpace& space, QObject* parent = nullptr);
    ~TMainWindowLogic() override;

    TCatalogSpace& Space() { return space_; }

    // ---- trees ----
    TCatalogTreeModel& Tree(int tab) { return *trees_[size_t(tab)]; }
    static QString TabCaption(int tab);
    // The picture of a tab in the common image list.
    static int TabImage(int tab);
    static int TabKind(int tab);
    // The kind of the focused control that is a tab's tree.
    static int TabControlKind(int tab);
    int ActiveTab() const { return activeTab_; }
    void SetActiveTab(int tab);
    bool IsTabVisible(int tab) const { return tabVisible_[size_t(tab)]; }
    void SetTabVisible(int tab, bool visible);
    // The next visible tab after the active one (before it for a negative step), round the stack (Ctrl+Tab,
    // Ctrl+Shift+Tab); the active tab when no other is visible.
    int NeighbourTab(int step) const;
    QModelIndex SelectedNode(int tab) const { return selected_[size_t(tab)]; }
    QModelIndex SelectedNode() const { return SelectedNode(activeTab_); }
    // The selection handler of a tree.
    void SelectNode(int tab, const QModelIndex& node);
    om::Object* GetNodeSubject(int tab, const QModelIndex& node);
    void ShowCurrentObject(const QModelIndex& node);
    void Collapse();

    // ---- current object and its views ----
    om::Object* CurrentObject() const { return currentObject_; }
    om::Object* CurrentMaterial() const { return currentMaterial_; }
    TExpressionListModel& Summary() { return summary_; }
    TExpressionListModel& DefinedSizes() { return definedSizes_; }
    TExpressionListModel& Substitutes() { return substitutes_; }
    TExpressionListModel& PropertyValues() { return properties_; }
    TTypoSizeFrameLogic& TypoSizes() { return typoSizes_; }
    TSortamentExFrameLogic& Instances() { return instances_; }
    // The classifier grid: the properties of the classifier object selected on the classifier tab, bound to
    // ActionList1 by position; the catalog object it is mapped to ("protoType.displayValue").
    TLegacyPropertiesLogic& LegacyProperties() { return *legacyProperties_; }
    QString LegacyPrototypeText() const;
    // "Показать только сопоставленные объекты" / "...несопоставленные...": the user's configuration and the
    // classifier tree follow; "Фильтры...": the routine's filters, applied in the library when changed.
    void ShowLegacyConnected(bool connected);
    void ApplyLegacyFilters();
    QString SelectedPath() const { return selectedPath_; }
    // The status bar's notice: which filter hides an object just made or changed (it goes once another node is
    // selected), else what the typo-size list leaves out of the pair shown.
    QString Notice() const { return notice_.isEmpty() ? typoSizes_.HiddenNotice() : notice_; }
    const TMainPanels& Panels() const { return panels_; }

    // ---- focus ----
    void ActiveControlChanged(int kind);
    int ActiveControlKind() const { return controlKind_; }
    bool TreeActive() const { return treeActive_; }
    void SetSummaryRow(om::Object* row) { summaryRow_ = row; UpdateActionStates(); }
    void SetSizesTabActive(bool on);

    // ---- edit mode ----
    // Switching on first asks the write probe; a refusal leaves the mode off.
    void SetEditMode(bool on);
    bool IsEditMode() const;
    std::function<bool()> CheckWriteAccess;
    QString EditStateText() const;

    // ---- actions ----
    QAction* Action(const QString& name) const;
    // Every action of the window, of all its lists.
    QList<QAction*> Actions() const { return actions_.values(); }
    QList<QAction*> ActionList(const QString& listName) const;
    QStringList ActionListNames() const;
    void UpdateActionStates();
    // The pending cut and the paste.
    om::Object* CutObject() const { return cutObject_; }
    bool CanPaste();
    void Cut();
    void Paste();
    // "Изменить объект...": the subject's own window in update mode, then the tree follows the object.
    void UpdateSubject();
    // "Удалить объект": a group through the model's deleteTreeObjectWithCheck, a leaf through deleteObjectWithCheck,
    // each with its check window; the pending cut is dropped.
    void DeleteSubject();
    // Whether the service that deletes the subject is installed.
    static bool CanDeleteWithCheck(om::Object* subject);
    // "Новая группа ...": the group wizard for the active tree's group class, under the nearest group at or above
    // the selection; the new group is selected.
    void NewTreeNode();
    // "Новый объект...": the leaf wizard of the active tree (materials, documents) under the nearest group at or
    // above the selection; the new object is selected. None where the tree's wizard is not installed.
    void NewTreeLeaf();
    // "Создать копию...": the copy window for the selected leaf of the active tree (not a document), then the copy
    // is selected in the tree.
    void NewOnBasis();
    // An object made or changed that a filter of its tree hides: the notice names it and the filters; shownAnyway
    // when the tree lists it all the same (a wizard's new object, until the tree is built again).
    void NoticeHidden(om::Object* object, bool shownAnyway = false);
    // After a tree command's window: the active tree has the keyboard focus again (OnFocusTree).
    void FocusActiveTree();
    bool CanCopySubject(om::Object* subject, int tab) const;
    // The copy window "Создать копию..." runs (CloneObject; a test may set another): the copy made, none.
    std::function<om::Object*(TCatalogSpace& space, om::Object* source)> CloneWindow;
    // "Порядок сортировки": the ordering of the defined sizes of the focused typo-size's sortament.
    void OrderPropDefSizes();
    // The leaf class whose registered wizard makes a tab's new objects (RegisteredLeafWizard); none for the
    // classifier tab.
    static QString LeafWizardOfTab(int tab);
    static QString GroupClassOfTab(int tab);
    // Fast find in the active tree with the search box's method and text: kinds 0, 6, 1, 2, 8 by tab, -1 on the
    // classifier tab, visible objects only. True when a node was selected.
    static int FastFindKindOfTab(int tab);
    bool FastFind(TlxSearchBoxController& controller, TlxButtonType button);
    // "Изменить..." of the summary: the row's window in update mode; a renamed subject is shown again.
    void SummaryUpdate();
    // A double click on the summary: "Изменить..." when enabled, else "Подробнее...".
    void SummaryDoubleClick();

    // ---- navigation, selection, messages ----
    bool Navigate(QObject* caller, const QString& reference);
    // The material or material group the "Показать в" modules open with; none for other objects.
    om::Object* ShowAtToolObject();
    int GetTreeKind();
    int TreeKindOf(int tab, const QModelIndex& node);
    QString GetCurrentReference(om::Object* object = nullptr);
    // The reference of any node of a tree (what a drag from the tree carries).
    QString NodeReference(int tab, const QModelIndex& node);
    bool ChooseLocation(const QString& reference);
    bool ChooseObject(om::Object* object);
    // The selection loop. Outside automation the core object's busy mark keeps a second selection out.
    bool Select(bool show, QString& location, QObject* owner);
    bool InSelection() const { return selecting_; }
    // Closing the window ends a running selection with false.
    void CloseQuery();
    // "Отменить выбор" (Escape): a running selection ends as a cancel (false); true when there was one.
    bool CancelSelection();
    // Queues a private message: 0x5F8 with a reference text (ownership of the text passes), 0x5F9 without.
    void PostMessage(int message, const QString& reference = {});
    void Refresh(bool quick);
    void ApplyCategoryFilterState(bool filterDisabled);
    // Reads the user configuration's filterDisabled (no configuration: no filter) and applies it.
    void UpdateCategoryFilterState();
    void ApplyAbilityMode(bool on);
    // "Назначение категорий объектам...": for the instance grid its selected instances, else the selected node's
    // object (a pair's material); the instance grid's own command.
    bool CanAssignCategories();
    void AssignCategories();
    void AssignCategoriesToInstances();

    // ---- the windows other subsystems registered (Extensions.h) ----
    // The commands of the registered windows with a place in the window's menus: an action each, named by its
    // place, and one under "Показать в" where the place asks; made again whenever the registry changes.
    // The actions of a menu (mmTools, mmService) with their order; those under "Показать в", in their order.
    std::vector<std::pair<int, QAction*>> RegisteredMenuEntries(TMainMenu menu) const;
    QList<QAction*> ShowAtActions() const;
    // Opens the registered window with the id as the window's commands do: at the object (none: without one),
    // choosing when asked or when the window selects and no object is given, with this window's edit mode,
    // navigation and write probe; then the window follows what the opener says its window changes. The window's
    // answer; false when none is registered (or it opens only in the edit mode, which is off).
    bool OpenRegisteredWindow(QStringView id, om::Object* start, const QString& location = {}, bool select = false);

    // ---- settings ----
    void LoadSettings(TCustomRegistry& registry);
    void SaveSettings(TCustomRegistry& registry);

    // ---- hooks of the host ----
    std::function<void()> OnShowWindow;   // make the window visible and active
    std::function<void()> OnHideWindow;
    std::function<void()> OnCloseWindow;
    std::function<void()> OnPanelsChanged;
    std::function<void()> OnCurrentChanged;  // the views must re-read
    std::function<void(int tab, const QModelIndex&)> OnSelectNode;  // the tree must select the node
    // The window takes the activation and the tree the keyboard focus (after a window the tree's command opened).
    std::function<void(int tab)> OnFocusTree;
    std::function<void()> OnRepaintTree;
    // A reference that could not be followed: the object it names (none when it names none that exists) and the
    // reasons that may explain why it is not shown (those of the not-found warning).
    std::function<void(const QString& reference, om::Object* object, const std::set<int>& reasons)> OnNotFound;
    std::function<void()> OnReloadObjectSpace;
    std::function<void()> OnLoadDemo;
    // The summary grid makes the row current and takes the focus.
    std::function<void(om::Object* row)> OnFocusSummaryRow;
    // Whether an automation client started the program; unset: the core object's mark.
    std::function<bool()> IsAutomation;

signals:
    void EditModeChanged(bool on);
    void ClipboardCountChanged(int count);
    // The registered windows' commands were made again: the menus take them in.
    void RegisteredWindowsChanged();

private:
    class TActiveTree;
    struct TRegisteredCommand {
        QString Id;
        int Order;
        TMainMenu Menu;
        bool EditModeOnly;
        QAction* Action;
        QAction* ShowAt;
    };
    void SyncRegisteredWindows();
    void CreateActions();
    QAction* Make(const QString& list, const QString& name, const QString& caption, const QString& shortcut = {},
                  bool checkable = false);
    void SetCaptionsForSubject(om::Object* subject);
    void SetNewCaptionsForKind(int kind);
    void ApplyViewToggles();
    void UpdatePanelsForTab();
    bool BelongsToTree(om::Object* object, int kind) const;
    bool IsTopLevelDocumentGroup(om::Object* object) const;
    om::Object* TargetGroupOf(om::Object* subject) const;
    bool NavigateByReference(const TCatalogReference& reference);
    bool NavigateChain(int tab, std::vector<om::Object*> chain);
    std::vector<om::Object*> NodeChain(int tab, const QModelIndex& node);
    int TabOfKind(int kind) const;
    void SetCurrentObject(om::Object* object);
    // What the panes show for a node of the active tree: its subject when that has properties, the mapped object
    // of a classifier leaf, else nothing.
    om::Object* CurrentOfNode(const QModelIndex& node);
    void Forget(om::Object* object);
    void ShowAtTab(int kind);

    TCatalogSpace& space_;
    std::array<std::unique_ptr<TCatalogTreeModel>, mtCount> trees_;
    std::array<QPersistentModelIndex, mtCount> selected_;
    std::array<bool, mtCount> tabVisible_{true, true, true, true, true, true};
    int activeTab_ = mtMaterial;
    bool initialised_ = false;
    bool treeActive_ = false;
    int controlKind_ = ackOther;
    bool sizesTabActive_ = false;

    om::Object* currentObject_ = nullptr;
    om::Object* currentMaterial_ = nullptr;
    om::Object* summaryRow_ = nullptr;
    QString selectedPath_;
    QString notice_;
    TExpressionListModel summary_;
    TExpressionListModel definedSizes_;
    TExpressionListModel substitutes_;
    TExpressionListModel properties_;
    TTypoSizeFrameLogic typoSizes_;
    TSortamentExFrameLogic instances_;
    std::unique_ptr<TLegacyPropertiesLogic> legacyProperties_;
    TMainPanels panels_;

    QHash<QString, QAction*> actions_;
    std::vector<TRegisteredCommand> registered_;
    QHash<QString, QList<QAction*>> lists_;
    QStringList listOrder_;
    om::Object* cutObject_ = nullptr;
    int cutTree_ = -1;

    bool cancelled_ = false;
    bool selectedFlag_ = false;
    bool chosen_ = false;
    QString chosenLocation_;
    bool selecting_ = false;
    bool showing_ = false;
    int deletionListener_ = 0;
};

}  // namespace materials
