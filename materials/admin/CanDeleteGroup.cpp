/*
 * Deletes a catalog group together with everything below it. DeleteTreeObjectWithCheck chooses the
 * way: a group with parts or links goes through the window, an empty unlinked one is deleted
 * directly after a plain confirmation. The window fills its tree from the same ordered parts that
 * the logic collects, and its Ok hands the logic two callbacks, one to show an object and one to
 * show the progress text. The logic then deletes the collected list backwards, so contents go
 * before their group. Objects affected by a deletion are put in the process's applicability list
 * beforehand, and a group of documents is followed by a sweep of documents without a proxy.
 */
#include "materials/admin/CanDeleteGroup.h"

#include "materials/admin/CanDeleteObject.h"
#include "materials/admin/DeleteObjectForm.h"
#include "materials/admin/ObjectDetails.h"
#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/forms/FormManager.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/LongUpdates.h"
#include "materials/services/UndoManager.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace materials {

namespace {

// The translation section shared by groupTr and the window's actions.
const QString kCanDeleteGroupSection = QStringLiteral("TfrmCanDeleteGroup");

QString groupTr(const char* text) { return Tr(QString::fromUtf8(text), kCanDeleteGroupSection); }

// One hook for the whole process, built on first use; a later SetProgressHook replaces the earlier
// one.
std::function<void(TfrmCanDeleteGroup&)>& groupProgressHook() {
    static std::function<void(TfrmCanDeleteGroup&)> hook;
    return hook;
}

// The subgroups of a group by name, then its leaves by display value.
std::vector<om::Object*> groupParts(om::Object* group) {
    std::vector<om::Object*> nodes, leaves;
    for (om::Object* part : ObjectsOf(group, u"parts")) (ModelCast<TAbsTreeNode>(part) ? nodes : leaves).push_back(part);
    // Stable sorting keeps parts with equal names in the order the group holds them, so the tree
    // and the deletion list, which both come from here, agree.
    std::stable_sort(nodes.begin(), nodes.end(), [](om::Object* a, om::Object* b) {
        return QString::localeAwareCompare(TextOf(a, u"name"), TextOf(b, u"name")) < 0;
    });
    std::stable_sort(leaves.begin(), leaves.end(), [](om::Object* a, om::Object* b) {
        return QString::localeAwareCompare(DeletionObjectText(a), DeletionObjectText(b)) < 0;
    });
    nodes.insert(nodes.end(), leaves.begin(), leaves.end());
    return nodes;
}

// Appends in pre-order: a part is pushed before what it holds. For a group with subgroup A (leaf
// a1) and leaf b the list gains A, a1, b.
void collectBelow(om::Object* group, std::vector<om::Object*>& out, int depth) {
    // Bounds the recursion: the group itself is at depth 0, and parts of a group at a depth above
    // 1000 are not listed.
    if (depth > 1000) return;
    for (om::Object* part : groupParts(group)) {
        out.push_back(part);
        if (ModelCast<TAbsTreeNode>(part)) collectBelow(part, out, depth + 1);
    }
}

void repaintClient() {
    if (QWidget* client = GetFormManager().Client(); client && client->isVisible()) client->repaint();
}

}  // namespace

TCanDeleteGroupLogic::TCanDeleteGroupLogic(om::Object* group, bool ask) : group_(group), ask_(ask) {}

QString TCanDeleteGroupLogic::Caption() const { return groupTr("Удаление группы \"%1\"").arg(TextOf(group_, u"name")); }

// False once Delete has reset the group to null, so callers that need the answer afterwards must
// ask first.
bool TCanDeleteGroupLogic::Documents() const { return group_ && group_->isA(u"GostGroup"); }

QString TCanDeleteGroupLogic::ProgressText(int done, int total) {
    return groupTr("Удалено %1 из %2").arg(done).arg(total);
}

// The list starts with the group itself, so its size is the total shown in the progress text. It
// is empty for no group or a deleted one, which makes Delete return at once.
std::vector<om::Object*> TCanDeleteGroupLogic::Collect() const {
    std::vector<om::Object*> all;
    if (!group_ || group_->isDeleted()) return all;
    all.push_back(group_);
    collectBelow(group_, all, 0);
    return all;
}

