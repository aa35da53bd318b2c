/*
 * Lets the user pick one measurement entity from a tree in a modal dialog and returns the object
 * picked, or null when the dialog is not accepted. The logic object owns the tree model and keeps
 * the selected index; the window holds only a reference to it and shows its model. Each change of
 * the current row is passed to the logic, which then decides whether the select button is enabled.
 * The starting row is found by walking from the given entity up to its root and then down the tree
 * again.
 */
#include "materials/propdefs/MEntitySelect.h"

#include "materials/forms/ManagedForm.h"
#include "materials/foundation/Localizer.h"
#include "materials/propdefs/PropDefTexts.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <vector>

namespace materials {

namespace {

constexpr TResourceString rsEntityCaption{"Выбор измеряемой сущности"};
const TResourceStringRegistration entityTexts{"UMEntitySelect", {&rsEntityCaption}};

constexpr int kEntityHelpContext = 704;

}  // namespace

// Roots are the entities without a partOf owner; below them each node lists its parts. Both levels
// are ordered by caption.
TTreeDescription MeasurementEntityTreeDescription() {
    TTreeDescription t;
    t.Name = QStringLiteral("btvMEntity");
    t.Kind = -1;
    t.RootExpression = QStringLiteral("MeasurementEntity.allInstances->select(partOf=nil)->orderby(caption)");
    TTreePart children;
    children.Expression = QStringLiteral("parts->orderby(caption)");
    t.Descriptions.push_back(TNodeDescription{QStringLiteral("MeasurementEntity"), QStringLiteral("MeasurementEntity"),
                                              {children}, QStringLiteral("caption")});
    return t;
}

TMEntitySelectLogic::TMEntitySelectLogic(TCatalogSpace& space, om::Object* current)
    : tree_(std::make_unique<TCatalogTreeModel>(space, MeasurementEntityTreeDescription())), current_(current) {}

// Without a current entity the first root is taken, or an invalid index if the tree is empty. An
// entity missing from the tree at some level also gives an invalid index, not its nearest
// ancestor.
QModelIndex TMEntitySelectLogic::InitialSelection() {
    TCatalogTreeModel& tree = *tree_;
    if (!current_) return tree.rowCount() > 0 ? tree.index(0, 0) : QModelIndex();
    std::vector<om::Object*> path;
    // Inserting at the front puts the root first: for C inside B inside A the path is A, B, C, so
    // level 0 is matched against the root rows and later levels under the node before.
    for (om::Object* e = current_; e; e = LinkOf(e, u"partOf")) path.insert(path.begin(), e);
    QModelIndex node;
    for (size_t level = 0; level < path.size(); ++level) {
        QModelIndex found;
        if (level == 0) {
            for (int row = 0; row < tree.rowCount() && !found.isValid(); ++row)
                if (tree.ObjectAt(tree.index(row, 0)) == path[0]) found = tree.index(row, 0);
        } else {
            found = tree.ChildShowing(node, path[level]);
        }
        if (!found.isValid()) return {};
        // The next pass searches below this node, so its children are requested first.
        tree.EnsureChildren(found);
        node = found;
    }
    return node;
}

bool TMEntitySelectLogic::CanSelect() const { return IsKindOf(Selected(), u"MeasurementEntity"); }

om::Object* TMEntitySelectLogic::Selected() const {
    return selected_.isValid() ? tree_->ObjectAt(selected_) : nullptr;
}

TfrmMEntitySelect::TfrmMEntitySelect(TMEntitySelectLogic& logic, QWidget* parent) : QDialog(parent), logic_(logic) {
    setObjectName(QStringLiteral("frmMEntitySelect"));
    setWindowTitle(Tr(rsEntityCaption));
    SetHelpContextOf(this, kEntityHelpContext);
    auto* layout = new QVBoxLayout(this);
    tree_ = new QTreeView(this);
    tree_->setObjectName(QStringLiteral("tvEntities"));
    tree_->setHeaderHidden(true);
    tree_->setModel(&logic_.Tree());
    layout->addWidget(tree_, 1);
    auto* buttons = new QDialogButtonBox(this);
    btnSelect_ = buttons->addButton(PropDefText(QStringLiteral("Вы&брать")), QDialogButtonBox::AcceptRole);
    btnSelect_->setObjectName(QStringLiteral("btnSelect"));
    btnSelect_->setDefault(true);
    QPushButton* cancel = buttons->addButton(PropDefText(QStringLiteral("О&тмена")), QDialogButtonBox::RejectRole);
    QPushButton* help = buttons->addButton(PropDefText(QStringLiteral("&Справка")), QDialogButtonBox::HelpRole);
    layout->addWidget(buttons);
    auto* select = new QAction(this);
    select->setShortcut(QKeySequence(QStringLiteral("Ctrl+Return")));
    addAction(select);
    // The shortcut and a double click do not go through the button, so its disabled state cannot
    // stop them and the check is repeated here.
    auto accept = [this] {
        if (logic_.CanSelect()) QDialog::accept();
    };
    connect(select, &QAction::triggered, this, accept);
    connect(btnSelect_, &QPushButton::clicked, this, accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(kEntityHelpContext); });
    auto* f1 = new QAction(this);
    f1->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(f1);
    connect(f1, &QAction::triggered, this, [] { ShowHelpContext(kEntityHelpContext); });
    connect(tree_, &QTreeView::doubleClicked, this, accept);
    // Must follow setModel, which gives the view a new selection model.
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        logic_.Select(index);
        Refresh();
    });
    tree_->expandAll();
    const QModelIndex initial = logic_.InitialSelection();
    // Repeated because the search for the initial node may have added children since the first
    // expansion.
    tree_->expandAll();
    if (initial.isValid()) {
        tree_->setCurrentIndex(initial);
        tree_->scrollTo(initial);
    }
    // With an invalid initial index no currentChanged signal comes, so the logic is set directly
    // before the button is refreshed.
    logic_.Select(initial);
    tree_->setFocus();
    Refresh();
    resize(360, 420);
}

void TfrmMEntitySelect::Refresh() { btnSelect_->setEnabled(logic_.CanSelect()); }

om::Object* SelectMeasurementEntity(TCatalogSpace& space, om::Object* current) {
    // Declared before the window so that it outlives it: the window uses its model, and the
    // selection is read after the dialog closes.
    TMEntitySelectLogic logic(space, current);
    TfrmMEntitySelect window(logic);
    return ExecModal(window) == QDialog::Accepted ? logic.Selected() : nullptr;
}

}  // namespace materials
