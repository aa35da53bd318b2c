/*
 * Manages named filters, each a configuration key linked to a set of property groups. The logic
 * flattens the group tree into an array of nodes that refer to each other by index, and computes
 * their marks from the chosen filter on demand. The window mirrors that array with tree items; its
 * actions call the logic and then Sync, which refreshes names, marks and enabled states. Edits
 * reach the model at once, so the manager function encloses the session in an undo operation,
 * where an undo manager is available, committing it on OK and rolling it back on cancel or error.
 */
#include "materials/propvalues/PropDefFilters.h"

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/forms/ManagedForm.h"
#include "materials/propvalues/HelpKey.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/UndoManager.h"
#include "materials/foundation/Exception.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace materials {

namespace {

constexpr TResourceString rsFltCaption{"Фильтр свойств"};
constexpr TResourceString rsFltNew{"Добавить новый фильтр..."};
constexpr TResourceString rsFltUpdate{"Изменить наименование..."};
constexpr TResourceString rsFltDelete{"Удалить фильтр"};
constexpr TResourceString rsFltAbout{"Подробнее..."};
constexpr TResourceString rsFltSelect{"Изменить выделение"};
constexpr TResourceString rsFltSelectAll{"Выделить все"};
constexpr TResourceString rsFltDeselectAll{"Отменить выделение"};
constexpr TResourceString rsFltCollapse{"Свернуть дерево"};
constexpr TResourceString rsFltExpand{"Развернуть дерево"};
constexpr TResourceString rsFltExit{"Выход"};
constexpr TResourceString rsFltExists{"Фильтр \"%s\" уже существует"};
constexpr TResourceString rsFltAskDelete{"Удалить фильтр \"%s\"?"};
constexpr TResourceString rsFltOk{"O&K"};
constexpr TResourceString rsFltCancel{"О&тмена"};
constexpr TResourceString rsFltHelp{"С&правка"};
constexpr TResourceString rsFltName{"Наименование"};
constexpr TResourceString rsFltModeAdd{"Добавление"};
constexpr TResourceString rsFltModeChange{"Изменение"};
constexpr TResourceString rsFltModeInfo{"Информация"};
const TResourceStringRegistration filterTexts{"frmPropDefFilter",
    {&rsFltCaption, &rsFltNew, &rsFltUpdate, &rsFltDelete, &rsFltAbout, &rsFltSelect, &rsFltSelectAll,
     &rsFltDeselectAll, &rsFltCollapse, &rsFltExpand, &rsFltExit, &rsFltExists, &rsFltAskDelete, &rsFltOk,
     &rsFltCancel, &rsFltHelp, &rsFltName, &rsFltModeAdd, &rsFltModeChange, &rsFltModeInfo}};

constexpr int kFilterHelpContext = 38;

QString withName(const TResourceString& text, const QString& name) {
    return Tr(text).replace(QStringLiteral("%s"), name);
}

// The child keys of the root that are not deleted, sorted by id without regard to case. A null
// root gives an empty list. Ids that differ only in case keep the order of parts(), because the
// sort is stable. The list is rebuilt on each call, so it follows additions, renames and deletions
// without a cache.
std::vector<TConfigKey*> filtersOf(TConfigKey* root) {
    std::vector<TConfigKey*> keys;
    if (root)
        for (TConfigKey* key : root->parts())
            if (!key->isDeleted()) keys.push_back(key);
    std::stable_sort(keys.begin(), keys.end(),
                     [](TConfigKey* a, TConfigKey* b) { return a->id().compare(b->id(), Qt::CaseInsensitive) < 0; });
    return keys;
}

}  // namespace

