/*
 * Builds the window for browsing, editing and choosing property definitions around a logic object
 * that owns the actions and tree models. The window creates one tree per visible page and passes
 * each change of node to the logic, then to the description pane and the OK button. In the other
 * direction the logic drives the window through callbacks that select a node, collapse the tree,
 * close or open the clipboard. Stored settings and the starting node are applied on the first
 * show, and done is the common exit for accepting and cancelling. ShowPropDefManager runs it
 * docked or modal, SelectPropDef as a modal chooser.
 */
#include "materials/propdefs/PropDefManager.h"

#include "materials/catalog/core/ClipBoardWindow.h"
#include "materials/catalog/core/ProgramClipboard.h"
#include "materials/controls/SearchBox.h"
#include "materials/forms/ManagedForm.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/RegistryXML.h"
#include "materials/properties/DescriptionEditor.h"
#include "materials/propdefs/PropDefTexts.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace materials {

namespace {

// Object names of the logic's actions in display order, with "|" for a separator. The toolbar and
// the context menu are both built from this list, so a change here affects both.
constexpr const char* kToolbarActions[] = {"ActionNewPropDefGroup", "ActionNewPropDef", "ActionUpdate", "ActionDelete",
                                           "ActionInform", "ActionObjectsInfo", "|", "ActionCut", "ActionCopy",
                                           "ActionPaste", "ActionClipBoardInfo", "|", "ActionCollapse",
                                           "ActionCategoriesManager", "|", "ActionSelect"};

}  // namespace

