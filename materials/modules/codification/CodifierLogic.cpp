/*
 * Keeps the state of the codifier, namely the current group, the pending cut, the focused rows and
 * the object to be coded, and carries out its commands on the catalog. A selection enters through
 * SetCurrentGroup, which points the two lists at the group, and nearly every change ends in
 * UpdateActions, which derives the actions' state anew and notifies the window. Dialogs are
 * fetched from the space at each use, and a missing one disables its command or skips its
 * question. Commands that change the tree apply its pending changes before selecting a group, so
 * that the node can be found.
 */
#include "materials/modules/codification/CodifierLogic.h"

#include "materials/catalog/core/ActionBinding.h"
#include "materials/catalog/core/TreeDescriptions.h"
#include "materials/foundation/DialogTools.h"
#include "materials/model/ModelCast.h"
#include "materials/services/UndoManager.h"
#include "materials/modules/codification/Codification.h"
#include "materials/modules/core/ModuleTools.h"
#include "materials/modules/codification/CodificationLists.h"
#include "materials/modules/codification/CodificationWindows.h"

#include <set>

namespace materials {

namespace {

const QString kCodifierLogicSection = QStringLiteral("TfrmCodification");

// Gives the list expression of a group's visible coded objects, ordered by display value. With the
// flag set the condition becomes "nativeObject.visible and inComplete", otherwise just
// "nativeObject.visible".
QString objectsExpression(bool showIncompletes) {
    return QStringLiteral("codificationObjects->select(nativeObject.visible%1)->orderby(nativeObject.displayValue)")
        .arg(showIncompletes ? QStringLiteral(" and inComplete") : QString());
}

}  // namespace

// The tree is built from the default flags, by code and unfiltered, and the actions are given the
// same initial checks. UpdateActions must come last because it looks up actions by name and uses
// them without a null test.
TCodifierLogic::TCodifierLogic(TCatalogSpace& space, QObject* parent)
    : QObject(parent),
      space_(space),
      items_(space, QStringLiteral("templateGroup.template.itemsOrdered"), this),
      objects_(space, objectsExpression(false), this) {
    items_.SetColumns({{QStringLiteral("Элемент шаблона"), QStringLiteral("derivedCaption"), {}, {}, {}},
                       {QStringLiteral("Разм."), {}, [](om::Object* item) {
                            om::Object* table = LinkOf(item, u"codificationTable");
                            return table ? QString::number(IntOf(table, u"codeSize")) : QString();
                        }, {}, {}}});
    objects_.SetColumns({{QStringLiteral("Код"), QStringLiteral("fullCode"), {}, {},
                          [this](om::Object* coded) {
                              // Incomplete objects are red only in the full list. With the filter
                              // on, every row is incomplete and the colour would tell nothing.
                              return !showIncompletes_ && coded->get(u"inComplete").toBool() ? QColor(Qt::red) : QColor();
                          }},
                         {QStringLiteral("Объект"), QStringLiteral("nativeObject.displayValue"), {}, {}, {}}});
    tree_ = MakeTree();

    BindAction(Make("ActionNew", QStringLiteral("Новая группа..."), QStringLiteral("Ins")), this, [this] { NewGroup(); });
    BindAction(Make("ActionUpdate", QStringLiteral("Изменить группу..."), QStringLiteral("F4")), this, [this] { UpdateGroup(1); });
    BindAction(Make("ActionInformGroup", QStringLiteral("Подробнее..."), QStringLiteral("F3")), this, [this] { UpdateGroup(2); });
    BindAction(Make("ActionDelete", QStringLiteral("Удалить группу"), QStringLiteral("Del")), this, [this] { DeleteGroup(); });
    BindAction(Make("ActionCut", QStringLiteral("Вырезать"), QStringLiteral("Ctrl+X")), this, [this] {
        // Cutting only remembers the group; the catalog does not change until Paste, so a cut that
        // is never pasted has no effect.
        cut_ = group_;
        UpdateActions();
    });
    BindAction(Make("ActionPaste", QStringLiteral("Вставить"), QStringLiteral("Ctrl+V")), this, [this] { Paste(); });
    BindAction(Make("ActionSelectTemplate", QStringLiteral("Назначить шаблон...")), this, [this] { AssignTemplate(); });
    BindAction(Make("ActionUnSelectTemplate", QStringLiteral("Отменить назначение шаблона")), this, [this] { RemoveTemplate(); });
    BindAction(Make("ActionEditCode", QStringLiteral("Назначить код...")), this, [this] {
        // The grid's rows are codification objects, while EditCode and Disconnect work on the
        // object being coded, so the link is followed first. Both return at once when it is null.
        EditCode(LinkOf(FocusedObject(), u"nativeObject"));
    });
    BindAction(Make("ActionDisConnect", QStringLiteral("Удалить связь с кодификатором")), this, [this] {
        Disconnect(LinkOf(FocusedObject(), u"nativeObject"));
    });
    BindAction(Make("ActionEditCodeSingleObject", QStringLiteral("Назначить код...")), this, [this] { EditCode(object_); });
    BindAction(Make("ActionDisConnectSingleObject", QStringLiteral("Удалить связь с кодификатором")), this,
               [this] { Disconnect(object_); });
    BindAction(Make("ActionInformObject", QStringLiteral("Подробнее..."), QStringLiteral("F3")), this, [this] {
        const TCodifierWindows windows = CodifierWindows(space_);
        if (om::Object* coded = FocusedObject(); coded && windows.ShowObjectInfo) windows.ShowObjectInfo(space_, coded);
    });
    BindAction(Make("ActionAllCodes", QStringLiteral("Показать таблицу кодификации..."), QStringLiteral("F2")), this,
               [this] { ShowItemCodes(); });
    QAction* showObjects = Make("ActionShowObjects", QStringLiteral("Показать кодифицированные объекты"), {}, true);
    // Checked before the handler is bound, so that setting the initial state does not run it.
    showObjects->setChecked(true);
    BindToggle(showObjects, this, [this](bool on) {
        // A hidden list gets no root, so it is not filled for groups the user merely passes
        // through; switching it on again gives it the current group.
        objects_.SetRoot(on ? group_ : nullptr);
        if (OnShowObjects) OnShowObjects(on);
        UpdateActions();
    });
    BindToggle(Make("ActionShowIncompletes", QStringLiteral("Показать объекты с ошибками кодификации"), {}, true), this,
               [this](bool on) { SetShowIncompletes(on); });
    BindAction(Make("ActionSortByName", QStringLiteral("По имени"), QStringLiteral("Alt+N"), true), this,
               [this] { SetOrderByCode(false); });
    QAction* byCode = Make("ActionSortByCode", QStringLiteral("По коду"), QStringLiteral("Alt+C"), true);
    byCode->setChecked(true);
    BindAction(byCode, this, [this] { SetOrderByCode(true); });
    BindAction(Make("ActionCollapse", QStringLiteral("Свернуть дерево"), QStringLiteral("F5")), this, [this] {
        if (OnCollapse) OnCollapse();
    });
    BindAction(Make("ActionSetup", QStringLiteral("Настройка кодификатора...")), this, [this] {
        if (const TCodifierWindows windows = CodifierWindows(space_); windows.Setup) windows.Setup(space_);
        UpdateActions();
    });
    QAction* toolBar = Make("ActionViewToolBar", QStringLiteral("Панель инструментов"), {}, true);
    toolBar->setChecked(true);
    BindToggle(toolBar, this, [this](bool on) {
        if (OnShowToolBar) OnShowToolBar(on);
    });
    BindAction(Make("ActionExit", QStringLiteral("Выход"), QStringLiteral("Alt+X")), this, [this] {
        if (OnClose) OnClose();
    });

    // After a list changes, a focused row number may stand for another object or for none, so the
    // commands that depend on it are worked out again.
    connect(&objects_, &TExpressionListModel::ListChanged, this, [this] { UpdateActions(); });
    connect(&items_, &TExpressionListModel::ListChanged, this, [this] { UpdateActions(); });
    // These raw pointers do not own their objects. Clearing them on deletion keeps later commands
    // from using a group or object that is gone, whoever deleted it.
    deletionListener_ = space_.AddDeletionListener([this](om::Object* o) {
        if (o == group_) group_ = nullptr;
        if (o == cut_) cut_ = nullptr;
        if (o == object_) object_ = nullptr;
    });
    UpdateActions();
}

// The listener captures this logic, so it must not outlive it in the space.
TCodifierLogic::~TCodifierLogic() { space_.RemoveDeletionListener(deletionListener_); }

// Creates an action and records it in actions_, the list that Action searches and the window adds
// to itself. An action made in another way would not be found by name.
QAction* TCodifierLogic::Make(const char* name, const QString& caption, const QString& key, bool checkable) {
    QAction* action = MakeModuleAction(this, name, caption, kCodifierLogicSection, key, checkable);
    actions_.push_back(action);
    return action;
}

QAction* TCodifierLogic::Action(const QString& name) const {
    for (QAction* a : actions_)
        if (a->objectName() == name) return a;
    return nullptr;
}

// Builds a new tree model for the present order and filter; an existing model is not altered. The
// filter is spliced into the text of the description: "X->orderby(Y)" becomes
// "X->select(inComplete)->orderby(Y)" for the roots, and "members->" gains the same select for the
// children. The replacement does nothing when these fragments are absent, so the wording of
// CodificationGroupTreeDescription matters here.
std::unique_ptr<TCatalogTreeModel> TCodifierLogic::MakeTree() {
    TTreeDescription description = CodificationGroupTreeDescription(orderByCode_, true);
    if (showIncompletes_) {
        description.RootExpression.replace(QStringLiteral("->orderby"), QStringLiteral("->select(inComplete)->orderby"));
        description.Descriptions.front().Parts.front().Expression.replace(QStringLiteral("members->"),
                                                                          QStringLiteral("members->select(inComplete)->"));
    }
    return std::make_unique<TCatalogTreeModel>(space_, description, this);
}

// Starts a run and clears what the last one left, except the current group, which stays. With an
// object both toggles are switched off, and their handlers empty the objects' list and rebuild an
// unfiltered tree if needed, since the user cannot reach these toggles in single-object mode.
// Without an object they keep their state.
void TCodifierLogic::Prepare(om::Object* object, const QString& proposedText) {
    object_ = object;
    proposedText_ = proposedText;
    result_ = false;
    cut_ = nullptr;
    if (object_) {
        Action(QStringLiteral("ActionShowObjects"))->setChecked(false);
        Action(QStringLiteral("ActionShowIncompletes"))->setChecked(false);
    }
    UpdateActions();
}

void TCodifierLogic::FormShow() {
    cut_ = nullptr;
    // The objects' list shows as the restored toggle says.
    if (OnShowObjects) OnShowObjects(Action(QStringLiteral("ActionShowObjects"))->isChecked());
    if (om::Object* coded = LinkOf(object_, u"codificationObject")) SelectGroup(LinkOf(coded, u"codificationGroup"));
    UpdateActions();
}

// Makes the group current and, when the tree has a node for it, selects that node. The final call
// is needed even so: the group may have no node, for instance when the incomplete filter hides it,
// or nobody may be listening to OnSelectNode. A null group leaves the selection as it is.
void TCodifierLogic::SelectGroup(om::Object* group) {
    if (!group) return;
    const QModelIndex node = tree_->Locate(group);
    if (node.isValid() && OnSelectNode) OnSelectNode(node);
    SetCurrentGroup(group);
}

void TCodifierLogic::SetCurrentNode(const QModelIndex& node) { SetCurrentGroup(node.isValid() ? tree_->ObjectAt(node) : nullptr); }

// Anything that is not a codification group counts as no group, so the rest of the class can rely
// on the kind of group_. The focused rows and list roots are reset only on a real change;
// selecting the same group again keeps the user's rows and merely refreshes the actions.
void TCodifierLogic::SetCurrentGroup(om::Object* group) {
    if (!IsKindOf(group, u"CodificationGroup")) group = nullptr;
    if (group != group_) {
        group_ = group;
        focusedItem_ = -1;
        focusedObject_ = -1;
        items_.SetRoot(group);
        objects_.SetRoot(Action(QStringLiteral("ActionShowObjects"))->isChecked() ? group : nullptr);
    }
    UpdateActions();
}

void TCodifierLogic::SetFocusedItem(int row) {
    focusedItem_ = row;
    UpdateActions();
}

void TCodifierLogic::SetFocusedObject(int row) {
    focusedObject_ = row;
    UpdateActions();
}

void TCodifierLogic::SetFocusedList(int list) {
    focusedList_ = list;
    UpdateActions();
}

om::Object* TCodifierLogic::FocusedItem() const { return items_.ObjectAt(focusedItem_); }
om::Object* TCodifierLogic::FocusedObject() const { return objects_.ObjectAt(focusedObject_); }

// Reads the template through templateGroup, the group the template is taken from, which may be
// this one or one above it. A group without a template of its own can therefore still show a name.
QString TCodifierLogic::TemplateName() const {
    om::Object* codeTemplate = LinkOf(LinkOf(group_, u"templateGroup"), u"template");
    return TextOf(codeTemplate, u"name");
}

QString TCodifierLogic::GroupCode() const { return TextOf(group_, u"fullCode"); }

// The first case that applies wins. With an object to code and a template in force, it is how well
// the template fits that object; otherwise it is the state of the focused coded object; with
// neither, it is csComplete.
int TCodifierLogic::State() const {
    auto* codeTemplate = ModelCast<TCodificationTemplate>(LinkOf(LinkOf(group_, u"templateGroup"), u"template"));
    if (object_ && codeTemplate) return GetTemplateConformity(ModelCast<TNameAbleObject>(object_), codeTemplate);
    if (auto* coded = ModelCast<TCodificationObject>(FocusedObject())) return GetCodificationState(coded);
    return csComplete;
}

// Beyond the model's own check, a group cannot be pasted into the parent it already has, as that
// would move nothing.
bool TCodifierLogic::CanPaste() const {
    auto* target = ModelCast<TCodificationGroup>(group_);
    auto* moved = ModelCast<TCodificationGroup>(cut_);
    return target && moved && target->CanPaste(moved) && moved->partOf() != target;
}

// Derives the state of the commands from the current state, so it can be called at any time and in
// any order. Invisible actions are disabled as well, which stops their shortcuts. F3 belongs to
// both ActionInformGroup and ActionInformObject; requiring list 0 for one and list 2 for the other
// keeps them from being enabled together. The group-editing commands are hidden in single-object
// mode, where the SingleObject pair takes the place of the grid's code commands.
void TCodifierLogic::UpdateActions() {
    const bool single = SingleMode();
    const bool group = group_ != nullptr;
    const auto set = [this](const char* name, bool visible, bool enabled) {
        QAction* a = Action(QString::fromLatin1(name));
        a->setVisible(visible);
        a->setEnabled(visible && enabled);
    };
    // Only a template set on the group itself can be removed here; an inherited one has to be
    // removed where it was set.
    const bool hasOwnTemplate = LinkOf(group_, u"template") != nullptr;
    const bool objectFocused = FocusedObject() != nullptr;
    const TCodifierWindows windows = CodifierWindows(space_);
    set("ActionNew", !single, bool(windows.GroupEditor));
    set("ActionUpdate", !single, group && bool(windows.GroupEditor));
    set("ActionInformGroup", true, group && focusedList_ == 0 && bool(windows.GroupEditor));
    set("ActionDelete", !single, group && bool(windows.Delete));
    set("ActionCut", !single, group);
    set("ActionPaste", !single, CanPaste());
    set("ActionSelectTemplate", !single, group && bool(windows.SelectTemplate));
    set("ActionUnSelectTemplate", !single, hasOwnTemplate);
    set("ActionEditCode", !single, objectFocused && bool(windows.AssignCode));
    set("ActionDisConnect", !single, objectFocused);
    // State speaks of the template's fit only when there is a template, and falls back to other
    // answers without one, so the template is tested separately before the fit.
    const bool hasTemplate = !TemplateName().isEmpty();
    set("ActionEditCodeSingleObject", single, group && hasTemplate && State() != csTemplateNotForObject && bool(windows.AssignCode));
    set("ActionDisConnectSingleObject", single, LinkOf(object_, u"codificationObject") != nullptr);
    set("ActionInformObject", !single, objectFocused && focusedList_ == 2 && bool(windows.ShowObjectInfo));
    set("ActionAllCodes", true, FocusedItem() != nullptr && bool(windows.ShowItemCodes));
    set("ActionShowObjects", !single, true);
    set("ActionShowIncompletes", !single, true);
    set("ActionSetup", !single, bool(windows.Setup));
    // Comes last, so that a listener reads actions that are already up to date.
    if (OnStateChanged) OnStateChanged();
}

// Collects the distinct code lengths among the group's siblings, itself included; groups without a
// parent are compared with the other top-level groups. Codes "01", "02" and "003" give the widths
// 2 and 3 and so a warning, while "01" and "02" give one width and none. It only warns and changes
// nothing.
void TCodifierLogic::CheckSiblingCodeWidths(om::Object* group) {
    om::Object* parent = LinkOf(group, u"partOf");
    const std::vector<om::Object*> siblings =
        parent ? space_.ListOf(parent, u"members")
               : space_.EvaluateList(QStringLiteral("CodificationGroup.allInstances->select(partOf=nil)"), nullptr);
    std::set<int> widths;
    for (om::Object* sibling : siblings) widths.insert(int(TextOf(sibling, u"code").size()));
    const TCodifierWindows windows = CodifierWindows(space_);
    if (widths.size() > 1 && windows.Warn)
        windows.Warn(CodificationText(u"Внимание !\nКоды групп одного уровня должны иметь одинаковую размерность!"));
}

// Opens the group editor in mode 0 with the current group as the parent; with none current the
// parent is null. The tree has to apply its pending changes before SelectGroup, or the new group
// would have no node to locate yet.
void TCodifierLogic::NewGroup() {
    const TCodifierWindows windows = CodifierWindows(space_);
    if (!windows.GroupEditor) return;
    om::Object* created = windows.GroupEditor(space_, 0, nullptr, group_);
    if (!created) return;
    CheckSiblingCodeWidths(created);
    tree_->ApplyPendingChanges();
    SelectGroup(created);
}

// Mode 1 changes the group and mode 2 only shows it, so only an accepted mode 1 goes on to refresh
// the tree and check the widths. The group is held in a local, as group_ may change while the
// editor runs.
void TCodifierLogic::UpdateGroup(int mode) {
    om::Object* group = group_;
    const TCodifierWindows windows = CodifierWindows(space_);
    if (!group || !windows.GroupEditor) return;
    if (!windows.GroupEditor(space_, mode, group, LinkOf(group, u"partOf")) || mode != 1) return;
    tree_->ApplyPendingChanges();
    SelectGroup(group);
    CheckSiblingCodeWidths(group);
}

// The pending cut is dropped first, even if the deletion is then refused. group_ is not cleared
// here: the deletion listener does that when the group really goes.
void TCodifierLogic::DeleteGroup() {
    cut_ = nullptr;
    if (const TCodifierWindows windows = CodifierWindows(space_); group_ && windows.Delete) windows.Delete(space_, group_);
    UpdateActions();
}

void TCodifierLogic::Paste() {
    if (!CanPaste()) return;
    auto* moved = ModelCast<TCodificationGroup>(cut_);
    auto* target = ModelCast<TCodificationGroup>(group_);
    // The template is fixed before the parent changes, because templateGroup looks upwards and
    // would answer from the new parent afterwards. For example, a group that takes template T from
    // its old parent gets T as its own and keeps it under a parent with another template. Both
    // changes are one edit.
    space_.RunEdit(QStringLiteral("CodificationPaste"), [&] {
        // A group that took its template from above keeps coding its objects with it after the move.
        if (!moved->template_())
            if (TCodificationGroup* templateGroup = moved->templateGroup()) moved->setTemplate(templateGroup->template_());
        moved->setPartOf(target);
    });
    cut_ = nullptr;
    tree_->ApplyPendingChanges();
    SelectGroup(moved);
}

void TCodifierLogic::AssignTemplate() {
    auto* group = ModelCast<TCodificationGroup>(group_);
    const TCodifierWindows windows = CodifierWindows(space_);
    if (!group || !windows.SelectTemplate) return;
    // Assumes consent, since a group without a template has nothing to confirm. RemoveTemplate
    // sets the flag to false and back to true only when it succeeds, so a refusal there stops the
    // assignment below and the old template stays.
    confirmed_ = true;
    om::Object* chosen = windows.SelectTemplate(space_, group->template_());
    if (!chosen || chosen == group->template_()) return;
    if (group->template_()) RemoveTemplate();
    if (!confirmed_) return;
    space_.RunEdit(QStringLiteral("CodificationTemplate"), [&] { group->setTemplate(ModelCast<TCodificationTemplate>(chosen)); });
    items_.Refresh();
    objects_.Refresh();
    UpdateActions();
}

// Takes the group's own template away together with the codes that rest on it, and returns false
// when there is none or the user refuses. The undo transaction stays open while the user is asked,
// so codes removed in that time can be rolled back with the rest.
bool TCodifierLogic::RemoveTemplate() {
    auto* group = ModelCast<TCodificationGroup>(group_);
    confirmed_ = false;
    if (!group || !group->template_()) return false;
    TCodificationTemplate* old = group->template_();
    // The groups coded with this template through this group: the group and the members that take it from here.
    std::vector<TCodificationGroup*> groups{group};
    // Members at any depth count only when their template comes from this very group. One with its
    // own template, or below such a member, is not affected.
    for (TCodificationGroup* member : group->allMembers())
        if (member->templateGroup() == group) groups.push_back(member);
    std::vector<om::Object*> dependents;
    for (TCodificationGroup* g : groups)
        for (TCodificationObject* coded : g->codificationObjects())
            if (TNameAbleObject* native = coded->nativeObject()) dependents.push_back(native);
    TUndoManager* undo = space_.UndoManager();
    if (undo) undo->Start(QStringLiteral("CodificationUnSelectTemplate"));
    try {
        // Each dependent object loses its code when the user agrees.
        const auto uncode = [](om::Object* native) {
            if (om::Object* coded = LinkOf(native, u"codificationObject")) coded->deleteObject();
        };
        // Without dependents or without a confirming window the removal goes ahead unasked. The
        // loop runs from last to first, the same order the confirming window keeps.
        bool agreed = true;
        if (const TCodifierWindows windows = CodifierWindows(space_); !dependents.empty() && windows.ConfirmDependents)
            agreed = windows.ConfirmDependents(dependents, uncode);
        else
            for (auto it = dependents.rbegin(); it != dependents.rend(); ++it) uncode(*it);
        if (!agreed) {
            if (undo) undo->RollBack();
            return false;
        }
        // Once the own template is cleared, templateGroup looks further up. If the parent has the
        // same template T, the group still codes with T and its objects' codes remain valid.
        group->setTemplate(nullptr);
        // A group that then takes the same template from above keeps its objects' codes.
        TCodificationGroup* inherited = group->templateGroup();
        if (inherited && inherited->template_() == old) {
            if (undo) undo->RollBack();
            else group->setTemplate(old);
            // With an undo manager, the roll back has restored the deleted codes and the template,
            // and this separate edit clears just the template again.
            space_.RunEdit(QStringLiteral("CodificationUnSelectTemplate"), [&] { group->setTemplate(nullptr); });
        } else if (undo) {
            undo->Commit();
        }
    } catch (...) {
        // The exception may come after the transaction was already committed or rolled back, so it
        // is rolled back only while still open.
        if (undo && undo->InTransaction()) undo->RollBack();
        throw;
    }
    space_.UpdateDatabase();
    confirmed_ = true;
    items_.Refresh();
    objects_.Refresh();
    UpdateActions();
    return true;
}

// The proposed text belongs to the run's object, so any other object is assigned a code without
// it. Coding the run's object sets the result that ExecuteCodifier returns and closes the window;
// coding another one only refreshes the list.
void TCodifierLogic::EditCode(om::Object* native) {
    const TCodifierWindows windows = CodifierWindows(space_);
    if (!native || !group_ || !windows.AssignCode) return;
    const bool coded = windows.AssignCode(space_, native, group_, native == object_ ? proposedText_ : QString());
    objects_.Refresh();
    if (coded && native == object_) {
        result_ = true;
        if (OnClose) OnClose();
    }
    UpdateActions();
}

// Deletes the codification object, not the native one, which merely loses its code. Without a
// registered question window it is done unasked.
void TCodifierLogic::Disconnect(om::Object* native) {
    om::Object* coded = LinkOf(native, u"codificationObject");
    if (!coded) return;
    const QString question = CodificationText(u"Удалить связь объекта \"%s\" с кодификатором?")
                                 .replace(QStringLiteral("%s"), TextOf(native, u"displayValue"));
    if (const TCodifierWindows windows = CodifierWindows(space_); windows.Ask && !windows.Ask(question)) return;
    space_.RunEdit(QStringLiteral("CodificationDisconnect"), [&] { coded->deleteObject(); });
    objects_.Refresh();
    // The row that was focused now belongs to another object or to none, so the focus is dropped
    // rather than passed to a neighbour.
    focusedObject_ = -1;
    UpdateActions();
}

// In single-object mode the run's object decides which code is passed on, and it may be null while
// the object has none; otherwise it is the focused row's. The list is refreshed afterwards because
// codes may have changed in that window.
void TCodifierLogic::ShowItemCodes() {
    om::Object* item = FocusedItem();
    const TCodifierWindows windows = CodifierWindows(space_);
    if (!item || !windows.ShowItemCodes) return;
    om::Object* coded = FocusedObject();
    if (object_) coded = LinkOf(object_, u"codificationObject");
    windows.ShowItemCodes(space_, item, coded);
    objects_.Refresh();
}

void TCodifierLogic::SetShowIncompletes(bool on) {
    if (on == showIncompletes_) return;
    showIncompletes_ = on;
    objects_.SetExpression(objectsExpression(on));
    // Kept before the swap, so that the selection survives whatever the replaced tree reports as
    // current.
    om::Object* group = group_;
    ReplaceTreeModel(tree_, MakeTree(), OnTreeReplaced);
    // Cleared so that SetCurrentGroup sees a change and sets the roots and focused rows anew for
    // the filtered list, though the group is the same.
    group_ = nullptr;
    SelectGroup(group);
}

void TCodifierLogic::SetOrderByCode(bool byCode) {
    // The marks are set before the early return on purpose: clicking a checkable action flips its
    // mark, so choosing the order already in force would otherwise leave it unchecked.
    Action(QStringLiteral("ActionSortByCode"))->setChecked(byCode);
    Action(QStringLiteral("ActionSortByName"))->setChecked(!byCode);
    if (byCode == orderByCode_) return;
    orderByCode_ = byCode;
    om::Object* group = group_;
    ReplaceTreeModel(tree_, MakeTree(), OnTreeReplaced);
    SelectGroup(group);
}

}  // namespace materials
