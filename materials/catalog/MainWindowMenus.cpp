// The main window's menus, tool bars and context menus: the window's own, the registered windows' and the user's
// external tools.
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

// Builds the menus, the tool bar, the shortcut scopes and the context menus in one pass, with
// commands taken by name from logic_. The menus, the tool bar and the shortcuts share the same
// QAction objects, so a change of state or text in the logic appears in each place at once.
// toolsMenu_ and serviceMenu_ must be assigned before their Rebuild methods are called, because
// those methods return at once on a null menu.
void TfrmClient::BuildMenus() {
    TMainWindowLogic& l = *logic_;
    auto add = [&](QWidget* menu, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            // "|" in a name list stands for a separator. The cast picks the menu or tool bar form,
            // since QWidget itself has no addSeparator.
            if (QByteArray(name) == "|") {
                if (auto* m = qobject_cast<QMenu*>(menu)) m->addSeparator();
                else if (auto* t = qobject_cast<QToolBar*>(menu)) t->addSeparator();
                continue;
            }
            // A name without an action is passed over silently, so a misspelt name shows up as a
            // missing entry and not as an error.
            if (QAction* a = l.Action(QString::fromLatin1(name))) menu->addAction(a);
        }
    };
    add(menu_->addMenu(QStringLiteral("&Файл")), {"ActionSelectExt", "ActionCancelSelect", "|", "ActionExit"});
    QMenu* editor = menu_->addMenu(QStringLiteral("&Редактор"));
    add(editor, {"ActionAddToSelected", "|", "ActionInform", "ActionPelvar", "|", "ActionNewTreeNode",
                 "ActionNewTreeLeaf", "ActionUpdate", "ActionDelete", "|", "ActionNewOnBasis", "|", "ActionCut",
                 "ActionPaste", "|"});
    // The submenu is kept in a field because its entries change when registered windows are taken
    // in; TakeInRegisteredWindows then refills this same menu.
    editorShowAt_ = ShowAtToolMenu(editor);
    editor->addMenu(editorShowAt_);
    add(menu_->addMenu(QStringLiteral("&Вид")),
        {"ActionViewToolBar", "ActionViewStatusBar", "ActionViewProperties", "ActionViewSummary", "ActionViewSelected",
         "ActionViewFind", "|", "ActionAbilityOnly", "ActionTSVAbility", "|", "ActionCollapse"});
    toolsMenu_ = menu_->addMenu(QStringLiteral("&Инструменты"));
    // A QMenu does not show the tooltips of its actions by default. Without this line the hints
    // that RebuildToolsMenu gives to the user's tools would reach the status bar but not the menu.
    toolsMenu_->setToolTipsVisible(true);
    RebuildToolsMenu();
    serviceMenu_ = menu_->addMenu(QStringLiteral("С&ервис"));
    RebuildServiceMenu();
    add(menu_->addMenu(QStringLiteral("&Справка")), {"ActionHelp", "ActionAbout"});
    add(toolBar_, {"ActionSelectExt", "|", "ActionSearch", "|"});
    // The "Вид" drop-down of the toolbar: the six panel toggles.
    auto* view = new QToolButton(toolBar_);
    view->setText(QStringLiteral("Вид"));
    view->setToolTip(view->text());
    // The button has no command of its own, so a click anywhere on it opens the menu.
    view->setPopupMode(QToolButton::InstantPopup);
    auto* viewMenu = new QMenu(view);
    add(viewMenu, {"ActionViewToolBar", "ActionViewStatusBar", "ActionViewProperties", "ActionViewSummary",
                   "ActionViewSelected", "ActionViewFind"});
    // setMenu does not take ownership; the menu is freed with the button because the button is its
    // parent.
    view->setMenu(viewMenu);
    toolBar_->addWidget(view);
    add(toolBar_, {"|", "ActionCollapse", "|", "ActionAbilityOnly", "ActionAbilityEditor", "|", "ActionAddToSelected", "ActionSelected", "|",
                   "ActionInform", "ActionAnalogs", "|", "ActionNewTreeNode", "ActionNewTreeLeaf", "ActionUpdate",
                   "ActionDelete", "ActionNewOnBasis", "|", "ActionCut", "ActionPaste", "|", "ActionExit"});
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);

    // Shortcuts by scope. The window's own lists act wherever the focus is in the window; each frame's list only
    // while the focus is in that frame, so that one key (Ctrl+V, Alt+F, F4, Insert, Delete) serves the part the
    // user works in. The action rules keep the window's own tree commands off while a frame has the focus.
    for (const char* list : {"ActionListView", "ActionList", "ActionListTools"})
        for (QAction* a : l.ActionList(QString::fromLatin1(list))) {
            // A shortcut works through the widgets its action is attached to, so both steps are
            // needed: the context sets the reach, and addAction makes the window itself the
            // carrier, whether or not a menu shows the action.
            a->setShortcutContext(Qt::WindowShortcut);
            addAction(a);
        }
    auto scope = [&](QWidget* widget, const char* list) {
        for (QAction* a : l.ActionList(QString::fromLatin1(list))) {
            // The context belongs to the action and not to the widget. An action found in more
            // than one of these lists therefore ends with the context set last, which is the
            // narrow one set here.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            widget->addAction(a);
        }
    };
    scope(propertyGrid_, "ActionListProperties");
    scope(sortamentExPage_, "ActionListSortamentEx");
    scope(pnTSV_, "ActionListTypoSizes");
    scope(summaryGrid_, "ActionListSummary");
    scope(legacyBox_, "ActionList1");
    scope(substitutesGrid_, "ActionListSubs");

    // Ctrl+C where no list binds it (each tree gets it when it is built).
    for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*>{typoSizeGrid_, summaryGrid_, definedSizesGrid_})
        AddCopyRowsAction(view);

    // Context menus, opened by the window from each part's context-menu request.
    AttachContextMenu(summaryGrid_, [this](QMenu& menu) {
        FillMenu(menu, {"ActionSummaryInform", "ActionSummaryUpdate", "|", "ActionSummaryAddToSelected",
                        "ActionSummaryPelvar", "|"});
        QMenu* showAt = menu.addMenu(QStringLiteral("Показать на вкладке"));
        FillMenu(*showAt, {"ActionShowAtMaterial", "ActionShowAtSortament", "ActionShowAtProcessing",
                           "ActionShowAtShape", "ActionShowAtDocum"});
        // Only a SortamentEx row offers a choice of tab. For rows of other kinds
        // TMainWindowLogic::ShowAtTab derives the tab from the object's class, so a list of tabs
        // would mean nothing.
        showAt->menuAction()->setVisible(IsKindOf(logic_->Summary().ObjectAt(summaryGrid_->currentIndex().row()),
                                                  u"SortamentEx"));
        FillMenu(menu, {"ActionShowAt"});
    });
    AttachContextMenu(instanceGrid_, [this](QMenu& menu) {
        FillMenu(menu, {"ActionSortamentExSelect", "|", "ActionSortamentExFilter", "|",
                        "ActionSortamentExAddToSelected", "|", "ActionSortamentExInform", "ActionSortamentExAnalogs",
                        "|", "ActionSortamentExInsert", "ActionSortamentExUpdate", "ActionSortamentExDelete", "|",
                        "ActionSortamentExCopy", "ActionSortamentExCategoriesManager"});
    });
    auto listMenu = [this](QWidget* widget, const char* list) {
        // The lambda keeps the bare pointer to the list name, which is valid later because the
        // callers pass string literals. The list itself is read at each opening, so actions added
        // to it afterwards appear in the menu.
        AttachContextMenu(widget, [this, list](QMenu& menu) {
            for (QAction* a : logic_->ActionList(QString::fromLatin1(list))) menu.addAction(a);
        });
    };
    listMenu(propertyGrid_, "ActionListProperties");
    // The panel provider is optional. Without one the filter box is not shown here and
    // propertiesFrame_ is not assigned, so other code must not count on the frame being there.
    if (IPropertyPanelProvider* values = PropertyPanels(*space_)) {
        cbPropertiesFilters_->show();
        propertiesFrame_ = values->MakeFrame(*space_, *propertyGrid_, logic_->PropertyValues(), *cbPropertiesFilters_,
                                             logic_->ActionList(QStringLiteral("ActionListProperties")),
                                             [this](const QString& reference) { return logic_->Navigate(this, reference); });
        // The frame is made after the logic already has a mode and perhaps a current object, so
        // both are handed over now; otherwise it would have to wait for the next change to match
        // the window.
        propertiesFrame_->SetAllowEdit(logic_->IsEditMode());
        propertiesFrame_->SetPropHavingObject(logic_->CurrentObject());
    }
    listMenu(typoSizeGrid_, "ActionListTypoSizes");
    listMenu(legacyBox_, "ActionList1");
    AttachContextMenu(definedSizesGrid_, [this](QMenu& menu) { FillMenu(menu, {"ActionOrderPropDefSizes"}); });
    AttachContextMenu(substitutesGrid_, [this](QMenu& menu) { FillMenu(menu, {"ActionSubsInform", "ActionSubsFind"}); });
    AttachContextMenu(pnSelected_, [this](QMenu& menu) { FillMenu(menu, {"ActionCopyToClipBoard"}); });
}

