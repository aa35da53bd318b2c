/*
 * Shows a modal window in which the user links catalog objects to an access category or removes
 * that link. A logic object holds the category, the chosen objects and the two filter switches,
 * while the window draws them. Clicks go from the window into the logic, and the logic's
 * ContentsChanged makes the window rebuild its lists, which then report the remaining selection
 * back. The objects come as a group with its tree, as a flat list or as one single object. The
 * whole session runs inside an undo transaction that OK commits and Cancel rolls back.
 */
#include "materials/admin/AdminCategoryAssign.h"

#include "materials/controls/BoldBar.h"

#include "materials/catalog/core/WindowTools.h"
#include "materials/forms/FormManager.h"
#include "materials/forms/ManagedForm.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/AdminCategories.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/UndoManager.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace materials {

namespace {

const QString kAssignSection = QStringLiteral("frmAdminCategoryAssign");
QString TrAssign(const QString& text) { return Tr(text, kAssignSection); }

TSelectedAbleObject* selectableOf(om::Object* o) { return ModelCast<TSelectedAbleObject>(o); }

// Takes the vector by value, so the sorting works on a copy and the caller's order is left as it
// was.
std::vector<om::Object*> byDisplayValue(std::vector<om::Object*> objects) {
    SortByDisplayValue(objects);
    return objects;
}

// Looks one level down and leaves out deleted parts. Callers ask twice, once for subgroups and
// once for leaves, and do the recursion themselves. A node that is not a tree node gives an empty
// result.
std::vector<om::Object*> partsOfNode(om::Object* node, bool groups) {
    std::vector<om::Object*> result;
    if (auto* n = ModelCast<TAbsTreeNode>(node))
        for (TAbsTreeElement* part : n->parts())
            if (!part->isDeleted() && (groups ? part->isA(u"AbsTreeNode") : part->isA(u"AbsTreeLeaf"))) result.push_back(part);
    return result;
}

}  // namespace

// A tree node becomes the root of the member tree and nothing is chosen until the user selects.
// Any other object is current and chosen from the start, because no member list will be there to
// select it in.
TAdmCategoryAssignLogic::TAdmCategoryAssignLogic(TCatalogSpace& space, om::Object* nodeOrObject, bool allowEdit,
                                                 QObject* parent)
    : QObject(parent), space_(space), allowEdit_(allowEdit) {
    if (nodeOrObject && nodeOrObject->isA(u"AbsTreeNode")) {
        root_ = nodeOrObject;
    } else {
        single_ = nodeOrObject;
        current_ = nodeOrObject;
        if (nodeOrObject) chosen_ = {nodeOrObject};
    }
    Init();
}

TAdmCategoryAssignLogic::TAdmCategoryAssignLogic(TCatalogSpace& space, const std::vector<om::Object*>& list,
                                                 bool allowEdit, QObject* parent)
    : QObject(parent), space_(space), allowEdit_(allowEdit), list_(list) {
    // A list of one is handled like a single object, chosen at once. With two or more, the choice
    // waits for the selection in the window.
    if (list_.size() == 1) {
        single_ = current_ = list_.front();
        chosen_ = {single_};
    }
    Init();
}

// The listener captures this, so it has to be taken off before the object is gone; otherwise the
// next deletion would call into freed memory.
TAdmCategoryAssignLogic::~TAdmCategoryAssignLogic() { space_.RemoveDeletionListener(deletionListener_); }

