// The coatings module's window (TfrmMainCoating, "Покрытия"): its trees, the chosen list's items with their
// designations, and its actions.
#include "materials/modules/material/CoatingLogic.h"
#include "materials/modules/material/CoatingLogicShared.h"

#include "materials/catalog/search/FastFind.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/forms/FormManager.h"
#include "materials/foundation/CommonDefs.h"
#include "materials/forms/TreeViewManager.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/ValueFormater.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/PropValueRec.h"
#include "materials/model/SavedObject.h"
#include "materials/services/UndoManager.h"
#include "materials/space/ObjectSpace.h"
#include "materials/modules/core/ModuleTools.h"
#include "materials/modules/material/PairPropertiesLogic.h"
#include "materials/properties/Designations.h"
#include "platform/objectmodel/ocl/ObjectLookup.h"

#include <QColor>
#include <QCryptographicHash>
#include <QIcon>

#include <algorithm>
#include <set>

namespace materials {

using coatings::defaultListID;
using coatings::kCoatingSection;
using coatings::parentsOf;

namespace {

// While an undo transaction is open nothing is written, so edits that may still be rolled back do
// not reach the database.
void saveSpace(TCatalogSpace& space) {
    if (TUndoManager* undo = space.UndoManager(); undo && undo->InTransaction()) return;
    space.UpdateDatabase();
}

}  // namespace

// ---- TCoatingItemsModel ----

void TCoatingItemsModel::SetMembers(std::vector<std::pair<TAssemblyMember*, int>> members) {
    // A full reset is needed because the members decide texts, icons and colours in every column,
    // while the rows themselves stay the same.
    beginResetModel();
    members_ = std::move(members);
    endResetModel();
}

// Looks the member up by its enumeration item, not by position. Refresh lists the object's own
// members before the inherited ones, so an own assignment hides the group's for the same item.
TAssemblyMember* TCoatingItemsModel::MemberAt(int row) const {
    TPropDefEnumItem* item = RowAt(row);
    if (!item) return nullptr;
    // Deleted members are passed over, so an inherited member of the same item takes the place of
    // a deleted own one.
    for (const auto& [member, tag] : members_)
        if (!member->isDeleted() && member->enumItem() == item) return member;
    return nullptr;
}

// Must scan in the same order and with the same conditions as MemberAt, so that both answer for
// the same member. The tag comes from the stored pair, not from the member object.
bool TCoatingItemsModel::InheritedAt(int row) const {
    TPropDefEnumItem* item = RowAt(row);
    for (const auto& [member, tag] : members_)
        if (item && !member->isDeleted() && member->enumItem() == item) return tag == kCoatingInheritedTag;
    return false;
}

// Column 0 carries only the inheritance icon and its hint, column 1 the item's value, column 2 the
// designation, or "---" when nothing is assigned. The grey text of an inherited row applies to all
// columns.
QVariant TCoatingItemsModel::data(const QModelIndex& index, int role) const {
    TPropDefEnumItem* item = RowAt(index.row());
    // The rows are not rebuilt when an item is deleted, so such a row reads as blank until the
    // next Refresh.
    if (!item || item->isDeleted()) return {};
    TAssemblyMember* member = MemberAt(index.row());
    const bool inherited = InheritedAt(index.row());
    if (role == Qt::DisplayRole) {
        if (index.column() == 1) return item->itemValue();
        if (index.column() == 2) return member ? member->designation() : QStringLiteral("---");
    }
    if (role == Qt::DecorationRole && index.column() == 0 && inherited) return QIcon(CommonImage(20));
    if (role == Qt::ToolTipRole && index.column() == 0 && inherited)
        return Tr(QStringLiteral("Унаследовано от группы"), kCoatingSection);
    if (role == Qt::ForegroundRole && inherited) return QColor(Qt::darkGray);
    return {};
}

QVariant TCoatingItemsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section == 1) return Tr(QStringLiteral("Условие"), kCoatingSection);
    if (section == 2) return Tr(QStringLiteral("Наименование покрытия"), kCoatingSection);
    return {};
}

// ---- TCoatingLogic ----