// Makes a submenu that stands in for ActionShowAtTool: the title is read once, while visibility
// and the enabled state are copied now and again at each change of the action. A submenu needs
// this because it is shown through its own menuAction, which knows nothing of the tool action.
QMenu* TfrmClient::ShowAtToolMenu(QWidget* parent) {
    auto* menu = new QMenu(logic_->Action(QStringLiteral("ActionShowAtTool"))->text(), parent);
    menu->addActions(logic_->ShowAtActions());
    QAction* tool = logic_->Action(QStringLiteral("ActionShowAtTool"));
    menu->menuAction()->setVisible(tool->isVisible());
    menu->menuAction()->setEnabled(tool->isEnabled());
    // The menu is the context object of the connection, so the connection ends when the menu is
    // destroyed and the captured menu pointer is not used after that.
    connect(tool, &QAction::changed, menu, [menu, tool] {
        menu->menuAction()->setVisible(tool->isVisible());
        menu->menuAction()->setEnabled(tool->isEnabled());
    });
    return menu;
}

namespace {

// A menu of entries by their order, a separator between entries of different hundreds.
void FillOrderedMenu(QMenu& menu, std::vector<std::pair<int, QAction*>> entries) {
    // The sort is stable, so entries with equal numbers keep the order in which the caller
    // gathered them.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < entries.size(); ++i) {
        // Integer division gives the group: 210 and 220 both give 2 and stay together, while 220
        // and 320 give 2 and 3 and are parted. The test i > 0 keeps a separator from opening the
        // menu and guards the access to i - 1.
        if (i > 0 && entries[i].first / 100 != entries[i - 1].first / 100) menu.addSeparator();
        menu.addAction(entries[i].second);
    }
}

}  // namespace

