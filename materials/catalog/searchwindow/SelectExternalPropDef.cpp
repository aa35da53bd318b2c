/*
 * Builds the modal dialog that lists property definitions in a flat tree widget and hands the
 * chosen one back to the caller. The logic object holds the rows and the widget mirrors them by
 * position, so a row number names the same definition in both only while the two are filled
 * together. The button, the toolbar and a double click all go through the select action, whose
 * handler sets the chosen flag and accepts the dialog. The free function at the end focuses the
 * caller's current definition, runs the dialog and reads the focused row after it closes.
 */
#include "materials/catalog/searchwindow/SelectExternalPropDef.h"

#include "materials/catalog/core/WindowTools.h"
#include "materials/foundation/Localizer.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace materials {

namespace {
const QString kSection = QStringLiteral("TfrmSelectExternalPropDef");
constexpr TResourceString rsSelectExtCaption{"Выбор типа свойства"};
const TResourceStringRegistration selectExternalPropDefWindowTexts{"SelectExternalPropDef", {&rsSelectExtCaption}};
}  // namespace

TfrmSelectExternalPropDef::TfrmSelectExternalPropDef(TCatalogSpace& space, QWidget* parent)
    : TManagedForm(parent), logic_(space) {
    setObjectName(QStringLiteral("frmSelectExternalPropDef"));
    setWindowTitle(Tr(rsSelectExtCaption));
    setMinimumSize(300, 150);
    SetHelpContextOf(this, 308);
    auto* root = new QVBoxLayout(this);
    auto* toolBar = new QToolBar(this);
    root->addWidget(toolBar);
    QList<QAction*> actions;
    select_ = MakeWindowAction(this, actions, "ActionSelect", QStringLiteral("Вы&брать"), kSection,
                               QStringLiteral("Ctrl+Return"));
    exit_ = MakeWindowAction(this, actions, "ActionExit", QStringLiteral("В&ыход"), kSection, QStringLiteral("Esc"));
    toolBar->addAction(select_);
    toolBar->addAction(exit_);
    grid_ = new QTreeWidget(this);
    grid_->setObjectName(QStringLiteral("tvPropDefs"));
    grid_->setRootIsDecorated(false);
    grid_->setUniformRowHeights(true);
    grid_->setHeaderLabels(TSelectExternalPropDefLogic::Headers());
    grid_->header()->setStretchLastSection(true);
    grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
    grid_->addActions({select_, exit_});
    root->addWidget(grid_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = MakeNamedButton(select_->text(), this, "btnSelect");
    ok->setDefault(true);
    auto* cancel = MakeNamedButton(exit_->text(), this, "btnExit");
    BindButtonToAction(ok, select_);
    BindButtonToAction(cancel, exit_);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    connect(select_, &QAction::triggered, this, [this] {
        // Without a focused definition the dialog stays open, so chosen_ is never set with nothing
        // to return.
        if (!select_->isEnabled()) return;
        chosen_ = true;
        accept();
    });
    connect(exit_, &QAction::triggered, this, &QDialog::reject);
    connect(grid_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // The result is read from the current item, not from the clicked one, so the focus has to
        // move before the action is triggered.
        if (item) grid_->setCurrentItem(item);
        if (select_->isEnabled()) select_->trigger();
    });
    connect(grid_, &QTreeWidget::currentItemChanged, this, [this] { UpdateActions(); });
    resize(560, 360);
    Fill();
}

void TfrmSelectExternalPropDef::Fill() {
    // Rows are read before the widget is rebuilt, because item positions are later used as row
    // numbers in logic_.
    logic_.Refresh();
    grid_->clear();
    for (int row = 0; row < logic_.RowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < TSelectExternalPropDefLogic::colCount; ++column) cells << logic_.Cell(row, column);
        grid_->addTopLevelItem(new QTreeWidgetItem(cells));
    }
    // Stops one short of colCount: columns 0 to 2 are sized to their contents and column 3 is
    // stretched by the header.
    for (int column = 0; column + 1 < TSelectExternalPropDefLogic::colCount; ++column) grid_->resizeColumnToContents(column);
    if (logic_.RowCount() > 0) grid_->setCurrentItem(grid_->topLevelItem(0));
    // An empty list may leave the current item null as it was, which emits no change signal, so
    // the action's state is set here as well.
    UpdateActions();
}

om::Object* TfrmSelectExternalPropDef::FocusedDefinition() const {
    QTreeWidgetItem* item = grid_->currentItem();
    return item ? logic_.Definition(grid_->indexOfTopLevelItem(item)) : nullptr;
}

void TfrmSelectExternalPropDef::UpdateActions() {
    QTreeWidgetItem* item = grid_->currentItem();
    select_->setEnabled(logic_.SelectEnabled(item ? grid_->indexOfTopLevelItem(item) : -1));
}

om::Object* SelectExternalPropDef(TCatalogSpace& space, om::Object* current) {
    TfrmSelectExternalPropDef window(space, QApplication::activeWindow());
    // A null or unlisted `current` gives -1, and the focus stays on the first row, where Fill put
    // it.
    const int row = window.Logic().RowOf(current);
    if (row >= 0) window.Grid()->setCurrentItem(window.Grid()->topLevelItem(row));
    // Acceptance alone is not enough: chosen_ is set only by the select action's handler.
    if (ExecModal(window) != QDialog::Accepted || !window.Chosen()) return nullptr;
    return window.FocusedDefinition();
}

}  // namespace materials