TTreeDescription CoatingTreeDescription(bool filtered) {
    // Spliced into the part expressions below. With the filter, the coatings part reads
    // "parts->filterOnType(Coating)->select(visibleForMaterial)->orderby(name)"; without it the
    // select step drops out.
    const QString visible = filtered ? QStringLiteral("->select(visibleForMaterial)") : QString();
    TTreeDescription t;
    t.Name = QStringLiteral("btvCoating");
    t.Kind = kCoatingTreeKind;
    // Roots are the groups without a parent; the same visibility condition is applied here and to
    // both kinds of parts, so a hidden group takes its whole branch with it.
    t.RootExpression = filtered ? QStringLiteral("CoatingGroup.allInstances->select((partOf=nil) and visibleForMaterial)->orderby(name)")
                                : QStringLiteral("CoatingGroup.allInstances->select(partOf=nil)->orderby(name)");
    TNodeDescription group;
    group.Name = group.ContextClass = QStringLiteral("CoatingGroup");
    TTreePart groups;
    groups.Expression = QStringLiteral("parts->filterOnType(CoatingGroup)%1->orderby(name)").arg(visible);
    // Names the description this part belongs to, which makes the tree recursive: groups nest to
    // any depth.
    groups.NodeDescription = QStringLiteral("CoatingGroup");
    TTreePart coatings;
    coatings.Expression = QStringLiteral("parts->filterOnType(Coating)%1->orderby(name)").arg(visible);
    coatings.NodeDescription = QStringLiteral("Coating");
    group.Parts = {groups, coatings};
    group.Text = QStringLiteral("name");
    TNodeDescription coating;
    coating.Name = coating.ContextClass = QStringLiteral("Coating");
    coating.Text = QStringLiteral("name");
    t.Descriptions = {group, coating};
    return t;
}

