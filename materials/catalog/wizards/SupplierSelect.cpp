/*
 * Builds the supplier selection window over its logic object and offers a function that runs it
 * modally. Whether a chooser callback is given decides the mode: with one, several nodes can be
 * selected, continued input is offered and each chosen supplier goes to the callback; without one,
 * a single supplier is returned. The start supplier and the chooser are set before the window is
 * shown.
 */
#include "materials/catalog/wizards/SupplierSelect.h"

#include "materials/catalog/wizards/SupplierWizard.h"
#include "materials/controls/SearchBox.h"
#include "materials/foundation/Localizer.h"

#include <QToolBar>
#include <QCheckBox>
#include <QPushButton>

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

TfrmSupplierSelect::TfrmSupplierSelect(TCatalogSpace& space, QWidget* parent)
    : TfrmTreeSelect(std::make_unique<TSupplierSelectLogic>(space), QStringLiteral("frmSupplierSelect"),
                     kSupplierSelectHelp, parent) {
    setWindowTitle(Tr(rsSupplierSelectCaption));
    resize(460, 340);
    TSupplierSelectLogic& l = Logic();
    ToolBar()->setWindowTitle(Tr(rsSupplierSelectBar));
    AddCommands({l.ActionSelect(), nullptr, l.ActionInform(), l.ActionAddGroup(), l.ActionAddSupplier(), nullptr,
                 l.ActionFullCollapse()});
    SetSelectAction(l.ActionSelect());
    SelectButton()->setText(Tr(rsSupplierSelectButton));
    CancelButton()->setText(Tr(rsSupplierSelectClose));
    ContinuedSelectBox()->setText(Tr(rsSupplierSelectContinued));
    SetSearchCaption(Tr(rsSupplierSelectFind));
    auto* actions = new TlxSearchBoxActionsController(this);
    actions->Add(l.ActionAddSupplier());
    SearchBox()->Controller().SetActionsController(actions);
    // Starts in single-supplier mode; a later call with a callback switches the mode.
    SetChooser({});
}

void TfrmSupplierSelect::SetChooser(std::function<void(om::Object*)> onSupplierChosen) {
    // Read before the move, since a moved-from std::function has no specified state.
    const bool multi = bool(onSupplierChosen);
    Logic().SetChooser(std::move(onSupplierChosen));
    ContinuedSelectBox()->setVisible(multi);
    SetMultiSelect(multi);
}

om::Object* ExecuteSupplierSelect(TCatalogSpace& space, om::Object* initialSupplier,
                                  std::function<void(om::Object*)> onSupplierChosen) {
    TfrmSupplierSelect window(space);
    const bool chooser = bool(onSupplierChosen);
    // Has to be set before the window runs, because FormShow reads it to place the tree on that
    // supplier.
    window.Logic().InitialSupplier = initialSupplier;
    window.SetChooser(std::move(onSupplierChosen));
    const int result = ExecModal(window);
    om::Object* chosen = window.Logic().ChosenSupplier();
    if (!IsKindOf(chosen, u"Supplier")) chosen = nullptr;
    // With a chooser the suppliers have already reached the callback, so the last one is returned
    // even when the window was closed by "Закрыть". Without a chooser only an accepted window
    // gives a result.
    return result == QDialog::Accepted || chooser ? chosen : nullptr;
}

}  // namespace materials