// Merges the registered windows' commands with the window's own and fills the menu anew. It can be
// called repeatedly, and it does nothing until BuildMenus has made the menu.
void TfrmClient::RebuildServiceMenu() {
    if (!serviceMenu_) return;
    // The window's own commands by their order; the registered windows' commands come between them by theirs.
    static const std::pair<int, const char*> own[] = {
        {10, "ActionSelected"}, {20, "ActionSearch"}, {140, "ActionAnalogs"}, {210, "ActionSetup"},
        {220, "ActionEditMode"}, {320, "ActionCategoriesManager"}, {410, "ActionClipBoard"},
        {520, "ActionSortamentExAll"}, {710, "ActionRefreshSystem"}, {720, "ActionDemoCatalog"}};
    // The registered commands go in first, so with the stable sort in FillOrderedMenu a registered
    // command with number 210 would stand before the window's own ActionSetup, also 210.
    std::vector<std::pair<int, QAction*>> entries = logic_->RegisteredMenuEntries(mmService);
    for (const auto& [order, name] : own)
        if (QAction* a = logic_->Action(QString::fromLatin1(name))) entries.emplace_back(order, a);
    // clear deletes just the actions the menu itself owns, such as the old separators; commands
    // owned elsewhere survive and are added again.
    serviceMenu_->clear();
    FillOrderedMenu(*serviceMenu_, std::move(entries));
}

