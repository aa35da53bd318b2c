// The catalog's main window (TfrmClient) as a whole: its making over an object space, its logic and bindings,
// the demo catalog, its show, keys and close, and the windows made from it.
#include "materials/catalog/MainWindow.h"
#include "materials/foundation/QueryHelper.h"
#include "materials/catalog/classifier/ClassifierEditorsView.h"

#include "materials/catalog/favorites/FavoritesWindow.h"
#include "materials/catalog/core/FontManagedPages.h"

#include "materials/catalog/core/ActionBinding.h"
#include "materials/catalog/core/ClipBoardWindow.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/core/ProgramClipboard.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/catalog/searchwindow/SearchWindow.h"
#include "materials/catalog/settings/SetupWindow.h"
#include "materials/foundation/DialogTools.h"
#include "materials/services/ExternalTools.h"
#include "materials/services/UserConfig.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/MessageService.h"
#include "materials/foundation/Registry.h"
#include "materials/controls/Locator.h"
#include "materials/controls/PageControlOutLook.h"
#include "materials/controls/SearchBox.h"
#include "materials/forms/CommonImages.h"
#include "materials/forms/CommonUtils.h"
#include "materials/forms/FormManager.h"
#include "materials/forms/TreeViewManager.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/RegistryConfig.h"
#include "materials/space/CatalogEvaluator.h"
#include "materials/space/ObjectSpace.h"
#include "materials/model/ModelCast.h"
#include "materials/space/CoreObject.h"
#include "materials/sql/CatalogDatabase.h"
#include "materials/properties/DescriptionEditor.h"
#include "materials/properties/DesignationDelegates.h"
#include "materials/properties/DesignationDrawing.h"
#include "materials/properties/Designations.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace materials {

TfrmClient::TfrmClient(om::System& system, TUndoManager* undo, QWidget* parent)
    : TObjectSpaceForm(parent, Qt::Window), space_(std::make_unique<TCatalogSpace>(system)) {
    space_->SetUndoManager(undo);
    Initialise();
    ApplyFonts();
}

TfrmClient::TfrmClient(TObjectSpace* objectSpace, QWidget* parent)
    : TObjectSpaceForm(parent, Qt::Window),
      space_(std::make_unique<TCatalogSpace>(*objectSpace->GetSystem(), &objectSpace->Evaluator()->model())) {
    space_->SetUndoManager(objectSpace->UndoManager());
    TObjectSpaceForm::SetObjectSpace(objectSpace);
    Initialise();
    logic_->Instances().SetDrawing(&objectSpace->Drawing());
    BindAction(logic_->Action(QStringLiteral("ActionSetup")), this, [this] { RunSetup(); });
    logic_->UpdateActionStates();
    ApplyFonts();
}

void TfrmClient::SetObjectSpace(TObjectSpace* objectSpace) {
    TObjectSpaceForm::SetObjectSpace(objectSpace);
    if (!objectSpace || !objectSpace->GetSystem()) return;
    space_->Rebind(*objectSpace->GetSystem(), &objectSpace->Evaluator()->model());
    space_->SetUndoManager(objectSpace->UndoManager());
}