// Both constructors call this last: the visibility of the selection actions depends on single_,
// and UpdateActions reads the chosen and current objects.
void TAdmCategoryAssignLogic::Init() {
    Make(QStringLiteral("ActionAssign"), QStringLiteral("Назначить категорию"), QStringLiteral("Ctrl+Ins"));
    Make(QStringLiteral("ActionRemove"), QStringLiteral("Удалить связь с категорией"), QStringLiteral("Ctrl+Del"));
    Make(QStringLiteral("ActionOnlyAssigned"), QStringLiteral("Показать только назначенные"), {}, true);
    Make(QStringLiteral("ActionOnlyNotAssigned"), QStringLiteral("Показать только неназначенные"), {}, true);
    Make(QStringLiteral("ActionInform"), QStringLiteral("Подробнее..."), QStringLiteral("F3"));
    Make(QStringLiteral("ActionSelectAll"), QStringLiteral("Выбрать все элементы группы"), {});
    Make(QStringLiteral("ActionClearSelection"), QStringLiteral("Отменить выделение"), {});
    Make(QStringLiteral("ActionCollapse"), QStringLiteral("Свернуть"), QStringLiteral("F5"));
    Make(QStringLiteral("ActionExpand"), QStringLiteral("Развернуть"), QStringLiteral("Ctrl+F5"));
    const bool editing = allowEdit_;
    Action(QStringLiteral("ActionAssign"))->setVisible(editing);
    Action(QStringLiteral("ActionRemove"))->setVisible(editing);
    Action(QStringLiteral("ActionSelectAll"))->setVisible(!single_);
    Action(QStringLiteral("ActionClearSelection"))->setVisible(!single_);
    connect(Action(QStringLiteral("ActionAssign")), &QAction::triggered, this, [this] { Assign(); });
    connect(Action(QStringLiteral("ActionRemove")), &QAction::triggered, this, [this] { Remove(); });
    // The two switches never hold together.
    connect(Action(QStringLiteral("ActionOnlyAssigned")), &QAction::toggled, this, [this](bool on) {
        // Unchecking the other switch fires its own toggled handler first, nested in this one.
        // That call arrives with on false, so it goes no further back, and it already sees this
        // switch as checked.
        if (on) Action(QStringLiteral("ActionOnlyNotAssigned"))->setChecked(false);
        RecomputeGroups();
        emit ContentsChanged();
        UpdateActions();
    });
    connect(Action(QStringLiteral("ActionOnlyNotAssigned")), &QAction::toggled, this, [this](bool on) {
        if (on) Action(QStringLiteral("ActionOnlyAssigned"))->setChecked(false);
        RecomputeGroups();
        emit ContentsChanged();
        UpdateActions();
    });
    connect(Action(QStringLiteral("ActionInform")), &QAction::triggered, this, [this] {
        if (current_) InformObjectByClass(current_);
    });
    connect(Action(QStringLiteral("ActionSelectAll")), &QAction::triggered, this, [this] {
        emit SelectRequested(SelectAllTargets());
    });
    connect(Action(QStringLiteral("ActionClearSelection")), &QAction::triggered, this, [this] { emit ClearRequested(); });
    // The logic keeps bare pointers between clicks. An object that is deleted meanwhile is taken
    // out of the lists and the group set, and the current, focused and category pointers are
    // cleared if they name it.
    deletionListener_ = space_.AddDeletionListener([this](om::Object* gone) {
        chosen_.erase(std::remove(chosen_.begin(), chosen_.end(), gone), chosen_.end());
        list_.erase(std::remove(list_.begin(), list_.end(), gone), list_.end());
        groups_.erase(gone);
        if (current_ == gone) current_ = nullptr;
        if (focusedMember_ == gone) focusedMember_ = nullptr;
        if (category_ == gone) category_ = nullptr;
    });
    UpdateActions();
}

QAction* TAdmCategoryAssignLogic::Make(const QString& name, const QString& caption, const QString& key, bool checkable) {
    return MakeAdmAction(this, actions_, name, caption, kAssignSection, key, checkable);
}

QString TAdmCategoryAssignLogic::CounterText() const {
    // The placeholder is filled in after the translation, so the translated text must keep its %d.
    // With three objects chosen the Russian text reads "Выбрано: 3".
    return TrAssign(QStringLiteral("Выбрано: %d")).replace(QStringLiteral("%d"), QString::number(chosen_.size()));
}

bool TAdmCategoryAssignLogic::OnlyAssigned() const { return Action(QStringLiteral("ActionOnlyAssigned"))->isChecked(); }
bool TAdmCategoryAssignLogic::OnlyNotAssigned() const {
    return Action(QStringLiteral("ActionOnlyNotAssigned"))->isChecked();
}

// Without a category the answer is false for whatever object is asked about. Callers that treat
// "not assigned" as a match therefore have to test category_ themselves, as Passes does.
bool TAdmCategoryAssignLogic::Has(om::Object* object) const {
    return category_ && HasAdmCategoryHaving(selectableOf(object), ModelCast<TAdmCategory>(category_));
}

