/*
 * Drives a window that shows what a material is made of, what it is itself a part of, and its
 * properties, and drives the editor of one part's value, unit and basis. The window reports the
 * tree node, the focused pane and the grid rows to TCompositesLogic, which rebuilds the three row
 * models, works out the shown object and then switches the actions; callbacks such as OnSelectNode
 * carry changes back to the view. Commands test the state of their action first, so
 * UpdateActionStates has to follow a change of focus, row or mode. Edits of the member lists run
 * inside the space's RunEdit, after which the database is updated and the rows are read again.
 * TComponentEditorLogic writes into the part while the user types, so its caller must keep or undo
 * the changes.
 */
#include "materials/modules/material/CompositesLogic.h"

#include "materials/catalog/wizards/MaterialSelect.h"
#include "materials/forms/TreeViewManager.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/ValueFormater.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/ModelServices.h"
#include "materials/modules/core/ModuleTools.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <unordered_set>

namespace materials {

namespace {

const QString kCompositesLogicSection = QStringLiteral("TfrmComposites");
const QString kComponentEditorSection = QStringLiteral("TfrmComponentEditor");
constexpr int kCompositesSelectHelp = 40;

QString compositeNameOf(TMaterial* material) { return material ? material->name() : QString(); }

}  // namespace

// Walks the composition downwards with an explicit stack and returns direct and indirect members
// in no useful order. The start material is not put in the set beforehand, so it appears in the
// result if the data already holds a loop. Anything but a material gives an empty list.
std::vector<om::Object*> AllCompositeMembers(om::Object* object) {
    std::vector<om::Object*> all;
    auto* material = ModelCast<TMaterial>(object);
    if (!material) return all;
    std::unordered_set<om::Object*> seen;
    std::vector<TMaterial*> open{material};
    while (!open.empty()) {
        TMaterial* next = open.back();
        open.pop_back();
        for (TMaterial* member : next->compositeMembers()) {
            // Marking a member on first sight ends the walk on looped data and lists shared
            // members once: if A holds B and C and both hold D, D comes back one time. A deleted
            // member is skipped and not descended into.
            if (member->isDeleted() || !seen.insert(member).second) continue;
            all.push_back(member);
            open.push_back(member);
        }
    }
    return all;
}

// Adds a direct member without looking for loops; that test belongs to TryAddCompositeMember.
// Returns false, with nothing queued or changed, when either object is not a material or the
// component is already a direct member.
bool AddCompositeMember(om::Object* object, om::Object* component) {
    auto* material = ModelCast<TMaterial>(object);
    if (!material || !ModelCast<TMaterial>(component) || material->compositeMembers().list().contains(component))
        return false;
    QueueFollowUp(TFollowUpList::Composites, *material);
    material->compositeMembers().list().add(component);
    return true;
}

// A component that is not a direct member is ignored, so no follow-up is queued for a list that
// stays the same.
void RemoveCompositeMember(om::Object* object, om::Object* component) {
    auto* material = ModelCast<TMaterial>(object);
    if (!material || !material->compositeMembers().list().contains(component)) return;
    QueueFollowUp(TFollowUpList::Composites, *material);
    material->compositeMembers().list().remove(component);
}

// Refuses an addition that would close a loop by looking for the material among everything the
// component consists of. With A made of B and B made of C, adding A to C collects B and C from A,
// finds C and refuses. A null argument takes the same path to the message. False can also mean
// that the component was already there, and then no message appears.
bool TryAddCompositeMember(om::Object* material, om::Object* component, bool showError) {
    if (material && component && component != material) {
        const std::vector<om::Object*> members = AllCompositeMembers(component);
        if (std::find(members.begin(), members.end(), material) == members.end())
            return AddCompositeMember(material, component);
    }
    if (showError)
        ShowErrorMessage(Tr(QStringLiteral("Материал не может прямо или косвенно состоять из самого себя!"),
                            QStringLiteral("CompositeTools")));
    return false;
}

TTreeDescription CompositeMaterialTreeDescription() {
    // Starts from the shared material tree and narrows it at the root and inside groups alike, so
    // an object not visible as a composite is filtered at whichever level it would appear.
    TTreeDescription t = ModuleMaterialTreeDescription(QStringLiteral("btvMaterial"));
    t.RootExpression =
        QStringLiteral("MaterialGroup.allInstances->select((partOf=nil) and visible and visibleAsComposite)->orderby(name)");
    // The parts are replaced by position: 0 has to be the subgroups and 1 the materials of a
    // group. Reordering the parts in the shared description would put the wrong expression on
    // each.
    for (TNodeDescription& node : t.Descriptions) {
        if (node.Name != u"MaterialGroup") continue;
        node.Parts[0].Expression =
            QStringLiteral("parts->filterOnType(MaterialGroup)->select(visible and visibleAsComposite)->orderby(name)");
        node.Parts[1].Expression = QStringLiteral(
            "parts->filterOnType(Material)->select(visible and visibleAsComposite)->orderby(nameAndDocument)");
    }
    return t;
}

// ---- TCompositeRowsModel ----

TCompositeRowsModel::TCompositeRowsModel(TKind kind, QObject* parent)
    : TObjectRowsModel(kind == ckMemberOf ? 5 : 3, parent), kind_(kind) {}

// Asks the views to read the cells again without resetting the model, so selection and scroll
// position survive. An empty model is skipped because it has no corner cells to name.
void TCompositeRowsModel::Repaint() {
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Texts are taken from the link at the moment of reading and not cached, which is why Repaint is
// enough after a part was edited. A deleted link yields blank cells until its row is removed.
QVariant TCompositeRowsModel::data(const QModelIndex& index, int role) const {
    TComposite* link = RowAt(index.row());
    if (!link || link->isDeleted() || role != Qt::DisplayRole) return {};
    auto content = [](TCompositePart* part) { return part ? part->format() : QString(); };
    auto unit = [](TCompositePart* part) { return part ? part->derivedMUnitDesignation() : QString(); };
    // Seen from the component's side, one row names the composite and shows both parts of the
    // link, hence five columns. The other two kinds name the component and show one part in three.
    if (kind_ == ckMemberOf) {
        switch (index.column()) {
        case 0: return compositeNameOf(link->compositeOwners());
        case 1: return content(link->partSostav());
        case 2: return unit(link->partSostav());
        case 3: return content(link->partRecept());
        case 4: return unit(link->partRecept());
        default: return {};
        }
    }
    TCompositePart* part = kind_ == ckSostav ? link->partSostav() : link->partRecept();
    switch (index.column()) {
    case 0: return compositeNameOf(link->compositeMembers());
    case 1: return content(part);
    case 2: return unit(part);
    default: return {};
    }
}

QVariant TCompositeRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* components[] = {"Компонент", "Содержание", "Ед.измерения"};
    static const char* owners[] = {"Композиционный материал", "Состав", "Ед.измерения", "Рецептура", "Ед.измерения"};
    // The caption tables hold three and five entries, the same as the column counts given to the
    // base class, so this range check also guards the array access below.
    if (section < 0 || section >= columnCount()) return {};
    return Tr(QString::fromUtf8(kind_ == ckMemberOf ? owners[section] : components[section]), kCompositesLogicSection);
}

// ---- TCompositesLogic ----

TCompositesLogic::TCompositesLogic(TCatalogSpace& space, QObject* parent)
    : QObject(parent),
      space_(space),
      tree_(std::make_unique<TCatalogTreeModel>(space, CompositeMaterialTreeDescription(), this)),
      sostav_(TCompositeRowsModel::ckSostav, this),
      recept_(TCompositeRowsModel::ckRecept, this),
      memberOf_(TCompositeRowsModel::ckMemberOf, this),
      properties_(space, QStringLiteral("inhPropValue->orderby(propDef.name)")) {
    properties_.SetColumns(PropertyValueColumns(QStringLiteral("Свойство")));
    // The selection must be saved before the reset, since a reset invalidates the persistent index
    // in node_. TreeReset picks the object up from kept_ afterwards.
    connect(tree_.get(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { kept_ = TreeObject(); });
    Make("ActionNewComponent", QStringLiteral("Новый компонент"), QStringLiteral("Ins"));
    Make("ActionDeleteComponent", QStringLiteral("Удалить компонент"), QStringLiteral("Del"));
    Make("ActionEditComponent", QStringLiteral("Изменить"), QStringLiteral("F4"));
    Make("ActionInform", QStringLiteral("Подробнее..."), QStringLiteral("F3"));
    Make("ActionInformComponent", QStringLiteral("Подробнее..."), QStringLiteral("F3"));
    Make("ActionInformOwner", QStringLiteral("Подробнее...."), QStringLiteral("F3"));
    Make("ActionLocateComponent", QStringLiteral("Показать в дереве"));
    Make("ActionLocateOwner", QStringLiteral("Показать в дереве"));
    Make("ActionShowInCatalog", QStringLiteral("Показать в справочнике"), QStringLiteral("Alt+F"));
    Make("ActionCopyToClipBoard", QStringLiteral("Копировать в буфер обмена"));
    Make("ActionEditMode", QStringLiteral("Режим редактирования"), {}, true);
    Make("ActionAbility", QStringLiteral("Показать материалы с учетом применяемости"), {}, true);
    Make("ActionCompositesOnly", QStringLiteral("Показать материалы с учетом композитов"), {}, true);
    Make("ActionCollapse", QStringLiteral("Свернуть дерево"), QStringLiteral("F5"));
    Make("ActionExit", QStringLiteral("Выход"), QStringLiteral("Alt+X"));
    // "Выбрать" is there for the window's layout only: hidden, it does nothing.
    QAction* select = Make("ActionSelect", QStringLiteral("Выбрать"));
    select->setVisible(false);
    select->setEnabled(false);

    // Handlers hang on triggered, which setChecked does not emit, so marking a checkable action
    // from code does not run its command again.
    auto on = [this](const char* name, auto&& handler) {
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, std::forward<decltype(handler)>(handler));
    };
    on("ActionNewComponent", [this] { NewComponent(); });
    on("ActionDeleteComponent", [this] { DeleteComponent(); });
    on("ActionEditComponent", [this] { EditComponent(); });
    on("ActionInform", [this] { Inform(); });
    on("ActionInformComponent", [this] { InformComponent(); });
    on("ActionInformOwner", [this] { InformOwner(); });
    on("ActionLocateComponent", [this] { LocateComponent(); });
    on("ActionLocateOwner", [this] { LocateOwner(); });
    on("ActionShowInCatalog", [this] { ShowInCatalog(); });
    on("ActionCopyToClipBoard", [this] { CopyPath(); });
    on("ActionEditMode", [this](bool checked) { SetEditMode(checked); });
    on("ActionAbility", [this](bool checked) { SetAbilityChecked(checked); });
    on("ActionCompositesOnly", [this](bool checked) { SetCompositesOnly(checked); });
    on("ActionCollapse", [this] {
        if (OnCollapse) OnCollapse();
        if (OnFocusTree) OnFocusTree();
    });
    on("ActionExit", [this] {
        if (OnClose) OnClose();
    });

    // A default that can be replaced from outside. The add callback is copied into the settings
    // handler, so the handler does not depend on the caller's reference staying alive.
    ChooseComponents = [this](om::Object* start, const std::function<void(const std::vector<om::Object*>&)>& add) {
        TMaterialSelectSettings settings;
        InitMaterialSelectSettings(settings, [add](TMaterialSelectSettings& chosen) { add(chosen.Materials); });
        settings.HelpContext = kCompositesSelectHelp;
        settings.Current = start;
        SelectMaterials(space_, settings);
    };
    // A deleted link, material or unit leaves the rows, the shown object and the window's state at once.
    // The applicability mark follows the user's switch, whoever sets it.
    abilityWatch_ = new TConfigSwitchWatch(space_, QStringLiteral("abilityChecked"), [this](bool on) {
        QAction* ability = Action(QStringLiteral("ActionAbility"));
        const QSignalBlocker quiet(ability);
        ability->setChecked(on);
    }, this);
    // The rows, shown_, startObject_ and lastUnit_ are plain pointers, so they have to be dropped
    // here when their object is deleted.
    deletionListener_ = space_.AddDeletionListener([this](om::Object* object) {
        if (object == startObject_) startObject_ = nullptr;
        if (object == lastUnit_) lastUnit_ = nullptr;
        if (auto* link = ModelCast<TComposite>(object)) {
            for (TCompositeRowsModel* model : {&sostav_, &recept_, &memberOf_}) {
                // Works on a copy and resets the model only if the link was in it, so deleting an
                // unrelated link leaves the views alone.
                std::vector<TComposite*> kept = model->Rows();
                if (std::erase(kept, link) > 0) model->SetRows(std::move(kept));
            }
            // A row number past the new end is cleared: with three rows and row 2 focused,
            // removing one leaves a count of 2, and 2 >= 2 gives -1. A number that still fits is
            // kept.
            if (componentRow_ >= sostav_.rowCount()) componentRow_ = -1;
            if (memberOfRow_ >= memberOf_.rowCount()) memberOfRow_ = -1;
        }
        if (object == shown_) {
            shown_ = nullptr;
            properties_.SetRoot(nullptr);
            if (OnShownChanged) OnShownChanged();
        }
    });
    UpdateActionStates();
}

// The listener captures this, so it must be unregistered before the object goes away.
TCompositesLogic::~TCompositesLogic() { space_.RemoveDeletionListener(deletionListener_); }

// Registers the action under its name as well. UpdateActionStates looks names up in actions_ and
// uses the result without a null test, so an action it lists must have been made here.
QAction* TCompositesLogic::Make(const char* name, const QString& caption, const QString& shortcut, bool checkable) {
    QAction* action = MakeModuleAction(this, name, caption, kCompositesLogicSection, shortcut, checkable);
    actions_.insert(QString::fromLatin1(name), action);
    return action;
}

// ---- a run of the window ----

void TCompositesLogic::FormShow() {
    // The mark is brought in line with the user's setting with signals blocked; nothing is written
    // back to the configuration.
    if (TUserConfig* config = CurrentUserConfig(space_.System())) {
        const QSignalBlocker quiet(Action(QStringLiteral("ActionAbility")));
        Action(QStringLiteral("ActionAbility"))->setChecked(config->abilityChecked());
    }
    // The start object is used once. It is cleared before Locate so that a later showing does not
    // jump back to it.
    if (om::Object* start = startObject_) {
        startObject_ = nullptr;
        Locate(start);
    }
    if (OnFocusTree) OnFocusTree();
    SetFocusPart(cpTree);
}

// Editing ends with the showing, so the next one starts in reading mode; the database is updated
// after that.
void TCompositesLogic::FormClose() {
    SetEditMode(false);
    space_.UpdateDatabase();
}

void TCompositesLogic::SetAttached(bool attached) {
    // On detaching, the node, rows and shown object are let go first, and the property grid is
    // emptied, before the tree itself is detached. Attaching restores no selection here.
    if (!attached) {
        node_ = QPersistentModelIndex();
        for (TCompositeRowsModel* model : {&sostav_, &recept_, &memberOf_}) model->SetRows({});
        componentRow_ = memberOfRow_ = -1;
        shown_ = nullptr;
        properties_.SetRoot(nullptr);
        if (OnShownChanged) OnShownChanged();
    }
    tree_->SetAttached(attached);
    abilityWatch_->SetAttached(attached);
    UpdateActionStates();
}

void TCompositesLogic::Locate(om::Object* object) {
    if (!object) return;
    // Pending changes are applied first so that the search runs on the current tree and the index
    // found is not outdated at once.
    tree_->ApplyPendingChanges();
    const QModelIndex node = tree_->Locate(object);
    // An object the tree does not show leaves the current selection as it was; the user gets the
    // possible reasons instead.
    if (!node.isValid()) {
        ShowNotFoundReasons(*object, {nfrAbility, nfrCategories, nfrComposites});
        return;
    }
    // The view is moved first, then the node is set directly, so the rows follow even when no
    // OnSelectNode is connected.
    if (OnSelectNode) OnSelectNode(node);
    SetNode(node);
}

// ---- what the window reports ----

void TCompositesLogic::SetNode(const QModelIndex& node) {
    node_ = node;
    // The row numbers belong to the previous node. Clearing them before RefreshRows keeps it from
    // looking for the old links among the new rows.
    componentRow_ = memberOfRow_ = -1;
    RefreshRows();
}

om::Object* TCompositesLogic::TreeObject() const { return node_.isValid() ? tree_->ObjectAt(node_) : nullptr; }

TMaterial* TCompositesLogic::TreeMaterial() const { return ModelCast<TMaterial>(TreeObject()); }

// The focused pane decides both which object is shown and which commands are enabled, so both are
// worked out again, in that order.
void TCompositesLogic::SetFocusPart(int part) {
    focusPart_ = part;
    UpdateShown();
    UpdateActionStates();
}

// One row number serves the composition and recipe grids, because RefreshRows gives both the same
// links in the same order. A number outside the rows becomes -1, meaning no focused row.
void TCompositesLogic::SetComponentRow(int row) {
    componentRow_ = row >= 0 && row < sostav_.rowCount() ? row : -1;
    UpdateShown();
    UpdateActionStates();
}

void TCompositesLogic::SetMemberOfRow(int row) {
    memberOfRow_ = row >= 0 && row < memberOf_.rowCount() ? row : -1;
    UpdateShown();
    UpdateActionStates();
}

// Gives the link the commands act on. It is null while the tree or the properties have the focus,
// even if a grid still remembers a row, and null for a deleted link.
TComposite* TCompositesLogic::FocusedComposite() const {
    TComposite* link = nullptr;
    if (focusPart_ == cpSostav || focusPart_ == cpRecept) link = sostav_.RowAt(componentRow_);
    else if (focusPart_ == cpMemberOf) link = memberOf_.RowAt(memberOfRow_);
    return link && !link->isDeleted() ? link : nullptr;
}

void TCompositesLogic::UpdateShown() {
    // Starting from the current object means that a grid without a focused row changes nothing,
    // and moving into the properties page keeps the object being looked at there.
    om::Object* shown = shown_;
    switch (focusPart_) {
    case cpTree: shown = TreeObject(); break;
    case cpSostav:
    case cpRecept:
        if (TComposite* link = FocusedComposite()) shown = link->compositeMembers();
        break;
    case cpMemberOf:
        if (TComposite* link = FocusedComposite()) shown = link->compositeOwners();
        break;
    default: break;  // the properties page edits what it shows; elsewhere nothing changes
    }
    // Moving between panes that lead to the same object stops here, so the property grid is not
    // reloaded and no notice is sent.
    if (shown == shown_) return;
    shown_ = shown;
    // An object that cannot carry properties still becomes the shown one, but the property grid is
    // given an empty root.
    properties_.SetRoot(IsKindOf(shown_, u"PropHavingObject") ? shown_ : nullptr);
    if (OnShownChanged) OnShownChanged();
}

QString TCompositesLogic::PathText() const { return node_.isValid() ? tree_->PathOf(node_) : QString(); }

void TCompositesLogic::RefreshRows() {
    // The focused links are remembered as objects because row numbers shift when the lists are
    // read again by name: a link in row 1 moves to row 2 once a new component sorts ahead of it.
    TComposite* component = sostav_.RowAt(componentRow_);
    TComposite* owner = memberOf_.RowAt(memberOfRow_);
    std::vector<TComposite*> members;
    std::vector<TComposite*> owners;
    // For a group or an empty selection both lists stay empty, which clears the three grids.
    if (TMaterial* material = TreeMaterial()) {
        for (om::Object* object : space_.EvaluateList(
                 QStringLiteral("compositeMembersComposite->orderby(compositeMembers.name)"), material))
            if (auto* link = ModelCast<TComposite>(object); link && !link->isDeleted()) members.push_back(link);
        for (om::Object* object : space_.EvaluateList(
                 QStringLiteral("compositeOwnersComposite->orderby(compositeOwners.name)"), material))
            if (auto* link = ModelCast<TComposite>(object); link && !link->isDeleted()) owners.push_back(link);
    }
    // The first grid takes a copy and the second the moved list; swapping the two calls would
    // leave the composition grid empty.
    sostav_.SetRows(members);
    recept_.SetRows(std::move(members));
    memberOf_.SetRows(std::move(owners));
    componentRow_ = sostav_.RowOf(component);
    memberOfRow_ = memberOf_.RowOf(owner);
    if (OnFocusComponentRow) OnFocusComponentRow(componentRow_);
    if (OnFocusMemberOfRow) OnFocusMemberOfRow(memberOfRow_);
    UpdateShown();
    UpdateActionStates();
}

// The reverse of SetComponentRow: here the logic picks the row and tells the view to move to it.
void TCompositesLogic::FocusComponent(TComposite* link) {
    componentRow_ = sostav_.RowOf(link);
    if (OnFocusComponentRow) OnFocusComponentRow(componentRow_);
    UpdateShown();
    UpdateActionStates();
}

// ---- commands ----

void TCompositesLogic::SetEditMode(bool on) {
    if (on && CheckWriteAccess && !CheckWriteAccess()) on = false;  // the probe has shown its own message
    editMode_ = on;
    // Clicking the action has already toggled its mark. Setting it from the final value takes the
    // mark back when write access was refused.
    const QSignalBlocker quiet(Action(QStringLiteral("ActionEditMode")));
    Action(QStringLiteral("ActionEditMode"))->setChecked(on);
    // Sent although the shown object is the same, so that the window can adapt to the changed
    // mode.
    if (OnShownChanged) OnShownChanged();
    UpdateActionStates();
}

QString TCompositesLogic::EditStateText() const {
    return Tr(editMode_ ? QStringLiteral("Редактирование") : QStringLiteral("Чтение"), kCompositesLogicSection);
}

void TCompositesLogic::NewComponent() {
    if (!Action(QStringLiteral("ActionNewComponent"))->isEnabled() || !ChooseComponents) return;
    TComposite* focused = FocusedComposite();
    // The chooser opens at the focused component in the composition and recipe grids. From the
    // member-of grid, or with no row focused, it opens at the tree's material, which is also the
    // one that receives the new components.
    om::Object* start = focused && focusPart_ != cpMemberOf ? static_cast<om::Object*>(focused->compositeMembers())
                                                            : TreeMaterial();
    ChooseComponents(start, [this](const std::vector<om::Object*>& chosen) { AddComponents(chosen); });
}

void TCompositesLogic::AddComponents(const std::vector<om::Object*>& materials) {
    TMaterial* material = TreeMaterial();
    if (!material || materials.empty()) return;
    om::Object* last = nullptr;
    // The whole selection is one edit. A refused component brings up a message and the loop goes
    // on, so with three chosen and the second refused, the first and third are still added.
    space_.RunEdit(Tr(QStringLiteral("Добавление компонента"), kCompositesLogicSection), [&] {
        for (om::Object* component : materials)
            if (ModelCast<TMaterial>(component) && TryAddCompositeMember(material, component, true)) last = component;
    });
    space_.UpdateDatabase();
    RefreshRows();
    // Reached after the refresh even if nothing was added; then the focus RefreshRows restored is
    // left alone.
    if (!last) return;
    // The addition deals in materials, so the link belonging to the last one added is found
    // through its component.
    for (TComposite* link : sostav_.Rows())
        if (link->compositeMembers() == last) FocusComponent(link);
}

void TCompositesLogic::DeleteComponent() {
    if (!Action(QStringLiteral("ActionDeleteComponent"))->isEnabled()) return;
    TComposite* link = FocusedComposite();
    // The link can be focused from either side, and its own two ends say what is removed from
    // what, so no case is needed per grid.
    if (!link) return;
    // In the member-of grid the shown material is the component and the focused row's material the composite.
    TMaterial* composite = link->compositeOwners();
    TMaterial* component = link->compositeMembers();
    if (!composite || !component) return;
    if (!AskYesNo(Tr(QStringLiteral("Удалить \"%1\"\nиз состава \"%2\"?"), kCompositesLogicSection)
                      .arg(component->name(), composite->name())))
        return;
    // The component is taken out of the composite's member list rather than the link being deleted
    // directly, so the follow-up is queued just as for an addition.
    space_.RunEdit(Tr(QStringLiteral("Удаление компонента"), kCompositesLogicSection),
                   [&] { RemoveCompositeMember(composite, component); });
    space_.UpdateDatabase();
    RefreshRows();
}

void TCompositesLogic::EditComponent() {
    if (!Action(QStringLiteral("ActionEditComponent"))->isEnabled() || !EditPart) return;
    TComposite* link = FocusedComposite();
    // Any focus but the composition grid falls to the recipe part; the enabled test above has
    // already limited the focus to those two grids.
    TCompositePart* part = !link ? nullptr : focusPart_ == cpSostav ? link->partSostav() : link->partRecept();
    if (!part) return;
    // The unit that comes back is handed to the next call, so it can be offered for a part that
    // has no unit yet.
    lastUnit_ = EditPart(part, lastUnit_);
    sostav_.Repaint();
    recept_.Repaint();
    memberOf_.Repaint();
    UpdateActionStates();
}

// The action's state is tested again here and in the commands down to ShowInCatalog, so a direct
// call, such as from a double click, obeys the same rules as the menu.
void TCompositesLogic::Inform() {
    if (om::Object* object = TreeObject(); object && Action(QStringLiteral("ActionInform"))->isEnabled())
        InformObjectByClass(object);
}

void TCompositesLogic::InformComponent() {
    if (TComposite* link = FocusedComposite(); link && Action(QStringLiteral("ActionInformComponent"))->isEnabled())
        InformObjectByClass(link->compositeMembers());
}

void TCompositesLogic::InformOwner() {
    if (TComposite* link = FocusedComposite(); link && Action(QStringLiteral("ActionInformOwner"))->isEnabled())
        InformObjectByClass(link->compositeOwners());
}

void TCompositesLogic::LocateComponent() {
    if (TComposite* link = FocusedComposite(); link && Action(QStringLiteral("ActionLocateComponent"))->isEnabled())
        Locate(link->compositeMembers());
}

void TCompositesLogic::LocateOwner() {
    if (TComposite* link = FocusedComposite(); link && Action(QStringLiteral("ActionLocateOwner"))->isEnabled())
        Locate(link->compositeOwners());
}

void TCompositesLogic::ShowInCatalog() {
    om::Object* object = TreeObject();
    if (!object || !showInCatalog_ || !Action(QStringLiteral("ActionShowInCatalog"))->isEnabled()) return;
    ShowLocation(TextOf(object, u"simpleLocation"));
}

// OnClose is handed along with the navigation callback, leaving the moment of closing to the
// shared helper.
bool TCompositesLogic::ShowLocation(const QString& location) {
    return ShowInCatalogAndClose(showInCatalog_, location, OnClose);
}

void TCompositesLogic::CopyPath() {
    // Without a GUI application there is no clipboard to use; the cast then gives null and nothing
    // is copied.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) app->clipboard()->setText(PathText());
}

void TCompositesLogic::SetAbilityChecked(bool on) {
    // The object is read before the switch is written, because the write may cause the tree to be
    // read again and node_ to lose its place.
    om::Object* shown = TreeObject();
    if (TUserConfig* config = CurrentUserConfig(space_.System())) config->setAbilityChecked(on);
    Reposition(shown);
    if (OnFocusTree) OnFocusTree();
}

// The counterpart of the handler connected to modelAboutToBeReset, to be called once the reset is
// over. kept_ is emptied before repositioning so the pointer is not held any longer than needed.
void TCompositesLogic::TreeReset() {
    om::Object* kept = kept_;
    kept_ = nullptr;
    node_ = QPersistentModelIndex();
    Reposition(kept);
}

void TCompositesLogic::Reposition(om::Object* previous) {
    tree_->ApplyPendingChanges();
    // If the node survived and still stands for the same object, the selection, rows and focused
    // links are left untouched.
    if (node_.isValid() && TreeObject() == previous) return;
    // The tree was read again: the object stays selected while the tree still shows it.
    const QModelIndex node = previous && !previous->isDeleted() ? tree_->Locate(previous) : QModelIndex();
    // When the object is gone or filtered out, the index is invalid, and passing it on clears the
    // view's selection and the grids.
    if (OnSelectNode) OnSelectNode(node);
    SetNode(node);
}

void TCompositesLogic::SetCompositesOnly(bool on) {
    QAction* action = Action(QStringLiteral("ActionCompositesOnly"));
    // Called from code, the mark has to be set here; called from the action, it already matches.
    // Signals are blocked while it changes.
    if (action->isChecked() != on) {
        const QSignalBlocker quiet(action);
        action->setChecked(on);
    }
    om::Object* shown = TreeObject();
    if (TUserConfig* config = CurrentUserConfig(space_.System()); config && config->compositesChecked() != on)
        config->setCompositesChecked(on);
    Reposition(shown);
    if (OnFocusTree) OnFocusTree();
}

bool TCompositesLogic::CompositesOnly() const { return Action(QStringLiteral("ActionCompositesOnly"))->isChecked(); }

// A match goes through the same two steps as Locate, and both filter marks are passed on to the
// shared search.
bool TCompositesLogic::FastFind(TlxSearchBoxController& controller, TlxButtonType button) {
    return ModuleFastFind(
        space_, *tree_, node_,
        [this](const QModelIndex& node) {
            if (OnSelectNode) OnSelectNode(node);
            SetNode(node);
        },
        controller, button, Action(QStringLiteral("ActionAbility"))->isChecked(), CompositesOnly());
}

// The three editing commands are hidden outside edit mode and the others stay visible. Since
// commands test isEnabled before acting, the conditions here also decide what a direct call may
// do.
void TCompositesLogic::UpdateActionStates() {
    const bool allowed = focusPart_ != cpProperties;
    const bool grid = focusPart_ == cpSostav || focusPart_ == cpRecept || focusPart_ == cpMemberOf;
    const bool components = focusPart_ == cpSostav || focusPart_ == cpRecept;
    TComposite* link = FocusedComposite();
    om::Object* object = TreeObject();
    // Enabled is tied to visible, so a hidden action cannot be set off by its shortcut.
    auto set = [this](const char* name, bool visible, bool enabled) {
        QAction* action = actions_.value(QString::fromLatin1(name));
        action->setVisible(visible);
        action->setEnabled(visible && enabled);
    };
    set("ActionNewComponent", editMode_, grid && allowed && TreeMaterial());
    set("ActionDeleteComponent", editMode_, grid && allowed && link);
    set("ActionEditComponent", editMode_, components && link && bool(EditPart));
    set("ActionInform", true, focusPart_ == cpTree && object);
    set("ActionShowInCatalog", true, focusPart_ == cpTree && object && bool(showInCatalog_));
    set("ActionInformComponent", true, components && allowed && link);
    set("ActionLocateComponent", true, components && allowed && link);
    set("ActionInformOwner", true, focusPart_ == cpMemberOf && link);
    set("ActionLocateOwner", true, focusPart_ == cpMemberOf && link);
    set("ActionCopyToClipBoard", true, object);
    // Comes last, so the window sees the finished set of states.
    if (OnStateChanged) OnStateChanged();
}

// ---- TComponentEditorLogic ----

TComponentEditorLogic::TComponentEditorLogic(TCatalogSpace& space, bool editMode, TCompositePart* part,
                                             TMeasurementUnit* lastUnit, QObject* parent)
    : QObject(parent), space_(space), editMode_(editMode), part_(part), lastUnit_(lastUnit) {
    unknown_ = part_->isUnknown();
    // The flags are tried in this order, so mass wins if several are set. With none set, basis_
    // keeps its initial value.
    if (part_->isByMass()) basis_ = bsMass;
    else if (part_->isByObjem()) basis_ = bsVolume;
    else if (part_->isByNone()) basis_ = bsNoContext;
    valueType_ = part_->isRange() ? vtRange : vtSingle;
    minText_ = FormatFloatValue(part_->vMin());
    maxText_ = FormatFloatValue(part_->vMax());
    SelectUnit = [this](om::Object* current) -> om::Object* {
        return SelectModuleUnit(space_, current);
    };
    Update();
}

// Outside edit mode the caption is the part's own kind. In edit mode kind 0 is the composition and
// any other kind the recipe.
QString TComponentEditorLogic::Caption() const {
    if (!editMode_) return part_->kindStr();
    return Tr(part_->kind() == 0 ? QStringLiteral("Изменение в составе") : QStringLiteral("Изменение в рецептуре"),
              kComponentEditorSection);
}

QString TComponentEditorLogic::OwnerText() const {
    TComposite* link = part_->composite();
    return link ? compositeNameOf(link->compositeOwners()) : QString();
}

QString TComponentEditorLogic::ComponentText() const {
    TComposite* link = part_->composite();
    return link ? compositeNameOf(link->compositeMembers()) : QString();
}

QString TComponentEditorLogic::UnitText() const {
    TMeasurementUnit* unit = part_->measurementUnit();
    return unit ? unit->designation() : QString();
}

QString TComponentEditorLogic::MinLabel() const {
    return Tr(valueType_ == vtRange ? QStringLiteral("Мин.значение") : QStringLiteral("Значение"), kComponentEditorSection);
}

TMeasurementUnit* TComponentEditorLogic::Unit() const { return part_->measurementUnit(); }

// Decides whether OK is allowed and, as soon as the entries are valid, stores the bounds in the
// part. An unknown value needs nothing more; a known one needs a unit and a minimum other than
// zero. Outside edit mode OK stays disabled.
void TComponentEditorLogic::Update() {
    okEnabled_ = false;
    if (editMode_ && unknown_) {
        okEnabled_ = true;
    } else if (editMode_ && part_->measurementUnit()) {
        double low = 0;
        double high = 0;
        const bool first = TryParseFloat(minText_, low) && low != 0;
        // Equal bounds pass, reversed ones do not: 5 to 5 and 5 to 8 are accepted, 5 to 3 is
        // refused and the part keeps the bounds it had. The result counts for ranges alone.
        const bool second = TryParseFloat(maxText_, high) && high != 0 && !(high < low);
        okEnabled_ = first && (valueType_ == vtSingle || second);
        if (okEnabled_) {
            part_->setVMin(low);
            // A single value is its own both ends.
            part_->setVMax(valueType_ == vtSingle ? low : high);
        }
    }
    if (OnChanged) OnChanged();
}

void TComponentEditorLogic::SetUnknown(bool unknown) {
    if (!editMode_) return;
    unknown_ = unknown;
    part_->setIsUnknown(unknown);
    // An unknown value carries no number, range, basis or unit, so the part is cleared to match.
    // basis_ has to be set before WriteBasis, which copies it into the flags.
    if (unknown) {
        minText_ = maxText_ = QStringLiteral("0");
        part_->setVMin(0);
        part_->setVMax(0);
        valueType_ = vtSingle;
        part_->setIsRange(false);
        basis_ = bsNoContext;
        WriteBasis();
        part_->setMeasurementUnit(nullptr);
    } else {
        // The earlier entries are not brought back: the texts come from the part, which holds
        // zeros and no unit if it was made unknown here. OK then stays disabled until both are
        // given.
        minText_ = FormatFloatValue(part_->vMin());
        maxText_ = FormatFloatValue(part_->vMax());
    }
    Update();
}

void TComponentEditorLogic::SetValueType(int type) {
    if (!editMode_) return;
    valueType_ = type == vtRange ? vtRange : vtSingle;
    // A new range starts with both ends at the minimum, so after a valid 5 it reads 5 to 5 and is
    // acceptable straight away. Any maximum typed earlier is replaced.
    if (valueType_ == vtRange) maxText_ = minText_;
    part_->setIsRange(valueType_ == vtRange);
    Update();
}

void TComponentEditorLogic::SetMinText(const QString& text) {
    // Unchanged text ends here, so a window that writes the same text back in answer to OnChanged
    // does not start another round.
    if (!editMode_ || text == minText_) return;
    minText_ = text;
    Update();
}

void TComponentEditorLogic::SetMaxText(const QString& text) {
    if (!editMode_ || text == maxText_) return;
    maxText_ = text;
    Update();
}

// Sets one of the three flags and clears the other two. With no basis chosen the part's flags are
// left as they are.
void TComponentEditorLogic::WriteBasis() {
    if (basis_ == bsNone) return;
    part_->setIsByMass(basis_ == bsMass);
    part_->setIsByObjem(basis_ == bsVolume);
    part_->setIsByNone(basis_ == bsNoContext);
}

void TComponentEditorLogic::SetBasis(int basis) {
    if (!editMode_) return;
    // A number outside the known choices becomes bsNone, which WriteBasis then leaves out of the
    // part.
    basis_ = basis >= bsMass && basis <= bsNoContext ? basis : bsNone;
    WriteBasis();
    Update();
}

void TComponentEditorLogic::ChooseUnit() {
    if (!editMode_ || unknown_ || !SelectUnit) return;
    // The part's own unit is the starting point, or else the last one used. Cancelling or picking
    // the same unit again changes nothing.
    TMeasurementUnit* current = part_->measurementUnit() ? part_->measurementUnit() : lastUnit_;
    if (auto* chosen = ModelCast<TMeasurementUnit>(SelectUnit(current)); chosen && chosen != part_->measurementUnit())
        SetUnit(chosen);
}

void TComponentEditorLogic::SetUnit(TMeasurementUnit* unit) {
    if (!editMode_) return;
    part_->setMeasurementUnit(unit);
    // Clearing the unit does not forget the last one, which remains available as the next starting
    // point.
    if (unit) lastUnit_ = unit;
    Update();
}

// Writes the final state once more, reading the numbers from the texts that Update has already
// accepted. The bounds of an unknown value are not touched here; SetUnknown zeroes them when the
// mark is set.
void TComponentEditorLogic::Accept() {
    if (!editMode_ || !okEnabled_) return;
    if (!unknown_) {
        const double low = ParseFloat(minText_);
        part_->setVMin(low);
        part_->setVMax(valueType_ == vtSingle ? low : ParseFloat(maxText_));
    }
    WriteBasis();
    part_->setIsRange(valueType_ == vtRange);
    part_->setIsUnknown(unknown_);
}

void TComponentEditorLogic::InformOwner() {
    // A part may have no link, or a link no owner, so both are tested before the information
    // window is asked for.
    if (TComposite* link = part_->composite(); link && link->compositeOwners()) InformObjectByClass(link->compositeOwners());
}

void TComponentEditorLogic::InformComponent() {
    if (TComposite* link = part_->composite(); link && link->compositeMembers())
        InformObjectByClass(link->compositeMembers());
}

}  // namespace materials