TCoatingLogic::TCoatingLogic(TCatalogSpace& space, QObject* parent)
    : TModuleLogic(space, kCoatingSection, parent), items_(this) {
    // The order fixes the indices used throughout: 0 for materials, 1 for coatings, in trees_,
    // nodes_ and activeTree_. The coating tree always gets the filtered description; ApplyFilter
    // switches the filter through the user's configuration, not by exchanging the description.
    SetTrees(std::make_unique<TCatalogTreeModel>(space, ModuleMaterialTreeDescription(QStringLiteral("btvMaterial")), this),
             std::make_unique<TCatalogTreeModel>(space, CoatingTreeDescription(true), this));
    Make("ActionInform", QStringLiteral("Подробнее ..."), QStringLiteral("F3"));
    Make("ActionCollapse", QStringLiteral("Свернуть дерево"), QStringLiteral("F5"));
    Make("ActionShowInCatalog", QStringLiteral("Показать в справочнике"), QStringLiteral("Alt+F"));
    Make("ActionEditList", QStringLiteral("Редактировать список..."), QStringLiteral("F4"));
    // Checked before its handler is attached below, so ApplyFilter does not run during
    // construction.
    Make("ActionFilter", QStringLiteral("Показать назначенные покрытия"), {}, true)->setChecked(true);
    Make("ActionKinds", QStringLiteral("Виды покрытий..."));
    Make("ActionPropDefs", QStringLiteral("Свойства покрытий..."));
    Make("ActionSetup", QStringLiteral("Настройка свойств..."));
    Make("ActionSource", QStringLiteral("Информация об источнике..."));
    Make("ActionSelect", QStringLiteral("Выбрать"), QStringLiteral("Ctrl+Return"));
    MakeModeActions();
    Make("ActionAbility", QStringLiteral("Показать материалы с учетом применяемости"), {}, true);

    On("ActionInform", [this] {
        if (om::Object* object = activeTree_ == 1 ? CoatingNode() : Material()) InformObjectByClass(object);
    });
    On("ActionCollapse", [this] {
        if (activeTree_ < 0) return;
        if (OnCollapse) OnCollapse(activeTree_);
        TCatalogTreeModel& tree = *trees_[activeTree_];
        // Collapsing can leave the tree without a current node; the first root is then selected so
        // that the actions and the grid have something to work on.
        if (!nodes_[activeTree_].isValid() && tree.rowCount() > 0 && OnSelectNode) OnSelectNode(activeTree_, tree.index(0, 0));
        Refresh();
        ApplyFilter();
    });
    On("ActionShowInCatalog", [this] {
        if (om::Object* material = Material(); material && activeTree_ == 0)
            ShowInCatalogAndClose(showInCatalog_, TextOf(material, u"simpleLocation"), OnClose);
    });
    On("ActionEditList", [this] { EditList(); });
    On("ActionFilter", [this] { ApplyFilter(); });
    On("ActionKinds", [this] {
        if (ShowKinds) ShowKinds(editMode_);
        if (editMode_) saveSpace(space_);
        // Done in view mode too. The tree is reread only after the save, and the selected coating
        // is looked up again in it.
        ReplaceCoatingTree();
        Refresh();
    });
    On("ActionPropDefs", [this] {
        if (ShowPropDefs) ShowPropDefs(editMode_);
        if (editMode_) {
            // The dialog may have renamed or removed a list. FillLists comes before the save
            // because it can itself delete or rename registrations, and those edits are then saved
            // as well.
            FillLists();
            saveSpace(space_);
        }
    });
    On("ActionSetup", [this] {
        if (!editMode_) return;
        if (ShowListsSetup) ShowListsSetup();
        saveSpace(space_);
        FillLists();
        Refresh();
    });
    On("ActionSource", [this] {
        // Only an inherited row has a source other than the selected material: the group whose
        // assignment it shows.
        if (TAssemblyMember* member = FocusedMember(); member && items_.InheritedAt(focusedRow_))
            if (om::Object* group = member->propHavingObjectForCoating()) InformObjectByClass(group);
    });
    On("ActionSelect", [this] { Choose(); });
    FollowAbilitySwitch();
    WatchDeletions([this](om::Object* object) {
        // These plain pointers are kept between calls, so each is cleared when its object is
        // deleted; otherwise FormShow or the caller of Result would use a dead object.
        if (object == startMaterial_) startMaterial_ = nullptr;
        if (object == startCoating_) startCoating_ = nullptr;
        if (object == startList_) startList_ = nullptr;
        if (object == startMember_) startMember_ = nullptr;
        if (object == result_) result_ = nullptr;
        if (auto* list = ModelCast<TPropDef>(object)) std::erase(lists_, list);
    });
}

void TCoatingLogic::Bind() {
    // Comes first because FillLists falls back to the default list when there is no current one.
    EnsureDefaultCoatingList(space_);
    FillLists();
}

// Resets what an earlier call left behind, then sorts the location's objects by type into the
// start positions that FormShow uses. An empty or unreadable location is no error: the window
// opens without a start position.
void TCoatingLogic::Prepare(bool selectMode, std::function<bool(const QString&)> showInCatalog, const QString& location) {
    selectMode_ = selectMode;
    showInCatalog_ = std::move(showInCatalog);
    result_ = nullptr;
    startMaterial_ = startCoating_ = nullptr;
    startList_ = nullptr;
    startMember_ = nullptr;
    if (location.isEmpty()) return;
    std::unique_ptr<TSavedObject> saved;
    try {
        saved = TSavedObject::CreateFromText(space_.System(), location);
    } catch (...) {
        return;
    }
    if (!saved) return;
    for (om::Object* object : saved->Items) {
        if (!object) continue;
        // If the chain holds several objects of one kind, the last one wins.
        if (IsTypeOf(object, u"Material") || IsTypeOf(object, u"MaterialGroup")) startMaterial_ = object;
        else if (IsTypeOf(object, u"Coating")) startCoating_ = object;
        else if (auto* list = ModelCast<TPropDef>(object)) startList_ = list;
        else if (auto* member = ModelCast<TAssemblyMember>(object)) startMember_ = member;
    }
}

// Prepare clears these positions, so this has to be called after it and before FormShow. Null
// means no start position of that kind.
void TCoatingLogic::SetStart(om::Object* material, om::Object* coating, TPropDef* list, TAssemblyMember* member) {
    startMaterial_ = material;
    startCoating_ = coating;
    startList_ = list;
    startMember_ = member;
}

