/*
 * Builds the dialog that picks a supplier from a tree and runs it modally. The rules are in the
 * logic object, which owns the tree model and the actions; toolbar, context menu, select button
 * and shortcuts share those actions. Tree signals go to the logic through TreeChanged(), and the
 * logic moves, collapses or closes the window through its hooks. ExecuteSupplierSelect() sets the
 * initial supplier and the chooser before the window is shown and reads the choice from the logic
 * afterwards.
 */
#include "materials/catalog/SupplierSelect.h"

#include "materials/catalog/SupplierWizard.h"
#include "materials/catalog/WindowTools.h"
#include "materials/controls/SearchBox.h"
#include "materials/foundation/Localizer.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace materials {

namespace {

constexpr TResourceString rsSupplierSelectCaption{"Выбор производителя/поставщика"};
constexpr TResourceString rsSupplierSelectButton{"Вы&брать"};
constexpr TResourceString rsSupplierSelectClose{"&Закрыть"};
constexpr TResourceString rsSupplierSelectHelp{"&Справка"};
constexpr TResourceString rsSupplierSelectContinued{"Непрерывный ввод"};
constexpr TResourceString rsSupplierSelectBar{"Панель упраления"};
constexpr TResourceString rsSupplierSelectFind{"Найти"};
const TResourceStringRegistration supplierSelectTexts{
    "SupplierSelect",
    {&rsSupplierSelectCaption, &rsSupplierSelectButton, &rsSupplierSelectClose, &rsSupplierSelectHelp,
     &rsSupplierSelectContinued, &rsSupplierSelectBar, &rsSupplierSelectFind}};

constexpr int kSupplierSelectHelp = 926;

}  // namespace

// The logic is created ahead of all widgets, because the model and the actions they are built on
// belong to it.
TfrmSupplierSelect::TfrmSupplierSelect(TCatalogSpace& space, QWidget* parent)
    : TManagedForm(parent), logic_(std::make_unique<TSupplierSelectLogic>(space)) {
    setObjectName(QStringLiteral("frmSupplierSelect"));
    setWindowTitle(Tr(rsSupplierSelectCaption));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setMinimumSize(400, 280);
    resize(460, 340);
    SetHelpContextOf(this, kSupplierSelectHelp);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    TSupplierSelectLogic& l = *logic_;

    toolBar_ = new QToolBar(Tr(rsSupplierSelectBar), this);
    toolBar_->setObjectName(QStringLiteral("barControl"));
    toolBar_->addAction(l.ActionSelect());
    toolBar_->addSeparator();
    toolBar_->addAction(l.ActionInform());
    toolBar_->addAction(l.ActionAddGroup());
    toolBar_->addAction(l.ActionAddSupplier());
    toolBar_->addSeparator();
    toolBar_->addAction(l.ActionFullCollapse());
    root->addWidget(toolBar_);

    btv_ = new QTreeView(this);
    btv_->setObjectName(QStringLiteral("btv"));
    btv_->setHeaderHidden(true);
    btv_->setModel(&l.Tree());
    btv_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    btv_->setContextMenuPolicy(Qt::ActionsContextMenu);
    btv_->addAction(l.ActionSelect());
    // A widget's action list has no addSeparator() as a toolbar has, so the context menu gets
    // separators as actions of their own, owned by the tree.
    auto* separator = new QAction(btv_);
    separator->setSeparator(true);
    btv_->addAction(separator);
    btv_->addActions({l.ActionInform(), l.ActionAddGroup(), l.ActionAddSupplier()});
    auto* separator2 = new QAction(btv_);
    separator2->setSeparator(true);
    btv_->addAction(separator2);
    btv_->addAction(l.ActionFullCollapse());
    root->addWidget(btv_, 1);
    // Shortcuts work anywhere in the window.
    addActions({l.ActionSelect(), l.ActionInform(), l.ActionAddGroup(), l.ActionAddSupplier()});

    auto* pnButtons = new QWidget(this);
    pnButtons->setObjectName(QStringLiteral("pnButtons"));
    pnButtons->setFixedHeight(34);
    auto* buttons = new QHBoxLayout(pnButtons);
    buttons->setContentsMargins(4, 2, 4, 2);
    cbContinuedSelect_ = new QCheckBox(Tr(rsSupplierSelectContinued), pnButtons);
    cbContinuedSelect_->setObjectName(QStringLiteral("cbContinuedSelect"));
    buttons->addWidget(cbContinuedSelect_);
    buttons->addStretch(1);
    btnSelect_ = new QPushButton(Tr(rsSupplierSelectButton), pnButtons);
    btnSelect_->setObjectName(QStringLiteral("btnSelect"));
    btnSelect_->setToolTip(Tr(QStringLiteral("Выбрать"), QStringLiteral("TfrmSupplierSelect")));
    btnSelect_->setDefault(true);
    btnCancel_ = new QPushButton(Tr(rsSupplierSelectClose), pnButtons);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    btnHelp_ = new QPushButton(Tr(rsSupplierSelectHelp), pnButtons);
    btnHelp_->setObjectName(QStringLiteral("btnHelp"));
    buttons->addWidget(btnSelect_);
    buttons->addWidget(btnCancel_);
    buttons->addWidget(btnHelp_);
    root->addWidget(pnButtons);

    // The search box on the toolbar: the name contains the text, forward and back, no list of kinds.
    searchBox_ = new TlxSearchBoxBarManager(this, QStringLiteral("lxSearchBoxEx"));
    TlxSearchBoxController& box = searchBox_->Controller();
    // The one available method is also made the current one, so the user has no method to choose.
    box.Methods.SetAvailable(MethodBit(lmContain));
    box.Methods.SetCurrent(lmContain);
    box.ButtonFirst.SetVisible(false);
    box.ButtonLast.SetVisible(false);
    box.SearchEdit.SetWidth(100);
    box.SetOptions(OptionBit(soDisableEmptySearch));
    box.SetAcceleratorsEnabled(true);
    auto* actions = new TlxSearchBoxActionsController(this);
    actions->Add(l.ActionAddSupplier());
    box.SetActionsController(actions);
    // The box has a row of its own: beside the commands it would not fit the window.
    auto* searchBar = new QToolBar(this);
    // The name has to be set before SetBarName() reads it further down, or the search box would be
    // given an empty bar name.
    searchBar->setObjectName(QStringLiteral("barSearch"));
    // Position 1 puts the search row between the command toolbar at 0 and the tree, which moves to
    // 2.
    root->insertWidget(1, searchBar);
    searchBox_->SetBarManager(this);
    searchBox_->SetBarName(searchBar->objectName());
    searchBox_->SetVisibleComboBox(false);
    searchBox_->SetCaption(Tr(rsSupplierSelectFind));
    searchBox_->OnButtonClick = [this](QObject*, TlxButtonType button) {
        logic_->FastFind(searchBox_->Controller(), button);
    };
    searchBox_->Controller().UpdateButtons();

    BindButtonToAction(btnSelect_, l.ActionSelect());
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbContinuedSelect_, &QCheckBox::toggled, this, [this](bool on) { logic_->ContinuedSelect = on; });
    // setModel() gives the view a new selection model, so these connections must come after it.
    // Both signals are needed: with several nodes selectable, the current node can move while the
    // selection stays, and the selection can change while the current node stays.
    connect(btv_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { TreeChanged(); });
    connect(btv_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { TreeChanged(); });
    connect(btv_, &QTreeView::doubleClicked, this, [this] { logic_->DoubleClick(); });

    // The hooks capture this window and are stored in the logic, which the window owns, so they do
    // not outlive it.
    l.OnAccept = [this] { accept(); };
    l.OnCollapse = [this] { btv_->collapseAll(); };
    l.OnSelectNode = [this](const QModelIndex& node) {
        // Opens the ancestors from the nearest parent up to the root, so that the node is visible
        // when it is scrolled to. Making it current then fires TreeChanged(), which reports the
        // node back to the logic.
        for (QModelIndex p = node.parent(); p.isValid(); p = p.parent()) btv_->expand(p);
        btv_->setCurrentIndex(node);
        btv_->scrollTo(node);
    };
    // The window starts without a chooser: one supplier can be selected and continued input is
    // hidden.
    SetChooser({});
}