TfrmPropDefManager::TfrmPropDefManager(TCatalogSpace& space, const TPropDefManagerSettings& settings, QWidget* parent)
    : QDialog(parent), logic_(std::make_unique<TPropDefManagerLogic>(space, settings)) {
    TPropDefManagerLogic& l = *logic_;
    setObjectName(QStringLiteral("frmPropDefManager"));
    setWindowTitle(l.WindowCaption());
    if (!settings.Icon.isNull()) setWindowIcon(settings.Icon);
    SetHelpContextOf(this, l.HelpContext());
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);

    // The "Вид" menu: only when the window is no chooser.
    QMenuBar* menuBar = nullptr;
    if (l.ViewMenuVisible() && !l.Docked()) {
        menuBar = new QMenuBar(this);
        root->setMenuBar(menuBar);
    }
    barMain_ = new QToolBar(this);
    barMain_->setObjectName(QStringLiteral("barMain"));
    barMain_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const char* name : kToolbarActions) {
        if (QString::fromLatin1(name) == u"|") {
            barMain_->addSeparator();
            continue;
        }
        QAction* a = l.Action(QString::fromLatin1(name));
        barMain_->addAction(a);
        // The action is added to the window as well, so its shortcut works wherever the focus is
        // inside, even with the toolbar hidden. The loop over actions() near the end also depends
        // on this.
        addAction(a);
    }
    addAction(l.Action(QStringLiteral("ActionSelect")));
    root->addWidget(barMain_);
    // The quick search: in the main toolbar (contains) or in a bar of its own (every method).
    barSearch_ = settings.SearchInToolbar ? barMain_ : new QToolBar(this);
    // With the search in the main toolbar barSearch_ is the same object as barMain_, so it has to
    // keep that name. The search box is given the bar by this name below.
    barSearch_->setObjectName(settings.SearchInToolbar ? QStringLiteral("barMain") : QStringLiteral("barSearch"));
    if (!settings.SearchInToolbar) root->addWidget(barSearch_);
    searchBox_ = new TlxSearchBoxBarManager(this, QStringLiteral("SearchBox"));
    TlxSearchBoxController& box = searchBox_->Controller();
    if (settings.SearchInToolbar) {
        box.Methods.SetAvailable(MethodBit(lmContain));
        box.Methods.SetCurrent(lmContain);
    } else {
        box.Methods.SetAvailable(MethodBit(lmBeginFrom) | MethodBit(lmContain) | MethodBit(lmFullHit) |
                                 MethodBit(lmSQLLike));
        box.Methods.SetCurrent(lmContain);
    }
    box.SetOptions(OptionBit(soDisableEmptySearch));
    // Wide enough for a name to be read as it is typed (the box's own default is a few pixels).
    box.SearchEdit.SetWidth(100);
    searchBox_->SetBarManager(this);
    searchBox_->SetBarName(barSearch_->objectName());
    searchBox_->SetVisibleComboBox(!settings.SearchInToolbar);
    searchBox_->SetCaption(settings.SearchInToolbar ? PropDefText(QStringLiteral("Найти"))
                                                    : PropDefText(QStringLiteral("Вид поиска")));
    searchBox_->OnButtonClick = [this](QObject*, TlxButtonType button) {
        // The focus moves to the tree only if FastFind returns true; otherwise it stays in the
        // search box, so that typing can go on.
        if (logic_->FastFind(searchBox_->Controller(), button))
            if (QTreeView* v = views_[size_t(logic_->CurrentPage())]) v->setFocus();
    };
    box.UpdateButtons();

    lbRootPath_ = new QLabel(l.RootPath(), this);
    lbRootPath_->setObjectName(QStringLiteral("lbRootPath"));
    lbRootPath_->setVisible(!l.RootPath().isEmpty());
    root->addWidget(lbRootPath_);

    splitter_ = new QSplitter(Qt::Vertical, this);
    pages_ = new QTabWidget(splitter_);
    pages_->setObjectName(QStringLiteral("pcPages"));
    static const char* const names[] = {"tsCommon", "tsSortament", "tsDesignation", "tsCoating", "tsSupplier"};
    menu_ = new QMenu(this);
    for (const char* name : kToolbarActions) {
        if (QString::fromLatin1(name) == u"|") menu_->addSeparator();
        else menu_->addAction(l.Action(QString::fromLatin1(name)));
    }
    for (int page = 0; page < kPropDefPageCount; ++page) {
        // A page that is not visible leaves a null entry in views_, which is why the other methods
        // test the pointer before use. The array is indexed by page number, not by tab.
        if (!l.PageVisible(page)) continue;
        auto* view = new QTreeView(pages_);
        view->setObjectName(QString::fromLatin1(names[page]));
        view->setHeaderHidden(true);
        view->setModel(l.Tree(page));
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        views_[size_t(page)] = view;
        pages_->addTab(view, TPropDefManagerLogic::PageCaption(page));
        connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this, page](const QModelIndex& i) {
            // Changes in a tree that is not on the current page are ignored, so they cannot
            // replace the selection of the page in view. PageChanged picks up that tree's node
            // when its page is opened.
            if (logic_->CurrentPage() != page) return;
            logic_->SetSelected(i);
            description_->Logic().SetOwnerObject(logic_->Selected());
            RefreshButtons();
        });
        connect(view, &QTreeView::doubleClicked, this, [this] { logic_->DoubleClick(); });
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint& at) { menu_->popup(view->viewport()->mapToGlobal(at)); });
    }
    pages_->tabBar()->setVisible(l.TabsVisible());
    // Without a visible tab bar the tab widget would be a stop in the Tab order with nothing to
    // operate.
    pages_->setFocusPolicy(l.TabsVisible() ? Qt::TabFocus : Qt::NoFocus);
    description_ = new TfrmDescriptionEditor(splitter_);
    description_->Logic().SetEditable(false);
    splitter_->addWidget(pages_);
    splitter_->addWidget(description_);
    // Index 0 is the trees and index 1 the description, in the order they were added, so the trees
    // take the larger part of any extra height.
    splitter_->setStretchFactor(0, 3);
    splitter_->setStretchFactor(1, 1);
    root->addWidget(splitter_, 1);

    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("pnButtons"));
    btnOk_ = buttons->addButton(l.OkCaption(), QDialogButtonBox::AcceptRole);
    btnOk_->setObjectName(QStringLiteral("btnOK"));
    btnCancel_ = buttons->addButton(l.CancelCaption(), QDialogButtonBox::RejectRole);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    QPushButton* help = buttons->addButton(PropDefText(QStringLiteral("С&правка")), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("btnHelp"));
    (l.OkVisible() ? btnOk_ : btnCancel_)->setDefault(true);
    ShowBoxButton(buttons, btnOk_, l.OkVisible());
    // When docked the buttons are hidden but still created, because RefreshButtons and the
    // connections below use them.
    buttons->setVisible(!l.Docked());
    root->addWidget(buttons);
    description_->CancelButton = btnCancel_;
    connect(btnOk_, &QPushButton::clicked, this, [this] {
        if (logic_->Settings().SelectionMode) {
            // There is no accept here: the choice is left to the action, and the window closes
            // when the logic calls OnClose. A disabled action ignores the trigger, so the window
            // then stays open.
            logic_->Action(QStringLiteral("ActionSelect"))->trigger();
        } else {
            // OK commits: the close query ends the block without asking.
            logic_->Confirm();
            accept();
        }
    });
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Copied into a local so that both help handlers can capture the number by value.
    const int helpContext = l.HelpContext();
    connect(help, &QPushButton::clicked, this, [helpContext] { ShowHelpContext(helpContext); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [helpContext] { ShowHelpContext(helpContext); });

    if (menuBar) {
        QMenu* view = menuBar->addMenu(PropDefText(QStringLiteral("Вид")));
        QAction* toolbar = view->addAction(PropDefText(QStringLiteral("Панель инструментов")));
        toolbar->setObjectName(QStringLiteral("ActionViewToolBar"));
        viewToolBar_ = toolbar;
        toolbar->setCheckable(true);
        toolbar->setChecked(true);
        // Connected after setChecked, so the initial tick does not fire the handler. The bar is
        // visible at this point, which agrees with the tick.
        connect(toolbar, &QAction::toggled, barMain_, &QWidget::setVisible);
        QAction* descr = view->addAction(PropDefText(QStringLiteral("Описание")));
        descr->setObjectName(QStringLiteral("ActionViewDescription"));
        descr->setCheckable(true);
        connect(descr, &QAction::toggled, description_, &QWidget::setVisible);
        // Hidden to agree with the unticked menu item. Without the menu this is not reached, so a
        // chooser or a docked window keeps the description in view.
        description_->setVisible(false);
        // The item exists only for a search bar of its own. With the search in the toolbar
        // barSearch_ is barMain_, and hiding it would take the whole toolbar away.
        if (!settings.SearchInToolbar) {
            QAction* find = view->addAction(PropDefText(QStringLiteral("Панель  быстрого поиска")));
            find->setObjectName(QStringLiteral("ActionViewFind"));
            find->setCheckable(true);
            connect(find, &QAction::toggled, barSearch_, &QWidget::setVisible);
            barSearch_->setVisible(false);
        }
    }

    // The callbacks are set once the widgets they use exist. They capture this, which holds
    // because the logic is owned by the window.
    l.OnSelectNode = [this](int page, const QModelIndex& node) { SelectNode(page, node); };
    l.OnCollapse = [this] {
        if (QTreeView* v = views_[size_t(logic_->CurrentPage())]) v->collapseAll();
    };
    l.OnClose = [this] { accept(); };
    l.OnClipBoardWindow = [this] {
        TfrmClipBoard window(GetClipBoard(), this);
        ExecModal(window);
    };
    // Enabling or disabling an action emits changed, so the OK button is re-evaluated whenever the
    // state of one of the actions moves.
    for (QAction* a : actions()) connect(a, &QAction::changed, this, [this] { RefreshButtons(); });
    // Connected after the tabs were added, so the signal from the first addTab is not handled. The
    // switch to the logic's current page below does go through PageChanged if another tab was in
    // front.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int index) { PageChanged(index); });
    if (QTreeView* v = views_[size_t(l.CurrentPage())]) pages_->setCurrentWidget(v);
    resize(560, 520);
    RefreshButtons();
}