void TCoatingLogic::DropEmptyAssemblies() {
    TExtApp* app = GetCoatingExtApp(space_.System());
    if (!app) return;
    const TCursorScope cursor;
    std::vector<TAssembly*> empty;
    // The material and the coating are themselves members, so a count of 2 means that no item is
    // assigned; with one assigned item the count is 3 and the assembly stays. Candidates are
    // collected first so that the application's collection does not change while it is walked.
    for (TAssembly* assembly : app->assembly())
        if (!assembly->isDeleted() && assembly->members().Count() == 2) empty.push_back(assembly);
    // Leaves without an edit or a save when there is nothing to remove.
    if (empty.empty()) return;
    space_.RunEdit(Tr(QStringLiteral("Удаление пустых назначений"), kCoatingSection), [&] {
        for (TAssembly* assembly : empty)
            if (!assembly->isDeleted()) assembly->deleteObject();
    });
    saveSpace(space_);
}

// The order matters. Lists come first, since the start list is found by its index in them; the
// material is located before ApplyFilter, which stores it as the filter; the coating follows,
// because ApplyFilter rebuilds its tree; the row comes last, once Refresh has filled the grid.
void TCoatingLogic::FormShow() {
    activeTree_ = 0;
    DropEmptyAssemblies();
    FillLists();
    if (TUserConfig* config = CurrentUserConfig(space_.System()))
        Action(QStringLiteral("ActionAbility"))->setChecked(config->abilityChecked());
    if (startList_) {
        auto it = std::find(lists_.begin(), lists_.end(), startList_);
        // A start list that is not yet registered as a coating list is registered here, so that it
        // gets an index.
        if (it == lists_.end()) {
            RegisterCoatingList(space_, startList_);
            FillLists();
            it = std::find(lists_.begin(), lists_.end(), startList_);
        }
        if (it != lists_.end()) SetList(int(it - lists_.begin()));
    }
    // A member alone is enough as a start: its owner gives the material or group, and its assembly
    // the coating. An explicitly given material is left as it is.
    if (startMember_ && !startMaterial_) {
        startMaterial_ = startMember_->propHavingObjectForCoating();
        if (TAssembly* assembly = startMember_->assembly()) startCoating_ = assembly->coating();
    }
    if (om::Object* material = startMaterial_; material && !Locate(0, material))
        ShowNotFoundReasons(*material, {nfrAbility, nfrCategories});
    ApplyFilter();
    if (om::Object* coating = startCoating_) Locate(1, coating);
    Refresh();
    // Refresh has already put the focus on some row, so the start member's row is set over it. The
    // comparison goes through MemberAt, so a member hidden by another one of the same item gets no
    // focus.
    if (TAssemblyMember* member = startMember_) {
        for (int row = 0; row < items_.rowCount(); ++row)
            if (items_.MemberAt(row) == member) {
                SetFocusedRow(row);
                if (OnFocusRow) OnFocusRow(row);
            }
    }
    // The start positions serve one showing only; the next one must set them again.
    startMaterial_ = startCoating_ = nullptr;
    startList_ = nullptr;
    startMember_ = nullptr;
    UpdateActionStates();
}

void TCoatingLogic::FormClose() { saveSpace(space_); }