// logic_, and the model with it, is destroyed as a member before the base class deletes the child
// widgets. Detaching the model here means the view does not outlive the model it shows.
TfrmSupplierSelect::~TfrmSupplierSelect() { btv_->setModel(nullptr); }

void TfrmSupplierSelect::SetChooser(std::function<void(om::Object*)> onSupplierChosen) {
    // Read before the move, since a moved-from std::function is left in an unspecified state.
    // ExecuteSupplierSelect() does the same for its own flag.
    const bool multi = bool(onSupplierChosen);
    logic_->SetChooser(std::move(onSupplierChosen));
    cbContinuedSelect_->setVisible(multi);
    btv_->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void TfrmSupplierSelect::TreeChanged() {
    std::vector<QModelIndex> nodes;
    // selectedIndexes() lists cells, so column 0 alone is taken to get each row once.
    for (const QModelIndex& node : btv_->selectionModel()->selectedIndexes())
        if (node.column() == 0) nodes.push_back(node);
    logic_->SetSelection(nodes);
    logic_->SetCurrent(btv_->currentIndex());
    // The search starts from the current node, so the box refreshes its buttons after the logic
    // has the new one.
    searchBox_->Controller().UpdateButtons();
}

// The initial supplier is selected only now, when the hooks are connected and the caller has had
// time to set InitialSupplier.
void TfrmSupplierSelect::DoShow() {
    TManagedForm::DoShow();
    logic_->FormShow();
}

// Without a chooser the supplier counts only if the window was accepted. With a chooser the
// suppliers were handed over at each press, so the last one is returned even after "Закрыть":
// choosing A, then B, then closing returns B. Null means that nothing was chosen.
om::Object* ExecuteSupplierSelect(TCatalogSpace& space, om::Object* initialSupplier,
                                  std::function<void(om::Object*)> onSupplierChosen) {
    TfrmSupplierSelect window(space);
    const bool chooser = bool(onSupplierChosen);
    window.Logic().InitialSupplier = initialSupplier;
    window.SetChooser(std::move(onSupplierChosen));
    const int result = ExecModal(window);
    om::Object* chosen = window.Logic().ChosenSupplier();
    if (!IsKindOf(chosen, u"Supplier")) chosen = nullptr;
    return result == QDialog::Accepted || chooser ? chosen : nullptr;
}

}  // namespace materials