// With neither switch on, each leaf passes, category or not. With a switch on and no category
// selected nothing passes, since there is nothing to compare with. For an assigned leaf, "only
// assigned" gives true and "only not assigned" gives false.
bool TAdmCategoryAssignLogic::Passes(om::Object* leaf) const {
    if (!OnlyAssigned() && !OnlyNotAssigned()) return true;
    if (!category_) return false;
    return OnlyAssigned() ? Has(leaf) : !Has(leaf);
}

std::vector<TAdmTreeNode> TAdmCategoryAssignLogic::CategoryTree() const {
    // The switches narrow the category tree just for a single object. For a group or a longer list
    // they narrow the members instead, and the enabled categories remain offered.
    const bool narrow = single_ && (OnlyAssigned() || OnlyNotAssigned());
    TSelectedAbleObject* single = selectableOf(single_);
    const bool assigned = OnlyAssigned();
    // One comparison serves both switches. Under "only not assigned", assigned is false, so a
    // category passes when the object lacks it.
    auto categoryPasses = [single, assigned](om::Object* category) {
        return HasAdmCategoryHaving(single, ModelCast<TAdmCategory>(category)) == assigned;
    };
    std::function<bool(om::Object*)> keepGroup;
    std::function<bool(om::Object*)> keepCategory = [](om::Object* c) { return c->get(u"enabled").toBool(); };
    if (narrow) {
        keepGroup = [categoryPasses](om::Object* group) {
            auto* g = ModelCast<TAdmElement>(group);
            if (!g->partOf()) return true;  // top-level groups stay
            // One passing category among the members is enough to keep the group, so the path down
            // to that category is not cut off.
            for (TAdmElement* member : ModelCast<TAdmNode>(group)->allMembers())
                if (member->isA(u"AdmCategory") && categoryPasses(member)) return true;
            return false;
        };
        keepCategory = [categoryPasses](om::Object* c) { return c->get(u"enabled").toBool() && categoryPasses(c); };
    }
    return AdmCategoryTree(space_.System(), keepGroup, keepCategory, false);
}

TAdmTreeNode TAdmCategoryAssignLogic::MemberTree() const {
    // Builds depth first, subgroups before leaves and each part sorted by display value. With a
    // switch on, a subgroup appears only if groups_ holds it, so RecomputeGroups must have run
    // since the last change. With a switch on and no category, the root stands alone without
    // children.
    std::function<TAdmTreeNode(om::Object*)> build = [&](om::Object* node) {
        TAdmTreeNode result{node, {}};
        const bool switched = OnlyAssigned() || OnlyNotAssigned();
        if (!switched || category_) {
            for (om::Object* group : byDisplayValue(partsOfNode(node, true)))
                if (!switched || groups_.count(group)) result.Children.push_back(build(group));
            for (om::Object* leaf : byDisplayValue(partsOfNode(node, false)))
                if (Passes(leaf)) result.Children.push_back({leaf, {}});
        }
        return result;
    };
    // Without a root the node returned has no Element, which Fill tests before it fills the member
    // tree.
    return root_ ? build(root_) : TAdmTreeNode{};
}

std::vector<om::Object*> TAdmCategoryAssignLogic::ListRows() const {
    std::vector<om::Object*> rows;
    for (om::Object* object : list_)
        if (!object->isDeleted() && Passes(object)) rows.push_back(object);
    return byDisplayValue(rows);
}

void TAdmCategoryAssignLogic::RecomputeGroups() {
    groups_.clear();
    // Leaving groups_ empty is right here: without a switch MemberTree does not consult it, and
    // without a category it shows no groups at all.
    if (!root_ || !category_ || (!OnlyAssigned() && !OnlyNotAssigned())) return;
    TCursorScope wait;
    // At least one switch is on at this point and the handlers keep them from being on together,
    // so "not the second" means "the first".
    const bool wanted = !OnlyNotAssigned();
    // A group is kept when it holds, directly or further down, an object whose assignment is the one asked for, so
    // that every such object can be reached from the root.
    std::function<bool(om::Object*)> visit = [&](om::Object* node) {
        bool holds = false;
        for (om::Object* leaf : partsOfNode(node, false)) holds = holds || Has(leaf) == wanted;
        // The recursive call has to stand left of the ||. The other way round, a node that already
        // holds a match would skip its remaining subgroups, and they would be missing from
        // groups_.
        for (om::Object* group : partsOfNode(node, true)) holds = visit(group) || holds;
        // The root is left out because MemberTree builds it without looking it up.
        if (holds && node != root_) groups_.insert(node);
        return holds;
    };
    visit(root_);
}

