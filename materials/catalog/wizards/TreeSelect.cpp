/*
 * Runs the common part of the selection dialogs: a logic object keeps the tree model, the current
 * node and the selection, and a window shows them. User input travels from the view through
 * TreeChanged into SetSelection and SetCurrent, which refresh the commands. Moves made by the
 * program travel the other way, from SelectNodeNow through the OnSelectNode hook to the view. The
 * window owns the logic, installs the hooks in its constructor and clears them in its destructor.
 */
#include "materials/catalog/wizards/TreeSelect.h"

#include "materials/catalog/core/WindowTools.h"
#include "materials/controls/SearchBox.h"
#include "materials/foundation/Localizer.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QPushButton>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace materials {

namespace {

constexpr TResourceString rsTreeSelectButton{"Вы&брать"};
constexpr TResourceString rsTreeSelectHint{"Выбрать"};
constexpr TResourceString rsTreeSelectClose{"&Закрыть"};
constexpr TResourceString rsTreeSelectHelp{"&Справка"};
constexpr TResourceString rsTreeSelectContinued{"Непрерывный ввод"};
constexpr TResourceString rsTreeSelectBar{"Панель управления"};
constexpr TResourceString rsTreeSelectFind{"Найти"};
const TResourceStringRegistration treeSelectTexts{
    "TreeSelect",
    {&rsTreeSelectButton, &rsTreeSelectHint, &rsTreeSelectClose, &rsTreeSelectHelp, &rsTreeSelectContinued,
     &rsTreeSelectBar, &rsTreeSelectFind}};

}  // namespace

// The model has two owners on paper, the unique_ptr and this as QObject parent. The member is
// destroyed before the QObject base deletes its children, and a dying child leaves its parent's
// list, so it is deleted once.
TTreeSelectLogic::TTreeSelectLogic(TCatalogSpace& space, TTreeDescription description, QObject* parent)
    : QObject(parent), space_(space), tree_(std::make_unique<TCatalogTreeModel>(space, std::move(description), this)) {}

TTreeSelectLogic::~TTreeSelectLogic() = default;

// The action is a child of the logic and lives as long as it does. The hint is the caption without
// mnemonic marks: "Вы&брать" becomes "Выбрать". An empty shortcut sets none.
QAction* TTreeSelectLogic::MakeAction(const char* name, const QString& caption, const QString& section,
                                      const QString& shortcut) {
    auto* action = new QAction(Tr(caption, section), this);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(QString(action->text()).remove(u'&'));
    if (!shortcut.isEmpty()) action->setShortcut(QKeySequence(shortcut));
    return action;
}

// Name, shortcut and ownership come from the overload above. The text is then set again from the
// resource itself, and the hint has to be derived anew because it follows the text.
QAction* TTreeSelectLogic::MakeAction(const char* name, const TResourceString& caption, const QString& shortcut) {
    QAction* action = MakeAction(name, caption.Loaded(), QString(), shortcut);
    action->setText(Tr(caption));
    action->setToolTip(QString(action->text()).remove(u'&'));
    return action;
}

void TTreeSelectLogic::SetCurrent(const QModelIndex& node) {
    current_ = node;
    UpdateActions();
}

void TTreeSelectLogic::SetSelection(const std::vector<QModelIndex>& nodes) {
    // Plain indexes become persistent ones here, so the stored nodes follow inserted and moved
    // rows and turn invalid when their row is removed.
    selection_.assign(nodes.begin(), nodes.end());
    UpdateActions();
}

om::Object* TTreeSelectLogic::CurrentElement() const { return current_.isValid() ? tree_->ObjectAt(current_) : nullptr; }

// Removed nodes and nodes without an object are skipped. With two nodes selected and one since
// removed, one object comes back; with both removed, none.
std::vector<om::Object*> TTreeSelectLogic::SelectedElements() const {
    std::vector<om::Object*> out;
    for (const QPersistentModelIndex& node : selection_)
        if (node.isValid())
            if (om::Object* o = tree_->ObjectAt(node)) out.push_back(o);
    // The current element stands in only when nothing was selected at all. A selection whose nodes
    // have all gone gives an empty result instead of an object the user did not select.
    if (out.empty() && selection_.empty())
        if (om::Object* current = CurrentElement()) out.push_back(current);
    return out;
}

// The hook moves the view, whose signals can come back through TreeChanged and set the same state.
// The assignments after it also serve a logic that has no window attached, and they leave exactly
// this node selected.
void TTreeSelectLogic::SelectNodeNow(const QModelIndex& node) {
    if (OnSelectNode) OnSelectNode(node);
    current_ = node;
    selection_.assign(1, QPersistentModelIndex(node));
    UpdateActions();
}