void TfrmClient::Initialise() {
    setObjectName(QStringLiteral("frmClient"));
    logic_ = std::make_unique<TMainWindowLogic>(*space_, this);
    SetupWindow = [](TCatalogSpace& space, TObjectSpace* objectSpace, bool editMode) {
        return ExecuteSetup(space, objectSpace, editMode);
    };
    setMinimumSize(800, 600);
    // The first size fits the screen's free area with the window manager's frame around it: a 1024 x 768 screen
    // gets no window wider than itself.
    QSize size(1090, 738);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 40));
    resize(size.expandedTo(minimumSize()));
    setWindowTitle(QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Справочник материалов")
                                                                  : QCoreApplication::applicationName());
    BuildLayout();
    BuildMenus();
    TreeView(pcTreeView_->currentIndex());
    connect(logic_.get(), &TMainWindowLogic::RegisteredWindowsChanged, this, [this] { TakeInRegisteredWindows(); });
    GiveActionsTheirPictures();
    if (TdmCommonUtils* utils = GetCommonUtils()) {
        images_.Clear();
        for (int i = 0; i < utils->ImageListSearch.Count(); ++i) images_.Add(utils->ImageListSearch.Image(i));
        searchBox_->SetImages(&images_);
    }

    TMainWindowLogic& l = *logic_;
    l.OnPanelsChanged = [this] { SyncView(); };
    l.OnCurrentChanged = [this] { SyncView(); };
    l.OnSelectNode = [this](int tab, const QModelIndex& index) { SelectTreeNode(tab, index); };
    l.OnShowWindow = [this] {
        show();
        raise();
        activateWindow();
    };
    l.OnHideWindow = [this] { hide(); };
    l.OnCloseWindow = [this] { close(); };
    l.OnRepaintTree = [this] { TreeView(logic_->ActiveTab())->viewport()->update(); };
    // A wizard's window closing gives the activation back to nobody (it has no parent): the window takes it and the
    // tree the keys, so that Ins, F4 or Del act at once.
    l.OnFocusTree = [this](int tab) {
        activateWindow();
        TreeView(tab)->setFocus(Qt::OtherFocusReason);
    };
    // Ctrl+Tab and Ctrl+Shift+Tab go round the tree tabs wherever the focus is, the keys then in the tree shown.
    // Shift+Tab reaches the program as Backtab, with or without Shift among the modifiers.
    const std::pair<QList<QKeySequence>, int> rounds[] = {
        {{QKeySequence(Qt::CTRL | Qt::Key_Tab)}, 1},
        {{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::Key_Backtab),
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)}, -1}};
    for (const auto& [keys, step] : rounds) {
        auto* shortcut = new QShortcut(this);
        shortcut->setKeys(keys);
        const auto go = [this, step = step] {
            const int tab = logic_->NeighbourTab(step);
            pageBar_->ShowPage(tab);
            TreeView(tab)->setFocus(Qt::TabFocusReason);
        };
        // One key may match two of the forms at once, which Qt calls ambiguous: it is the same command.
        connect(shortcut, &QShortcut::activated, this, go);
        connect(shortcut, &QShortcut::activatedAmbiguously, this, go);
    }
    l.OnNotFound = [](const QString&, om::Object* object, const std::set<int>& reasons) {
        // An object that exists gets the reasons why the trees may not show it; a reference to nothing the plain word.
        if (object) ShowNotFoundReasons(*object, reasons);
        else ShowWarningMessage(QStringLiteral("Объект не найден."));
    };
    BindAction(l.Action(QStringLiteral("ActionAbout")), this, [this] { ShowAboutBox(this); });
    BindAction(l.Action(QStringLiteral("ActionHelp")), this, [this] { ShowHelp(); });
    BindAction(l.Action(QStringLiteral("ActionSubsInform")), this, [this] {
        om::Object* row = logic_->Substitutes().ObjectAt(substitutesGrid_->currentIndex().row());
        if (om::Object* material = LinkOf(row, u"substitutes")) InformObjectByClass(material);
    });
    l.OnLoadDemo = [this] { LoadDemo(); };
    BindAction(l.Action(QStringLiteral("ActionSearch")), this, [this] {
        // The search window shows a found object here; once shown, the search window goes.
        ShowSearchWindow(*space_, logic_->IsEditMode(), [this](const QString& reference) {
            TfrmSearch* search = SearchWindow();
            const bool shown = logic_->Navigate(search, reference);
            if (shown && search) search->close();
            return shown;
        });
    });
    l.OnFocusSummaryRow = [this](om::Object* row) {
        const int at = logic_->Summary().IndexOf(row);
        if (at >= 0) summaryGrid_->setCurrentIndex(logic_->Summary().index(at, 0));
        summaryGrid_->setFocus();
    };
    BindAction(l.Action(QStringLiteral("ActionClipBoard")), this, [this] {
        if (!logic_->IsEditMode() || GetClipBoard().Count() == 0) return;
        TfrmClipBoard window(GetClipBoard(), this);
        window.exec();
    });
    BindAction(l.Action(QStringLiteral("ActionSubsFind")), this, [this] {
        om::Object* row = logic_->Substitutes().ObjectAt(substitutesGrid_->currentIndex().row());
        if (om::Object* material = LinkOf(row, u"substitutes"))
            logic_->Navigate(this, TextOf(material, u"simpleLocation"));
    });
    l.CheckWriteAccess = [this] { return ObjectSpace() ? ObjectSpace()->CheckWriteAccess() : true; };
    l.OnReloadObjectSpace = [this] {
        TObjectSpace* objectSpace = ObjectSpace();
        if (!objectSpace) return;
        // A catalog whose connection is gone is not reloaded: the windows keep their objects for the lost
        // connection's road.
        objectSpace->RequireConnection();
        // The objects go with the old system: nothing may listen to it any more.
        space_->Detach();
        objectSpace->Reload();
        SetObjectSpace(objectSpace);
        ApplyMeasurementBindings();
        // The user's tools as the reloaded configuration holds them.
        RebuildToolsMenu();
    };
    l.Instances().OnFocusRowMessage = [this](int row) {
        instanceGrid_->setCurrentIndex(logic_->Instances().List().index(row, 1));
    };
    l.Instances().Confirm = [](const QString& question) {
        return AskYesNo(question);
    };
    l.TypoSizes().ShowInformation = [](const QString& text) {
        ShowInfoMessage(text);
    };
    connect(&l, &TMainWindowLogic::EditModeChanged, this, [this] { SyncView(); });
    connect(&l, &TMainWindowLogic::ClipboardCountChanged, this, [this] { SyncView(); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusChanged(now); });
    // The external classifier's tab waits for the classifier engine of the object space.
    l.SetTabVisible(mtLegacy, false);
    // The handlers bound here count from now on.
    l.UpdateActionStates();
    SyncView();
}