void TAdmCategoryAssignLogic::SetCurrentCategory(om::Object* category) {
    // Clicking a category group counts as no category, which disables assigning and removing and,
    // with a switch on, empties the member view.
    category_ = category && category->isA(u"AdmCategory") ? category : nullptr;
    RecomputeGroups();
    // The members shown depend on the category only while a switch is on. Without one a rebuild
    // would be wasted work, and updating the actions is enough.
    if (OnlyAssigned() || OnlyNotAssigned()) emit ContentsChanged();
    UpdateActions();
}

void TAdmCategoryAssignLogic::SetMemberSelection(om::Object* focused, const std::vector<om::Object*>& selected) {
    // For a single object the choice made in the constructor stands, and reports from the window
    // are ignored.
    if (single_) return;
    focusedMember_ = focused;
    current_ = focused;
    chosen_.clear();
    // In a tree, selected groups are not counted as chosen, although a group can be the current
    // object. With one group and two leaves selected, chosen_ holds the two leaves. In list mode
    // each selected object is taken.
    for (om::Object* o : selected)
        if (o && (ListMode() || o->isA(u"AbsTreeLeaf"))) chosen_.push_back(o);
    UpdateActions();
}

void TAdmCategoryAssignLogic::SetMembersFocused(bool focused) {
    membersFocused_ = focused;
    UpdateActions();
}


void TAdmCategoryAssignLogic::UpdateActions() {
    // Starts as true so that a system without a user configuration does not block editing. A
    // configuration whose filterDisabled() is false blocks both assigning and removing.
    bool filterDisabled = true;
    if (TUserConfig* config = CurrentUserConfig(space_.System())) filterDisabled = config->filterDisabled();
    const bool base = allowEdit_ && filterDisabled && category_;
    int lacking = 0, having = 0;
    // A mixed choice can enable both actions. If one of three chosen objects has the category,
    // having is 1 and lacking is 2, so the user may assign it or remove it.
    for (om::Object* o : chosen_) (Has(o) ? having : lacking)++;
    // From two chosen objects on, the counts decide about assigning and removing; below that the
    // current object does, and a current group cannot be assigned to.
    const bool many = chosen_.size() > 1;
    const bool currentIsGroup = current_ && current_->isA(u"AbsTreeNode");
    auto set = [this](const char* name, bool enabled) { Action(QString::fromLatin1(name))->setEnabled(enabled); };
    set("ActionAssign", base && ((many && lacking > 0) || (!many && current_ && !currentIsGroup && !Has(current_))));
    set("ActionRemove", base && ((many && having > 0) || (!many && current_ && Has(current_))));
    set("ActionInform", !chosen_.empty() && current_ && HasObjectWindow(current_, false));
    set("ActionSelectAll", !GroupMode() || (membersFocused_ && focusedMember_));
    set("ActionClearSelection", !GroupMode() || (membersFocused_ && focusedMember_));
    set("ActionCollapse", true);
    set("ActionExpand", true);
    set("ActionOnlyAssigned", true);
    set("ActionOnlyNotAssigned", true);
}

std::vector<om::Object*> TAdmCategoryAssignLogic::SelectAllTargets() const {
    if (ListMode()) return ListRows();
    if (!GroupMode() || !focusedMember_) return {};
    // A focused leaf stands for the group it lies in. Just the direct leaves of that group are
    // returned, without those of its subgroups, and they must pass the switches, so objects the
    // tree hides are not selected.
    om::Object* group = focusedMember_->isA(u"AbsTreeNode") ? focusedMember_ : LinkOf(focusedMember_, u"partOf");
    std::vector<om::Object*> objects;
    for (om::Object* leaf : byDisplayValue(partsOfNode(group, false)))
        if (Passes(leaf)) objects.push_back(leaf);
    return objects;
}