void TCoatingLogic::FillLists() {
    TPropDef* kept = CurrentList();
    // The current list is remembered by ID because its index can shift: if it stands at index 2
    // and an earlier registration is dropped, it is found again at index 1.
    const QString keptID = kept ? kept->objectID() : defaultListID();
    lists_.clear();
    bool defaultRegistered = false;
    std::vector<TExtApp*> registrations = CoatingListRegistrations(space_);
    std::vector<TExtApp*> orphans;
    std::vector<std::pair<TExtApp*, QString>> renames;
    for (TExtApp* app : registrations) {
        auto* list = ModelCast<TPropDef>(FindObjectByKey(space_.System(), QStringLiteral("PropDef"), app->objectID()));
        // A registration whose definition no longer exists is only noted here and deleted after
        // the loop.
        if (!list || list->isDeleted()) {
            orphans.push_back(app);
            continue;
        }
        lists_.push_back(list);
        if (list->objectID() == defaultListID()) defaultRegistered = true;
        // A difference in case alone does not count, so a list renamed from "ABC" to "abc" leaves
        // its registration untouched.
        if (app->name().compare(list->name(), Qt::CaseInsensitive) != 0) renames.emplace_back(app, list->name());
    }
    // All corrections go into one edit, and none is started when the registrations already match.
    if (!orphans.empty() || !renames.empty())
        space_.RunEdit(Tr(QStringLiteral("Списки покрытий"), kCoatingSection), [&] {
            for (TExtApp* app : orphans) app->deleteObject();
            for (auto& [app, name] : renames) app->setName(name);
        });
    // The default list is offered whenever it exists, even if its registration is missing. In this
    // pass it goes to the end of the list.
    if (!defaultRegistered)
        if (auto* list = ModelCast<TPropDef>(FindObjectByObjectID(space_.System(), QStringLiteral("PropDef"), defaultListID()))) {
            RegisterCoatingList(space_, list);
            lists_.push_back(list);
        }
    // The choice falls to the remembered list, then to the default one; if neither is present the
    // index stays -1 and CurrentList gives null.
    list_ = -1;
    for (int i = 0; i < int(lists_.size()); ++i)
        if (lists_[size_t(i)]->objectID() == keptID) list_ = i;
    if (list_ < 0)
        for (int i = 0; i < int(lists_.size()); ++i)
            if (lists_[size_t(i)]->objectID() == defaultListID()) list_ = i;
    if (OnListsChanged) OnListsChanged();
}

void TCoatingLogic::SetList(int index) {
    if (index < 0 || index >= int(lists_.size())) return;
    list_ = index;
    // The filtered coating tree depends on the list, so a list other than the stored one needs a
    // new filter. ApplyFilter ends with Refresh, hence the early return.
    if (TUserConfig* config = CurrentUserConfig(space_.System());
        config && Action(QStringLiteral("ActionFilter"))->isChecked() && config->filterPropDefID() != lists_[size_t(index)]->objectID()) {
        ApplyFilter();
        return;
    }
    Refresh();
}

TPropDef* TCoatingLogic::CurrentList() const {
    return list_ >= 0 && list_ < int(lists_.size()) ? lists_[size_t(list_)] : nullptr;
}

void TCoatingLogic::SetNode(int tree, const QModelIndex& node) {
    if (tree == 0) SetMaterialNode(node);
    else SetCoatingNode(node);
}

void TCoatingLogic::SetMaterialNode(const QModelIndex& node) {
    // Repeated reports of the same node cost nothing. FastFind relies on this, as it notifies the
    // window and then sets the node itself.
    if (nodes_[0] == node) return;
    nodes_[0] = node;
    // Which coatings are visible depends on the material, so with the filter on the coating tree
    // is reread too. The node is stored beforehand because ApplyFilter reads the material from it.
    if (Action(QStringLiteral("ActionFilter"))->isChecked()) ApplyFilter();
    else Refresh();
}

void TCoatingLogic::SetCoatingNode(const QModelIndex& node) {
    if (nodes_[1] == node) return;
    nodes_[1] = node;
    Refresh();
}

// Null when a coating group is selected, which leaves the grid empty.
TCoating* TCoatingLogic::Coating() const { return ModelCast<TCoating>(CoatingNode()); }

// Does not call OnFocusRow; callers that move the focus themselves do that. The description hook
// gets null when the row has no assigned member, so the window can clear what it showed.
void TCoatingLogic::SetFocusedRow(int row) {
    focusedRow_ = row;
    if (OnRowDescriptions) {
        TAssemblyMember* member = FocusedMember();
        OnRowDescriptions(member && Coating() && member->enumItem() ? member : nullptr);
    }
    UpdateActionStates();
}

TAssemblyMember* TCoatingLogic::FocusedMember() const { return items_.MemberAt(focusedRow_); }