TfrmClient::~TfrmClient() {
    // Focus moves while the child widgets go; the logic is gone by then.
    disconnect(qApp, nullptr, this, nullptr);
    if (GetFormManager().Client() == this) GetFormManager().SetClient(nullptr);
}

void TfrmClient::ShowHelp() {
    if (ApplicationHelpFile().isEmpty()) {
        ShowInfoMessage(MissingHelpText());
        return;
    }
    ShowHelpContext(-1);
}

bool TfrmClient::LoadDemo() { return LoadDemoUnderLock(false); }

bool TfrmClient::LoadDemoIntoEmptyCatalog() { return LoadDemoUnderLock(true); }

bool TfrmClient::LoadDemoUnderLock(bool onlyIntoEmpty) {
    TObjectSpace* objectSpace = GetObjectSpace(&space_->System());
    const bool stored = objectSpace && objectSpace->Database().isOpen();
    try {
        // Two programs started at once on one new catalog load one demo: the second waits for the first and
        // then finds material groups stored, which its memory, read before, may not show yet.
        std::optional<TCatalogLock> lock;
        if (stored) lock.emplace(objectSpace->Database());
        if (onlyIntoEmpty) {
            if (stored) {
                QSqlQuery groups(objectSpace->Database());
                if (!groups.exec(QStringLiteral("SELECT COUNT(*) FROM BOLD_OBJECT o JOIN BOLD_TYPE t "
                                                "ON t.BOLD_TYPE = o.BOLD_TYPE WHERE UPPER(t.CLASSNAME) = 'MATERIALGROUP'")) ||
                    !groups.next())
                    throw EMaterialsError(DatabaseErrorText(groups.lastError()));
                if (groups.value(0).toLongLong() != 0) return false;
            }
            if (!CatalogTakesDemo(*space_)) return false;
        }
        LoadDemoCatalog(*space_);
        if (lock) lock->Commit();
    } catch (const EMaterialsError& e) {
        ShowWarningMessage(e.Message());
        return false;
    } catch (const std::exception& e) {
        ShowWarningMessage(UserErrorText(e));
        return false;
    }
    // Shown once the demo is stored: the refresh reads the catalog anew.
    logic_->Refresh(true);
    return true;
}