void TAdmCategoryAssignLogic::Apply(bool assign) {
    auto* category = ModelCast<TAdmCategory>(category_);
    if (!category) return;
    QAction* action = Action(assign ? QStringLiteral("ActionAssign") : QStringLiteral("ActionRemove"));
    // Assign and Remove can also be called without the action, so its enabled state is tested
    // again here. That keeps the conditions in one place, UpdateActions.
    if (!action->isEnabled()) return;
    // Works on a copy because OnProgress lets the window process events, and a click handled there
    // can rebuild chosen_ in the middle of the loop.
    const std::vector<om::Object*> targets = chosen_;
    int done = 0;
    for (om::Object* object : targets) {
        if (TSelectedAbleObject* selectable = selectableOf(object); selectable && !selectable->isDeleted()) {
            if (assign) selectable->AddCategoryHaving(category);
            else selectable->DelCategoryHaving(category);
        }
        // Objects that cannot take a category or are deleted still count, so the progress reaches
        // the total.
        ++done;
        if (OnProgress) OnProgress(done, int(targets.size()));
    }
    // A negative count means the end and makes the window hide its progress bar.
    if (OnProgress) OnProgress(-1, 0);
    // The groups must be recomputed before the signal, since the window reads them while it
    // refills during the emit. Objects just assigned may no longer match the switch.
    RecomputeGroups();
    emit ContentsChanged();
    UpdateActions();
}

void TAdmCategoryAssignLogic::Assign() { Apply(true); }
void TAdmCategoryAssignLogic::Remove() { Apply(false); }

// ---- the window ----

