#pragma once
// What the material modules' windows share in their behaviour: two trees side by side whose focused elements the
// module works on, the active tree, the commands as named actions, the edit mode, the applicability switch, the
// start object and "Показать в справочнике"; for the modules that keep property values of what the trees focus
// (glueability, pair properties) also the property commands and the module's own clipboard of values. Each module
// derives from one of these and holds only what is its own; the windows over them derive from TModuleWindow.
//
//   class TGlueLogic : public TPropertyModuleLogic { ... };   // trees, actions, clipboard from here

#include "materials/catalog/core/CatalogTreeModel.h"
#include "materials/catalog/core/Extensions.h"
#include "materials/controls/LxCommon.h"
#include "materials/model/BusinessModel.h"
#include "materials/modules/core/ObjectRowsModel.h"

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

// What the module windows ask of the windows above them, registered in the space's registry (Extensions.h); a
// command whose window is not registered stays disabled.
// The value dialog of the property panel provider: mode 0 new, 1 edit, 2 view; the value shown in the unit given
// (none: the user's unit), the help topic given (-1: the dialog's own); the value made or edited, none when
// cancelled or when no provider is registered.
bool HasValueDialog(const TCatalogSpace& space);
TPropValue* ExecuteValueDialog(TCatalogSpace& space, int mode, TPropValue* value, om::Object* holder, quint8 flags = 15,
                               TMeasurementUnit* displayUnit = nullptr, int helpContext = -1);
// The measurement-unit choice of the picker "unit": the chosen unit, the current one when cancelled or when none is
// registered.
om::Object* SelectModuleUnit(TCatalogSpace& space, om::Object* current);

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
    // Drops a deleted value; true when it was shown.
    bool Forget(TPropValue* value);
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
};

// Two trees and the commands of a module window. `section` is the window's localizer section: the actions'
// captions and the edit-state texts are translated in it.
class TModuleLogic : public QObject {
    Q_OBJECT
public:
    TModuleLogic(TCatalogSpace& space, const QString& section, QObject* parent = nullptr);
    ~TModuleLogic() override;

    TCatalogSpace& Space() const { return space_; }
    TCatalogTreeModel& Tree(int side) { return *trees_[side]; }
    QAction* Action(const QString& name) const { return actions_.value(name); }
    QList<QAction*> Actions() const { return actions_.values(); }

    // The caller's way to show a location in the catalog (none: "Показать в справочнике" stays disabled).
    void Prepare(std::function<bool(const QString&)> showInCatalog) { showInCatalog_ = std::move(showInCatalog); }
    const std::function<bool(const QString&)>& ShowInCatalogCallback() const { return showInCatalog_; }
    // The object (a material or material group) both trees focus when the window is shown next.
    void SetStartObject(om::Object* object) { startObject_ = object; }

    // The window is shown: the start positions are located in the trees.
    virtual void FormShow() = 0;
    // The window closes: pending changes are written.
    virtual void FormClose() = 0;
    // Detached (the object space reloads) the window holds nothing of the model; attached it reads it again.
    virtual void SetAttached(bool attached) = 0;

    // ---- what the window reports ----
    // The element focused in a tree (none for a side out of range).
    om::Object* Element(int side) const;
    virtual void SetNode(int side, const QModelIndex& node);
    void SetActiveTree(int side);  // -1: none
    int ActiveTree() const { return activeTree_; }
    QString PathText(int side) const;
    // A tree was read again from its roots (the applicability switch): its element is selected again where the tree
    // still shows it.
    void TreeReset(int side);
    // The fast search of the box's text in the active tree (materials, the visible ones while the applicability
    // mode is on); true when a node was selected.
    virtual bool FastFind(TlxSearchBoxController& controller, TlxButtonType button);

    virtual void SetEditMode(bool on);
    bool IsEditMode() const { return editMode_; }
    // While the window is open (from its opening, with the write probe its opener set, to its closing) the module
    // is in the edit mode of the window the space serves (the main window's) and follows its changes; its own
    // "Режим редактирования" still switches it.
    void FollowCallerEditMode(bool open) { open ? editModeFollower_->Take() : editModeFollower_->Stop(); }
    // Asked before the edit mode is turned on: false keeps it off (the probe has shown its own message).
    std::function<bool()> CheckWriteAccess;
    QString EditStateText() const;
    // Reads what the module shows for the focused elements again.
    virtual void Refresh() = 0;
    virtual void UpdateActionStates() = 0;

