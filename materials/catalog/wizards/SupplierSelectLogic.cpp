/*
 * Holds the commands and the choice of the supplier selection apart from the window that shows
 * them. The select action and a double click both go through Select, which passes the suppliers to
 * the chooser, remembers the last one and answers whether the window should close; OnAccept is
 * then called by whoever called Select. UpdateActions brings the enabled states in line with the
 * tree and runs again after a supplier or group is added.
 */
#include "materials/catalog/wizards/SupplierSelectLogic.h"

#include "materials/catalog/search/FastFind.h"
#include "materials/catalog/wizards/SupplierWizard.h"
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

}  // namespace

TSupplierSelectLogic::TSupplierSelectLogic(TCatalogSpace& space, QObject* parent)
    : TTreeSelectLogic(space, SupplierTreeDescription(), parent) {
    FindKind = tkSupplier;
    actionSelect_ = MakeAction("ActionSelect", rsSupplierSelectChoose, QStringLiteral("Ctrl+Return"));
    actionAddSupplier_ = MakeAction("ActionAddSupplier", rsSupplierSelectNew, QStringLiteral("Ins"));
    actionFullCollapse_ = MakeAction("ActionFullCollapse", rsSupplierSelectCollapse, {});
    actionAddGroup_ = MakeAction("ActionAddGroup", rsSupplierSelectNewGroup, QStringLiteral("Ctrl+Ins"));
    actionInform_ = MakeAction("ActionInform", rsSupplierSelectDetails, QStringLiteral("F3"));
    connect(actionSelect_, &QAction::triggered, this, [this] {
        if (Select() && OnAccept) OnAccept();
    });
    connect(actionAddSupplier_, &QAction::triggered, this, [this] { AddSupplier(); });
    connect(actionFullCollapse_, &QAction::triggered, this, [this] { FullCollapse(); });
    connect(actionAddGroup_, &QAction::triggered, this, [this] { AddGroup(); });
    connect(actionInform_, &QAction::triggered, this, [this] { Inform(); });
    UpdateActions();
}

TSupplierSelectLogic::~TSupplierSelectLogic() = default;

void TSupplierSelectLogic::FormShow() {
    if (InitialSupplier) ShowObject(InitialSupplier);
    UpdateActions();
}

// Single selection judges the current node; multiple selection needs at least one supplier among
// the selected nodes, so groups may be selected along with it.
bool TSupplierSelectLogic::CanSelect() const {
    if (!MultiSelect()) return IsKindOf(CurrentElement(), u"Supplier");
    for (om::Object* o : SelectedElements())
        if (IsKindOf(o, u"Supplier")) return true;
    return false;
}

void TSupplierSelectLogic::UpdateActions() {
    om::Object* current = CurrentElement();
    actionSelect_->setEnabled(CanSelect());
    // A new supplier needs a current node, while a new group can be made even in an empty tree.
    actionAddSupplier_->setEnabled(current != nullptr);
    actionInform_->setEnabled(current != nullptr && HasObjectWindow(current, false));
    actionAddGroup_->setEnabled(true);
    actionFullCollapse_->setEnabled(true);
}

bool TSupplierSelectLogic::Select() {
    if (!CanSelect()) return false;
    // Starting value for when the loop meets no supplier. Otherwise the loop overwrites it: with a
    // group and suppliers A and B selected, the group is skipped, the chooser gets A, then B, and
    // B stays chosen.
    chosen_ = CurrentElement();
    for (om::Object* element : SelectedElements()) {
        if (!IsKindOf(element, u"Supplier")) continue;
        if (onChosen_) onChosen_(element);
        chosen_ = element;
    }
    return !ContinuedSelect;
}

bool TSupplierSelectLogic::DoubleClick() {
    // Relies on the state set by the last UpdateActions, so a double click on a group in single
    // selection chooses nothing. The return value is true only when the choice closes the window.
    if (!actionSelect_->isEnabled()) return false;
    const bool close = Select();
    if (close && OnAccept) OnAccept();
    return close;
}

void TSupplierSelectLogic::AddSupplier() {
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

}  // namespace materials
