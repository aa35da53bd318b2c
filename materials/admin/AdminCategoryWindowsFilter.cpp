// The user's category filter (TAdmCategoryFilterLogic and its window): the categories whose objects the catalog
// shows.
#include "materials/admin/AdminCategoryWindows.h"
#include "materials/admin/AdminCategoryWindowsShared.h"

#include "materials/admin/AdminCategoryAssign.h"

#include "materials/catalog/MainWindowLogic.h"
#include "materials/catalog/core/Extensions.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/forms/CommonImages.h"
#include "materials/forms/FormManager.h"
#include "materials/forms/ManagedForm.h"
#include "materials/foundation/CommonDefs.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/AdminCategories.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/UndoManager.h"
#include "materials/properties/DescriptionEditor.h"
#include "materials/propdefs/PropDefManager.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace materials {

using admcategories::isCategory;

namespace {

const QString kFilterSection = QStringLiteral("AdminCategories");

}  // namespace

// ---- the user's category filter ----

TAdmCategoryFilterLogic::TAdmCategoryFilterLogic(TCatalogSpace& space) : space_(space) {}

// Only categories with enabled set pass the test. No test is given for groups, whereas the
// categories window passes one on their status.
std::vector<TAdmTreeNode> TAdmCategoryFilterLogic::Tree() {
    return AdmCategoryTree(space_.System(), {}, [](om::Object* category) { return category->get(u"enabled").toBool(); }, true);
}

// Lists the categories that are not deleted, disabled ones included, so it can hold more than the
// tree shows. Without the class in the type system the list is empty.
std::vector<om::Object*> TAdmCategoryFilterLogic::Categories() const {
    std::vector<om::Object*> result;
    if (const om::ClassInfo* cls = space_.System().typeSystem().classInfo(u"AdmCategory"))
        for (om::Object* category : space_.System().allInstances(*cls))
            if (!category->isDeleted()) result.push_back(category);
    return result;
}

// The window works on tmpChecked and leaves checked alone until Apply. Copying at the start
// discards marks left over from earlier work, so Begin has to run before the tree is drawn.
void TAdmCategoryFilterLogic::Begin() {
    for (om::Object* category : Categories()) category->set(u"tmpChecked", category->get(u"checked").toBool());
}

// Groups have no mark of their own and answer false.
bool TAdmCategoryFilterLogic::IsChecked(om::Object* category) const {
    return isCategory(category) && category->get(u"tmpChecked").toBool();
}

void TAdmCategoryFilterLogic::Toggle(om::Object* category) {
    if (isCategory(category)) category->set(u"tmpChecked", !category->get(u"tmpChecked").toBool());
}

// With a user configuration only that user's categories are set; without one, every enabled
// category is. Categories outside the set keep their marks, which is why the window rereads the
// boxes afterwards and does not tick them all itself.
void TAdmCategoryFilterLogic::CheckAll(bool on) {
    TUserConfig* config = CurrentUserConfig(space_.System());
    if (config) {
        for (TAdmCategory* category : config->userCategories()) category->setTmpChecked(on);
        return;
    }
    for (om::Object* category : Categories())
        if (category->get(u"enabled").toBool()) category->set(u"tmpChecked", on);
}

// Writes back every category, also those the tree does not show. One that was not touched gets the
// value it had at Begin, so nothing changes for it.
void TAdmCategoryFilterLogic::Apply() {
    for (om::Object* category : Categories()) category->set(u"checked", category->get(u"tmpChecked").toBool());
}

// Puts the working marks back in step with the applied ones, so tmpChecked does not keep abandoned
// choices.
void TAdmCategoryFilterLogic::Cancel() {
    for (om::Object* category : Categories()) category->set(u"tmpChecked", category->get(u"checked").toBool());
}

QString CategoryFilterOnText() { return Tr(QStringLiteral("Включен фильтр по категориям"), kFilterSection); }

