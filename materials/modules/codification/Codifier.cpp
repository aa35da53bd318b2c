/*
 * Builds the codifier window on top of TCodifierLogic and runs it modally for a caller. The
 * commands are actions that the logic owns and the window looks up by name, so menus, toolbar and
 * context menus share one enabled and visible state. Focus and current-row changes go down to the
 * logic, which recomputes its actions, and ShowState reads the header and status texts back from
 * it. ExecuteCodifier prepares the logic before anything else, may settle an object that already
 * has a code without opening the window, and otherwise takes its answer from the logic after the
 * modal run.
 */
#include "materials/modules/codification/Codifier.h"

#include "materials/catalog/core/WindowTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/modules/codification/Codification.h"
#include "materials/modules/codification/CodificationWindows.h"
#include "materials/modules/core/ModuleTools.h"

#include <QEvent>
#include <QFormLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace materials {

namespace {

const QString kCodifierSection = QStringLiteral("TfrmCodification");
constexpr int kCodifierHelp = 333;

}  // namespace

// The logic exists before this body runs, so its actions and list models can be placed straight
// into the widgets. The views must be made before the connections to their selection models, and
// the logic's callbacks are set last, when the widgets they touch exist.
TfrmCodification::TfrmCodification(TCatalogSpace& space, QWidget* parent)
    : TCodificationTreeForm(space, parent) {
    SetUpModuleWindow(this, "frmCodification", Tr(QStringLiteral("Кодификатор"), kCodifierSection), {600, 400}, {900, 600},
                      kCodifierHelp);
    TCodifierLogic& l = *logic_;
    // The name must match one given in TCodifierLogic's constructor exactly: an unknown name
    // yields a null action, which would then be put into a menu.
    const auto a = [&l](const char* name) { return l.Action(QString::fromLatin1(name)); };
    const auto separator = [this] { return MakeSeparator(this); };

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    auto* menuBar = new QMenuBar(this);
    QMenu* groupMenu = menuBar->addMenu(Tr(QStringLiteral("&Группа"), kCodifierSection));
    groupMenu->addActions({a("ActionNew"), a("ActionUpdate"), a("ActionInformGroup"), a("ActionDelete"), separator(),
                           a("ActionCut"), a("ActionPaste"), separator(), a("ActionSelectTemplate"),
                           a("ActionUnSelectTemplate"), separator(), a("ActionExit")});
    QMenu* objectMenu = menuBar->addMenu(Tr(QStringLiteral("&Объект"), kCodifierSection));
    objectMenu->addActions({a("ActionEditCodeSingleObject"), a("ActionDisConnectSingleObject"), a("ActionEditCode"),
                            a("ActionDisConnect"), a("ActionInformObject"), separator(), a("ActionAllCodes")});
    QMenu* viewMenu = menuBar->addMenu(Tr(QStringLiteral("&Вид"), kCodifierSection));
    QMenu* sortMenu = viewMenu->addMenu(Tr(QStringLiteral("Сортировать"), kCodifierSection));
    // The object name follows the naming of the actions, and the same menu is hung into the tree's
    // context actions below through its menuAction.
    sortMenu->setObjectName(QStringLiteral("ActionSort"));
    sortMenu->addActions({a("ActionSortByName"), a("ActionSortByCode")});
    viewMenu->addActions({a("ActionShowObjects"), a("ActionShowIncompletes"), separator(), a("ActionCollapse"),
                          a("ActionViewToolBar")});
    QMenu* serviceMenu = menuBar->addMenu(Tr(QStringLiteral("С&ервис"), kCodifierSection));
    serviceMenu->addAction(a("ActionSetup"));
    root->setMenuBar(menuBar);

    bar_ = new QToolBar(this);
    bar_->setObjectName(QStringLiteral("barMain"));
    bar_->addActions({a("ActionNew"), a("ActionUpdate"), a("ActionDelete"), separator(), a("ActionSelectTemplate"),
                      a("ActionUnSelectTemplate"), separator(), a("ActionEditCodeSingleObject"),
                      a("ActionDisConnectSingleObject"), a("ActionEditCode"), a("ActionDisConnect"),
                      a("ActionAllCodes"), separator(), a("ActionCollapse")});
    root->addWidget(bar_);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    tree_ = MakeGroupTreeView(splitter);
    tree_->addActions({a("ActionNew"), a("ActionUpdate"), a("ActionInformGroup"), a("ActionDelete"), separator(),
                       a("ActionCut"), a("ActionPaste"), separator(), a("ActionSelectTemplate"),
                       a("ActionUnSelectTemplate"), separator(), sortMenu->menuAction(), a("ActionCollapse")});
    // The tree and both grids are filtered for focus, because some commands depend on which list
    // the user is in.
    tree_->installEventFilter(this);
    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* header = new QFormLayout;
    template_ = new QLabel(right);
    template_->setObjectName(QStringLiteral("lbTemplate"));
    groupCode_ = new QLabel(right);
    groupCode_->setObjectName(QStringLiteral("lbGroupCode"));
    header->addRow(Tr(QStringLiteral("Шаблон"), kCodifierSection), template_);
    header->addRow(Tr(QStringLiteral("Код группы"), kCodifierSection), groupCode_);
    rightLayout->addLayout(header);
    auto* grids = new QSplitter(Qt::Vertical, right);
    items_ = MakeRowGrid(grids, "tvTemplateItems", false);
    ShowModel(items_, l.Items());
    items_->addAction(a("ActionAllCodes"));
    items_->installEventFilter(this);
    objects_ = MakeRowGrid(grids, "tvObjects", false);
    ShowModel(objects_, l.Objects());
    objects_->addActions({a("ActionEditCode"), a("ActionDisConnect"), a("ActionInformObject")});
    objects_->installEventFilter(this);
    rightLayout->addWidget(grids, 1);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    root->addWidget(splitter, 1);
    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("StatusBar"));
    root->addWidget(state_);
    addActions(l.Actions());

    BindTree();
    // An invalid index means that no row is current and is passed on as -1, the logic's value for
    // no focus.
    connect(items_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& i) { logic_->SetFocusedItem(i.isValid() ? i.row() : -1); });
    connect(objects_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& i) { logic_->SetFocusedObject(i.isValid() ? i.row() : -1); });
    connect(items_, &QTableView::doubleClicked, this, [this] { logic_->Action(QStringLiteral("ActionAllCodes"))->trigger(); });
    // Editing a code is disabled in single-object mode and when no assignment window is
    // registered, so a double click then does nothing.
    connect(objects_, &QTableView::doubleClicked, this, [this] {
        if (QAction* edit = logic_->Action(QStringLiteral("ActionEditCode")); edit->isEnabled()) edit->trigger();
    });
    // The logic decides when the list and the toolbar show; it knows nothing of the widgets and
    // reaches them through these callbacks only.
    l.OnShowObjects = [this](bool on) { objects_->setVisible(on); };
    l.OnShowToolBar = [this](bool on) { bar_->setVisible(on); };
    FollowLogic();
}

