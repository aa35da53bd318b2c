/*
 * Lets the user pick a measurement unit from a tree and returns the chosen object, or the one
 * passed in when the dialog is cancelled. A description built from query expressions feeds the
 * tree model; the logic object owns that model, finds the row to start on and remembers the
 * selected row, while the window displays the model and reports changes of the current row back.
 * The logic must outlive the window, which holds a reference to it. The button, the action and the
 * double click all pass one check that the selected object is a unit.
 */
#include "materials/propvalues/MeasurementSelect.h"

#include "materials/forms/ManagedForm.h"
#include "materials/propvalues/HelpKey.h"
#include "materials/foundation/Localizer.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace materials {

namespace {

constexpr TResourceString rsUnitCaption{"Выбор единицы измерения"};
constexpr TResourceString rsUnitSelect{"Вы&брать"};
constexpr TResourceString rsUnitCancel{"О&тмена"};
constexpr TResourceString rsUnitHelp{"&Справка"};
constexpr TResourceString rsUnitSelectAction{"Выбрать"};
constexpr TResourceString rsUnitCollapse{"Свернуть дерево"};
constexpr TResourceString rsUnitExit{"Выход"};
const TResourceStringRegistration unitTexts{"frmMeasurementSelect",
    {&rsUnitCaption, &rsUnitSelect, &rsUnitCancel, &rsUnitHelp, &rsUnitSelectAction, &rsUnitCollapse, &rsUnitExit}};

constexpr int kUnitHelpContext = 307;

}  // namespace

// Builds the description the model takes its rows from. Without an entity the roots are the
// entities that have no partOf, sorted by caption; lower entities appear only beneath their
// parents.
TTreeDescription MeasurementUnitTreeDescription(om::Object* entity) {
    TTreeDescription t;
    t.Name = QStringLiteral("btvMeasurement");
    t.Kind = -1;
    if (entity) {
        // The entity itself is the one root: the object is the expression's self, never a text inside it.
        t.RootObject = entity;
        t.RootExpression = QStringLiteral("self->asSet");
    } else {
        t.RootExpression = QStringLiteral("MeasurementEntity.allInstances->select(partOf=nil)->orderby(caption)");
    }
    TTreePart subEntities;
    subEntities.Expression = QStringLiteral("parts->orderby(caption)");
    TTreePart units;
    units.Expression = QStringLiteral("units->orderby(designation)");
    // The parts of an entity are entities again, so this one description serves the levels below
    // the root too.
    t.Descriptions.push_back(TNodeDescription{QStringLiteral("MeasurementEntity"), QStringLiteral("MeasurementEntity"),
                                              {subEntities, units}, QStringLiteral("caption")});
    // A unit has no child parts, so it is a leaf. With designation "kg" and caption "kilogram" its
    // row reads "kg (kilogram)".
    t.Descriptions.push_back(TNodeDescription{QStringLiteral("MeasurementUnit"), QStringLiteral("MeasurementUnit"), {},
                                              QStringLiteral("designation + ' (' + caption + ')'")});
    return t;
}

TMeasurementSelectLogic::TMeasurementSelectLogic(TCatalogSpace& space, om::Object* currentUnit, om::Object* entity)
    : tree_(std::make_unique<TCatalogTreeModel>(space, MeasurementUnitTreeDescription(entity))),
      current_(currentUnit),
      entity_(entity) {}

// Walks from the root to the current unit and returns its row. With entities A > B > C and a unit
// in C, the path is [A, B, C]: A is looked up among the root rows, B under A, C under B, and the
// unit under C. When the tree is rooted at B, the walk starts at level 1. A null current unit, a
// unit without an entity, or one outside the root entity gives an invalid index.
QModelIndex TMeasurementSelectLogic::InitialSelection() {
    TCatalogTreeModel& tree = *tree_;
    // Runs even without a current unit, because the window then asks whether the first root has
    // children in order to expand it.
    if (entity_ && tree.rowCount() > 0) tree.EnsureChildren(tree.index(0, 0));
    if (!current_) return {};
    // The unit's entity from its root down; a level the tree does not show ends the search.
    std::vector<om::Object*> path;
    // The links lead upwards, so each entity is put in front of those found before it; the path
    // ends up with the topmost entity first.
    for (om::Object* e = LinkOf(current_, u"partOf"); e; e = LinkOf(e, u"partOf")) path.insert(path.begin(), e);
    if (path.empty()) return {};
    QModelIndex node;
    size_t level = 0;
    // A tree rooted at one entity starts at that entity's level.
    if (entity_) {
        while (level < path.size() && path[level] != entity_) ++level;
        if (level == path.size()) return {};
    }
    for (; level < path.size(); ++level) {
        QModelIndex found;
        if (!node.isValid()) {
            for (int row = 0; row < tree.rowCount() && !found.isValid(); ++row)
                if (tree.ObjectAt(tree.index(row, 0)) == path[level]) found = tree.index(row, 0);
        } else {
            found = tree.ChildShowing(node, path[level]);
        }
        if (!found.isValid()) return {};
        // The children are requested before the next round, or the final lookup, searches for one
        // of them under this row.
        tree.EnsureChildren(found);
        node = found;
    }
    return tree.ChildShowing(node, current_);
}