    // ---- hooks of the window ----
    std::function<void(int side, const QModelIndex&)> OnSelectNode;  // the tree shows and focuses the node
    std::function<void(int side)> OnCollapse;
    std::function<void(int side)> OnFocusTree;
    std::function<void()> OnStateChanged;  // path bars and status texts
    std::function<void()> OnClose;

protected:
    QAction* Make(const char* name, const QString& caption, const QString& shortcut = {}, bool checkable = false);
    // Runs the handler when the named action is triggered.
    template <class Handler> void On(const char* name, Handler handler) {
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, handler);
    }
    // Takes the two trees; each keeps its element over a reset (TreeReset selects it again).
    void SetTrees(std::unique_ptr<TCatalogTreeModel> first, std::unique_ptr<TCatalogTreeModel> second);
    // "Подробнее...", "Свернуть дерево", "Показать в справочнике" on the active tree's element.
    void MakeTreeActions();
    // "Режим редактирования" and "Выход".
    void MakeModeActions();
    // "ActionAbility" (made by the module) sets the user's applicability switch and follows it, whoever sets it.
    void FollowAbilitySwitch();
    // Hears of every deleted object of the space while the module lives.
    void WatchDeletions(std::function<void(om::Object*)> deleted);
    // The start object located in both trees (or why it is not shown), the applicability mark read.
    void ShowStartObject();
    // Shows and focuses the object in a tree; false when the tree does not show it.
    bool Locate(int side, om::Object* object);
    // Forgets the nodes and the start object (the object space reloads).
    void Detach();
    // Told while the edit mode is still on, before it is turned off (or refused).
    virtual void LeaveEditMode() {}
    // Shows or hides an action, enabled only when visible and allowed.
    void SetActionState(const char* name, bool visible, bool enabled);

    TCatalogSpace& space_;
    QString section_;
    std::unique_ptr<TCatalogTreeModel> trees_[2];
    QPersistentModelIndex nodes_[2];
    int activeTree_ = 0;
    bool editMode_ = false;
    std::function<bool(const QString&)> showInCatalog_;
    om::Object* startObject_ = nullptr;
    QHash<QString, QAction*> actions_;
    TConfigSwitchWatch* abilityWatch_ = nullptr;

private:
    om::Object* kept_[2] = {nullptr, nullptr};  // the elements while a tree is read again
    int deletionListener_ = 0;
    std::unique_ptr<TEditModeFollower> editModeFollower_;
};

// A module that keeps property values of what its trees focus: the property commands and the module's own
// clipboard of values (TfrmModuleClipboard shows it).
class TPropertyModuleLogic : public TModuleLogic {
    Q_OBJECT
public:
    using TModuleLogic::TModuleLogic;

    TPairValuesModel& ClipboardValues() { return clipboard_; }
    virtual void AddProperty() = 0;
    virtual void EditProperty() = 0;
    virtual void DeleteProperties() = 0;
    virtual void CopyProperties() = 0;
    // Pastes every clipboard row.
    void PasteClipboard();
    // Pastes the clipboard rows given into what the module edits (overwriting a value of the same definition and
    // context).
    virtual void PasteRows(const std::vector<int>& rows) = 0;
    // Whether the clipboard window may paste its selected rows now.
    virtual bool CanPasteClipboard() const = 0;
    void RemoveFromClipboard(const std::vector<int>& rows);
    void ClearClipboard();

    std::function<void()> OnShowClipboard;  // the clipboard window, modal

protected:
    // "Добавить свойство...", "Редактировать свойство...", "Удалить свойство", "Копировать свойства", "Вставить
    // свойства из буфера обмена", "Буфер обмена...", "Очистить буфер обмена".
    void MakePropertyActions();
    // Adds values to the clipboard (each once), ordered by their definitions' names when asked.
    void CopyToClipboard(const std::vector<TPropValue*>& values, bool byName);
    // The clipboard holds the edited value in place of the value it was made from.
    void ReplaceInClipboard(TPropValue* before, TPropValue* after);
    // Writes copies of the clipboard rows given into the holder, as one edit named `caption`.
    void PasteInto(TPropHavingObject* holder, const std::vector<int>& rows, const QString& caption);

    TPairValuesModel clipboard_{this};
};

// The registrations a setup window lists (external applications): "Добавить...", "Удалить", "Выход" and the list's
// current row. Each list reads its own registrations and adds and deletes them its own way.
class TRegistrationListLogic : public QObject {
    Q_OBJECT
public:
    TRegistrationListLogic(TCatalogSpace& space, const QString& section, QObject* parent = nullptr);
    TCatalogSpace& Space() const { return space_; }
    const std::vector<TExtApp*>& Entries() const { return entries_; }
    virtual QStringList EntryTexts() const = 0;
    // Reads the registrations again, keeping the current row where it still is one.
    void Refresh();
    void SetCurrent(int row);
    int Current() const { return current_; }
    virtual void Add() = 0;
    virtual void Delete() = 0;
    virtual void UpdateActionStates() = 0;
    QAction* ActionAdd() const { return add_; }
    QAction* ActionDelete() const { return delete_; }
    QAction* ActionExit() const { return exit_; }
    std::function<void(int row)> OnFocusRow;
    std::function<void()> OnClose;

protected:
    virtual std::vector<TExtApp*> ReadEntries() const = 0;
    // Makes the row current here and in the window's list.
    void FocusRow(int row);

    TCatalogSpace& space_;
    std::vector<TExtApp*> entries_;
    int current_ = -1;
    QAction* add_ = nullptr;
    QAction* delete_ = nullptr;
    QAction* exit_ = nullptr;
};

}  // namespace materials
