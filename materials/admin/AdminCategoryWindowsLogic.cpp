// The categories window's logic (TAdmCategoriesLogic): the tree and its objects, new, changed and deleted groups
// and categories, unlinked objects, and the selection dragged onto a group.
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

using admcategories::TrCat;
using admcategories::kCategoriesSection;
using admcategories::partsOf;
using admcategories::isCategory;
using admcategories::isGroup;
using admcategories::parentGroupOf;

namespace {

// Fills the "%s" places of a text from the left, one argument each (an argument may itself hold "%s").
QString fillPlaces(QString text, const QStringList& args) {
    // The search goes on behind the inserted text. With "%s" in "%s" and the arguments a%s and b,
    // the first place is at 1, from becomes 4, and the next hit is the original place at 10, so
    // the result is "a%s" in "b". Starting again from 0 would put b into the first name.
    qsizetype from = 0;
    for (const QString& arg : args) {
        const qsizetype at = text.indexOf(QStringLiteral("%s"), from);
        // More arguments than places: the rest are dropped.
        if (at < 0) break;
        text.replace(at, 2, arg);
        from = at + arg.size();
    }
    return text;
}

}  // namespace

// ---- TAdmCategoriesLogic ----

TAdmCategoriesLogic::TAdmCategoriesLogic(TCatalogSpace& space, bool allowEdit, bool selectMode,
                                         std::function<bool(const QString&)> showInCatalog, QObject* parent)
    : QObject(parent), space_(space), allowEdit_(allowEdit), selectMode_(selectMode),
      showInCatalog_(std::move(showInCatalog)) {
    // NewElement, EditElement and Inform reach the editor only through this function, which by
    // default opens the modal editor on the same catalog space.
    RunEditor = [this](int mode, om::Object* element) { return ExecuteAdminElementEditor(space_, mode, element); };
    // In select mode the work counts as accepted from the start: closing the window asks nothing,
    // and Finish commits a transaction it owns instead of rolling it back.
    accepted_ = selectMode_;
    if (allowEdit_) {
        TUndoManager* undo = space_.UndoManager();
        // A transaction is started only when none is running. Otherwise the edits join the outer
        // one, ownsUndo_ stays unset, and CanClose and Finish leave its outcome to whoever opened
        // it.
        if (undo && !undo->InTransaction()) {
            undo->Start(TrCat(QStringLiteral("Категории объектов")));
            ownsUndo_ = true;
        }
    }
    Make(QStringLiteral("ActionNewGroup"), QStringLiteral("Новая группа категорий..."), QStringLiteral("Ctrl+Ins"));
    Make(QStringLiteral("ActionNewCategory"), QStringLiteral("Новая категория..."), QStringLiteral("Ins"));
    Make(QStringLiteral("ActionUpdateGroup"), QStringLiteral("Изменить группу категорий..."), QStringLiteral("F4"));
    // No key is given here because F4 belongs to the group action at first. UpdateActions moves F4
    // and Del to the category actions when a category is current.
    Make(QStringLiteral("ActionUpdateCategory"), QStringLiteral("Изменить категорию..."), QString());
    Make(QStringLiteral("ActionDeleteGroup"), QStringLiteral("Удалить группу категорий"), QStringLiteral("Del"));
    Make(QStringLiteral("ActionDeleteCategory"), QStringLiteral("Удалить категорию"), QString());
    Make(QStringLiteral("ActionInform"), QStringLiteral("Подробнее..."), QStringLiteral("F3"));
    Make(QStringLiteral("ActionShowObjects"), QStringLiteral("Показать объекты"), QStringLiteral("Ctrl+O"), true);
    Make(QStringLiteral("ActionFilterTypes"), QStringLiteral("Фильтр по типам объектов"), QString());
    // The three type filters start switched on. This happens before their toggled signals are
    // connected, so it does not trigger ReadObjects.
    for (const auto& [name, caption] : {std::pair{"ActionTypeMaterial", "Материалы"},
                                        std::pair{"ActionTypeSortamentEx", "Экземпляры сортаментов"},
                                        std::pair{"ActionTypePropDef", "Определения свойств"}})
        Make(QString::fromLatin1(name), QString::fromUtf8(caption), QString(), true)->setChecked(true);
    Make(QStringLiteral("ActionUnlink"), QStringLiteral("Удалить связь с категорией"), QStringLiteral("Ctrl+Del"));
    Make(QStringLiteral("ActionShowInCatalog"), QStringLiteral("Показать объект в справочнике"), QString());
    Make(QStringLiteral("ActionCollapse"), QStringLiteral("Свернуть дерево"), QStringLiteral("F5"));
    Make(QStringLiteral("ActionSelect"), QStringLiteral("Выбрать"), QStringLiteral("Ctrl+Return"));

    connect(Action(QStringLiteral("ActionNewGroup")), &QAction::triggered, this, [this] { NewElement(true); });
    connect(Action(QStringLiteral("ActionNewCategory")), &QAction::triggered, this, [this] { NewElement(false); });
    // Both change actions call the same method, which works on the current element whatever its
    // kind. Two actions exist so that caption and shortcut can follow the selection.
    connect(Action(QStringLiteral("ActionUpdateGroup")), &QAction::triggered, this, [this] { EditElement(); });
    connect(Action(QStringLiteral("ActionUpdateCategory")), &QAction::triggered, this, [this] { EditElement(); });
    connect(Action(QStringLiteral("ActionDeleteGroup")), &QAction::triggered, this, [this] { DeleteGroup(); });
    connect(Action(QStringLiteral("ActionDeleteCategory")), &QAction::triggered, this, [this] { DeleteCategory(); });
    connect(Action(QStringLiteral("ActionInform")), &QAction::triggered, this, [this] { Inform(); });
    // The action is already in its new state here, so ReadObjects fills or empties the list
    // accordingly. Reading comes before the panel is toggled, so the panel appears with its rows
    // in place.
    connect(Action(QStringLiteral("ActionShowObjects")), &QAction::toggled, this, [this](bool on) {
        ReadObjects();
        emit ObjectsPanelToggled(on);
        UpdateActions();
    });
    for (const char* name : {"ActionTypeMaterial", "ActionTypeSortamentEx", "ActionTypePropDef"})
        connect(Action(QString::fromLatin1(name)), &QAction::toggled, this, [this] { ReadObjects(); });
    connect(Action(QStringLiteral("ActionUnlink")), &QAction::triggered, this, [this] { Unlink(true); });
    connect(Action(QStringLiteral("ActionShowInCatalog")), &QAction::triggered, this, [this] { ShowInCatalog(); });
    connect(Action(QStringLiteral("ActionSelect")), &QAction::triggered, this, [this] { Choose(); });
    // The logic keeps bare pointers to model objects. Whenever one is deleted, here or by a
    // rollback that reports it, it is dropped from the selection, the list and the result.
    deletionListener_ = space_.AddDeletionListener([this](om::Object* gone) {
        selection_.erase(std::remove(selection_.begin(), selection_.end(), gone), selection_.end());
        objects_.erase(std::remove(objects_.begin(), objects_.end(), gone), objects_.end());
        if (result_ == gone) result_ = nullptr;
    });
    UpdateActions();
}