void TCoatingLogic::Refresh() {
    std::vector<std::pair<TAssemblyMember*, int>> members;
    om::Object* material = Material();
    TCoating* coating = Coating();
    if (material && coating) {
        // Own members go in first with tag 0, the groups' after them with 999, and the first match
        // wins. An item assigned both to the material and to its group shows as own; one assigned
        // only to the group shows as inherited.
        if (TAssembly* own = CoatingAssemblyOf(material, coating))
            for (TAssemblyMember* member : own->members()) members.emplace_back(member, 0);
        for (om::Object* group : parentsOf(material))
            if (TAssembly* inherited = CoatingAssemblyOf(group, coating))
                for (TAssemblyMember* member : inherited->members()) members.emplace_back(member, kCoatingInheritedTag);
    }
    for (auto& [member, tag] : members) member->tag = tag;
    std::vector<TPropDefEnumItem*> rows;
    // Without both a material and a coating there are no rows, even if a list is chosen.
    if (TPropDef* list = CurrentList(); list && material && coating)
        for (TPropDefEnumItem* item : list->itemsOrdered()) rows.push_back(item);
    items_.SetRows(std::move(rows));
    items_.SetMembers(std::move(members));
    // A focus beyond the end goes back to the first row, not to the last: row 7 in a list that now
    // has 4 rows becomes 0. An empty grid gives -1.
    if (focusedRow_ >= items_.rowCount()) focusedRow_ = -1;
    if (focusedRow_ < 0 && items_.rowCount() > 0) focusedRow_ = 0;
    if (OnFocusRow) OnFocusRow(focusedRow_);
    // Called even when the row number is unchanged, because the member behind it may be a
    // different one now.
    SetFocusedRow(focusedRow_);
}

void TCoatingLogic::ReplaceCoatingTree() {
    // The object is taken before the index is dropped, since only the object outlives the reread.
    // Detaching and attaching makes the tree read its nodes anew; if the filter now hides the
    // coating, nothing is selected.
    om::Object* kept = CoatingNode();
    nodes_[1] = QPersistentModelIndex();
    trees_[1]->SetAttached(false);
    trees_[1]->SetAttached(true);
    if (OnCoatingTreeReplaced) OnCoatingTreeReplaced();
    if (kept) Locate(1, kept);
}

void TCoatingLogic::ApplyFilter() {
    const bool on = Action(QStringLiteral("ActionFilter"))->isChecked();
    if (TUserConfig* config = CurrentUserConfig(space_.System())) {
        // The user's filter is a transient view setting: kept out of the edit history.
        if (on) {
            // With no material selected an empty ID is stored, while the filter still counts as
            // on.
            config->setFilterObjectID(Material() ? TextOf(Material(), u"objectID") : QString());
            if (TPropDef* list = CurrentList()) config->setFilterPropDefID(list->objectID());
        } else {
            config->setFilterObjectID(QString());
        }
        config->setFilterObjectOn(on);
    }
    // The configuration has to be written before this, as the tree is read again under the new
    // filter.
    ReplaceCoatingTree();
    Refresh();
}

void TCoatingLogic::SetEditMode(bool on) {
    TModuleLogic::SetEditMode(on);
    // The filter switch is visible only in edit mode. It is therefore turned back on when that
    // mode ends, or the user would be left with an unfiltered tree and no means to change it.
    if (!editMode_ && !Action(QStringLiteral("ActionFilter"))->isChecked()) {
        Action(QStringLiteral("ActionFilter"))->setChecked(true);
        ApplyFilter();
        UpdateActionStates();
    }
}

bool TCoatingLogic::FastFind(TlxSearchBoxController& controller, TlxButtonType button) {
    // With no active tree the search runs in the materials. Each tree has its own switch, and the
    // filter is passed on only while that switch is checked.
    const int tree = std::max(activeTree_, 0);
    TFastFindFilter filter = 0;
    if (tree == 0 && Action(QStringLiteral("ActionAbility"))->isChecked()) filter = ffVisible;
    if (tree == 1 && Action(QStringLiteral("ActionFilter"))->isChecked()) filter = ffCoatingForMaterial;
    const bool found = FastFindInTree(
        space_, tree == 0 ? kModuleFindKind : kCoatingTreeKind, *trees_[tree], nodes_[tree],
        [this, tree](const QModelIndex& node) {
            if (OnSelectNode) OnSelectNode(tree, node);
            if (tree == 0) SetMaterialNode(node);
            else SetCoatingNode(node);
        },
        controller, button, filter);
    UpdateActionStates();
    return found;
}