// A null object, or one the tree has no node for, leaves the current node and the selection as
// they were.
void TTreeSelectLogic::ShowObject(om::Object* object) {
    if (!object) return;
    const QModelIndex node = LocateNode(object);
    if (node.isValid()) SelectNodeNow(node);
}

// Pending changes go in first, so that an object created a moment ago can already have its node
// when it is looked up.
QModelIndex TTreeSelectLogic::LocateNode(om::Object* object) {
    tree_->ApplyPendingChanges();
    return tree_->Locate(object);
}

// The current node is handed to the search, and a hit comes back through the lambda, which selects
// it. The commands are refreshed after a miss as well.
bool TTreeSelectLogic::FastFind(TlxSearchBoxController& controller, TlxButtonType button) {
    const bool found = FastFindInTree(space_, FindKind, *tree_, current_,
                                      [this](const QModelIndex& node) { SelectNodeNow(node); }, controller, button,
                                      FindFilter);
    UpdateActions();
    return found;
}

// current_ is not cleared, so after collapsing SelectedElements falls back to the current element.
void TTreeSelectLogic::FullCollapse() {
    selection_.clear();
    if (OnCollapse) OnCollapse();
    UpdateActions();
}

// logic_ is bound to what owned_ holds, so the logic must not be null and owned_ must stay
// declared before logic_. The parameter is empty after the move; the body uses logic_.
TfrmTreeSelect::TfrmTreeSelect(std::unique_ptr<TTreeSelectLogic> ownedLogic, const QString& objectName,
                               int helpContext, QWidget* parent)
    : TManagedForm(parent), owned_(std::move(ownedLogic)), logic_(*owned_) {
    TTreeSelectLogic& logic = logic_;
    setObjectName(objectName);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setMinimumSize(400, 280);
    resize(440, 380);
    SetHelpContextOf(this, helpContext);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);

    toolBar_ = new QToolBar(Tr(rsTreeSelectBar), this);
    toolBar_->setObjectName(QStringLiteral("barControl"));
    root->addWidget(toolBar_);
    auto* searchBar = new QToolBar(this);
    searchBar->setObjectName(QStringLiteral("barSearch"));
    root->addWidget(searchBar);

    btv_ = new QTreeView(this);
    btv_->setObjectName(QStringLiteral("btv"));
    btv_->setHeaderHidden(true);
    btv_->setModel(&logic.Tree());
    btv_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The context menu is made of the actions attached to the tree, which AddCommands puts there.
    btv_->setContextMenuPolicy(Qt::ActionsContextMenu);
    btv_->setSelectionMode(QAbstractItemView::SingleSelection);
    root->addWidget(btv_, 1);
    body_ = new QVBoxLayout();
    body_->setContentsMargins(0, 0, 0, 0);
    root->addLayout(body_);

    auto* pnButtons = new QWidget(this);
    pnButtons->setObjectName(QStringLiteral("pnButtons"));
    auto* buttons = new QHBoxLayout(pnButtons);
    buttons->setContentsMargins(4, 2, 4, 2);
    cbContinuedSelect_ = new QCheckBox(Tr(rsTreeSelectContinued), pnButtons);
    cbContinuedSelect_->setObjectName(QStringLiteral("cbContinuedSelect"));
    // Hidden until a dialog shows it through ContinuedSelectBox. Unticked, it matches
    // ContinuedSelect, which starts as false, so the two need no first synchronisation.
    cbContinuedSelect_->setVisible(false);
    buttons->addWidget(cbContinuedSelect_);
    buttons->addStretch(1);
    btnSelect_ = new QPushButton(Tr(rsTreeSelectButton), pnButtons);
    btnSelect_->setObjectName(QStringLiteral("btnSelect"));
    btnSelect_->setToolTip(Tr(rsTreeSelectHint));
    btnSelect_->setDefault(true);
    btnSelect_->setEnabled(false);
    btnCancel_ = new QPushButton(Tr(rsTreeSelectClose), pnButtons);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    btnHelp_ = new QPushButton(Tr(rsTreeSelectHelp), pnButtons);
    btnHelp_->setObjectName(QStringLiteral("btnHelp"));
    buttons->addWidget(btnSelect_);
    buttons->addWidget(btnCancel_);
    buttons->addWidget(btnHelp_);
    root->addWidget(pnButtons);

    searchBox_ = new TlxSearchBoxBarManager(this, QStringLiteral("lxSearchBoxEx"));
    TlxSearchBoxController& box = searchBox_->Controller();
    box.Methods.SetAvailable(MethodBit(lmContain));
    box.Methods.SetCurrent(lmContain);
    box.ButtonFirst.SetVisible(false);
    box.ButtonLast.SetVisible(false);
    box.SearchEdit.SetWidth(100);
    box.SetOptions(OptionBit(soDisableEmptySearch));
    box.SetAcceleratorsEnabled(true);
    searchBox_->SetBarManager(this);
    // The bar is given by object name, not by pointer, so searchBar needs its name before this
    // call.
    searchBox_->SetBarName(searchBar->objectName());
    searchBox_->SetVisibleComboBox(false);
    searchBox_->SetCaption(Tr(rsTreeSelectFind));
    searchBox_->OnButtonClick = [this](QObject*, TlxButtonType button) {
        logic_.FastFind(searchBox_->Controller(), button);
    };
    box.UpdateButtons();

    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbContinuedSelect_, &QCheckBox::toggled, this, [this](bool on) { logic_.ContinuedSelect = on; });
    // Both signals are needed: with several nodes allowed, a Ctrl+click on the current node
    // changes the selection but not the current node. They are connected after setModel, because
    // that call gives the view a new selection model.
    connect(btv_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { TreeChanged(); });
    connect(btv_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { TreeChanged(); });
    // select_ is read at the time of the click, so SetSelectAction may come after construction;
    // until then a double click chooses nothing.
    connect(btv_, &QTreeView::doubleClicked, this, [this] {
        if (select_ && select_->isEnabled()) select_->trigger();
    });
    logic.OnAccept = [this] { accept(); };
    // clearSelection leaves the view's current index in place, which agrees with the logic keeping
    // current_.
    logic.OnCollapse = [this] {
        btv_->clearSelection();
        btv_->collapseAll();
    };
    logic.OnSelectNode = [this](const QModelIndex& node) {
        // Opens the ancestors from the nearest up to the top level: for C inside B inside A it
        // expands B, then A, and leaves C itself as it is.
        for (QModelIndex p = node.parent(); p.isValid(); p = p.parent()) btv_->expand(p);
        btv_->setCurrentIndex(node);
        btv_->scrollTo(node);
    };
}