// The listener captures this, so it must not stay registered after the logic is gone.
TAdmCategoriesLogic::~TAdmCategoriesLogic() { space_.RemoveDeletionListener(deletionListener_); }

QAction* TAdmCategoriesLogic::Make(const QString& name, const QString& caption, const QString& key, bool checkable) {
    return MakeAdmAction(this, actions_, name, caption, kCategoriesSection, key, checkable);
}

QString TAdmCategoriesLogic::CancelText() const {
    return allowEdit_ ? TrCat(QStringLiteral("О&тмена")) : TrCat(QStringLiteral("&Закрыть"));
}

// Groups pass when their status is below 4. NewElement relies on this: its new group carries 4
// until the editor has been accepted.
std::vector<TAdmTreeNode> TAdmCategoriesLogic::Tree() {
    return AdmCategoryTree(
        space_.System(), [](om::Object* group) { return IntOf(group, u"status") < 4; },
        [](om::Object* category) { return category->get(u"enabled").toBool(); }, false);
}

// Row numbers refer to the previous category's list and are dropped. The objects are read before
// the actions are updated, since the actions depend on the list and on the focused row.
void TAdmCategoriesLogic::SetSelection(const std::vector<om::Object*>& selected) {
    selection_ = selected;
    objectRows_.clear();
    focusedRow_ = -1;
    ReadObjects();
    UpdateActions();
}

// Decides whether Inform means the current node or the focused object, and whether the object
// actions can be enabled at all.
void TAdmCategoriesLogic::SetTreeFocused(bool focused) {
    treeFocused_ = focused;
    UpdateActions();
}