// Finds the top-level key that holds the filters as its parts. The partOf test keeps a filter that
// the user has named "PropDefFilter" from being taken for it. The result is null without a current
// configuration, and also when the key is missing and create is false.
TConfigKey* PropDefFilterRoot(TCatalogSpace& space, bool create) {
    auto* config = ModelCast<TUserConfig>(
        TCatalogSpace::ObjectOf(space.Evaluate(QStringLiteral("UserConfig.allInstances->select(isCurrent)->first"), nullptr)));
    if (!config) return nullptr;
    for (TConfigKey* key : config->configKey())
        if (key->id() == u"PropDefFilter" && !key->partOf()) return key;
    if (!create) return nullptr;
    auto* key = space.System().create<TConfigKey>();
    key->setId(QStringLiteral("PropDefFilter"));
    key->setUserConfig(config);
    return key;
}

std::vector<std::pair<QString, TConfigKey*>> GetPropDefFilterList(TCatalogSpace& space) {
    std::vector<std::pair<QString, TConfigKey*>> list;
    for (TConfigKey* key : filtersOf(PropDefFilterRoot(space, false))) list.emplace_back(key->id(), key);
    return list;
}

// ---- logic ----

TPropDefFilterLogic::TPropDefFilterLogic(TCatalogSpace& space) : space_(space) {
    om::Object* common = TCatalogSpace::ObjectOf(
        space_.Evaluate(QStringLiteral("PropDefDomain.allInstances->select(isCommon)->first"), nullptr));
    if (!common) return;
    // Only groups without a parent start a recursion here; Collect fetches the lower ones itself.
    // Without a common domain the node array stays empty, and the tree with it.
    for (om::Object* group : space_.EvaluateList(QStringLiteral("propDefGroup->select(partOf=nil)->orderby(name)"), common))
        Collect(ModelCast<TPropDefGroup>(group), -1);
}

// Appends the group and then its subtree, so a parent stands before its children in the array. For
// a root R with children A and B, and C under A, the nodes are R 0, A 1, C 2, B 3, and R's
// children are 1 and 3. Fill needs this order. A null group is left out together with its subtree.
void TPropDefFilterLogic::Collect(TPropDefGroup* group, int parent) {
    if (!group) return;
    const int index = int(nodes_.size());
    nodes_.push_back(Node{group, parent, {}});
    // The parent is reached by index rather than through a kept reference, since push_back may
    // move the nodes to new memory.
    if (parent >= 0) nodes_[size_t(parent)].Children.push_back(index);
    for (om::Object* child : space_.EvaluateList(QStringLiteral("parts->filterOnType(PropDefGroup)->orderby(name)"), group))
        Collect(ModelCast<TPropDefGroup>(child), index);
}

std::vector<int> TPropDefFilterLogic::Roots() const {
    std::vector<int> roots;
    for (size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].Parent < 0) roots.push_back(int(i));
    return roots;
}

// Starts a session: the change flag is cleared and the first filter in sorted order is chosen, or
// none when there are no filters.
void TPropDefFilterLogic::Load() {
    changed_ = false;
    root_ = PropDefFilterRoot(space_);
    const std::vector<TConfigKey*> filters = filtersOf(root_);
    chosen_ = filters.empty() ? nullptr : filters.front();
}

QStringList TPropDefFilterLogic::FilterNames() const {
    QStringList names;
    for (TConfigKey* key : filtersOf(root_)) names << key->id();
    return names;
}

QString TPropDefFilterLogic::Chosen() const { return chosen_ ? chosen_->id() : QString(); }

// The comparison is exact, including case. A name that is not found leaves no filter chosen.
void TPropDefFilterLogic::Choose(const QString& name) {
    chosen_ = nullptr;
    for (TConfigKey* key : filtersOf(root_))
        if (key->id() == name) chosen_ = key;
}

bool TPropDefFilterLogic::Includes(TPropDefGroup* group) const {
    return chosen_ && chosen_->propDefGroup().list().contains(group);
}

// A group's own membership decides first, whatever its children have. Otherwise one marked or
// partly marked child is enough for mkPartly, and this passes upwards: if only C in R > A > C is
// in the filter, C is mkMarked and both A and R are mkPartly.
TPropDefFilterLogic::Mark TPropDefFilterLogic::MarkOf(int node) const {
    const Node& n = nodes_[size_t(node)];
    if (Includes(n.Group)) return mkMarked;
    for (int child : n.Children)
        if (MarkOf(child) != mkNone) return mkPartly;
    return mkNone;
}