// The namespace must be written out: inside the class the bare name would find this method, which
// takes no arguments, and hide the free function.
void TfrmClient::GiveActionsTheirPictures() { materials::GiveActionsTheirPictures(logic_->Actions()); }

// Brings the window up to date with the commands of registered windows. It may run more than once:
// an action already attached to the window is not attached twice, and the menus are emptied before
// they are filled.
void TfrmClient::TakeInRegisteredWindows() {
    // Attaching the commands to the window lets their shortcuts work from it, in the same way as
    // BuildMenus does for the window's own lists.
    for (const auto& [order, action] : logic_->RegisteredMenuEntries(mmService)) addAction(action);
    for (const auto& [order, action] : logic_->RegisteredMenuEntries(mmTools)) addAction(action);
    for (QAction* action : logic_->ShowAtActions()) addAction(action);
    GiveActionsTheirPictures();
    RebuildServiceMenu();
    RebuildToolsMenu();
    // The submenu object is kept and only its entries are replaced, so the links made in
    // ShowAtToolMenu to ActionShowAtTool stay in force.
    if (editorShowAt_) {
        editorShowAt_->clear();
        editorShowAt_->addActions(logic_->ShowAtActions());
    }
}

// Fills a context menu from the notation BuildMenus uses: "|" gives a separator, and a name
// without an action is left out.
void TfrmClient::FillMenu(QMenu& menu, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (QByteArray(name) == "|") {
            menu.addSeparator();
            continue;
        }
        if (QAction* a = logic_->Action(QString::fromLatin1(name))) menu.addAction(a);
    }
}

// Registers the filler of a widget's context menu and opens the menu on request. Call it once for
// a widget: a second call would replace the filler but add a second connection, and one click
// would then open two menus in turn.
void TfrmClient::AttachContextMenu(QWidget* widget, std::function<void(QMenu&)> fill) {
    menuBuilders_[widget] = std::move(fill);
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(widget, &QWidget::customContextMenuRequested, this, [this, widget](const QPoint& at) {
        std::unique_ptr<QMenu> menu = ContextMenuOf(widget);
        // The filler may add nothing, for instance when its action list is empty; no empty popup
        // is opened then.
        if (!menu || menu->isEmpty()) return;
        // Scroll areas, and so the grids, report the position in viewport coordinates. Mapping it
        // from the outer widget would shift the menu by the headers and the frame.
        auto* area = qobject_cast<QAbstractScrollArea*>(widget);
        menu->exec((area ? area->viewport() : widget)->mapToGlobal(at));
    });
}

// Builds a fresh menu for a widget and hands ownership to the caller; a widget without a
// registered filler gives null. The states are updated before the filler runs, because a filler
// may decide visibility from the current row.
std::unique_ptr<QMenu> TfrmClient::ContextMenuOf(QWidget* widget) {
    const auto it = menuBuilders_.find(widget);
    if (it == menuBuilders_.end()) return nullptr;
    // The states follow the row or node the click chose.
    logic_->UpdateActionStates();
    auto menu = std::make_unique<QMenu>(this);
    it->second(*menu);
    return menu;
}