bool TAdmCategoriesLogic::ObjectsShown() const { return Action(QStringLiteral("ActionShowObjects"))->isChecked(); }

// Rebuilds the object list of the current category. The list is emptied first, so a group, no
// selection or a hidden panel all give an empty list, and ObjectsChanged is emitted in each case
// to keep the window in step.
void TAdmCategoriesLogic::ReadObjects() {
    objects_.clear();
    objectRows_.clear();
    focusedRow_ = -1;
    auto* category = ModelCast<TAdmCategory>(Current());
    if (category && ObjectsShown()) {
        // Class names are compared exactly, so an object of a derived class with another name is
        // not listed. With all three types switched off the list is empty.
        QStringList kinds;
        if (Action(QStringLiteral("ActionTypeMaterial"))->isChecked()) kinds << QStringLiteral("Material");
        if (Action(QStringLiteral("ActionTypeSortamentEx"))->isChecked()) kinds << QStringLiteral("SortamentEx");
        if (Action(QStringLiteral("ActionTypePropDef"))->isChecked()) kinds << QStringLiteral("PropDef");
        try {
            for (TSelectedAbleObject* object : AdmCategoryObjects(category))
                if (kinds.contains(object->classInfo().name)) objects_.push_back(object);
            SortByDisplayValue(objects_);
        } catch (const std::exception&) {
            // A failure halfway could leave an unsorted part of the list, so an empty one is shown
            // instead.
            objects_.clear();
        }
    }
    emit ObjectsChanged();
}

// Takes row numbers as the window sees them; they are indexes into objects_ and hold only until
// the next ReadObjects.
void TAdmCategoriesLogic::SetObjectRows(const std::vector<int>& selectedRows, int focusedRow) {
    objectRows_ = selectedRows;
    focusedRow_ = focusedRow;
    UpdateActions();
}

// Numbers outside the list are skipped, and the focused row stands in when nothing is selected.
// With three objects, rows 1 and 5 give only object 1; no rows and focus on 2 give object 2.
std::vector<om::Object*> TAdmCategoriesLogic::SelectedObjects() const {
    std::vector<om::Object*> result;
    for (int row : objectRows_)
        if (row >= 0 && row < int(objects_.size())) result.push_back(objects_[size_t(row)]);
    if (result.empty() && focusedRow_ >= 0 && focusedRow_ < int(objects_.size())) result.push_back(objects_[size_t(focusedRow_)]);
    return result;
}

// Works out the state of all actions afresh from the selection, the focus, the rows and busy_. Any
// code that changes one of these has to call it afterwards, or the menus and shortcuts keep the
// old state.
void TAdmCategoriesLogic::UpdateActions() {
    om::Object* c = Current();
    const bool group = isGroup(c);
    const bool category = isCategory(c);
    // A group without a parent can be neither changed nor deleted here; EditElement and
    // DeleteGroup repeat the test.
    const bool topGroup = group && !parentGroupOf(c);
    const bool e = allowEdit_ && !busy_;
    const bool shown = ObjectsShown();
    // Without a user configuration the filter counts as disabled, which leaves unlinking allowed.
    // An active filter blocks it.
    bool filterDisabled = true;
    if (TUserConfig* config = CurrentUserConfig(space_.System())) filterDisabled = config->filterDisabled();
    // The object actions need the list to have had the focus last, and a row that exists. The
    // later uses of objects_[focusedRow_] rely on this range test.
    const bool objectRow = !treeFocused_ && focusedRow_ >= 0 && focusedRow_ < int(objects_.size());
    // A hidden action is disabled too, and busy_ disables everything, so nothing can be started
    // while UnlinkObjects lets events through.
    auto set = [this](const char* name, bool visible, bool enabled) {
        QAction* a = Action(QString::fromLatin1(name));
        a->setVisible(visible);
        a->setEnabled(visible && enabled && !busy_);
    };
    set("ActionNewGroup", allowEdit_, e && (c || HasNoGroups()));
    set("ActionNewCategory", allowEdit_, e && c);
    set("ActionUpdateGroup", allowEdit_ && !category, e && group && !topGroup);
    set("ActionUpdateCategory", allowEdit_ && category, e && category);
    set("ActionDeleteGroup", allowEdit_ && !category, e && group && !topGroup);
    set("ActionDeleteCategory", allowEdit_ && category, e && category);
    // Del and F4 act on the kind of the selected node.
    Action(QStringLiteral("ActionUpdateGroup"))->setShortcut(category ? QKeySequence() : QKeySequence(QStringLiteral("F4")));
    // If two enabled actions held the same key, Qt would report the shortcut as ambiguous and
    // trigger neither. Once these four lines have run, F4 and Del each belong to one action.
    Action(QStringLiteral("ActionUpdateCategory"))->setShortcut(category ? QKeySequence(QStringLiteral("F4")) : QKeySequence());
    Action(QStringLiteral("ActionDeleteGroup"))->setShortcut(category ? QKeySequence() : QKeySequence(QStringLiteral("Del")));
    Action(QStringLiteral("ActionDeleteCategory"))->setShortcut(category ? QKeySequence(QStringLiteral("Del")) : QKeySequence());
    set("ActionInform", true, (treeFocused_ && c) || (objectRow && HasObjectWindow(objects_[size_t(focusedRow_)], false)));
    set("ActionShowObjects", true, true);
    set("ActionFilterTypes", shown, true);
    for (const char* name : {"ActionTypeMaterial", "ActionTypeSortamentEx", "ActionTypePropDef"}) set(name, shown, true);
    set("ActionUnlink", shown && allowEdit_, e && filterDisabled && objectRow);
    // Null stands for "no object focused" and disables the action. A PropDef is shown in its own
    // manager and needs no callback; other objects need showInCatalog_.
    om::Object* row = objectRow ? objects_[size_t(focusedRow_)] : nullptr;
    set("ActionShowInCatalog", shown && !selectMode_, row && (row->isA(u"PropDef") || showInCatalog_));
    set("ActionCollapse", true, true);
    set("ActionSelect", selectMode_, category);
}