// A taken name brings a warning and makes the existing filter the chosen one, yet the result is
// false because nothing was added. A newly added filter becomes the chosen one as well.
bool TPropDefFilterLogic::AddFilter(const QString& name) {
    if (FilterNames().contains(name)) {
        ShowWarningMessage(withName(rsFltExists, name));
        Choose(name);
        return false;
    }
    if (!root_) return false;
    auto* key = space_.System().create<TConfigKey>();
    key->setId(name);
    key->setPartOf(root_);
    chosen_ = key;
    changed_ = true;
    return true;
}

bool TPropDefFilterLogic::RenameFilter(const QString& name) {
    if (!chosen_) return false;
    // The filter's own name counts as taken: a rename to it is refused like any other.
    if (FilterNames().contains(name)) {
        ShowWarningMessage(withName(rsFltExists, name));
        return false;
    }
    chosen_->setId(name);
    changed_ = true;
    return true;
}

void TPropDefFilterLogic::DeleteFilter() {
    if (!chosen_) return;
    if (!AskYesNo(withName(rsFltAskDelete, chosen_->id()))) return;
    chosen_->deleteObject();
    changed_ = true;
    // The next choice is the first remaining filter; filtersOf leaves out deleted keys, so the one
    // just deleted cannot come back.
    const std::vector<TConfigKey*> filters = filtersOf(root_);
    chosen_ = filters.empty() ? nullptr : filters.front();
}

// Sets the whole subtree to one state. Links are changed only where membership differs, so a call
// that alters nothing leaves changed_ alone. Callers must make sure that a filter is chosen and
// the index is valid, since neither is tested here.
void TPropDefFilterLogic::SetSubTree(int node, bool include) {
    TPropDefGroup* group = nodes_[size_t(node)].Group;
    const bool in = Includes(group);
    if (include && !in) {
        chosen_->propDefGroup().list().add(group);
        changed_ = true;
    } else if (!include && in) {
        chosen_->propDefGroup().Remove(group);
        changed_ = true;
    }
    for (int child : nodes_[size_t(node)].Children) SetSubTree(child, include);
}

// A partly marked group counts as not marked, so toggling it includes the full subtree; a second
// toggle then removes all of it. The range test takes care of the -1 that FocusedNode gives when
// there is no current row.
void TPropDefFilterLogic::Toggle(int node) {
    if (!chosen_ || node < 0 || size_t(node) >= nodes_.size()) return;
    SetSubTree(node, MarkOf(node) != mkMarked);
}

void TPropDefFilterLogic::SelectAll(bool include) {
    if (!chosen_) return;
    for (int root : Roots()) SetSubTree(root, include);
}

// ---- window ----

