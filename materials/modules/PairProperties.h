#pragma once
// The pair-properties module window (TfrmMainPairProperties, "Свойства пар материалов"), its clipboard window
// (TfrmClipBoardPairProperties, "Буфер обмена") and the registration of property groups (TfrmExtAppSetup,
// "Добавление/Удаление групп свойств"). One module window per process; the main window is disabled while it is open.
//
//   ShowPairProperties(space, nullptr, false, navigate);          // from the main window's menu
//   ShowPairPropertiesAt(space, material, navigate);              // "Показать в" -> "Свойства пар материалов"

#include "materials/forms/FormInterfaces.h"
#include "materials/forms/ManagedForm.h"
#include "materials/modules/PairPropertiesLogic.h"

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QListWidget;
class QTableView;
class QToolBar;
class QTreeView;

namespace materials {

class TfrmClipBoardPairProperties;
class TlxSearchBoxBarManager;

// The window disables the main window while it is open, keeps the check marks of its four view toggles beside its
// placement, and lets go of the model while the object space reloads.
class TfrmMainPairProperties : public TManagedForm,
                               public IClientBlockingForm,
                               public IStoredSettings,
                               public IReloadable {
    Q_OBJECT
public:
    explicit TfrmMainPairProperties(TCatalogSpace& space, QWidget* parent = nullptr);
    ~TfrmMainPairProperties() override;

    TPairPropertiesLogic& Logic() { return *logic_; }
    QTreeView* Tree(int side) const { return trees_[side]; }
    QTableView* Grid() const { return grid_; }
    QComboBox* Applications() const { return apps_; }
    QLabel* EditStateLabel() const { return editState_; }
    TfrmClipBoardPairProperties* Clipboard() const { return clipboard_; }
    QToolBar* SearchBar() const { return searchBar_; }
    TlxSearchBoxBarManager* SearchBox() const { return searchBox_; }
    // "Панель быстрого поиска", "Панель инструментов", "Строка состояния", "Строки выбранных объектов".
    const QList<QAction*>& ViewToggles() const { return viewToggles_; }

    void LoadSettings(TCustomRegistry& registry) override;
    void SaveSettings(TCustomRegistry& registry) override;
    void SetAttached(bool attached) override { logic_->SetAttached(attached); }

protected:
    void DoShow() override;
    void DoClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillApplications();
    void ShowState();
    void GridChanged();

    std::unique_ptr<TPairPropertiesLogic> logic_;
    QTreeView* trees_[2] = {nullptr, nullptr};
    QLabel* paths_[2] = {nullptr, nullptr};
    QTableView* grid_ = nullptr;
    QComboBox* apps_ = nullptr;
    QToolBar* bar_ = nullptr;
    QToolBar* searchBar_ = nullptr;
    TlxSearchBoxBarManager* searchBox_ = nullptr;
    QList<QAction*> viewToggles_;
    QLabel* mode_ = nullptr;
    QLabel* editState_ = nullptr;
    TfrmClipBoardPairProperties* clipboard_ = nullptr;
};

class TfrmClipBoardPairProperties : public QDialog {
    Q_OBJECT
public:
    TfrmClipBoardPairProperties(TPairPropertiesLogic& logic, QWidget* parent = nullptr);
    QTableView* Grid() const { return grid_; }
    void UpdateActionStates();
    std::vector<int> SelectedRows() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TPairPropertiesLogic& logic_;
    QTableView* grid_ = nullptr;
    QAction* remove_ = nullptr;
    QAction* paste_ = nullptr;
    QAction* clear_ = nullptr;
};

class TfrmExtAppSetup : public QDialog {
    Q_OBJECT
public:
    TfrmExtAppSetup(TCatalogSpace& space, bool allowEdit, QWidget* parent = nullptr);
    TExtAppSetupLogic& Logic() { return logic_; }
    QListWidget* List() const { return list_; }

private:
    void Fill();

    TExtAppSetupLogic logic_;
    QListWidget* list_ = nullptr;
};

// The single module window, made on first use and bound to the space.
TfrmMainPairProperties* GetPairPropertiesForm(TCatalogSpace& space);
// Prepares the window with the start pair (none: no start) and, unless prepareOnly, shows it.
TfrmMainPairProperties* ShowPairProperties(TCatalogSpace& space, TAssembly* assembly, bool prepareOnly,
                                           std::function<bool(const QString&)> showInCatalog);
// Shows the window with an object (a material or material group) focused in both trees.
TfrmMainPairProperties* ShowPairPropertiesAt(TCatalogSpace& space, om::Object* object,
                                             std::function<bool(const QString&)> showInCatalog);
// The registrations of property groups, modal; changeable only when allowed.
void ShowExtAppSetup(TCatalogSpace& space, bool allowEdit);

// The module windows behind the main window's commands (idempotent).
void InstallModuleWindows();

}  // namespace materials