namespace {

// The view over the logic, which it holds by reference and which must therefore outlive it. The
// window reads the lists from the logic and keeps no copy of the choice between calls.
class TfrmAdminCategoryAssign : public TManagedForm {
public:
    explicit TfrmAdminCategoryAssign(TAdmCategoryAssignLogic& logic) : logic_(logic) {
        setObjectName(QStringLiteral("frmAdminCategoryAssign"));
        setWindowTitle(TrAssign(QStringLiteral("Назначение категорий объектам")));
        SetHelpContextOf(this, 524);
        resize(logic.MembersVisible() ? 820 : 460, 520);
        auto* root = new QVBoxLayout(this);
        SetAdmActionIcons([&logic](const QString& name) { return logic.Action(name); },
                          {{"ActionAssign", 56}, {"ActionRemove", 105}, {"ActionInform", 1}, {"ActionCollapse", 62}});
        bar_ = new QToolBar(this);
        QToolBar* bar = bar_;
        for (const char* name : {"ActionAssign", "ActionRemove", "|", "ActionOnlyAssigned", "ActionOnlyNotAssigned", "|",
                                 "ActionInform", "ActionSelectAll", "ActionClearSelection", "|", "ActionCollapse",
                                 "ActionExpand"}) {
            if (QLatin1String(name) == QLatin1String("|")) bar->addSeparator();
            else bar->addAction(logic.Action(QString::fromLatin1(name)));
        }
        progress_ = new QProgressBar(bar);
        progress_->setObjectName(QStringLiteral("pbProgress"));
        progress_->setMaximumWidth(160);
        // A widget in a toolbar is shown and hidden through the action that addWidget returns, not
        // through the widget itself, so that action is kept.
        progressItem_ = bar->addWidget(progress_);
        progressItem_->setVisible(false);
        // Adding the actions to the window as well lets their shortcuts work whichever of its
        // controls has the focus.
        for (QAction* a : logic.Actions()) {
            a->setShortcutContext(Qt::WindowShortcut);
            addAction(a);
        }
        root->addWidget(bar);
        auto* split = new QSplitter(this);
        categories_ = new QTreeWidget(split);
        categories_->setObjectName(QStringLiteral("tvCategories"));
        categories_->setHeaderHidden(true);
        categories_->setContextMenuPolicy(Qt::ActionsContextMenu);
        for (const char* name : {"ActionAssign", "ActionRemove", "ActionOnlyAssigned", "ActionOnlyNotAssigned"})
            categories_->addAction(logic.Action(QString::fromLatin1(name)));
        split->addWidget(categories_);
        // Builds a tree for a group or a list for a list. For a single object neither is built, so
        // members_ and rows_ stay null and later code tests them.
        if (logic.GroupMode()) {
            members_ = new QTreeWidget(split);
            members_->setObjectName(QStringLiteral("tvMembers"));
            members_->setHeaderHidden(true);
            members_->setSelectionMode(QAbstractItemView::ExtendedSelection);
            members_->setContextMenuPolicy(Qt::ActionsContextMenu);
            split->addWidget(members_);
        } else if (logic.ListMode()) {
            // The grid's one column, "Наименование", heads the list.
            auto* grid = new QWidget(split);
            auto* gridLayout = new QVBoxLayout(grid);
            gridLayout->setContentsMargins(0, 0, 0, 0);
            gridLayout->addWidget(new QLabel(TrAssign(QStringLiteral("Наименование")), grid));
            rows_ = new QListWidget(grid);
            rows_->setObjectName(QStringLiteral("lvObjects"));
            rows_->setSelectionMode(QAbstractItemView::ExtendedSelection);
            rows_->setContextMenuPolicy(Qt::ActionsContextMenu);
            gridLayout->addWidget(rows_, 1);
            split->addWidget(grid);
        }
        // The cast gives both branches the common type QWidget*, as a tree and a list pointer do
        // not convert to each other.
        if (QWidget* members = members_ ? static_cast<QWidget*>(members_) : rows_)
            for (const char* name : {"ActionAssign", "ActionRemove", "ActionInform", "ActionSelectAll", "ActionClearSelection"})
                members->addAction(logic.Action(QString::fromLatin1(name)));
        root->addWidget(split, 1);
        auto* bottom = new QHBoxLayout;
        // The current object, followed: a tree element by its path, anything else by its display value.
        status_ = new TdxBoldStatusBarTextPanelStyle(this);
        status_->setObjectName(QStringLiteral("lbCurrent"));
        status_->BoldProperties().Expression =
            QStringLiteral("if self.oclIsKindOf(AbsTreeElement) then path else displayValue endif");
        counter_ = new QLabel(this);
        counter_->setObjectName(QStringLiteral("lbChosen"));
        counter_->setVisible(logic.CounterVisible());
        bottom->addWidget(status_, 1);
        bottom->addWidget(counter_);
        QPushButton* ok = MakeNamedButton(TrAssign(QStringLiteral("OK")), this, "btnOK");
        QPushButton* cancel = MakeNamedButton(TrAssign(QStringLiteral("О&тмена")), this, "btnCancel");
        ok->setDefault(true);
        bottom->addWidget(ok);
        bottom->addWidget(cancel);
        root->addLayout(bottom);

        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(&logic, &TAdmCategoryAssignLogic::ContentsChanged, this, [this] { Fill(); });
        connect(&logic, &TAdmCategoryAssignLogic::SelectRequested, this, [this](const std::vector<om::Object*>& objects) {
            SelectObjects(objects);
        });
        connect(&logic, &TAdmCategoryAssignLogic::ClearRequested, this, [this] {
            // In the tree the focus moves from a leaf to its parent group, which is then selected.
            // Groups do not count as chosen, so the choice becomes empty while "select all" still
            // has a group to work on.
            if (members_) {
                QTreeWidgetItem* focused = members_->currentItem();
                QTreeWidgetItem* group = focused && !AdmTreeItemObject(focused)->isA(u"AbsTreeNode") ? focused->parent() : focused;
                members_->clearSelection();
                if (group) {
                    members_->setCurrentItem(group);
                    group->setSelected(true);
                }
            } else if (rows_) {
                rows_->clearSelection();
            }
        });
        connect(categories_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
            // While Fill clears and rebuilds the tree, the current item changes by itself. Passing
            // that on would overwrite the category the logic still needs.
            if (!filling_) logic_.SetCurrentCategory(AdmTreeItemObject(item));
        });
        if (members_) {
            // Both signals are needed: the current item can move without the selection changing
            // and the other way round, and the logic takes both values.
            connect(members_, &QTreeWidget::itemSelectionChanged, this, [this] { MembersChanged(); });
            connect(members_, &QTreeWidget::currentItemChanged, this, [this] { MembersChanged(); });
            connect(members_, &QTreeWidget::itemDoubleClicked, this, [this] {
                logic_.Action(QStringLiteral("ActionInform"))->trigger();
            });
        }
        if (rows_) {
            connect(rows_, &QListWidget::itemSelectionChanged, this, [this] { MembersChanged(); });
            connect(rows_, &QListWidget::currentRowChanged, this, [this] { MembersChanged(); });
            connect(rows_, &QListWidget::itemDoubleClicked, this, [this] {
                logic_.Action(QStringLiteral("ActionInform"))->trigger();
            });
        }
        // Focus on a button or outside the window matches neither branch, so the logic keeps the
        // pane that was last used.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now == categories_) logic_.SetMembersFocused(false);
            else if (now && (now == members_ || now == rows_)) logic_.SetMembersFocused(true);
        });
        connect(logic.Action(QStringLiteral("ActionCollapse")), &QAction::triggered, this, [this] {
            QTreeWidget* tree = members_ && members_->hasFocus() ? members_ : categories_;
            tree->collapseAll();
            if (tree->currentItem()) tree->scrollToItem(tree->currentItem());
        });
        connect(logic.Action(QStringLiteral("ActionExpand")), &QAction::triggered, this, [this] {
            QTreeWidget* tree = members_ && members_->hasFocus() ? members_ : categories_;
            tree->expandAll();
            if (tree->currentItem()) tree->scrollToItem(tree->currentItem());
        });
        logic.OnProgress = [this](int done, int total) {
            if (done < 0) {
                progressItem_->setVisible(false);
                return;
            }
            // With one object total - 1 is 0, and Qt shows a range of 0 to 0 as an endless busy
            // bar. The lower limit of 1 prevents that.
            progress_->setRange(0, std::max(total - 1, 1));
            progress_->setValue(done);
            progressItem_->setVisible(true);
            // The loop in Apply holds the interface thread, so without this the bar would not be
            // redrawn until the end. It also lets user input through in the middle of the loop.
            QCoreApplication::processEvents();
        };
        Fill();
        categories_->setFocus();
        FitWindowToToolBar(this, bar_);
    }

    void reject() override {
        TUndoManager* undo = logic_Undo();
        // Asks before throwing away an open transaction; answering no keeps the window open.
        // Without an undo manager it closes at once.
        if (undo && undo->InTransaction() && !undo->ConfirmCancel(1)) return;
        TManagedForm::reject();
    }
    // Set by runAssignWindow before the window is shown. While it is empty, reject finds no undo
    // manager and does not ask.
    std::function<TUndoManager*()> UndoOf;

