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

#include "materials/modules/core/ModuleLogic.h"

#include <QAbstractTableModel>

#include <functional>
#include <memory>
#include <vector>

namespace materials {

// The property domain of pair properties.
QString PairPropertiesDomainID();

class TPairPropertiesLogic : public TPropertyModuleLogic {
    Q_OBJECT
public:
    explicit TPairPropertiesLogic(TCatalogSpace& space, QObject* parent = nullptr);

    TPairValuesModel& Values() { return values_; }

    // ---- start of a run ----
    void SetStartAssembly(TAssembly* assembly) { startAssembly_ = assembly; }
    // The window is shown: the applications are read again, the start assembly or object located in the trees.
    void FormShow() override;
    // The window closes: pending changes are written.
    void FormClose() override;
    // Detached (the object space reloads) the window holds nothing of the model; attached it reads it again.
    void SetAttached(bool attached) override;

    // ---- the property groups (external applications) ----
    const std::vector<TExtApp*>& Applications() const { return apps_; }
    QString ApplicationText(int index) const;
    // Reads the registrations again, keeping the choice (the first one when none was chosen).
    void RebindApplications();
    void SetApplication(int index);
    int ApplicationIndex() const { return app_; }
    TExtApp* CurrentApplication() const;

    // ---- what the window reports ----
    void SetNode(int side, const QModelIndex& node) override;
    void SetSelectedRows(const std::vector<int>& rows);
    void SetFocusedRow(int row);

    // ---- the pair ----
    // The pair of the two focused elements (none when there is none).
    TAssembly* CurrentPair() const;
    // Makes the pair when an application is chosen and none exists.
    TAssembly* EnsurePair();
    // Reads the values of the pair and of its parents' pairs again.
    void Rebuild();
    void Refresh() override { Rebuild(); }

    // ---- commands ----
    void AddProperty() override;
    void EditProperty() override;
    void DeleteProperties() override;
    void CopyProperties() override;
    void PasteRows(const std::vector<int>& rows) override;
    bool CanPasteClipboard() const override;
    void Setup();
    void FindPairObject();
    void UpdateActionStates() override;
    bool ShowInherited() const;

    // ---- hooks of the window ----
    std::function<void(int row)> OnFocusRow;
    std::function<void()> OnApplicationsChanged;  // the combo reads the list again
    // "Настройка свойств...": the group registrations, changeable as given (the window's own setup by default).
    std::function<void(bool allowEdit)> ShowSetup;

private:
    // An empty pair left by the editing goes before the window turns read-only.
    void LeaveEditMode() override { DropEmptyPair(); }
    // Shows the object in a tree, or why it is not shown.
    void LocateOrTell(int side, om::Object* object);
    void DropEmptyPair();
    void FocusRow(int row);  // makes the row current here and in the grid

    TPairValuesModel values_;
    std::vector<TPropValue*> all_;
    std::vector<TExtApp*> apps_;
    int app_ = -1;
    int focusedRow_ = -1;
    std::vector<int> selectedRows_;
    TAssembly* startAssembly_ = nullptr;
};

// ---- the registrations of property groups ("Добавление/Удаление групп свойств") ----
class TExtAppSetupLogic : public TRegistrationListLogic {
    Q_OBJECT
public:
    TExtAppSetupLogic(TCatalogSpace& space, bool allowEdit, QObject* parent = nullptr);
    // The registrations ordered by their group's path.
    QStringList EntryTexts() const override;
    // Registers a group (nothing when it is registered already); the row of its registration.
    int Register(TPropDefGroup* group);
    // "Добавить...": the group chooser over the top-level groups of the pair-properties domain.
    void Add() override;
    // "Удалить": asks, then deletes the registration with its pairs and their values.
    void Delete() override;
    void UpdateActionStates() override;
    // The group chooser (tests replace it): the chosen group, none when cancelled.
    std::function<om::Object*(om::Object* focus)> ChooseGroup;

private:
    std::vector<TExtApp*> ReadEntries() const override;

    bool allowEdit_;
};

}  // namespace materials