bool TfrmClient::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && logic_) {
        auto panelIs = [&](int i) { return watched == statusPanels_[size_t(i)] || watched == statusIcons_[size_t(i)]; };
        QAction* action = nullptr;
        if (panelIs(1)) action = logic_->Action(QStringLiteral("ActionEditMode"));
        else if (panelIs(2)) action = logic_->Action(QStringLiteral("ActionFilterCategories"));
        else if (panelIs(3) || panelIs(4)) action = logic_->Action(QStringLiteral("ActionClipBoard"));
        if (action && action->isEnabled()) action->trigger();
    }
    return TObjectSpaceForm::eventFilter(watched, event);
}

void TfrmClient::DoShow() {
    TObjectSpaceForm::DoShow();
    // The font pages are read when the window first shows, like the user's units: a start for automation alone,
    // which never shows it, writes no keys of the user's.
    const bool fontPages = !fontPagesRead_ && ObjectSpace();
    ReadUserConfiguration(fontPages);
    if (fontPages) {
        fontPagesRead_ = true;
        ApplyFonts();
        RebuildToolsMenu();
    }
}

void TfrmClient::keyPressEvent(QKeyEvent* event) {
    // The main window is no dialog: Escape never closes it (only "Выход" and the title bar do); in a selection for
    // a caller it is the shortcut of "Отменить выбор". Escape in the search box has moved the focus to the tree
    // before it gets here.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    TObjectSpaceForm::keyPressEvent(event);
}

void TfrmClient::closeEvent(QCloseEvent* event) {
    const bool programWindow = GetCoreObject().Client == this && !GetCoreObject().Automation();
    // The program ends with its main window: the windows it opened (the favourites, the modules) close first, each
    // as its own close does; one that stays open keeps the program open.
    if (programWindow && !CloseOtherWindows()) {
        event->ignore();
        return;
    }
    // The program's own main window writes what is pending while it still stands: a refused save is shown and
    // keeps the program open with the changes.
    if (programWindow && ObjectSpace() && !ObjectSpace()->SaveBeforeClose()) {
        event->ignore();
        return;
    }
    logic_->CloseQuery();
    TManagedForm::closeEvent(event);
}

bool TfrmClient::CloseOtherWindows() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible() && !window->close()) return false;
    return true;
}

TfrmClient* CreateCatalogMainWindow(TObjectSpace* objectSpace, QWidget* parent) {
    auto* window = new TfrmClient(objectSpace, parent);
    GetFormManager().SetClient(window);
    GetFormManager().SetHideFavoritesHandler([] { CloseFavoritesForm(); });
    GetCoreObject().Client = window;
    return window;
}

void InstallCatalogSelectWindows(TObjectSpace* objectSpace) {
    GetFormManager().SetSelectWindowFactory([objectSpace]() -> IObjectSelect* {
        TfrmClient* window = CreateCatalogMainWindow(objectSpace);
        window->setAttribute(Qt::WA_DeleteOnClose, true);
        return window;
    });
}

TfrmClient* CreateCatalogMainWindow(om::System& system, TUndoManager* undo, QWidget* parent) {
    auto* window = new TfrmClient(system, undo, parent);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    GetFormManager().SetClient(window);
    GetFormManager().SetHideFavoritesHandler([] { CloseFavoritesForm(); });
    return window;
}

}  // namespace materials
