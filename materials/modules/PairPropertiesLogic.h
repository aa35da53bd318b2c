#pragma once
// The behaviour of the pair-properties module (TfrmMainPairProperties, "Свойства пар материалов"): two material
// trees side by side, the property group (an external application) under which a pair's values are kept, the grid
// of the values of the pair of the two focused elements and, marked inherited, of the pairs their parent groups
// form; in edit mode values are added, edited, deleted, copied to the module's own clipboard and pasted into another
// pair. A pair with no value left is deleted. The window is a thin view over this logic.
//
//   TPairPropertiesLogic logic(space);
//   logic.SetNode(0, leftNode); logic.SetNode(1, rightNode);   // what the trees focus
//   logic.SetEditMode(true); logic.AddProperty();

#include "materials/catalog/CatalogTreeModel.h"
#include "materials/controls/LxCommon.h"
#include "materials/model/BusinessModel.h"
#include "materials/modules/ObjectRowsModel.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QHash>
#include <QObject>
#include <QPersistentModelIndex>

#include <functional>
#include <memory>
#include <vector>

namespace materials {

class TConfigSwitchWatch;
class TMeasurementUnit;
class TlxSearchBoxController;

// What the module windows ask of the windows above them; a command whose window is not installed stays disabled.
struct TModuleHooks {
    // The property-value dialog: mode 0 new, 1 edit, 2 view; the value shown in the unit given (none: the user's
    // unit), the help topic given (-1: the dialog's own); the value made or edited, none when cancelled.
    std::function<TPropValue*(TCatalogSpace& space, int mode, TPropValue* value, om::Object* holder, quint8 flags,
                              TMeasurementUnit* displayUnit, int helpContext)>
        ExecutePropValueEditor;
    // The components of composite materials: adds a component unless the material would then contain itself,
    // directly or through other composites (then, with showError, the error box); true when added. Removes one.
    std::function<bool(om::Object* material, om::Object* component, bool showError)> TryAddCompositeMember;
    std::function<void(om::Object* material, om::Object* component)> RemoveCompositeMember;
    // The measurement-unit choice: the chosen unit, the current one when cancelled.
    std::function<om::Object*(TCatalogSpace& space, om::Object* current)> SelectMeasurementUnit;
};
TModuleHooks& ModuleHooks();

// The property domain of pair properties.
QString PairPropertiesDomainID();
// The tree of material groups and materials of the modules ("btvMaterial" without sortaments).
TTreeDescription ModuleMaterialTreeDescription(const QString& name);

// A grid of property values: "Свойство", "Значение", "Ед.изм", "Контекст"; an inherited value (tag 999) is marked.
class TPairValuesModel : public TObjectRowsModel<TPropValue> {
    Q_OBJECT
public:
    explicit TPairValuesModel(QObject* parent = nullptr) : TObjectRowsModel(4, parent) {}
    void SetValues(std::vector<TPropValue*> values) { SetRows(std::move(values)); }
    const std::vector<TPropValue*>& Values() const { return Rows(); }
    TPropValue* ValueAt(int row) const { return RowAt(row); }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
};

class TPairPropertiesLogic : public QObject {
    Q_OBJECT
public:
    explicit TPairPropertiesLogic(TCatalogSpace& space, QObject* parent = nullptr);
    ~TPairPropertiesLogic() override;

    TCatalogSpace& Space() const { return space_; }
    TCatalogTreeModel& Tree(int side) { return *trees_[side]; }
    TPairValuesModel& Values() { return values_; }
    TPairValuesModel& ClipboardValues() { return clipboard_; }
    QAction* Action(const QString& name) const { return actions_.value(name); }
    QList<QAction*> Actions() const { return actions_.values(); }

    // ---- start of a run ----
    // The caller's way to show a location in the catalog (none: "Показать в справочнике" stays disabled).
    void Prepare(std::function<bool(const QString&)> showInCatalog);
    void SetStartAssembly(TAssembly* assembly) { startAssembly_ = assembly; }
    void SetStartObject(om::Object* object) { startObject_ = object; }
    // The window is shown: the applications are read again, the start assembly or object located in the trees.
    void FormShow();
    // The window closes: pending changes are written.
    void FormClose();
    // Detached (the object space reloads) the window holds nothing of the model; attached it reads it again.
    void SetAttached(bool attached);
    // A tree was read again from its roots (the applicability switch): its element is selected again where the tree
    // still shows it.
    void TreeReset(int side);

    // ---- the property groups (external applications) ----
    const std::vector<TExtApp*>& Applications() const { return apps_; }
    QString ApplicationText(int index) const;
    // Reads the registrations again, keeping the choice (the first one when none was chosen).
    void RebindApplications();
    void SetApplication(int index);
    int ApplicationIndex() const { return app_; }
    TExtApp* CurrentApplication() const;

