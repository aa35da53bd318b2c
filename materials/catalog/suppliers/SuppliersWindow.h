#pragma once
// The suppliers window (TfrmSuppliers, "Производители и поставщики"): one per program, shown from the main window's
// "Производители/поставщики", hidden when closed. A thin view over TSuppliersLogic.

#include "materials/catalog/suppliers/SuppliersLogic.h"
#include "materials/forms/FormInterfaces.h"
#include "materials/forms/ManagedForm.h"

#include <functional>

class QComboBox;
class QLabel;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QToolBar;
class QTreeView;

namespace materials {

class IPropertiesFrame;
class TfrmDescriptionEditor;
class TlxSearchBoxBarManager;

// A module window: the main window is disabled while it is open; it keeps its placement and panels.
class TfrmSuppliers : public TManagedForm, public IClientBlockingForm, public IStoredSettings, public IReloadable {
    Q_OBJECT
public:
    explicit TfrmSuppliers(TCatalogSpace& space, QWidget* parent = nullptr);
    ~TfrmSuppliers() override;

    TSuppliersLogic& Logic() { return *logic_; }
    TCatalogSpace& Space() const { return space_; }
    QTreeView* SupplierTree() const { return btv_; }
    QTableView* List(int tab) const { return lists_[tab]; }
    QTreeView* LinkedTree(int tab) const { return trees_[tab]; }
    QTabWidget* Pages() const { return pages_; }
    TfrmDescriptionEditor* Commentary() const { return commentary_; }
    QLabel* PathLabel() const { return path_; }
    QTableView* PropertyGrid() const { return properties_; }
    // The property values' frame; none when the program has no property-value windows (the grid then only shows).
    IPropertiesFrame* PropertiesFrame() const { return propertiesFrame_.get(); }
    // The thirteen property actions, bound to the frame by position.
    const QList<QAction*>& PropertyActions() const { return propertyActions_; }
    TlxSearchBoxBarManager* SearchBox() const { return searchBox_; }
    QToolBar* SearchBar() const { return searchBar_; }
    QWidget* CommentaryPanel() const { return commentaryBox_; }

    // The panel toggles, "pnRight.Width" and "pcProperties.Height".
    void LoadSettings(TCustomRegistry& registry) override;
    void SaveSettings(TCustomRegistry& registry) override;
    // The panel toggles, in the order of kSuppliersViewToggles.
    QList<QAction*> ViewToggles() const;
    void SetAttached(bool attached) override;
    // A reference to show when the window next shows (consumed then).
    QString StartReference;

protected:
    void DoShow() override;
    void DoClose() override;

private:
    void FocusChanged(QWidget* now);
    void ListChanged(int tab);
    void TreeChanged(int tab);
    void ShownChanged();
    void StateChanged();
    void ApplyView();
    void MakePropertiesFrame();

    TCatalogSpace& space_;
    std::unique_ptr<TSuppliersLogic> logic_;
    QToolBar* toolBar_ = nullptr;
    QTreeView* btv_ = nullptr;
    QWidget* pnSelected_ = nullptr;
    QWidget* status_ = nullptr;
    QSplitter* split_ = nullptr;
    QSplitter* pnRight_ = nullptr;
    QTabWidget* pcProperties_ = nullptr;
    QTableView* properties_ = nullptr;
    QToolBar* propertiesBar_ = nullptr;
    QComboBox* propertyFilters_ = nullptr;
    QList<QAction*> propertyActions_;
    std::unique_ptr<IPropertiesFrame> propertiesFrame_;
    QToolBar* searchBar_ = nullptr;
    TlxSearchBoxBarManager* searchBox_ = nullptr;
    QWidget* commentaryBox_ = nullptr;
    TfrmDescriptionEditor* description_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QStackedWidget* inner_[2] = {};
    QTableView* lists_[2] = {};
    QTreeView* trees_[2] = {};
    TfrmDescriptionEditor* commentary_ = nullptr;
    QLabel* path_ = nullptr;
    QLabel* state_ = nullptr;
    QMetaObject::Connection focus_;
};

// Shows the one suppliers window of the program (made on first use) non-modally over the space; a start reference
// is located in the supplier tree; Locate hands the window's "Показать объект в справочнике" to the main window,
// whose write probe the window's edit mode asks (none: no probe).
TfrmSuppliers* ShowSuppliers(TCatalogSpace& space, const QString& startReference,
                             std::function<bool(const QString&)> locate, std::function<bool()> checkWriteAccess = {});
// The window when it exists; none before the first show.
TfrmSuppliers* SuppliersWindow();

}  // namespace materials
