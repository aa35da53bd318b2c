/*
 * Decides from the current and the selected tree nodes which supplier commands are enabled and
 * what a choice yields. The window reports nodes through SetCurrent() and SetSelection(), and
 * changes of state end in UpdateActions(). Select() hands suppliers to the chooser, remembers the
 * last one and answers whether the window may close; its callers then close it through OnAccept.
 * Nodes are kept as persistent indexes, so they follow their rows while suppliers and groups are
 * added to the tree.
 */
#include "materials/catalog/SupplierSelectLogic.h"

#include "materials/catalog/FastFind.h"
#include "materials/catalog/SupplierWizard.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelHelpers.h"

#include <QKeySequence>

namespace materials {

namespace {

constexpr TResourceString rsSupplierSelectChoose{"Выбрать"};
constexpr TResourceString rsSupplierSelectNew{"Создать нового производителя/поставщика"};
constexpr TResourceString rsSupplierSelectCollapse{"Свернуть дерево"};
constexpr TResourceString rsSupplierSelectNewGroup{"Создать новую группу..."};
constexpr TResourceString rsSupplierSelectDetails{"Подробнее..."};
const TResourceStringRegistration supplierSelectLogicTexts{
    "SupplierSelect",
    {&rsSupplierSelectChoose, &rsSupplierSelectNew, &rsSupplierSelectCollapse, &rsSupplierSelectNewGroup,
     &rsSupplierSelectDetails}};

// The owner deletes the action, and an empty shortcut leaves it without a key.
QAction* MakeSupplierAction(QObject* owner, const char* name, const TResourceString& caption, const QString& shortcut) {
    auto* action = new QAction(Tr(caption), owner);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(action->text());
    if (!shortcut.isEmpty()) action->setShortcut(QKeySequence(shortcut));
    return action;
}

}  // namespace

TSupplierSelectLogic::TSupplierSelectLogic(TCatalogSpace& space, QObject* parent)
    : QObject(parent),
      space_(space),
      tree_(std::make_unique<TCatalogTreeModel>(space, SupplierTreeDescription(), this)) {
    actionSelect_ = MakeSupplierAction(this, "ActionSelect", rsSupplierSelectChoose, QStringLiteral("Ctrl+Return"));
    actionAddSupplier_ = MakeSupplierAction(this, "ActionAddSupplier", rsSupplierSelectNew, QStringLiteral("Ins"));
    actionFullCollapse_ = MakeSupplierAction(this, "ActionFullCollapse", rsSupplierSelectCollapse, {});
    actionAddGroup_ = MakeSupplierAction(this, "ActionAddGroup", rsSupplierSelectNewGroup, QStringLiteral("Ctrl+Ins"));
    actionInform_ = MakeSupplierAction(this, "ActionInform", rsSupplierSelectDetails, QStringLiteral("F3"));
    connect(actionSelect_, &QAction::triggered, this, [this] {
        // Select() answers false when nothing can be chosen and also under continued input; in
        // both cases the window stays open.
        if (Select() && OnAccept) OnAccept();
    });
    connect(actionAddSupplier_, &QAction::triggered, this, [this] { AddSupplier(); });
    connect(actionFullCollapse_, &QAction::triggered, this, [this] { FullCollapse(); });
    connect(actionAddGroup_, &QAction::triggered, this, [this] { AddGroup(); });
    connect(actionInform_, &QAction::triggered, this, [this] { Inform(); });
    UpdateActions();
}

TSupplierSelectLogic::~TSupplierSelectLogic() = default;

void TSupplierSelectLogic::SetCurrent(const QModelIndex& node) {
    current_ = node;
    UpdateActions();
}

void TSupplierSelectLogic::SetSelection(const std::vector<QModelIndex>& nodes) {
    selection_.assign(nodes.begin(), nodes.end());
    UpdateActions();
}

// A persistent index turns invalid when its row is removed, so the element then reads as null.
om::Object* TSupplierSelectLogic::CurrentElement() const { return current_.isValid() ? tree_->ObjectAt(current_) : nullptr; }

void TSupplierSelectLogic::FormShow() {
    if (InitialSupplier) ShowObject(InitialSupplier);
    UpdateActions();
}

// Without a chooser the current node must be a supplier. With one, a single supplier among the
// selected nodes is enough, since Select() passes over the groups.
bool TSupplierSelectLogic::CanSelect() const {
    if (!MultiSelect()) return IsKindOf(CurrentElement(), u"Supplier");
    for (const QPersistentModelIndex& node : selection_)
        if (node.isValid() && IsKindOf(tree_->ObjectAt(node), u"Supplier")) return true;
    return false;
}

void TSupplierSelectLogic::UpdateActions() {
    om::Object* current = CurrentElement();
    actionSelect_->setEnabled(CanSelect());
    // A new supplier needs a current node to go under; a new group can be made without one.
    actionAddSupplier_->setEnabled(current != nullptr);
    actionInform_->setEnabled(current != nullptr && HasObjectWindow(current, false));
    actionAddGroup_->setEnabled(true);
    actionFullCollapse_->setEnabled(true);
}

bool TSupplierSelectLogic::Select() {
    if (!CanSelect()) return false;
    chosen_ = CurrentElement();
    // A copy, because the chooser is foreign code: if it changed the tree's selection,
    // SetSelection() would replace selection_ in the middle of the loop.
    std::vector<QPersistentModelIndex> nodes = selection_;
    // Happens only without a chooser: with one, CanSelect() has already refused an empty
    // selection.
    if (nodes.empty()) nodes.push_back(current_);
    for (const QPersistentModelIndex& node : nodes) {
        om::Object* element = node.isValid() ? tree_->ObjectAt(node) : nullptr;
        // With supplier A, a group and supplier B selected, the chooser gets A and B, and chosen_
        // ends as B.
        if (!IsKindOf(element, u"Supplier")) continue;
        if (onChosen_) onChosen_(element);
        chosen_ = element;
    }
    return !ContinuedSelect;
}

bool TSupplierSelectLogic::DoubleClick() {
    // On a group the action is disabled, so a double click there chooses nothing.
    if (!actionSelect_->isEnabled()) return false;
    const bool close = Select();
    if (close && OnAccept) OnAccept();
    return close;
}

void TSupplierSelectLogic::ShowObject(om::Object* object) {
    // Pending changes go in before the lookup, so that an object just created can have its node.
    tree_->ApplyPendingChanges();
    const QModelIndex node = tree_->Locate(object);
    if (!node.isValid()) return;
    if (OnSelectNode) OnSelectNode(node);
    // The window's answer to the hook usually reports this node already; setting it here keeps the
    // state right when no hook is set.
    current_ = node;
    selection_.assign(1, QPersistentModelIndex(node));
    UpdateActions();
}

void TSupplierSelectLogic::AddSupplier() {
    // The logic passes itself as the tree: SelectedElement() tells where the new supplier goes and
    // ShowObject() then shows it.
    NewLeafInTree(space_, *this, ExecuteSupplierWizard, true);
    UpdateActions();
}

void TSupplierSelectLogic::AddGroup() {
    NewGroupInTree(space_, *this, QStringLiteral("SupplierGroup"), true, nullptr);
    UpdateActions();
}

void TSupplierSelectLogic::Inform() {
    if (om::Object* current = CurrentElement()) InformObjectByClass(current);
}

bool TSupplierSelectLogic::FastFind(TlxSearchBoxController& controller, TlxButtonType button) {
    // The search starts at current_ and moves it to the node found, so the next press goes on from
    // there.
    return FastFindInTree(space_, tkSupplier, *tree_, current_,
                          [this](const QModelIndex& node) {
                              if (OnSelectNode) OnSelectNode(node);
                              current_ = node;
                              selection_.assign(1, QPersistentModelIndex(node));
                              UpdateActions();
                          },
                          controller, button, 0);
}

void TSupplierSelectLogic::FullCollapse() {
    if (OnCollapse) OnCollapse();
}

}  // namespace materials