// Tells the logic which list took the focus: 0 for the tree, 1 for the template items, 2 for the
// objects. The last value needs no test of its own, as only these three views have the filter
// installed here. The event itself is passed on, so the views still handle their focus.
bool TfrmCodification::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn)
        logic_->SetFocusedList(watched == tree_ ? 0 : watched == items_ ? 1 : 2);
    return TManagedForm::eventFilter(watched, event);
}

// The status label is made after both header labels, so its presence shows that they exist too; a
// call that comes earlier, while the window is being built, is ignored.
void TfrmCodification::ShowState() {
    if (!state_) return;
    template_->setText(logic_->TemplateName());
    groupCode_->setText(logic_->GroupCode());
    ShowCompleteness(logic_->State());
}

TfrmCodification* GetCodifierForm(TCatalogSpace& space) { return SingleWindowFor<TfrmCodification>(space); }

// The answer comes from one of two places: the assignment window when it codes an object that had
// a code already, or the logic's result after the modal run. Prepare must come first, since it
// clears the result of the previous run of this shared window.
bool ExecuteCodifier(TCatalogSpace& space, om::Object* object, const QString& proposedText) {
    TfrmCodification* window = GetCodifierForm(space);
    window->Logic().Prepare(object, proposedText);
    // An object coded already goes to its code assignment first; the codifier shows only when that is cancelled.
    if (om::Object* coded = LinkOf(object, u"codificationObject")) {
        // This sets only the logic's current group. The matching tree node is selected later by
        // FormShow, if the window is shown at all.
        om::Object* group = LinkOf(coded, u"codificationGroup");
        window->Logic().SetCurrentGroup(group);
        const TCodifierWindows windows = CodifierWindows(space);
        if (windows.AssignCode && windows.AssignCode(space, object, group, proposedText)) return true;
    }
    // The window goes if its catalog space ends while it runs: then it answers nothing.
    const QPointer<TfrmCodification> alive(window);
    // The result stays false unless the prepared object was given a code during the run; closing
    // the window in another way leaves it so.
    ExecModal(*window);
    return alive && window->Logic().Result();
}

}  // namespace materials