// Lists the fixed commands together with the user's external tools from the "tools" key of the
// user configuration. The links are complete before the old menu is cleared, so a failed read
// still ends in a usable menu.
void TfrmClient::RebuildToolsMenu() {
    if (!toolsMenu_) return;
    // The registered windows' commands by their order, then the suppliers window, the window's own.
    std::vector<std::pair<int, QAction*>> entries = logic_->RegisteredMenuEntries(mmTools);
    // The sort is done here because the order numbers are dropped in the next step:
    // FillToolsSubItem receives a plain list of actions. This menu therefore gets no separators by
    // hundreds.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QAction*> fixed;
    for (const auto& [order, action] : entries) fixed.push_back(action);
    if (QAction* a = logic_->Action(QStringLiteral("ActionSuppliers"))) fixed.push_back(a);
    // The object space, the user configuration or the key may each be absent; all three cases end
    // in a null key being passed on.
    om::Object* userConfig = ObjectSpace() ? ObjectSpace()->GetUserConfig() : nullptr;
    om::Object* toolsKey = IsLiving(userConfig) ? FindUserConfigKey(userConfig, QStringLiteral("tools")) : nullptr;
    TToolsSubItem item;
    try {
        FillToolsSubItem(IsLiving(toolsKey) ? toolsKey : nullptr, item, fixed);
    } catch (const std::exception&) {
        // Tools that cannot be read leave the fixed actions.
        item.Links.clear();
        for (QAction* a : fixed) item.Links.push_back({a, nullptr, {}, {}, false});
    }
    // The menu's own tool entries go with it; the fixed actions belong to the window.
    toolsMenu_->clear();
    // Counts the tools met so far under each title. Two tools both titled "Calc" get occurrence 0
    // and 1, which is how RunUserTool tells them apart.
    QHash<QString, int> seen;
    for (const TToolLink& link : item.Links) {
        if (link.BeginGroup) toolsMenu_->addSeparator();
        // A link with an action is a fixed command and is shown as it is; other links are user
        // tools and get an action of their own below.
        if (link.Action) {
            toolsMenu_->addAction(link.Action);
            continue;
        }
        // The menu is the parent, so the next clear deletes this action together with its
        // connection.
        auto* tool = new QAction(link.Caption, toolsMenu_);
        tool->setToolTip(link.Hint);
        tool->setStatusTip(link.Hint);
        // An entry keeps the tool's title, never its object: a reload of the object space frees the objects.
        const int occurrence = seen[link.Caption]++;
        connect(tool, &QAction::triggered, this, [this, title = link.Caption, occurrence] { RunUserTool(title, occurrence); });
        toolsMenu_->addAction(tool);
    }
}

// Finds the tool again by title and occurrence at the moment of the click. If the key is gone, or
// fewer tools of that title are left, nothing is started.
void TfrmClient::RunUserTool(const QString& title, int occurrence) {
    om::Object* userConfig = ObjectSpace() ? ObjectSpace()->GetUserConfig() : nullptr;
    om::Object* toolsKey = IsLiving(userConfig) ? FindUserConfigKey(userConfig, QStringLiteral("tools")) : nullptr;
    if (!IsLiving(toolsKey)) return;
    // The tool of that title (the n-th of equal titles, in the menu's order) as the configuration holds it now.
    TToolsSubItem item;
    // No fixed actions are passed, since only tools are searched; the count per title is still the
    // one made in RebuildToolsMenu, which also left fixed actions out.
    FillToolsSubItem(toolsKey, item, {});
    // The counter drops only on a matching title, because the conditions are tested from left to
    // right. With occurrence 1 the first match compares 1 with 0 and moves on, and the second
    // compares 0 with 0 and is run.
    for (const TToolLink& link : item.Links)
        if (link.Tool && link.Caption == title && occurrence-- == 0) {
            TToolsActionManager::ToolClick(link, userConfig);
            return;
        }
}

}  // namespace materials
