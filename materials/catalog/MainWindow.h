#pragma once
// The catalog's main window (TfrmClient): a thin view over TMainWindowLogic. The form manager reaches it only
// through its interfaces.
//
// Start-up shows it with
//   auto* w = materials::CreateCatalogMainWindow(&objectSpace);   // connected: Connect() answered true
//   w->show();
// and, for "--demo" on an empty catalog, w->LoadDemo() (also the menu command "Загрузить демонстрационный
// справочник..." in edit mode).

#include "materials/catalog/MainWindowLogic.h"
#include "materials/controls/ImageList.h"
#include "materials/forms/FormInterfaces.h"
#include "materials/space/widgets/ObjectSpaceForm.h"

#include <QPointer>

#include <array>
#include <functional>
#include <map>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QToolBar;
class QTreeView;
class QPushButton;
class QMenuBar;
class QStatusBar;
class QWidget;
class QGroupBox;
class QMenu;
class QAbstractItemView;
class QSortFilterProxyModel;

namespace materials {

class TfrmDescriptionEditor;

class TUndoManager;
class TlxLocator;
class TlxPageControlOutLook;
class TlxSearchBoxBarManager;

class TfrmClient : public TObjectSpaceForm,
                   public IRefreshable,
                   public IObjectSelect,
                   public INavigator,
                   public ITreeKindSource,
                   public IObjectChooser,
                   public IFavoritesActionOwner,
                   public IStoredSettings {
    Q_OBJECT
public:
    // Over an object space (the program): its system, expression model and undo manager, its write probe and its
    // reload.
    explicit TfrmClient(TObjectSpace* objectSpace, QWidget* parent = nullptr);
    // Over a bare object system (tests, tools): edits run under the undo manager when one is given.
    TfrmClient(om::System& system, TUndoManager* undo, QWidget* parent = nullptr);
    void SetObjectSpace(TObjectSpace* objectSpace) override;
    ~TfrmClient() override;

    TMainWindowLogic& Logic() { return *logic_; }
    TCatalogSpace& Space() { return *space_; }

    void Refresh(bool quick) override { logic_->Refresh(quick); }
    bool Select(bool show, QString& location, QWidget* callerWindow) override {
        return logic_->Select(show, location, callerWindow);
    }
    bool Navigate(QWidget* caller, const QString& reference) override { return logic_->Navigate(caller, reference); }
    int GetTreeKind() override { return logic_->GetTreeKind(); }
    bool ChooseLocation(const QString& reference) override { return logic_->ChooseLocation(reference); }
    bool ChooseObject(om::Object* object) override { return logic_->ChooseObject(object); }
    QAction* GetFavoritesAction() override { return logic_->Action(QStringLiteral("ActionSelected")); }
    void LoadSettings(TCustomRegistry& registry) override;
    void SaveSettings(TCustomRegistry& registry) override;

    // Loads the demo catalog into the (empty) catalog and shows it; errors are shown to the user.
    bool LoadDemo();
    // The same when the catalog is empty; otherwise nothing, without a word (the program's "--demo").
    bool LoadDemoIntoEmptyCatalog();
    // The tree view of a tab (built when its tab first shows or when it is first asked for), the grids (for tests
    // and pictures).
    QTreeView* TreeView(int tab);
    QTableView* TypoSizeGrid() const { return typoSizeGrid_; }
    TlxLocator* TypoSizeLocator() const { return locator_; }
    TlxSearchBoxBarManager* SearchBox() const { return searchBox_; }
    QTabWidget* TreePages() const { return pcTreeView_; }
    QTabWidget* SortamentExPages() const { return pcSortamentEx_; }
    TlxPageControlOutLook* PageBar() const { return pageBar_; }
    QTableView* InstanceGrid() const { return instanceGrid_; }
    QTableView* SummaryGrid() const { return summaryGrid_; }
    QTableView* PropertyGrid() const { return propertyGrid_; }
    QTableView* DefinedSizesGrid() const { return definedSizesGrid_; }
    QWidget* SelectedPathPanel() const { return pnSelected_; }
    QString SelectedPathText() const;
    QString DesignationText() const;
    // The context menu a part of the window opens (its actions as they stand now); none for a part without one.
    std::unique_ptr<QMenu> ContextMenuOf(QWidget* widget);
    QString StatusText(int panel) const;
    // Follows the logic's panels and texts.
    void SyncView();
    // The fonts of the font pages on the trees and grids (the settings window calls it again after a change); the
    // trees colour their nodes by applicability as their pages say.
    void ApplyFonts();
    // "Настройка...": the settings window with the edit mode; a full refresh when it synchronised the designations;
    // then the tools menu, the fonts and the trees follow the settings.
    void RunSetup();
    // The settings window "Настройка..." runs (ExecuteSetup; a test may set another): true when it synchronised
    // the designations.
    std::function<bool(TCatalogSpace& space, TObjectSpace* objectSpace, bool editMode)> SetupWindow;
    // The menu "&Инструменты": the registered windows' commands and the window's own, then the user's external
    // tools.
    void RebuildToolsMenu();
    // Runs the user's tool of that title (the n-th of equal titles) from the current configuration.
    void RunUserTool(const QString& title, int occurrence);

protected:
    // The program's main window (not a window of a bus client's selection) closes the program's other windows
    // with it and saves what is pending; either refused keeps it open.
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Showing applies the user's measurement bindings: values show in the units the user chose.
    void DoShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The typo-size grid's current row is the logic's focused typo-size.
    void ShowFocusedTypoSize();
    // Closes every other shown window of the program; false when one stays open.
    bool CloseOtherWindows();
    // Both loads, under the catalog lock where the catalog is a database.
    bool LoadDemoUnderLock(bool onlyIntoEmpty);

    void Initialise();
    void BuildLayout();
    // The current instance's designation picture under the instance grid, and the row height its pattern needs.
    void ShowDesignation(om::Object* instance);
    // The "Сортамент" and "Размеры" pane as wide as its designations and sizes need, taken from the typo-size pane
    // as far as the typo-sizes leave (run when their lists are read anew).
    void FitSortamentExPane();
    void BuildMenus();
    // A tab's tree gets Ctrl+C, its context menu and its font page when it is built.
    void ApplyTreeFont(int tab);
    void AddCopyRowsAction(QAbstractItemView* view);
    // A part built after the window first showed gets what that show gave the rest: its texts translated, its
    // column captions and tool bars fitted.
    void FinishLatePanel(QWidget* part);
    // The classifier's box (shown on the classifier's tab only) gets its commands and grid when first shown.
    void BuildLegacyBox();
    void FocusChanged(QWidget* now);
    void SelectTreeNode(int tab, const QModelIndex& index);
    void AttachContextMenu(QWidget* widget, std::function<void(QMenu&)> fill);
    void FillMenu(QMenu& menu, std::initializer_list<const char*> names);
    QMenu* ShowAtToolMenu(QWidget* parent);
    // "С&ервис": the window's own commands and those of the registered windows, by their order.
    void RebuildServiceMenu();
    // The registered windows' commands changed: the menus and the window's shortcuts take them in.
    void TakeInRegisteredWindows();
    // The actions' pictures from the common image list (those of registered windows as they come).
    void GiveActionsTheirPictures();
    void ShowHelp();
    void UpdateSearchButtons();
    // The user's measurement bindings (values show in the units the user chose).
    void ApplyMeasurementBindings();
    // The bindings and, with `fontPages`, the font pages (the window's font their default) from the user's
    // configuration in the catalog; what is made for the first time is saved at once, under the catalog's lock.
    void ReadUserConfiguration(bool fontPages);

    std::unique_ptr<TCatalogSpace> space_;
    std::unique_ptr<TMainWindowLogic> logic_;
    bool fontPagesRead_ = false;
    std::array<QWidget*, mtCount> treePages_{};
    std::array<QTreeView*, mtCount> trees_{};
    QTabWidget* pcTreeView_ = nullptr;
    TlxPageControlOutLook* pageBar_ = nullptr;
    QSplitter* body_ = nullptr;       // tree | pnRight
    QSplitter* vertical_ = nullptr;   // pcProperties / pnDock / summary
    QSplitter* dock_ = nullptr;       // pnTSV | pcSortamentEx | classifier box
    QMenuBar* menu_ = nullptr;
    QMenu* toolsMenu_ = nullptr;
    QMenu* serviceMenu_ = nullptr;
    QMenu* editorShowAt_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QWidget* pnSelected_ = nullptr;
    QLabel* selectedPath_ = nullptr;
    QWidget* pnPrototype_ = nullptr;
    QLabel* lbPrototype_ = nullptr;
    QTabWidget* pcProperties_ = nullptr;
    QTableView* propertyGrid_ = nullptr;
    QComboBox* cbPropertiesFilters_ = nullptr;
    QTableView* substitutesGrid_ = nullptr;
    QGroupBox* substitutesBox_ = nullptr;
    // The current object's description, and the condition of the focused substitution.
    TfrmDescriptionEditor* description_ = nullptr;
    TfrmDescriptionEditor* substitutionDescription_ = nullptr;
    QWidget* pnTSV_ = nullptr;
    TlxLocator* locator_ = nullptr;
    QTableView* typoSizeGrid_ = nullptr;
    QTabWidget* pcSortamentEx_ = nullptr;
    QTableView* instanceGrid_ = nullptr;
    QWidget* sortamentExPage_ = nullptr;
    QLabel* designation_ = nullptr;
    QTableView* definedSizesGrid_ = nullptr;
    QGroupBox* legacyBox_ = nullptr;
    QTableView* summaryGrid_ = nullptr;
    QToolBar* searchBar_ = nullptr;
    TlxSearchBoxBarManager* searchBox_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    std::array<QLabel*, 6> statusPanels_{};
    std::array<QLabel*, 6> statusIcons_{};
    std::map<QWidget*, std::function<void(QMenu&)>> menuBuilders_;
    // The property panel's frame (when the property windows are part of the program).
    std::unique_ptr<IPropertiesFrame> propertiesFrame_;
    TImageList images_;  // the search box's button pictures
};

// Makes the main window over the object system (whose model-expression evaluator is installed), makes it the form
// manager's main window and answers it; the caller shows it. With an undo manager the window's edits run in undo
// blocks and are saved through it.
TfrmClient* CreateCatalogMainWindow(om::System& system, TUndoManager* undo = nullptr, QWidget* parent = nullptr);
// The same over a connected object space (what start-up calls); the core object records it as the main window.
TfrmClient* CreateCatalogMainWindow(TObjectSpace* objectSpace, QWidget* parent = nullptr);
// Under automation every selection request gets a main window of its own over the object space: installs the form
// manager's factory of such windows (each becomes the main window and is freed when it closes).
void InstallCatalogSelectWindows(TObjectSpace* objectSpace);

}  // namespace materials
