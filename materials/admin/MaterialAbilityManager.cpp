/*
 * Shows a list of materials as a two-column table and writes each tick straight into the
 * material's ability value. The logic class holds the filtered, sorted objects, and a table row
 * number is also the index into that list, so the table must keep the list's order. A tick goes
 * from the table's itemChanged signal to SetAbility; the two bulk actions go the other way,
 * changing the model first and then redrawing the table through Fill. There is no pending state:
 * closing the window neither saves nor cancels anything.
 */
#include "materials/admin/MaterialAbilityManager.h"

#include "materials/admin/ObjectDetails.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/catalog/favorites/FavoritesWindow.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace materials {

namespace {

const QString kAbilityManagerSection = QStringLiteral("TfrmMaterialAbilityManager");

// Gives an empty text for null and for objects that are not materials, so Text can be asked for a
// row out of range.
QString materialText(om::Object* object) { return ModelCast<TMaterial>(object) ? DeletionObjectText(object) : QString(); }

}  // namespace

TMaterialAbilityManagerLogic::TMaterialAbilityManagerLogic(const std::vector<om::Object*>& materials) {
    // Other classes and deleted objects are dropped here, so Count() may be smaller than the list
    // passed in. Duplicates are kept and get a row each.
    for (om::Object* object : materials)
        if (ModelCast<TMaterial>(object) && !object->isDeleted()) rows_.push_back(object);
    // Materials with equal texts keep the caller's order. The list is not sorted again later,
    // which keeps the row numbers valid for the life of the window.
    std::stable_sort(rows_.begin(), rows_.end(), [](om::Object* a, om::Object* b) {
        return QString::localeAwareCompare(materialText(a), materialText(b)) < 0;
    });
}

QString TMaterialAbilityManagerLogic::Text(int row) const { return materialText(Material(row)); }

bool TMaterialAbilityManagerLogic::Ability(int row) const {
    auto* material = ModelCast<TMaterial>(Material(row));
    // Just the value 1 counts as on; a missing material reads as off.
    return material && material->ability() == 1;
}

void TMaterialAbilityManagerLogic::SetAbility(int row, bool on) {
    auto* material = ModelCast<TMaterial>(Material(row));
    // The model is written only when the value differs, so SetAll(true) over materials with 1, 0
    // and 1 performs a single write. A row out of range gives a null material and is skipped.
    if (material && !material->isDeleted() && material->ability() != (on ? 1 : 0)) material->setAbility(on ? 1 : 0);
}

// Changes the model alone; the table shows the new values after the caller runs Fill.
void TMaterialAbilityManagerLogic::SetAll(bool on) {
    for (int row = 0; row < Count(); ++row) SetAbility(row, on);
}

void TMaterialAbilityManagerLogic::Inform(int row) const { InformObjectByClass(Material(row)); }

QString TMaterialAbilityManagerLogic::HeaderText() {
    return Tr(QStringLiteral("Все экземпляры сортаментов следующих материалов удалены либо имеют статус \"Запрещен к "
                             "применению\".\nУкажите состояние \"Применяемость\" для этих материалов."),
              kAbilityManagerSection);
}

