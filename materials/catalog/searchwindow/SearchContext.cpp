// The context window of the search ("Область поиска"): the groups a search is limited to, one tree per tab.
#include "materials/catalog/searchwindow/SearchWindow.h"

#include "materials/catalog/searchwindow/SearchWindowTexts.h"
#include "materials/catalog/core/CatalogTreeModel.h"
#include "materials/catalog/core/WindowTools.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace materials {

namespace {

// Indexed by context type, not by tab position. The blanks at 5 and 6 keep the external classifier
// at 7; no tab is made for those two.
const char* const kContextTabs[] = {"Материалы", "Сортаменты", "Обработки", "Формы", "Документы", "", "",
                                    "Внешний классификатор"};
// Covers types 0 to 4 only, so type 7 must never be used as an index here.
const char* const kGroupClasses[] = {"MaterialGroup", "SortamentGroup", "ProcessingGroup", "ShapeGroup", "GostGroup"};

}  // namespace

TfrmSearchContext::TfrmSearchContext(TCatalogSpace& space, QWidget* parent) : TManagedForm(parent), space_(space) {
    setObjectName(QStringLiteral("frmSearchContext"));
    setWindowTitle(Tr(rsContextCaption));
    setMinimumSize(500, 200);
    SetHelpContextOf(this, 303);
    auto* root = new QVBoxLayout(this);
    auto* toolBar = new QToolBar(this);
    root->addWidget(toolBar);
    QList<QAction*> actions;
    QAction* select = MakeWindowAction(this, actions, "ActionSelect", QStringLiteral("Вы&брать"),
                                       QStringLiteral("TfrmSearchContext"), QStringLiteral("Ctrl+Return"));
    QAction* collapse = MakeWindowAction(this, actions, "ActionCollapse", QStringLiteral("Свернуть дерево"),
                                         QStringLiteral("TfrmSearchContext"), QStringLiteral("F5"));
    connect(select, &QAction::triggered, this, [this] { Choose(); });
    connect(collapse, &QAction::triggered, this, [this] { Collapse(); });
    toolBar->addActions(actions);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("pc"));
    root->addWidget(tabs_, 1);
    // Type 7 has to stay last, because the code after the loop hides the last tab to hide the
    // classifier.
    for (int type : {0, 1, 2, 3, 4, 7}) {
        TTreeDescription d;
        d.Name = QStringLiteral("btvContext%1").arg(type);
        d.Kind = type;
        TNodeDescription node;
        TTreePart part;
        if (type == tkLegacy) {
            // The classifier's own groups, with its own pictures.
            node.Name = node.ContextClass = QStringLiteral("ClassificationNode");
            // Roots are the nodes without a parent. The classifier links its nodes through partOfG
            // and partsG, while the catalog groups use partOf and parts.
            d.RootExpression = QStringLiteral("ClassificationNode.allInstances->select(partOfG=nil)->orderby(name)");
            part.Expression = QStringLiteral("partsG->orderby(name)");
        } else {
            const QString cls = QString::fromLatin1(kGroupClasses[type]);
            node.Name = node.ContextClass = cls;
            d.RootExpression = cls + QStringLiteral(".allInstances->select(partOf=nil)->orderby(name)");
            part.Expression = QStringLiteral("parts->filterOnType(AbsTreeNode)->orderby(name)");
        }
        node.Parts.push_back(part);
        node.Text = QStringLiteral("name");
        d.Descriptions.push_back(node);
        // The window owns the models through models_; each tree only borrows its own, which is why
        // the destructor detaches them.
        models_.push_back(std::make_unique<TCatalogTreeModel>(space, d));
        auto* tree = new QTreeView(tabs_);
        tree->setHeaderHidden(true);
        tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        tree->setModel(models_.back().get());
        tree->setContextMenuPolicy(Qt::ActionsContextMenu);
        tree->addActions(actions);
        // A press beside every node means the whole tree.
        tree->viewport()->installEventFilter(this);
        connect(tree, &QTreeView::doubleClicked, this, [this, tree](const QModelIndex& index) {
            // A double click on a node with children is left to the tree, which opens or closes
            // it; only a leaf is taken as the choice.
            if (!tree->model()->hasChildren(index)) Choose();
        });
        tabs_->addTab(tree, QString::fromUtf8(kContextTabs[type]));
        // The type is kept on the page because the tab position does not give it: the sixth tab,
        // at index 5, has type 7.
        tabs_->widget(tabs_->count() - 1)->setProperty("contextType", type);
        trees_.emplace_back(type, tree);
    }
    // The classifier's groups are offered only to a search of its objects.
    tabs_->setTabVisible(tabs_->count() - 1, false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = MakeNamedButton(Tr(rsContextChoose), this, "btnOK");
    ok->setDefault(true);
    auto* cancel = MakeNamedButton(Tr(rsContextCancel), this, "btnCancel");
    auto* help = MakeNamedButton(Tr(rsEditorHelp), this, "btnHelp");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    root->addLayout(buttons);
    // The button goes through the action, so it takes the same path as the shortcut and the
    // context menu.
    connect(ok, &QPushButton::clicked, select, &QAction::trigger);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(520, 420);
}