// Runs the filter window and returns true when it was closed with OK, even if no mark was changed.
// The marks live in the model objects, and the check boxes only mirror them.
bool ExecuteCategoryFilter(TCatalogSpace& space) {
    TAdmCategoryFilterLogic logic(space);
    logic.Begin();
    TManagedForm window;
    window.setObjectName(QStringLiteral("frmAdminUserRights"));
    window.setWindowTitle(Tr(QStringLiteral("Фильтр по категориям"), kFilterSection));
    SetHelpContextOf(&window, 44);
    window.resize(420, 460);
    auto* root = new QVBoxLayout(&window);
    auto* bar = new QToolBar(&window);
    QList<QAction*> actions;
    QAction* all = MakeWindowAction(&window, actions, "ActionSelectAll", QStringLiteral("Выделить все"), kFilterSection, {});
    QAction* none = MakeWindowAction(&window, actions, "ActionDeselectAll", QStringLiteral("Отменить выделение"), kFilterSection, {});
    QAction* toggle = MakeWindowAction(&window, actions, "ActionToggle", QStringLiteral("Изменить выделение"), kFilterSection,
                                       QStringLiteral("Space"));
    bar->addAction(all);
    bar->addAction(none);
    bar->addAction(toggle);
    root->addWidget(bar);
    auto* tree = new QTreeWidget(&window);
    tree->setObjectName(QStringLiteral("tvCategories"));
    tree->setHeaderHidden(true);
    tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The same three actions serve the tool bar and the tree's context menu, so enabling or
    // disabling one shows in both places.
    tree->addActions({all, none, toggle});
    root->addWidget(tree, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* ok = MakeNamedButton(Tr(QStringLiteral("OK"), kFilterSection), &window, "btnOK");
    QPushButton* cancel = MakeNamedButton(Tr(QStringLiteral("О&тмена"), kFilterSection), &window, "btnCancel");
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    // Qt draws a check box only for an item that has been given a check state. Groups are skipped
    // here and so show none.
    const auto decorate = [&](QTreeWidgetItem* item, om::Object* element) {
        if (isCategory(element)) item->setCheckState(0, logic.IsChecked(element) ? Qt::Checked : Qt::Unchecked);
    };
    // Tells the itemChanged handler that the code, not the user, is setting the boxes.
    bool filling = false;
    // Updates the boxes of the existing items in place, so the expanded nodes and the current node
    // stay as they are.
    const auto refill = [&] {
        filling = true;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) decorate(*it, AdmTreeItemObject(*it));
        filling = false;
    };
    filling = true;
    FillAdmTree(tree, nullptr, logic.Tree(), false, decorate);
    // Opens the levels 0 to 9 of the tree; anything deeper stays closed.
    tree->expandToDepth(9);
    filling = false;
    const auto current = [&] { return AdmTreeItemObject(tree->currentItem()); };
    const auto updateToggle = [&] { toggle->setEnabled(isCategory(current())); };
    updateToggle();
    QObject::connect(tree, &QTreeWidget::currentItemChanged, &window, [&] { updateToggle(); });
    // Qt has already flipped the box when this runs, so the mark follows the box. If the box is
    // now ticked and the mark is false, Toggle makes it true; if they already agree, the change
    // was something else and a toggle would break the match.
    QObject::connect(tree, &QTreeWidget::itemChanged, &window, [&](QTreeWidgetItem* item) {
        if (filling) return;
        om::Object* element = AdmTreeItemObject(item);
        if (isCategory(element) && (item->checkState(0) == Qt::Checked) != logic.IsChecked(element)) logic.Toggle(element);
    });
    // Goes through the action, so a double click on a group does nothing: the handler below
    // returns unless the current node is a category.
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, &window, [&] { toggle->trigger(); });
    QObject::connect(all, &QAction::triggered, &window, [&] {
        // The marks change first and the boxes are redrawn from them; the other order would show
        // the old state.
        logic.CheckAll(true);
        refill();
    });
    QObject::connect(none, &QAction::triggered, &window, [&] {
        logic.CheckAll(false);
        refill();
    });
    QObject::connect(toggle, &QAction::triggered, &window, [&] {
        if (!isCategory(current())) return;
        // Here the mark changes before the box, the reverse of a click on the box itself. Refill
        // then brings the box into line without a second toggle.
        logic.Toggle(current());
        refill();
    });
    QObject::connect(ok, &QPushButton::clicked, &window, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &window, &QDialog::reject);
    tree->setFocus();
    FitWindowToToolBar(&window, bar);
    // Every way of closing other than OK leads to Cancel, so each run ends with the two marks
    // equal.
    const bool accepted = ExecModal(window) == QDialog::Accepted;
    if (accepted) logic.Apply();
    else logic.Cancel();
    return accepted;
}

}  // namespace materials