TfrmPropDefFilter::TfrmPropDefFilter(TPropDefFilterLogic& logic, QWidget* parent) : QDialog(parent), logic_(logic) {
    setObjectName(QStringLiteral("frmPropDefFilter"));
    setWindowTitle(Tr(rsFltCaption));
    AddHelpKey(*this, kFilterHelpContext);
    setMinimumSize(450, 300);
    auto* layout = new QVBoxLayout(this);
    names_ = new QComboBox(this);
    names_->setObjectName(QStringLiteral("cbNames"));
    layout->addWidget(names_);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("tvGroups"));
    tree_->setHeaderHidden(true);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(tree_, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(Tr(rsFltOk), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    QPushButton* cancel = buttons->addButton(Tr(rsFltCancel), QDialogButtonBox::RejectRole);
    QPushButton* help = buttons->addButton(Tr(rsFltHelp), QDialogButtonBox::HelpRole);
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(kFilterHelpContext); });

    // Makes an action, binds its shortcut to the window and runs Sync after the handler, so a
    // handler need not refresh anything itself. The object name matters: Action finds the action
    // by it, and Sync and the context menu rely on that.
    const auto make = [this](const char* name, const TResourceString& caption, const char* shortcut, std::function<void()> run) {
        auto* a = new QAction(Tr(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        if (shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, [this, run = std::move(run)] {
            run();
            Sync();
        });
    };
    make("ActionNewFilter", rsFltNew, "Ins", [this] {
        QString name;
        if (ExecuteFilterNameEditor(0, name)) logic_.AddFilter(name);
    });
    make("ActionUpdate", rsFltUpdate, "F4", [this] {
        QString name = logic_.Chosen();
        if (ExecuteFilterNameEditor(1, name)) logic_.RenameFilter(name);
    });
    make("ActionDelete", rsFltDelete, "Del", [this] { logic_.DeleteFilter(); });
    make("ActionAbout", rsFltAbout, "F3", [this] {
        const int node = FocusedNode();
        if (node >= 0) InformObjectByClass(logic_.Nodes()[size_t(node)].Group);
    });
    make("ActionSelect", rsFltSelect, nullptr, [this] {
        const int node = FocusedNode();
        logic_.Toggle(node);
        if (node >= 0) items_[size_t(node)]->setExpanded(true);
    });
    make("ActionSelectAll", rsFltSelectAll, "Ctrl+A", [this] { logic_.SelectAll(true); });
    make("ActionDeselectAll", rsFltDeselectAll, "Ctrl+C", [this] { logic_.SelectAll(false); });
    make("ActionCollapse", rsFltCollapse, "F5", [this] { tree_->collapseAll(); });
    make("ActionExpand", rsFltExpand, "Ctrl+F5", [this] { tree_->expandAll(); });
    make("ActionExit", rsFltExit, "Esc", [this] { reject(); });
    // Goes through the action, so a double click does nothing while Sync has the selection
    // disabled.
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (QAction* a = Action(QStringLiteral("ActionSelect")); a->isEnabled()) a->trigger();
    });
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { Sync(); });
    connect(tree_, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A right click first makes the row under the pointer current, because the menu's actions
        // work on the current row. The Sync after it also covers a click on empty space, where the
        // current row does not change.
        if (QTreeWidgetItem* item = tree_->itemAt(at)) tree_->setCurrentItem(item);
        Sync();
        QMenu menu(this);
        for (const char* name : {"ActionNewFilter", "ActionUpdate", "ActionDelete", "ActionAbout", "ActionSelect",
                                 "ActionSelectAll", "ActionDeselectAll"})
            menu.addAction(Action(QString::fromLatin1(name)));
        menu.exec(tree_->viewport()->mapToGlobal(at));
    });
    // activated comes from the user's choice only, so refilling the box in Sync does not lead back
    // to Choose.
    connect(names_, &QComboBox::activated, this, [this] {
        logic_.Choose(names_->currentText());
        Sync();
    });
    Fill();
    tree_->expandAll();
    tree_->setFocus();
    // The filters are read once the window shows.
    QTimer::singleShot(100, this, [this] {
        logic_.Load();
        Sync();
    });
    resize(480, 420);
}

QAction* TfrmPropDefFilter::Action(const QString& name) const { return findChild<QAction*>(name); }

// Creates one item per node, under the same index. The parent's item is already there when a child
// needs it, because Collect stores parents first. The index kept in UserRole leads back from an
// item to its node.
void TfrmPropDefFilter::Fill() {
    const auto& nodes = logic_.Nodes();
    items_.assign(nodes.size(), nullptr);
    for (size_t i = 0; i < nodes.size(); ++i) {
        QTreeWidgetItem* parent = nodes[i].Parent >= 0 ? items_[size_t(nodes[i].Parent)] : nullptr;
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
        item->setText(0, nodes[i].Group->name());
        item->setData(0, Qt::UserRole, int(i));
        items_[i] = item;
    }
}