void TCanDeleteGroupLogic::Delete(const std::function<void(om::Object*, bool)>& showing,
                                  const std::function<void(const QString&)>& status) {
    const std::vector<om::Object*> all = Collect();
    if (all.empty()) return;
    om::System& system = group_->objectSystem();
    // Asked before the group goes: a group never stored is freed with its deletion.
    const bool documents = Documents();
    // The list holds plain pointers, and deleting one object may take others in it along. The
    // watch is therefore created before the first deletion and asked before each pointer is used.
    TDeletionWatch watch(system);
    TfrmDeleteObject fatWindow(MessageBoxOwner());
    const int total = int(all.size());
    int handled = 0;
    int counter = 0;
    // Backwards through a pre-order list: group, A, a1, b is deleted as b, a1, A, group, so no
    // group goes before its contents.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        om::Object* object = *it;
        if (!watch.Gone(object)) {
            if (ObjectIsFat(object)) {
                if (showing) showing(object, true);
                // Must come before the deletion, while the object's links can still be followed to
                // what depends on it.
                CollectAbilityDependents(object, GetApplyAbilityList());
                fatWindow.SetObject(object);
                // Opens whatever the ask flag says: that flag only governs the group's own window
                // and the showing of plain objects.
                fatWindow.exec();
                // One window serves every fat object in turn, so it must not keep a pointer to the
                // one just handled.
                fatWindow.SetObject(nullptr);
                repaintClient();
                counter = 0;
            } else {
                // Only every tenth plain object in a row is shown, to spare the search and scroll
                // in the tree. Of 25 plain objects the 10th and the 20th are shown; a fat object,
                // which is always shown, starts the count again.
                if (++counter == 10 && ask_) {
                    if (showing) showing(object, false);
                    counter = 0;
                }
                CollectAbilityDependents(object, GetApplyAbilityList());
                object->deleteObject();
            }
        }
        // Objects already gone count too, so the text ends at the full total, for example 25 of
        // 25.
        ++handled;
        if (status) status(ProgressText(handled, total));
    }
    // The pointer may no longer be valid here. With null, Collect returns an empty list and a
    // second Delete does nothing.
    group_ = nullptr;
    if (documents) DeleteOrphanDocuments(system);
}

// Looks at the documents of the whole system, not just those of the deleted group. Does nothing
// when the model has no GOST class.
void DeleteOrphanDocuments(om::System& system) {
    const om::ClassInfo* gostClass = system.typeSystem().classInfo(u"GOST");
    if (!gostClass) return;
    ShowLongOperation(groupTr("Удаление документов"));
    try {
        // Loads the class's stored objects first, so that the loop below also meets documents
        // nobody has opened yet.
        if (om::PersistenceController* persistence = system.persistence()) persistence->loadExtent(*gostClass);
        TDeletionWatch watch(system);
        for (om::Object* gost : system.allInstances(*gostClass))
            if (!watch.Gone(gost) && ObjectsOf(gost, u"gost_Proxy").empty()) gost->deleteObject();
    } catch (...) {
        // The long-operation window has to be hidden on the error path as well, before the
        // exception travels on.
        HideLongOperation();
        throw;
    }
    HideLongOperation();
}

// ---- the window ----

TfrmCanDeleteGroup::TfrmCanDeleteGroup(TCanDeleteGroupLogic& logic, QWidget* parent) : TManagedForm(parent), logic_(logic) {
    setObjectName(QStringLiteral("frmCanDeleteGroup"));
    setWindowTitle(logic_.Caption());
    SetHelpContextOf(this, 6);
    resize(520, 440);
    auto* layout = new QVBoxLayout(this);
    auto* warning = new QLabel(groupTr("Компоненты группы будут удалены!"), this);
    warning->setObjectName(QStringLiteral("lbWarning"));
    QFont bold = warning->font();
    bold.setBold(true);
    warning->setFont(bold);
    layout->addWidget(warning);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("tvGroup"));
    tree_->setHeaderHidden(true);
    tree_->setContextMenuPolicy(Qt::ActionsContextMenu);
    layout->addWidget(tree_, 1);
    QAction* inform = MakeWindowAction(this, actions_, "ActionInform", QStringLiteral("Подробнее..."),
                                       kCanDeleteGroupSection, QStringLiteral("F3"));
    connect(inform, &QAction::triggered, this, [this] { InformObjectByClass(ObjectOf(tree_->currentItem())); });
    QAction* links = MakeWindowAction(this, actions_, "ActionShowLinks", QStringLiteral("Показать связи объекта..."),
                                      kCanDeleteGroupSection, {});
    connect(links, &QAction::triggered, this, [this] {
        DeleteObjectWithCheck(ObjectOf(tree_->currentItem()), nullptr, false, {}, true, 0);
    });
    QAction* collapse = MakeWindowAction(this, actions_, "ActionCollapse", QStringLiteral("Свернуть дерево"),
                                         kCanDeleteGroupSection, QStringLiteral("F5"));
    connect(collapse, &QAction::triggered, tree_, &QTreeWidget::collapseAll);
    for (QAction* a : {inform, links, collapse}) tree_->addAction(a);

    // The three buttons share one parent widget so that Ok can hide them together while the
    // deletion runs.
    buttons_ = new QWidget(this);
    auto* row = new QHBoxLayout(buttons_);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    QPushButton* ok = MakeNamedButton(groupTr("O&K"), buttons_, "btnOk");
    connect(ok, &QPushButton::clicked, this, [this] { Ok(); });
    QPushButton* cancel = MakeNamedButton(groupTr("О&тмена"), buttons_, "btnCancel");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    QPushButton* help = MakeNamedButton(groupTr("С&правка"), buttons_, "btnHelp");
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(6); });
    for (QPushButton* b : {ok, cancel, help}) row->addWidget(b);
    // The group's contents go with it: Enter alone must not delete them, OK is a choice of its own.
    cancel->setDefault(true);
    layout->addWidget(buttons_);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("pnStatus"));
    status_->setVisible(false);
    layout->addWidget(status_);

    auto* root = new QTreeWidgetItem(tree_);
    root->setText(0, TextOf(logic_.Group(), u"name"));
    root->setIcon(0, ObjectClassIcon(logic_.Group()));
    // Items carry the bare address of their object and do not own it; ObjectOf turns it back into
    // a pointer.
    root->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(logic_.Group())));
    Fill(root, logic_.Group());
    tree_->expandAll();
    tree_->setCurrentItem(root);
    // Connected only after the tree is filled and its root made current, so filling triggers no
    // updates; the call below sets the first state of the actions.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { UpdateActions(); });
    UpdateActions();
}