// The views are children, deleted by the base class after the members, so logic_ and its models go
// first. Detaching the models here keeps the views from holding a model that no longer exists.
TfrmPropDefManager::~TfrmPropDefManager() {
    for (QTreeView* v : views_)
        if (v) v->setModel(nullptr);
}

void TfrmPropDefManager::PageChanged(int index) {
    QWidget* w = pages_->widget(index);
    for (int page = 0; page < kPropDefPageCount; ++page) {
        // The page is found by its view because tab indexes skip hidden pages: with pages 0 and 3
        // shown, tab 1 is page 3.
        if (views_[size_t(page)] != w) continue;
        // The order matters: the page is set first, then its node, and the description then reads
        // the resulting selection from the logic.
        logic_->SetCurrentPage(page);
        logic_->SetSelected(views_[size_t(page)]->currentIndex());
        description_->Logic().SetOwnerObject(logic_->Selected());
    }
    RefreshButtons();
}

void TfrmPropDefManager::SelectNode(int page, const QModelIndex& node) {
    QTreeView* v = views_[size_t(page)];
    if (!v) return;
    // The page is switched before the node is set, because the handler of currentChanged drops
    // changes on any page but the current one. A node on a page without a view is ignored.
    if (pages_->currentWidget() != v) pages_->setCurrentWidget(v);
    v->setCurrentIndex(node);
    v->scrollTo(node);
}