int TfrmPropDefFilter::FocusedNode() const {
    QTreeWidgetItem* item = tree_->currentItem();
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

void TfrmPropDefFilter::Sync() {
    {
        const QSignalBlocker block(names_);
        names_->clear();
        names_->addItems(logic_.FilterNames());
        names_->setCurrentIndex(names_->findText(logic_.Chosen()));
        names_->setEnabled(names_->count() > 0);
    }
    for (size_t i = 0; i < items_.size(); ++i) {
        const auto mark = logic_.MarkOf(int(i));
        items_[i]->setCheckState(0, mark == TPropDefFilterLogic::mkMarked  ? Qt::Checked
                                    : mark == TPropDefFilterLogic::mkPartly ? Qt::PartiallyChecked
                                                                            : Qt::Unchecked);
        // Without the user-checkable flag a click on the box does not flip it; the item just
        // displays the state computed above.
        items_[i]->setFlags(items_[i]->flags() & ~Qt::ItemIsUserCheckable);
    }
    const int node = FocusedNode();
    Action(QStringLiteral("ActionDelete"))->setEnabled(logic_.CanDelete());
    Action(QStringLiteral("ActionUpdate"))->setEnabled(logic_.CanUpdate());
    Action(QStringLiteral("ActionAbout"))->setEnabled(node >= 0);
    for (const char* name : {"ActionSelect", "ActionSelectAll", "ActionDeselectAll"})
        Action(QString::fromLatin1(name))->setEnabled(logic_.CanSelect(node));
    for (const char* name : {"ActionExpand", "ActionCollapse"}) Action(QString::fromLatin1(name))->setEnabled(!items_.empty());
}

// Asks for a filter name. Mode 0 adds, 1 changes, and other values show the information caption;
// with 2 the text cannot be edited. The name is written only on OK with a text that is not blank,
// so on false the caller's string is untouched.
bool ExecuteFilterNameEditor(int mode, QString& name) {
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("frmPropDefFilterEditor"));
    dialog.setWindowTitle(Tr(mode == 0 ? rsFltModeAdd : mode == 1 ? rsFltModeChange : rsFltModeInfo));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(Tr(rsFltName), &dialog));
    auto* edit = new QLineEdit(name, &dialog);
    edit->setObjectName(QStringLiteral("edName"));
    edit->setReadOnly(mode == 2);
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton(Tr(rsFltOk), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(Tr(rsFltCancel), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    // Run once by hand for the initial text, then on each edit. The add action passes an empty
    // name, so OK starts disabled there.
    const auto sync = [ok, edit] { ok->setEnabled(!edit->text().trimmed().isEmpty()); };
    sync();
    QObject::connect(edit, &QLineEdit::textChanged, &dialog, sync);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    if (mode != 2) edit->setFocus();
    dialog.resize(320, dialog.sizeHint().height());
    dialog.setFixedHeight(dialog.sizeHint().height());
    if (ExecModal(dialog) != QDialog::Accepted || edit->text().trimmed().isEmpty()) return false;
    name = edit->text();
    return true;
}

// Runs the filter window as one undo operation. True means accepted with changes; after OK without
// changes the result is false, but filterName is still set to the chosen filter. A cancelled
// session leaves filterName as it was.
bool ExecutePropDefFilterManager(TCatalogSpace& space, QString& filterName) {
    TUndoManager* undo = space.UndoManager();
    if (undo) undo->Start(QStringLiteral("PropDefFilter"));
    bool result = false;
    try {
        TPropDefFilterLogic logic(space);
        TfrmPropDefFilter window(logic);
        const bool accepted = ExecModal(window) == QDialog::Accepted;
        if (accepted) {
            result = logic.Changed();
            filterName = logic.Chosen();
        }
        if (undo) {
            if (accepted) {
                undo->Commit();
                undo->UpdateDatabase();
            } else {
                undo->RollBack();
            }
        }
    } catch (const std::exception& e) {
        // Leaving the try block has already destroyed the window and the logic, so neither refers
        // to the objects while they are rolled back.
        if (undo) undo->RollBack();
        ShowErrorMessage(UserErrorText(e));
        return false;
    }
    return result;
}

}  // namespace materials