private:
    TUndoManager* logic_Undo() const { return UndoOf ? UndoOf() : nullptr; }
    void Fill() {
        // Holds back the handlers until the widgets are complete. Without it, clearing them would
        // report an empty selection and the logic would lose the choice that is to be restored
        // below.
        filling_ = true;
        om::Object* category = logic_.CurrentCategory();
        categories_->clear();
        FillAdmTree(categories_, nullptr, logic_.CategoryTree(), false);
        categories_->expandAll();
        if (QTreeWidgetItem* item = FindAdmTreeItem(categories_, category)) categories_->setCurrentItem(item);
        std::vector<om::Object*> chosen = logic_.Chosen();
        om::Object* current = logic_.CurrentObject();
        if (members_) {
            members_->clear();
            TAdmTreeNode tree = logic_.MemberTree();
            if (tree.Element) FillAdmTree(members_, nullptr, {tree}, true);
            if (members_->topLevelItem(0)) members_->topLevelItem(0)->setExpanded(true);
            for (om::Object* o : chosen)
                if (QTreeWidgetItem* item = FindAdmTreeItem(members_, o)) {
                    item->setSelected(true);
                    // Opens the way from the root to each restored item, as only the top level is
                    // expanded by the refill.
                    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
                }
            // NoUpdate moves the focus alone. The default would select this item and drop the
            // selection just restored.
            if (QTreeWidgetItem* item = FindAdmTreeItem(members_, current)) members_->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
        }
        if (rows_) {
            rows_->clear();
            for (om::Object* o : logic_.ListRows()) {
                auto* item = new QListWidgetItem(ObjectClassIcon(o), TextOf(o, u"displayValue"), rows_);
                // Stored as void* and read back as void* in MembersChanged. The two places must
                // agree on the type, or the value comes back null.
                item->setData(Qt::UserRole, QVariant::fromValue<void*>(o));
                if (std::find(chosen.begin(), chosen.end(), o) != chosen.end()) item->setSelected(true);
                if (o == current) rows_->setCurrentItem(item, QItemSelectionModel::NoUpdate);
            }
        }
        filling_ = false;
        // Reports what could be restored. If "only not assigned" is on and three chosen objects
        // have just been assigned, their rows are gone, so the choice drops to 0 and the counter
        // follows.
        MembersChanged();
    }
    void MembersChanged() {
        if (filling_) return;
        if (members_) {
            std::vector<om::Object*> selected;
            for (QTreeWidgetItem* item : members_->selectedItems()) selected.push_back(AdmTreeItemObject(item));
            logic_.SetMemberSelection(AdmTreeItemObject(members_->currentItem()), selected);
        } else if (rows_) {
            std::vector<om::Object*> selected;
            for (QListWidgetItem* item : rows_->selectedItems())
                selected.push_back(static_cast<om::Object*>(item->data(Qt::UserRole).value<void*>()));
            QListWidgetItem* focused = rows_->currentItem();
            logic_.SetMemberSelection(focused ? static_cast<om::Object*>(focused->data(Qt::UserRole).value<void*>()) : nullptr,
                                      selected);
        }
        counter_->setText(logic_.CounterText());
        SetPanelObject(*status_, logic_.CurrentObject());
    }
    void SelectObjects(const std::vector<om::Object*>& objects) {
        if (members_) {
            // A focused group is opened first, so the leaves about to be selected can be seen.
            if (QTreeWidgetItem* focused = members_->currentItem();
                focused && AdmTreeItemObject(focused)->isA(u"AbsTreeNode"))
                focused->setExpanded(true);
            members_->clearSelection();
            for (om::Object* o : objects)
                if (QTreeWidgetItem* item = FindAdmTreeItem(members_, o)) item->setSelected(true);
        } else if (rows_) {
            // The rows were filled from the same ListRows that gives the targets, so selecting
            // them all matches the objects passed in.
            rows_->selectAll();
        }
    }

    TAdmCategoryAssignLogic& logic_;
    QTreeWidget* categories_ = nullptr;
    QTreeWidget* members_ = nullptr;
    QListWidget* rows_ = nullptr;
    TdxBoldStatusBarTextPanelStyle* status_ = nullptr;
    QLabel* counter_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QAction* progressItem_ = nullptr;
    QToolBar* bar_ = nullptr;
    bool filling_ = false;
};