bool TMeasurementSelectLogic::CanSelect() const { return IsKindOf(Selected(), u"MeasurementUnit"); }

om::Object* TMeasurementSelectLogic::Selected() const {
    return selected_.isValid() ? tree_->ObjectAt(selected_) : nullptr;
}

TfrmMeasurementSelect::TfrmMeasurementSelect(TMeasurementSelectLogic& logic, QWidget* parent)
    : QDialog(parent), logic_(logic) {
    setObjectName(QStringLiteral("frmMeasurementSelect"));
    setWindowTitle(Tr(rsUnitCaption));
    AddHelpKey(*this, kUnitHelpContext);
    setMinimumSize(300, 150);
    auto* layout = new QVBoxLayout(this);
    auto* toolBar = new QToolBar(this);
    layout->addWidget(toolBar);
    tree_ = new QTreeView(this);
    tree_->setObjectName(QStringLiteral("btvMeasurement"));
    tree_->setHeaderHidden(true);
    // setModel also creates the view's selection model, so the currentChanged connection below has
    // to come after it.
    tree_->setModel(&logic_.Tree());
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(tree_, 1);
    auto* buttons = new QDialogButtonBox(this);
    btnSelect_ = buttons->addButton(Tr(rsUnitSelect), QDialogButtonBox::AcceptRole);
    btnSelect_->setObjectName(QStringLiteral("btnSelect"));
    btnSelect_->setDefault(true);
    QPushButton* cancel = buttons->addButton(Tr(rsUnitCancel), QDialogButtonBox::RejectRole);
    QPushButton* help = buttons->addButton(Tr(rsUnitHelp), QDialogButtonBox::HelpRole);
    layout->addWidget(buttons);

    select_ = new QAction(Tr(rsUnitSelectAction), this);
    select_->setObjectName(QStringLiteral("ActionSelect"));
    select_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Return")));
    auto* collapse = new QAction(Tr(rsUnitCollapse), this);
    collapse->setObjectName(QStringLiteral("ActionCollapse"));
    collapse->setShortcut(QKeySequence(Qt::Key_F5));
    auto* exit = new QAction(Tr(rsUnitExit), this);
    exit->setObjectName(QStringLiteral("ActionExit"));
    exit->setShortcut(QKeySequence(Qt::Key_Escape));
    for (QAction* a : {select_, collapse, exit}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        toolBar->addAction(a);
    }
    auto accept = [this] {
        if (logic_.CanSelect()) QDialog::accept();
    };
    connect(select_, &QAction::triggered, this, accept);
    connect(btnSelect_, &QPushButton::clicked, this, accept);
    connect(collapse, &QAction::triggered, tree_, &QTreeView::collapseAll);
    connect(exit, &QAction::triggered, this, &QDialog::reject);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(kUnitHelpContext); });
    connect(tree_, &QTreeView::doubleClicked, this, [this, accept](const QModelIndex&) {
        if (logic_.CanSelect()) accept();
    });
    connect(tree_, &QTreeView::customContextMenuRequested, this, [this, collapse, exit](const QPoint& at) {
        QMenu menu(this);
        menu.addActions({select_, collapse, exit});
        menu.exec(tree_->viewport()->mapToGlobal(at));
    });
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        logic_.Select(index);
        Refresh();
    });
    // The handler above is already connected, so setCurrentIndex selects in the logic as well;
    // scrollTo also opens the collapsed parents of the row. Without a start row the first root is
    // expanded instead. The direct Select afterwards covers that case, where no change of the
    // current row is reported.
    const QModelIndex initial = logic_.InitialSelection();
    if (initial.isValid()) {
        tree_->setCurrentIndex(initial);
        tree_->scrollTo(initial);
    } else if (logic_.Tree().rowCount() > 0 && logic_.Tree().hasChildren(logic_.Tree().index(0, 0))) {
        tree_->expand(logic_.Tree().index(0, 0));
    }
    logic_.Select(initial);
    tree_->setFocus();
    Refresh();
    resize(380, 440);
}

void TfrmMeasurementSelect::Refresh() {
    btnSelect_->setEnabled(logic_.CanSelect());
    select_->setEnabled(logic_.CanSelect());
}

om::Object* SelectMeasurementUnit(TCatalogSpace& space, om::Object* currentUnit, om::Object* entity) {
    TMeasurementSelectLogic logic(space, currentUnit, entity);
    // Declared after the logic, so it is destroyed first and the view does not outlive its model.
    TfrmMeasurementSelect window(logic);
    return ExecModal(window) == QDialog::Accepted ? logic.Selected() : currentUnit;
}

}  // namespace materials