void TCoatingLogic::SetAttached(bool attached) {
    // The model's objects are about to go, so every pointer to them is dropped before the trees
    // are detached. As the lists are emptied as well, attaching again starts with the default
    // list, not the one chosen before.
    if (!attached) {
        Detach();
        items_.SetRows({});
        items_.SetMembers({});
        lists_.clear();
        list_ = -1;
        focusedRow_ = -1;
        startMaterial_ = startCoating_ = nullptr;
        startList_ = nullptr;
        startMember_ = nullptr;
        result_ = nullptr;
    }
    for (auto& tree : trees_) tree->SetAttached(attached);
    abilityWatch_->SetAttached(attached);
    if (attached) {
        FillLists();
        Refresh();
    } else {
        if (OnListsChanged) OnListsChanged();
        UpdateActionStates();
    }
}

void TCoatingLogic::EditList() {
    // Checked here too, since the method can be called without going through the action.
    if (!Action(QStringLiteral("ActionEditList"))->isEnabled()) return;
    om::Object* material = Material();
    TCoating* coating = Coating();
    TPropDef* list = CurrentList();
    if (!material || !coating || !list || !ShowSetCoating) return;
    // The assembly is null when the pair has no assignment of its own yet. Assignments inherited
    // from a group are not passed.
    ShowSetCoating(material, coating, list, CoatingAssemblyOf(material, coating));
    saveSpace(space_);
    // The tree is read again (a coating may have become visible), the material kept.
    const bool filtered = Action(QStringLiteral("ActionFilter"))->isChecked();
    trees_[0]->SetAttached(false);
    trees_[0]->SetAttached(true);
    // Drops the index from before the reread, so that the located node counts as a new one.
    nodes_[0] = QPersistentModelIndex();
    Locate(0, material);
    if (filtered) ApplyFilter();
    // ApplyFilter refreshes by itself; this call covers the case where the filter is off.
    Refresh();
}

void TCoatingLogic::Choose() {
    TAssemblyMember* member = FocusedMember();
    if (!selectMode_ || !member) return;
    // Set before the window closes, so that the caller can read it through Result. An inherited
    // member can be chosen too; its location is then that of the group's assignment.
    result_ = member;
    if (GetFormManager().ChooseLocation(CoatingMemberLocation(member)) && OnClose) OnClose();
}

// Has to run after any change of node, list, row or mode, because the actions do not follow these
// by themselves. The conditions match what the handlers need, such as a material, a coating and a
// list for editing.
void TCoatingLogic::UpdateActionStates() {
    const auto set = [this](const char* name, bool visible, bool enabled) { SetActionState(name, visible, enabled); };
    om::Object* active = activeTree_ == 0 ? Material() : activeTree_ == 1 ? CoatingNode() : nullptr;
    TAssemblyMember* member = FocusedMember();
    set("ActionInform", true, active);
    set("ActionAbility", true, true);
    set("ActionShowInCatalog", true, showInCatalog_ && activeTree_ == 0 && Material());
    set("ActionCollapse", true, activeTree_ >= 0);
    set("ActionEditList", editMode_, Material() && Coating() && CurrentList() && ShowSetCoating);
    set("ActionFilter", editMode_, true);
    set("ActionSetup", editMode_, true);
    set("ActionKinds", true, bool(ShowKinds));
    set("ActionPropDefs", true, bool(ShowPropDefs));
    set("ActionSource", true, member && items_.InheritedAt(focusedRow_));
    set("ActionSelect", selectMode_, member);
    // Reported last, so the window reads states that are all up to date.
    if (OnStateChanged) OnStateChanged();
}

}  // namespace materials