void TfrmCanDeleteGroup::SetProgressHook(std::function<void(TfrmCanDeleteGroup&)> hook) {
    groupProgressHook() = std::move(hook);
}

// Recurses into groups only, and uses the order of the deletion list, so the deletion runs through
// the tree from the bottom up.
void TfrmCanDeleteGroup::Fill(QTreeWidgetItem* parent, om::Object* group) {
    for (om::Object* part : groupParts(group)) {
        auto* item = new QTreeWidgetItem(parent);
        item->setText(0, ModelCast<TAbsTreeNode>(part) ? TextOf(part, u"name") : DeletionObjectText(part));
        item->setIcon(0, ObjectClassIcon(part));
        item->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(part)));
        ShowLinksInBold(item, part);
        if (ModelCast<TAbsTreeNode>(part)) Fill(item, part);
    }
}

om::Object* TfrmCanDeleteGroup::ObjectOf(QTreeWidgetItem* item) const {
    return item ? reinterpret_cast<om::Object*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

QAction* TfrmCanDeleteGroup::Action(const QString& name) const { return FindWindowAction(actions_, name); }

void TfrmCanDeleteGroup::UpdateActions() {
    // After the deletion no item's address may be followed, so the current object counts as none
    // and both actions are disabled.
    om::Object* current = deleted_ ? nullptr : ObjectOf(tree_->currentItem());
    Action(QStringLiteral("ActionInform"))->setEnabled(current && HasObjectWindow(current, false));
    Action(QStringLiteral("ActionShowLinks"))->setEnabled(current && ObjectHasLinks(current));
}

// Called before the object is deleted, because making its item current runs UpdateActions, which
// queries the object. The search itself compares addresses only and does not touch objects already
// gone.
void TfrmCanDeleteGroup::ShowObject(om::Object* object) {
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if (ObjectOf(*it) == object) {
            for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) p->setExpanded(true);
            tree_->setCurrentItem(*it);
            tree_->scrollToItem(*it);
            return;
        }
}

void TfrmCanDeleteGroup::Ok() {
    if (deleted_) return;
    status_->setVisible(true);
    buttons_->setVisible(false);
    logic_.Delete(
        [this](om::Object* object, bool) {
            // Without asking, the window is never opened, so there is no tree on screen to move
            // through.
            if (logic_.Ask()) ShowObject(object);
        },
        [this](const QString& text) {
            status_->setText(text);
            // Paints at once: the deletion loop holds the thread, and an ordinary update would
            // wait until it ends.
            repaint();
            if (groupProgressHook()) groupProgressHook()(*this);
        });
    // Set before the tree is emptied: if that changes the current item, UpdateActions must already
    // see the objects as gone.
    deleted_ = true;
    tree_->clear();  // its items named objects that are gone
    accept();
}

// ---- the service ----

bool DeleteTreeObjectWithCheck(om::Object* group, bool ask) {
    if (!group || group->isDeleted()) return false;
    // Fetched while the group still exists, since it is found through the group and needed after
    // the deletion.
    TUndoManager* undo = DeletionUndoManager(group);
    // Declared before the window, which keeps a reference to it and so must be destroyed first.
    TCanDeleteGroupLogic logic(group, ask);
    bool deleted = false;
    if (!ObjectsOf(group, u"parts").empty() || ObjectHasLinks(group)) {
        TfrmCanDeleteGroup window(logic);
        if (ask) {
            ExecModal(window);
            deleted = window.Deleted();
        } else {
            // The window is built but not opened; Ok runs the same deletion directly.
            window.Ok();
            deleted = true;
        }
    } else {
        if (ask && !ConfirmDelete(TextOf(group, u"name"))) return false;
        // Both this answer and the system are taken from the group before it is deleted, because
        // the sweep below needs them afterwards.
        const bool documents = logic.Documents();
        om::System& system = group->objectSystem();
        CollectAbilityDependents(group, GetApplyAbilityList());
        group->deleteObject();
        if (documents) DeleteOrphanDocuments(system);
        deleted = true;
    }
    if (deleted) {
        repaintClient();
        // Inside a transaction nothing is saved here; the deletion stays part of that transaction
        // and is left to whoever opened it. Without an undo manager nothing is saved here either.
        if (undo && !undo->InTransaction()) undo->UpdateDatabase();
    }
    return deleted;
}

}  // namespace materials