    // ---- what the window reports ----
    void SetNode(int side, const QModelIndex& node);
    om::Object* Element(int side) const;
    void SetActiveTree(int side);  // -1: none
    int ActiveTree() const { return activeTree_; }
    void SetSelectedRows(const std::vector<int>& rows);
    void SetFocusedRow(int row);
    QString PathText(int side) const;

    // ---- the pair ----
    // The pair of the two focused elements (none when there is none).
    TAssembly* CurrentPair() const;
    // Makes the pair when an application is chosen and none exists.
    TAssembly* EnsurePair();
    // Reads the values of the pair and of its parents' pairs again.
    void Rebuild();

    // ---- commands ----
    void SetEditMode(bool on);
    bool IsEditMode() const { return editMode_; }
    std::function<bool()> CheckWriteAccess;
    QString EditStateText() const;
    void AddProperty();
    void EditProperty();
    void DeleteProperties();
    void CopyProperties();
    void PasteClipboard();
    void ClearClipboard();
    void RemoveFromClipboard(const std::vector<int>& rows);
    // Pastes the clipboard rows given into the current pair (overwriting a value of the same definition and
    // context).
    void PasteRows(const std::vector<int>& rows);
    void Setup();
    void FindPairObject();
    // The fast search of the box's text in the active tree (materials, the visible ones while the applicability
    // mode is on); true when a node was selected.
    bool FastFind(TlxSearchBoxController& controller, TlxButtonType button);
    void ShowInCatalog();
    void Inform();
    void UpdateActionStates();
    bool ShowInherited() const;

    // ---- hooks of the window ----
    std::function<void(int side, const QModelIndex&)> OnSelectNode;  // the tree shows and focuses the node
    std::function<void(int side)> OnCollapse;
    std::function<void(int side)> OnFocusTree;
    std::function<void(int row)> OnFocusRow;
    std::function<void()> OnApplicationsChanged;  // the combo reads the list again
    std::function<void()> OnStateChanged;         // path bars and status texts
    std::function<void()> OnShowClipboard;        // the clipboard window, modal
    std::function<void()> OnClose;
    // "Настройка свойств...": the group registrations, changeable as given (the window's own setup by default).
    std::function<void(bool allowEdit)> ShowSetup;

private:
    QAction* Make(const char* name, const QString& caption, const QString& shortcut = {}, bool checkable = false);
    void Locate(int side, om::Object* object);
    void DropEmptyPair();
    void FocusRow(int row);  // makes the row current here and in the grid

    TCatalogSpace& space_;
    std::unique_ptr<TCatalogTreeModel> trees_[2];
    QPersistentModelIndex nodes_[2];
    om::Object* kept_[2] = {nullptr, nullptr};  // the elements while a tree is read again
    TPairValuesModel values_;
    TPairValuesModel clipboard_;
    std::vector<TPropValue*> all_;
    std::vector<TExtApp*> apps_;
    int app_ = -1;
    int activeTree_ = 0;
    int focusedRow_ = -1;
    std::vector<int> selectedRows_;
    bool editMode_ = false;
    std::function<bool(const QString&)> showInCatalog_;
    TAssembly* startAssembly_ = nullptr;
    om::Object* startObject_ = nullptr;
    QHash<QString, QAction*> actions_;
    int deletionListener_ = 0;
    TConfigSwitchWatch* abilityWatch_ = nullptr;
};

// ---- the registrations of property groups ("Добавление/Удаление групп свойств") ----
class TExtAppSetupLogic : public QObject {
    Q_OBJECT
public:
    TExtAppSetupLogic(TCatalogSpace& space, bool allowEdit, QObject* parent = nullptr);
    TCatalogSpace& Space() const { return space_; }
    // The registrations ordered by their group's path.
    const std::vector<TExtApp*>& Entries() const { return entries_; }
    QStringList EntryTexts() const;
    void Refresh();
    void SetCurrent(int row);
    int Current() const { return current_; }
    // Registers a group (nothing when it is registered already); the row of its registration.
    int Register(TPropDefGroup* group);
    // "Добавить...": the group chooser over the top-level groups of the pair-properties domain.
    void Add();
    // "Удалить": asks, then deletes the registration with its pairs and their values.
    void Delete();
    void UpdateActionStates();
    QAction* ActionAdd() const { return add_; }
    QAction* ActionDelete() const { return delete_; }
    QAction* ActionExit() const { return exit_; }
    std::function<void(int row)> OnFocusRow;
    std::function<void()> OnClose;
    // The group chooser (tests replace it): the chosen group, none when cancelled.
    std::function<om::Object*(om::Object* focus)> ChooseGroup;

private:
    TCatalogSpace& space_;
    bool allowEdit_;
    std::vector<TExtApp*> entries_;
    int current_ = -1;
    QAction* add_ = nullptr;
    QAction* delete_ = nullptr;
    QAction* exit_ = nullptr;
};

}  // namespace materials