TfrmMaterialAbilityManager::TfrmMaterialAbilityManager(const std::vector<om::Object*>& materials, QWidget* parent)
    : TManagedForm(parent), logic_(materials) {
    setObjectName(QStringLiteral("frmMaterialAbilityManager"));
    setWindowTitle(Tr(QStringLiteral("Велмира"), kAbilityManagerSection));
    resize(560, 380);
    auto* layout = new QVBoxLayout(this);
    auto* header = new QLabel(TMaterialAbilityManagerLogic::HeaderText(), this);
    header->setObjectName(QStringLiteral("lbHeader"));
    header->setWordWrap(true);
    layout->addWidget(header);
    grid_ = new QTableWidget(this);
    grid_->setObjectName(QStringLiteral("grdMaterials"));
    grid_->setColumnCount(2);
    grid_->setHorizontalHeaderLabels({Tr(QStringLiteral("Материал"), kAbilityManagerSection),
                                      Tr(QStringLiteral("Применяемость"), kAbilityManagerSection)});
    grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    grid_->verticalHeader()->setVisible(false);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // With this policy the context menu is built from the actions added to the grid itself, which
    // is why two of them are added to it below.
    grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
    layout->addWidget(grid_, 1);

    QAction* inform = MakeWindowAction(this, actions_, "ActionInform", QStringLiteral("Подробнее..."),
                                       kAbilityManagerSection, QStringLiteral("F3"));
    connect(inform, &QAction::triggered, this, [this] { logic_.Inform(grid_->currentRow()); });
    // The current material goes into the favourites by its location.
    QAction* favourite = MakeWindowAction(this, actions_, "ActionAddToSelected", QStringLiteral("Включить в избранное"),
                                          kAbilityManagerSection, QStringLiteral("Shift+Ins"));
    connect(favourite, &QAction::triggered, this, [this] { AddObjectToSelected(logic_.Material(grid_->currentRow())); });
    QAction* allOn = MakeWindowAction(this, actions_, "ActionAllOn", QStringLiteral("Включить все"),
                                      kAbilityManagerSection, {});
    connect(allOn, &QAction::triggered, this, [this] {
        logic_.SetAll(true);
        Fill();
    });
    QAction* allOff = MakeWindowAction(this, actions_, "ActionAllOff", QStringLiteral("Отключить все"),
                                       kAbilityManagerSection, {});
    connect(allOff, &QAction::triggered, this, [this] {
        logic_.SetAll(false);
        Fill();
    });
    for (QAction* a : {inform, favourite}) grid_->addAction(a);
    auto* buttons = new QHBoxLayout;
    // The favourites action gets no button and stays in the grid's context menu, while the two
    // bulk actions have buttons and are not in that menu.
    for (QAction* a : {inform, allOn, allOff}) {
        auto* button = new QPushButton(a->text(), this);
        // Dropping the six letters of "Action" turns "ActionAllOn" into "btnAllOn". An action
        // whose name starts differently would get a wrongly cut button name.
        button->setObjectName(QStringLiteral("btn") + a->objectName().mid(6));
        // Keeps Enter from pressing one of these buttons by default, which matters for the bulk
        // actions since they write at once.
        button->setAutoDefault(false);
        BindButtonToAction(button, a);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    QPushButton* close = MakeNamedButton(Tr(QStringLiteral("&Закрыть"), kAbilityManagerSection), this, "btnClose");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // The filling_ test keeps changes made by Fill from being written back as if the user had
        // ticked them. Column 0 holds just the name and has nothing to store.
        if (filling_ || item->column() != 1) return;
        logic_.SetAbility(item->row(), item->checkState() == Qt::Checked);
    });
    // Connected before the first cell is selected, so that selection already refreshes the
    // actions. The explicit call at the end covers an empty list, where no cell becomes current.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this] { UpdateActions(); });
    Fill();
    if (logic_.Count() > 0) grid_->setCurrentCell(0, 1);
    UpdateActions();
}

QAction* TfrmMaterialAbilityManager::Action(const QString& name) const { return FindWindowAction(actions_, name); }

// Rebuilds the rows from the model with new items, so it serves both the first display and the
// refresh after a bulk change. The flag must be set before the first item is touched and cleared
// after the last.
void TfrmMaterialAbilityManager::Fill() {
    filling_ = true;
    const int current = grid_->currentRow();
    grid_->setRowCount(logic_.Count());
    for (int row = 0; row < logic_.Count(); ++row) {
        auto* name = new QTableWidgetItem(logic_.Text(row));
        // Leaving out the editable flag keeps the name read-only; the second column adds the
        // checkable flag and is likewise closed to typing.
        name->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        grid_->setItem(row, 0, name);
        auto* check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        check->setCheckState(logic_.Ability(row) ? Qt::Checked : Qt::Unchecked);
        grid_->setItem(row, 1, check);
    }
    // The row is -1 when nothing was current, as on the first call from the constructor, and then
    // no selection is made.
    if (current >= 0 && current < logic_.Count()) grid_->setCurrentCell(current, 1);
    filling_ = false;
}

void TfrmMaterialAbilityManager::UpdateActions() {
    if (QAction* inform = Action(QStringLiteral("ActionInform")))
        inform->setEnabled(HasObjectWindow(logic_.Material(grid_->currentRow()), false));
    if (QAction* favourite = Action(QStringLiteral("ActionAddToSelected")))
        favourite->setEnabled(logic_.Material(grid_->currentRow()) != nullptr);
}

void RunMaterialAbilityManager(const std::vector<om::Object*>& materials) {
    TfrmMaterialAbilityManager window(materials);
    ExecModal(window);
}

}  // namespace materials