// In select mode OK means choosing, so with a group or nothing current the window stays open.
// Otherwise it marks the edits for commit; the commit itself comes in Finish.
void TAdmCategoriesLogic::Ok() {
    if (selectMode_) {
        Choose();
        return;
    }
    accepted_ = true;
    emit CloseRequested();
}

// The result has to be stored before CloseRequested, because that signal ends the modal loop and
// ExecuteAdmCategories then reads it.
void TAdmCategoriesLogic::Choose() {
    if (!selectMode_ || !isCategory(Current())) return;
    result_ = Current();
    accepted_ = true;
    emit CloseRequested();
}

// Asks the user only when there is something of its own to lose: an unaccepted transaction that
// this logic started and that is still running. ConfirmCancel then decides.
bool TAdmCategoriesLogic::CanClose() {
    if (accepted_ || !ownsUndo_) return true;
    TUndoManager* undo = space_.UndoManager();
    return !undo || !undo->InTransaction() || undo->ConfirmCancel(1);
}

// Ends the transaction started in the constructor. The destructor does not do it, so the owner
// must call this once the window has closed.
void TAdmCategoriesLogic::Finish() {
    if (!ownsUndo_) return;
    // Cleared before the work, so a second call does nothing.
    ownsUndo_ = false;
    TUndoManager* undo = space_.UndoManager();
    if (!undo || !undo->InTransaction()) return;
    if (accepted_) {
        // The commit comes first and the database is updated from the committed state; a cancelled
        // window rolls back and does not reach UpdateDatabase.
        undo->Commit();
        space_.UpdateDatabase();
    } else {
        undo->RollBack();
    }
}

// New elements go into the current group, or next to the current category in its group.
om::Object* TAdmCategoriesLogic::TargetGroup() const {
    om::Object* c = Current();
    return isGroup(c) ? c : parentGroupOf(c);
}

// Groups with status 4 or more do not count, in line with what Tree shows. A type system without
// the group class also counts as having none.
bool TAdmCategoriesLogic::HasNoGroups() const {
    const om::ClassInfo* cls = space_.System().typeSystem().classInfo(u"AdmCategoryGroup");
    if (!cls) return true;
    for (om::Object* group : space_.System().allInstances(*cls))
        if (!group->isDeleted() && IntOf(group, u"status") < 4) return false;
    return true;
}