// The hooks capture this window, so they go first. The view lets go of the model because owned_,
// and the model with it, is destroyed before the base class deletes the child widgets.
TfrmTreeSelect::~TfrmTreeSelect() {
    logic_.OnAccept = nullptr;
    logic_.OnCollapse = nullptr;
    logic_.OnSelectNode = nullptr;
    btv_->setModel(nullptr);
}

void TfrmTreeSelect::AddCommands(const QList<QAction*>& actions) {
    for (QAction* action : actions) {
        if (!action) {
            toolBar_->addSeparator();
            // The toolbar makes a separator of its own; the context menu needs this second one,
            // owned by the tree.
            auto* separator = new QAction(btv_);
            separator->setSeparator(true);
            btv_->addAction(separator);
            continue;
        }
        toolBar_->addAction(action);
        btv_->addAction(action);
        // Attached to the window too, so that a shortcut does not depend on the toolbar or the
        // tree.
        addAction(action);
    }
}

// The same action serves the button and the double click, so both obey one enabled state.
void TfrmTreeSelect::SetSelectAction(QAction* action) {
    select_ = action;
    BindButtonToAction(btnSelect_, action);
}

void TfrmTreeSelect::SetSearchCaption(const QString& caption) { searchBox_->SetCaption(caption); }

void TfrmTreeSelect::SetMultiSelect(bool on) {
    btv_->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void TfrmTreeSelect::TreeChanged() {
    std::vector<QModelIndex> nodes;
    // A selected row reports an index for each of its columns; taking column 0 keeps one entry per
    // node.
    for (const QModelIndex& node : btv_->selectionModel()->selectedIndexes())
        if (node.column() == 0) nodes.push_back(node);
    // UpdateActions runs twice here, the first time with the new selection and still the previous
    // current node. Overrides have to cope with that mixed state.
    logic_.SetSelection(nodes);
    logic_.SetCurrent(btv_->currentIndex());
    searchBox_->Controller().UpdateButtons();
}

// The commands are refreshed last, so that they reflect whatever node FormShow selected.
void TfrmTreeSelect::DoShow() {
    TManagedForm::DoShow();
    FormShow();
    logic_.UpdateActions();
}

}  // namespace materials