bool TfrmPropDefManager::LocateObject(om::Object* object) {
    const QModelIndex node = logic_->Locate(object);
    if (!node.isValid()) return false;
    // The page is read after Locate, so a page changed by the search is the one used.
    SelectNode(logic_->CurrentPage(), node);
    return true;
}

void TfrmPropDefManager::RefreshButtons() {
    btnOk_->setEnabled(logic_->OkEnabled());
}

void TfrmPropDefManager::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The window can be shown again after being hidden; settings, starting node and Started belong
    // to the first time only.
    if (shown_) return;
    shown_ = true;
    LoadSettings(GetRegistryXML());
    // Goes through SelectNode, so the starting object reaches the description and the OK button in
    // the same way as a click.
    if (logic_->Settings().Current) LocateObject(logic_->Settings().Current);
    if (QTreeView* v = views_[size_t(logic_->CurrentPage())]) v->setFocus();
    logic_->Started();
}

void TfrmPropDefManager::done(int result) {
    // Accepting and rejecting both end in done, so this one test covers OK, Cancel and Escape.
    // Returning without the base call keeps the window open. A docked window is not asked.
    if (!logic_->Docked() && !logic_->CanClose()) return;
    // Runs on cancelling too, and the value left in handled is not used here.
    if (logic_->Settings().OnAction) {
        int handled = 0;
        logic_->Settings().OnAction(1, logic_->Selected(), handled);
    }
    // The state is stored whether the window was accepted or cancelled, but not if it was never
    // shown or has no "Вид" menu, since there is then no tick to store.
    if (shown_ && viewToolBar_) {
        SaveSettings(GetRegistryXML());
        GetRegistryXML().Flush();
    }
    QDialog::done(result);
}

namespace {
const QString kManagerSettingsKey = QStringLiteral("\\startup\\TfrmPropDefManager");
const QString kManagerToolBarChecked = QStringLiteral("ActionViewToolBar.Checked");
}  // namespace

void TfrmPropDefManager::LoadSettings(TCustomRegistry& registry) {
    if (!viewToolBar_) return;
    registry.OpenKey(kManagerSettingsKey);
    // The toolbar is shown when nothing has been stored yet.
    viewToolBar_->setChecked(registry.ReadBool(kManagerToolBarChecked, true));
    // The toggle may not change, so the bar follows the stored state directly too.
    barMain_->setVisible(viewToolBar_->isChecked());
}

void TfrmPropDefManager::SaveSettings(TCustomRegistry& registry) {
    if (!viewToolBar_) return;
    registry.OpenKey(kManagerSettingsKey);
    registry.WriteBool(kManagerToolBarChecked, viewToolBar_->isChecked());
}

// Returns the window when it is docked and null after a modal run, when the window has already
// been destroyed.
TfrmPropDefManager* ShowPropDefManager(TCatalogSpace& space, const TPropDefManagerSettings& settings) {
    if (QWidget* host = settings.DockHost) {
        auto* window = new TfrmPropDefManager(space, settings, host);
        // A dialog is a top-level window by default; these flags turn it into an ordinary child
        // that the host's layout can place. The host is its parent and deletes it.
        window->setWindowFlags(Qt::Widget);
        // A layout the host already has is reused, as Qt does not install a second one. The
        // constructor call attaches the new layout to the host.
        if (!host->layout()) new QVBoxLayout(host);
        host->layout()->setContentsMargins(0, 0, 0, 0);
        host->layout()->addWidget(window);
        window->show();
        return window;
    }
    TfrmPropDefManager window(space, settings);
    ExecModal(window);
    return nullptr;
}

om::Object* SelectPropDef(TCatalogSpace& space, TPropDefManagerSettings settings) {
    // The settings arrive by value, so forcing chooser mode and dropping the dock host leave the
    // caller's own copy unchanged.
    settings.SelectionMode = true;
    settings.DockHost = nullptr;
    TfrmPropDefManager window(space, settings);
    const bool accepted = ExecModal(window) == QDialog::Accepted;
    // A handler chooses for itself; the window's choice is kept only when it closed with it.
    if (settings.OnAction) return settings.Current;
    // The choice is read from the logic while the window still exists; a cancelled window gives
    // null, even if a starting object was passed.
    return accepted ? window.Logic().Settings().Current : nullptr;
}

}  // namespace materials