// The element is created in the model before the editor opens, since the editor checks its
// siblings and attaches a description to it. On refusal it is taken out again.
void TAdmCategoriesLogic::NewElement(bool group) {
    om::Object* target = TargetGroup();
    // A catalog without any group gets its first one at the top level: nothing could be made otherwise.
    const bool first = group && !target && HasNoGroups();
    if (!allowEdit_ || (!target && !first)) return;
    om::Object* element = nullptr;
    if (group) {
        auto* created = space_.System().create<TAdmCategoryGroup>();
        created->setStatus(4);  // not shown by the tree before it is accepted
        created->setPartOf(ModelCast<TAdmNode>(target));
        element = created;
    } else {
        auto* created = space_.System().create<TAdmCategory>();
        created->setStatus(1);
        created->setCode(0);
        created->setPartOf(ModelCast<TAdmNode>(target));
        element = created;
    }
    if (!RunEditor(aemAdd, element)) {
        // The editor's own Reject may already have deleted the element, so the test avoids
        // deleting it twice.
        if (!element->isDeleted()) element->deleteObject();
        emit TreeChanged();
        return;
    }
    // Only now does the group pass the status test in Tree. This has to happen before TreeChanged,
    // or the rebuilt tree would lack the group and SelectElement would find no node.
    if (group) element->set(u"status", qint32(1));
    emit TreeChanged();
    emit SelectElement(element);
}

void TAdmCategoriesLogic::EditElement() {
    om::Object* c = Current();
    if (!allowEdit_ || !c || (isGroup(c) && !parentGroupOf(c))) return;
    const QString before = AdmElementName(c);
    // The tree shows names only, so it is rebuilt just for a changed name; an edited description
    // alone does not disturb it.
    if (RunEditor(aemChange, c) && AdmElementName(c) != before) {
        emit TreeChanged();
        emit SelectElement(c);
    }
}

void TAdmCategoriesLogic::DeleteGroup() {
    om::Object* c = Current();
    if (!allowEdit_ || !isGroup(c) || !parentGroupOf(c)) return;
    const QString question = fillPlaces(TrCat(QStringLiteral("Удалить группу категорий \"%s\"?")), {AdmElementName(c)});
    if (!AskYesNo(question)) return;
    TCursorScope wait;
    // The categories inside lose their links first, so that no holder keeps a deleted category.
    std::function<void(om::Object*)> dropCategories = [&](om::Object* group) {
        // Subgroups are handled before the group's own categories, down to any depth. In each
        // category the holders lose their link before the category is deleted.
        for (om::Object* sub : partsOf(group, true)) dropCategories(sub);
        for (om::Object* category : partsOf(group, false)) {
            auto* cat = ModelCast<TAdmCategory>(category);
            for (TSelectedAbleObject* object : AdmCategoryObjects(cat)) DelAdmCategoryHaving(object, cat);
            DeleteAdmCategory(cat);
        }
    };
    dropCategories(c);
    if (!c->isDeleted()) c->deleteObject();
    // Cleared before TreeChanged, because the window's Rebuild takes this selection and looks its
    // objects up in the new tree.
    selection_.clear();
    emit TreeChanged();
    // The rebuild in the window leads to the same reread through SetSelection. Doing it here keeps
    // list and actions right even when no window is connected.
    ReadObjects();
    UpdateActions();
}

void TAdmCategoriesLogic::DeleteCategory() {
    om::Object* c = Current();
    if (!allowEdit_ || !isCategory(c)) return;
    const QString question = fillPlaces(TrCat(QStringLiteral("Удалить категорию \"%s\"?")), {AdmElementName(c)});
    if (!AskYesNo(question)) return;
    QAction* show = Action(QStringLiteral("ActionShowObjects"));
    // The panel is opened for the time of the unlinking and put back afterwards. Changing the
    // action fires toggled, which rereads the objects and shows the panel.
    const bool wasShown = show->isChecked();
    if (!wasShown) show->setChecked(true);
    ReadObjects();
    // Every object that has the category loses it, also those of kinds the panel does not list now: their
    // references would otherwise outlive the category.
    auto* category = ModelCast<TAdmCategory>(c);
    const std::vector<TSelectedAbleObject*> holders = AdmCategoryObjects(category);
    UnlinkObjects(category, std::vector<om::Object*>(holders.begin(), holders.end()));
    DeleteAdmCategory(category);
    selection_.clear();
    // Comes after the selection has been cleared, so the reread that toggled sets off no longer
    // meets the deleted category.
    if (!wasShown) show->setChecked(false);
    emit TreeChanged();
    ReadObjects();
    UpdateActions();
}