bool TfrmSearchContext::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress)
        for (auto& [type, tree] : trees_)
            if (watched == tree->viewport() && !tree->indexAt(static_cast<QMouseEvent*>(event)->pos()).isValid()) {
                tree->clearSelection();
                // Clearing the selection is not enough, since SelectedObject reads the current
                // index. The event is still passed on below.
                tree->setCurrentIndex(QModelIndex());
            }
    return TManagedForm::eventFilter(watched, event);
}

TfrmSearchContext::~TfrmSearchContext() {
    // The members, and the models with them, are destroyed before the base class deletes the child
    // widgets, so the trees must let go of their models first.
    for (auto& [type, tree] : trees_) tree->setModel(nullptr);
}

// Gives null for a type without a tab, such as 5.
QTreeView* TfrmSearchContext::Tree(int contextType) const {
    for (const auto& [type, tree] : trees_)
        if (type == contextType) return tree;
    return nullptr;
}

// Shows only the tabs that fit the object type, hides the tab bar when there is nothing to choose
// between, and moves to the default tab.
void TfrmSearchContext::SetObjectType(int objectType) {
    const std::vector<int> types = ContextTypesOf(objectType);
    for (int i = 0; i < tabs_->count(); ++i) {
        const int type = tabs_->widget(i)->property("contextType").toInt();
        tabs_->setTabVisible(i, std::find(types.begin(), types.end(), type) != types.end());
    }
    tabs_->tabBar()->setVisible(types.size() > 1);
    SetContextType(DefaultContextType(objectType));
}

void TfrmSearchContext::SetContextType(int contextType) {
    // Type 6 has no tree of its own and is chosen in the tree of type 0.
    if (QTreeView* tree = Tree(contextType == 6 ? 0 : contextType)) tabs_->setCurrentWidget(tree);
}

int TfrmSearchContext::ContextType() const { return tabs_->currentWidget()->property("contextType").toInt(); }

// Null stands for no limit, so it clears the choice in every tree. Otherwise the node's tab is
// brought forward and the node located in its model.
void TfrmSearchContext::SetNode(om::Object* node) {
    if (!node) {
        Collapse();
        return;
    }
    const int type = ContextTypeOfNode(node);
    SetContextType(type);
    QTreeView* tree = Tree(type);
    auto* model = static_cast<TCatalogTreeModel*>(tree->model());
    const QModelIndex at = model->Locate(node);
    // Every ancestor is expanded from the parent up to the root, so that the node is visible once
    // it becomes current.
    for (QModelIndex p = at.parent(); p.isValid(); p = p.parent()) tree->expand(p);
    tree->setCurrentIndex(at);
}

// Null means that no node is current, which callers such as ContextText read as the whole tree.
om::Object* TfrmSearchContext::SelectedObject() const {
    auto* tree = qobject_cast<QTreeView*>(tabs_->currentWidget());
    if (!tree || !tree->currentIndex().isValid()) return nullptr;
    return static_cast<TCatalogTreeModel*>(tree->model())->ObjectAt(tree->currentIndex());
}

QString TfrmSearchContext::ContextText() const {
    if (om::Object* node = SelectedObject()) return TextOf(node, u"path");
    // With no node chosen on the first tab this gives "Материалы.Все".
    return QStringLiteral("%1.Все").arg(tabs_->tabText(tabs_->currentIndex()));
}

void TfrmSearchContext::Choose() {
    // Set before accept, so that the flag already holds when the window closes.
    chosen_ = true;
    accept();
}

void TfrmSearchContext::Collapse() {
    for (auto& [type, tree] : trees_) {
        // The current node is dropped in all trees, not just the visible one, so collapsing also
        // resets the choice to the whole tree.
        tree->setCurrentIndex(QModelIndex());
        tree->collapseAll();
    }
}

}  // namespace materials
