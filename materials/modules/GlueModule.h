#pragma once
// The glueability module window (TfrmMainGlue, "Склеиваемые материалы"), its source dialog (TfrmGlueMembers,
// "Информация об источнике назначения") and its clipboard (TfrmClipBoardGlue, "Буфер обмена"). One module window
// per process; the main window is disabled while it is open.
//
//   ShowGlueModule(space, material, navigate);

#include "materials/forms/FormInterfaces.h"
#include "materials/forms/ManagedForm.h"
#include "materials/modules/GlueLogic.h"

#include <QDialog>

class QButtonGroup;
class QLabel;
class QListWidget;
class QTableView;
class QToolBar;
class QTreeView;

namespace materials {

class TfrmClipBoardGlue;
class TlxSearchBoxBarManager;

// The window disables the main window while it is open, keeps the check marks of its four view toggles beside its
// placement, and lets go of the model while the object space reloads.
class TfrmMainGlue : public TManagedForm, public IClientBlockingForm, public IStoredSettings, public IReloadable {
    Q_OBJECT
public:
    explicit TfrmMainGlue(TCatalogSpace& space, QWidget* parent = nullptr);
    ~TfrmMainGlue() override;

    TGlueLogic& Logic() { return *logic_; }
    QTreeView* Tree(int side) const { return trees_[side]; }
    QTableView* GlueGrid() const { return glues_; }
    QTableView* PropertyGrid() const { return properties_; }
    QLabel* EditStateLabel() const { return editState_; }
    TfrmClipBoardGlue* Clipboard() const { return clipboard_; }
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
    void ShowState();

    std::unique_ptr<TGlueLogic> logic_;
    QTreeView* trees_[2] = {nullptr, nullptr};
    QLabel* paths_[2] = {nullptr, nullptr};
    QTableView* glues_ = nullptr;
    QTableView* properties_ = nullptr;
    QLabel* editState_ = nullptr;
    TfrmClipBoardGlue* clipboard_ = nullptr;
    QToolBar* searchBar_ = nullptr;
    TlxSearchBoxBarManager* searchBox_ = nullptr;
    QList<QAction*> viewToggles_;
};

class TfrmClipBoardGlue : public QDialog {
    Q_OBJECT
public:
    TfrmClipBoardGlue(TGlueLogic& logic, QWidget* parent = nullptr);
    QTableView* Grid() const { return grid_; }
    void UpdateActionStates();
    std::vector<int> SelectedRows() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TGlueLogic& logic_;
    QTableView* grid_ = nullptr;
    QAction* remove_ = nullptr;
    QAction* paste_ = nullptr;
    QAction* clear_ = nullptr;
};

class TfrmGlueMembers : public QDialog {
    Q_OBJECT
public:
    TfrmGlueMembers(TCatalogSpace& space, TAssemblyMember* glue, bool editable, bool canLocate,
                    std::function<bool(const QString&)> showInCatalog, QWidget* parent = nullptr);
    TGlueSourceLogic& Logic() { return logic_; }
    QListWidget* Parts() const { return parts_; }
    QButtonGroup* Areas() const { return areas_; }

private:
    TGlueSourceLogic logic_;
    QListWidget* parts_ = nullptr;
    QButtonGroup* areas_ = nullptr;
};

class TfrmSearchAssembly : public QDialog {
    Q_OBJECT
public:
    TfrmSearchAssembly(TGlueLogic& module, om::Object* glue, QWidget* parent = nullptr);
    ~TfrmSearchAssembly() override;
    TGlueSearchLogic& Logic() { return logic_; }
    QTableView* Pairs() const { return pairs_; }
    QTableView* PropertyGrid() const { return properties_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillPairs();

    TGlueSearchLogic logic_;
    QLabel* glue_ = nullptr;
    QTableView* pairs_ = nullptr;
    QTableView* properties_ = nullptr;
};

TfrmMainGlue* GetGlueForm(TCatalogSpace& space);
// Shows the module window, with the object (a material or material group) focused in both trees when given.
TfrmMainGlue* ShowGlueModule(TCatalogSpace& space, om::Object* object, std::function<bool(const QString&)> showInCatalog);

}  // namespace materials