void runAssignWindow(TCatalogSpace& space, TAdmCategoryAssignLogic& logic) {
    TUndoManager* undo = space.UndoManager();
    // Has to be read before Start, which opens a transaction itself; afterwards an outer one could
    // not be told apart.
    const bool outer = undo && undo->InTransaction();
    if (undo) undo->Start(TrAssign(QStringLiteral("Назначение категорий объектам")));
    bool accepted = false;
    {
        // The inner block destroys the window before the commit or rollback, so no widget is left
        // to react to those changes.
        TfrmAdminCategoryAssign window(logic);
        window.UndoOf = [undo] { return undo; };
        accepted = ExecModal(window) == QDialog::Accepted;
    }
    if (undo && undo->InTransaction()) {
        if (accepted) undo->Commit();
        else undo->RollBack();
    }
    // Inside a caller's transaction the writing to the database is left to that caller.
    if (!outer) space.UpdateDatabase();
}

}  // namespace

// The logic lives on the stack here and outlasts the window, which runAssignWindow creates and
// destroys. Without an object no transaction is started.
void AssignAdmCategoriesToObject(TCatalogSpace& space, om::Object* nodeOrObject, bool allowEdit) {
    if (!nodeOrObject) return;
    TAdmCategoryAssignLogic logic(space, nodeOrObject, allowEdit);
    runAssignWindow(space, logic);
}

void AssignAdmCategoriesToList(TCatalogSpace& space, const std::vector<om::Object*>& list, bool allowEdit) {
    if (list.empty()) return;
    TAdmCategoryAssignLogic logic(space, list, allowEdit);
    runAssignWindow(space, logic);
}

}  // namespace materials