// With ask false the links go without a question. The objects are a separate copy, which matters
// because UnlinkObjects ends by emptying and rereading objects_.
void TAdmCategoriesLogic::Unlink(bool ask) {
    auto* category = ModelCast<TAdmCategory>(Current());
    const std::vector<om::Object*> objects = SelectedObjects();
    if (!category || objects.empty()) return;
    if (ask) {
        const QString question =
            objects.size() == 1
                ? fillPlaces(TrCat(QStringLiteral("Удалить связь объекта \"%s\"\nс категорией \"%s\"?")),
                             {TextOf(objects.front(), u"displayValue"), category->name()})
                : fillPlaces(TrCat(QStringLiteral("Удалить связь выделенных объектов\nс категорией \"%s\"?")),
                             {category->name()});
        if (!AskYesNo(question)) return;
    }
    UnlinkObjects(category, objects);
}

// Removes the category from each object, reporting progress, and keeps the cursor near its former
// row. Both Unlink and DeleteCategory use it, so the objects given need not be among those listed.
void TAdmCategoriesLogic::UnlinkObjects(TAdmCategory* category, const std::vector<om::Object*>& objects) {
    // Saved now because ReadObjects resets the focused row to -1.
    const int former = focusedRow_;
    // Set before the loop: the progress callback processes events, and an enabled action could
    // otherwise start a second change in the middle of this one.
    busy_ = true;
    UpdateActions();
    int done = 0;
    for (om::Object* object : objects) {
        if (auto* selectable = ModelCast<TSelectedAbleObject>(object); selectable && !selectable->isDeleted())
            DelAdmCategoryHaving(selectable, category);
        // Skipped objects are counted too, so the bar reaches its full length.
        ++done;
        if (OnProgress) OnProgress(done, int(objects.size()));
    }
    if (OnProgress) OnProgress(-1, 0);
    busy_ = false;
    ReadObjects();
    // With five rows, focus on row 4 and one object unlinked, four rows remain and the focus goes
    // to row 3. A former row of -1 becomes 0 when the list has rows, and an empty list gives -1.
    focusedRow_ = objects_.empty() ? -1 : std::clamp(former, 0, int(objects_.size()) - 1);
    // ReadObjects has already emitted this once, but with no focused row. The second signal makes
    // the window take over the row set above.
    emit ObjectsChanged();
    UpdateActions();
}

void TAdmCategoriesLogic::Inform() {
    if (treeFocused_) {
        // The editor's answer is ignored, as inform mode changes nothing.
        if (om::Object* c = Current()) RunEditor(aemInform, c);
        return;
    }
    if (focusedRow_ >= 0 && focusedRow_ < int(objects_.size())) InformObjectByClass(objects_[size_t(focusedRow_)]);
}

// Works on the focused row, not on the selected ones. A property definition opens the property
// manager with it as the current entry; any other object is passed to the callback by its location
// text, if there is a callback.
void TAdmCategoriesLogic::ShowInCatalog() {
    if (focusedRow_ < 0 || focusedRow_ >= int(objects_.size())) return;
    om::Object* object = objects_[size_t(focusedRow_)];
    if (object->isA(u"PropDef")) {
        TPropDefManagerSettings settings;
        InitPropDefManagerSettings(settings);
        settings.Current = object;
        settings.BringToFront = true;
        ShowPropDefManager(space_, settings);
        return;
    }
    if (showInCatalog_) showInCatalog_(TextOf(object, u"simpleLocation"));
}

// One unsuitable element refuses the whole selection, so a drop never moves just a part of it.
bool TAdmCategoriesLogic::CanDrop(om::Object* target) const {
    if (!allowEdit_ || !isGroup(target) || selection_.empty()) return false;
    std::vector<om::Object*> above;
    // Collects the target and every group above it. With A holding B and B holding C, a drop on C
    // gives C, B, A: dragging A or B there is refused, since a group would end up inside itself.
    // Categories are not subject to this test.
    for (TAdmCategoryGroup* g = ModelCast<TAdmCategoryGroup>(target); g; g = parentGroupOf(g)) above.push_back(g);
    for (om::Object* dragged : selection_) {
        if (!ModelCast<TAdmElement>(dragged)) return false;
        if (isGroup(dragged) && std::find(above.begin(), above.end(), dragged) != above.end()) return false;
    }
    return true;
}

bool TAdmCategoriesLogic::Drop(om::Object* target) {
    // Tested again because the tree widget calls this on release without asking CanDrop itself.
    if (!CanDrop(target)) return false;
    // Setting the parent is the whole move. The selection keeps its objects, so the rebuild after
    // TreeChanged selects them again in their new place.
    for (om::Object* dragged : selection_) ModelCast<TAdmElement>(dragged)->setPartOf(ModelCast<TAdmNode>(target));
    emit TreeChanged();
    return true;
}

}  // namespace materials
