#include "materials/modules/material/CoatingLogic.h"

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

namespace {

const QString kCoatingSection = QStringLiteral("TfrmMainCoating");
// The help topic of a value edited from the assignment dialog.
constexpr int kCoatingValueHelp = 842;
const QString kSetCoatingSection = QStringLiteral("TfrmSetCoating");

QString defaultListID() { return QString::fromUtf16(kDefaultCoatingListID); }

om::Object* coatingDomain(TCatalogSpace& space) {
    if (TObjectSpace* objectSpace = GetObjectSpace(&space.System()))
        if (om::Object* domain = objectSpace->GetPropDefDomain(3)) return domain;
    const TPropDefDomainFix& fix = kPropDefDomains[3];
    return EnsurePropDefDomain(space.System(), GuidToIdentifier(QString::fromLatin1(fix.Guid)), QString::fromUtf8(fix.Name));
}

// The object's parent groups, nearest first.
std::vector<om::Object*> parentsOf(om::Object* object) {
    std::vector<om::Object*> parents;
    for (om::Object* up = LinkOf(object, u"partOf"); up; up = LinkOf(up, u"partOf")) parents.push_back(up);
    return parents;
}

bool assemblyHasList(TAssembly* assembly, TPropDef* list) {
    if (!assembly || !list) return false;
    for (TAssemblyMember* member : assembly->members())
        if (!member->isDeleted() && member->enumItem() && member->enumItem()->propDef() == list)
            return true;
    return false;
}

void saveSpace(TCatalogSpace& space) {
    if (TUndoManager* undo = space.UndoManager(); undo && undo->InTransaction()) return;
    space.UpdateDatabase();
}

}  // namespace

// ---- shared helpers ----

TPropDef* EnsureDefaultCoatingList(TCatalogSpace& space) {
    ProtectObjectID(defaultListID());
    om::System& system = space.System();
    if (auto* list = ModelCast<TPropDef>(FindObjectByObjectID(system, QStringLiteral("PropDef"), defaultListID())))
        return list;
    TPropDef* list = nullptr;
    space.RunEdit(Tr(QStringLiteral("Свойства покрытий"), kCoatingSection), [&] {
        auto* group = system.create<TPropDefGroup>();
        group->setName(Tr(QStringLiteral("Свойства покрытий"), kCoatingSection));
        group->setPropDefDomainNative(ModelCast<TPropDefDomain>(coatingDomain(space)));
        list = system.create<TPropDef>();
        list->setName(Tr(QStringLiteral("Условия эксплуатации"), kCoatingSection));
        list->setCode(list->name());
        list->setOptions(0);
        list->setPropType(1);
        list->setObjectID(defaultListID());
        list->setPartOf(group);
        for (int n = 1; n <= 8; ++n) {
            auto* item = system.create<TPropDefEnumItem>();
            item->setPropDef(list);
            item->setCode(QStringLiteral("УЭ%1").arg(n));
            item->setItemValue(item->code());
        }
    });
    space.UpdateDatabase();
    return list;
}

std::vector<TExtApp*> CoatingListRegistrations(TCatalogSpace& space) {
    std::vector<TExtApp*> apps;
    for (om::Object* o : space.EvaluateList(QStringLiteral("ExtApp.allInstances->select(options=2)->orderby(name)"), nullptr))
        if (auto* app = ModelCast<TExtApp>(o); app && !app->isDeleted()) apps.push_back(app);
    return apps;
}

TExtApp* RegisterCoatingList(TCatalogSpace& space, TPropDef* list) {
    TExtApp* app = nullptr;
    space.RunEdit(Tr(QStringLiteral("Регистрация списка"), kCoatingSection), [&] {
        app = space.System().create<TExtApp>();
        app->setObjectID(list->objectID());
        app->setName(list->name());
        app->setOptions(2);
    });
    return app;
}

TExtApp* EnsureCoatingExtApp(TCatalogSpace& space) {
    return ModelCast<TExtApp>(om::ocl::RuntimeModel::object(om::ocl::GetCoatingExtApp(space.Interpreter())));
}

TAssembly* CoatingAssemblyOf(om::Object* object, TCoating* coating) {
    auto* holder = ModelCast<TPropHavingObject>(object);
    if (!holder || !coating) return nullptr;
    TExtApp* app = GetCoatingExtApp(coating->objectSystem());
    return app ? FindOrCreateExtAppAssembly(app, holder, coating, false) : nullptr;
}

TAssemblyMember* CoatingItemMember(TAssembly* assembly, TPropDefEnumItem* item) {
    if (!assembly || !item) return nullptr;
    std::vector<TAssemblyMember*> members;
    for (TAssemblyMember* member : assembly->members()) members.push_back(member);
    for (auto it = members.rbegin(); it != members.rend(); ++it)
        if (!(*it)->isDeleted() && !(*it)->refPHO() && (*it)->enumItem() == item) return *it;
    return nullptr;
}

bool IsCoatingAssignedForMaterial(TCoating* coating, const QString& materialKey, const QString& propDefKey) {
    if (!coating || materialKey.isEmpty() || propDefKey.isEmpty()) return false;
    const TCursorScope cursor;
    try {
        om::System& system = coating->objectSystem();
        om::Object* object = FindObjectByKey(system, QStringLiteral("Material"), materialKey);
        if (!object) object = FindObjectByKey(system, QStringLiteral("MaterialGroup"), materialKey);
        auto* list = ModelCast<TPropDef>(FindObjectByKey(system, QStringLiteral("PropDef"), propDefKey));
        if (!object || !list) return false;
        if (assemblyHasList(CoatingAssemblyOf(object, coating), list)) return true;
        for (om::Object* group : parentsOf(object))
            if (assemblyHasList(CoatingAssemblyOf(group, coating), list)) return true;
    } catch (...) {
    }
    return false;
}

// ---- numbers ----

const QRegularExpression& CoatingNumberPattern() {
    static const QString number = QStringLiteral("-?[0-9]+([.,][0-9]+)?([eE][-+]?[0-9]+([.,][0-9]+)?)?");
    static const QRegularExpression pattern(QStringLiteral("^%1( - %1)?$").arg(number));
    return pattern;
}

bool ParseCoatingNumber(const QString& text, TCoatingNumber& number) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 254) return false;
    const qsizetype cut = trimmed.indexOf(QStringLiteral(" - "));
    TCoatingNumber read;
    if (cut < 0) {
        if (!TryParseFloat(trimmed, read.Low)) return false;
        read.High = read.Low;
    } else {
        read.Range = true;
        if (!TryParseFloat(trimmed.left(cut), read.Low) || !TryParseFloat(trimmed.mid(cut + 3), read.High)) return false;
        if (!(read.Low < read.High)) return false;
    }
    number = read;
    return true;
}

QString FormatCoatingNumber(const TCoatingNumber& number, const QString& decimalSeparator) {
    const auto one = [&](double value) {
        QString text = FormatFloatValue(value);
        if (decimalSeparator.size() == 1)
            for (QChar& c : text)
                if (c == u'.' || c == u',') c = decimalSeparator.front();
        return text;
    };
    return number.Range ? one(number.Low) + QStringLiteral(" - ") + one(number.High) : one(number.Low);
}

TPropValueRec CoatingRecord(const TCoatingNumber& number, TMeasurementUnit* unit) {
    TPropValueRec record;
    record.FormatType = number.Range ? 2 : 1;
    record.Origin = record.MinValue = number.Low;
    record.MaxValue = number.High;
    record.MUnit = unit;
    record.Scale = unit ? 0 : 1;
    return record;
}

bool CoatingCellText(const QString& typed, const QString& decimalSeparator, QString& shown) {
    const QString trimmed = typed.trimmed();
    TCoatingNumber number;
    if (!CoatingNumberPattern().match(trimmed).hasMatch() || !ParseCoatingNumber(trimmed, number)) return false;
    shown = FormatCoatingNumber(number, decimalSeparator);
    TCoatingNumber back;
    if (!ParseCoatingNumber(shown, back) || back.Range != number.Range) shown = trimmed;
    return true;
}

// ---- TCoatingItemsModel ----

void TCoatingItemsModel::SetMembers(std::vector<std::pair<TAssemblyMember*, int>> members) {
    beginResetModel();
    members_ = std::move(members);
    endResetModel();
}

TAssemblyMember* TCoatingItemsModel::MemberAt(int row) const {
    TPropDefEnumItem* item = RowAt(row);
    if (!item) return nullptr;
    for (const auto& [member, tag] : members_)
        if (!member->isDeleted() && member->enumItem() == item) return member;
    return nullptr;
}

bool TCoatingItemsModel::InheritedAt(int row) const {
    TPropDefEnumItem* item = RowAt(row);
    for (const auto& [member, tag] : members_)
        if (item && !member->isDeleted() && member->enumItem() == item) return tag == kCoatingInheritedTag;
    return false;
}

QVariant TCoatingItemsModel::data(const QModelIndex& index, int role) const {
    TPropDefEnumItem* item = RowAt(index.row());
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
    const QString visible = filtered ? QStringLiteral("->select(visibleForMaterial)") : QString();
    TTreeDescription t;
    t.Name = QStringLiteral("btvCoating");
    t.Kind = kCoatingTreeKind;
    t.RootExpression = filtered ? QStringLiteral("CoatingGroup.allInstances->select((partOf=nil) and visibleForMaterial)->orderby(name)")
                                : QStringLiteral("CoatingGroup.allInstances->select(partOf=nil)->orderby(name)");
    TNodeDescription group;
    group.Name = group.ContextClass = QStringLiteral("CoatingGroup");
    TTreePart groups;
    groups.Expression = QStringLiteral("parts->filterOnType(CoatingGroup)%1->orderby(name)").arg(visible);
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
    SetTrees(std::make_unique<TCatalogTreeModel>(space, ModuleMaterialTreeDescription(QStringLiteral("btvMaterial")), this),
             std::make_unique<TCatalogTreeModel>(space, CoatingTreeDescription(true), this));
    Make("ActionInform", QStringLiteral("Подробнее ..."), QStringLiteral("F3"));
    Make("ActionCollapse", QStringLiteral("Свернуть дерево"), QStringLiteral("F5"));
    Make("ActionShowInCatalog", QStringLiteral("Показать в справочнике"), QStringLiteral("Alt+F"));
    Make("ActionEditList", QStringLiteral("Редактировать список..."), QStringLiteral("F4"));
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
        ReplaceCoatingTree();
        Refresh();
    });
    On("ActionPropDefs", [this] {
        if (ShowPropDefs) ShowPropDefs(editMode_);
        if (editMode_) {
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
        if (TAssemblyMember* member = FocusedMember(); member && items_.InheritedAt(focusedRow_))
            if (om::Object* group = member->propHavingObjectForCoating()) InformObjectByClass(group);
    });
    On("ActionSelect", [this] { Choose(); });
    FollowAbilitySwitch();
    WatchDeletions([this](om::Object* object) {
        if (object == startMaterial_) startMaterial_ = nullptr;
        if (object == startCoating_) startCoating_ = nullptr;
        if (object == startList_) startList_ = nullptr;
        if (object == startMember_) startMember_ = nullptr;
        if (object == result_) result_ = nullptr;
        if (auto* list = ModelCast<TPropDef>(object)) std::erase(lists_, list);
    });
}

void TCoatingLogic::Bind() {
    EnsureDefaultCoatingList(space_);
    FillLists();
}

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
        if (IsTypeOf(object, u"Material") || IsTypeOf(object, u"MaterialGroup")) startMaterial_ = object;
        else if (IsTypeOf(object, u"Coating")) startCoating_ = object;
        else if (auto* list = ModelCast<TPropDef>(object)) startList_ = list;
        else if (auto* member = ModelCast<TAssemblyMember>(object)) startMember_ = member;
    }
}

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
    for (TAssembly* assembly : app->assembly())
        if (!assembly->isDeleted() && assembly->members().Count() == 2) empty.push_back(assembly);
    if (empty.empty()) return;
    space_.RunEdit(Tr(QStringLiteral("Удаление пустых назначений"), kCoatingSection), [&] {
        for (TAssembly* assembly : empty)
            if (!assembly->isDeleted()) assembly->deleteObject();
    });
    saveSpace(space_);
}

void TCoatingLogic::FormShow() {
    activeTree_ = 0;
    DropEmptyAssemblies();
    FillLists();
    if (TUserConfig* config = CurrentUserConfig(space_.System()))
        Action(QStringLiteral("ActionAbility"))->setChecked(config->abilityChecked());
    if (startList_) {
        auto it = std::find(lists_.begin(), lists_.end(), startList_);
        if (it == lists_.end()) {
            RegisterCoatingList(space_, startList_);
            FillLists();
            it = std::find(lists_.begin(), lists_.end(), startList_);
        }
        if (it != lists_.end()) SetList(int(it - lists_.begin()));
    }
    if (startMember_ && !startMaterial_) {
        startMaterial_ = startMember_->propHavingObjectForCoating();
        if (TAssembly* assembly = startMember_->assembly()) startCoating_ = assembly->coating();
    }
    if (om::Object* material = startMaterial_; material && !Locate(0, material))
        ShowNotFoundReasons(*material, {nfrAbility, nfrCategories});
    ApplyFilter();
    if (om::Object* coating = startCoating_) Locate(1, coating);
    Refresh();
    if (TAssemblyMember* member = startMember_) {
        for (int row = 0; row < items_.rowCount(); ++row)
            if (items_.MemberAt(row) == member) {
                SetFocusedRow(row);
                if (OnFocusRow) OnFocusRow(row);
            }
    }
    startMaterial_ = startCoating_ = nullptr;
    startList_ = nullptr;
    startMember_ = nullptr;
    UpdateActionStates();
}

void TCoatingLogic::FormClose() { saveSpace(space_); }

void TCoatingLogic::FillLists() {
    TPropDef* kept = CurrentList();
    const QString keptID = kept ? kept->objectID() : defaultListID();
    lists_.clear();
    bool defaultRegistered = false;
    std::vector<TExtApp*> registrations = CoatingListRegistrations(space_);
    std::vector<TExtApp*> orphans;
    std::vector<std::pair<TExtApp*, QString>> renames;
    for (TExtApp* app : registrations) {
        auto* list = ModelCast<TPropDef>(FindObjectByKey(space_.System(), QStringLiteral("PropDef"), app->objectID()));
        if (!list || list->isDeleted()) {
            orphans.push_back(app);
            continue;
        }
        lists_.push_back(list);
        if (list->objectID() == defaultListID()) defaultRegistered = true;
        if (app->name().compare(list->name(), Qt::CaseInsensitive) != 0) renames.emplace_back(app, list->name());
    }
    if (!orphans.empty() || !renames.empty())
        space_.RunEdit(Tr(QStringLiteral("Списки покрытий"), kCoatingSection), [&] {
            for (TExtApp* app : orphans) app->deleteObject();
            for (auto& [app, name] : renames) app->setName(name);
        });
    if (!defaultRegistered)
        if (auto* list = ModelCast<TPropDef>(FindObjectByObjectID(space_.System(), QStringLiteral("PropDef"), defaultListID()))) {
            RegisterCoatingList(space_, list);
            lists_.push_back(list);
        }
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
    if (nodes_[0] == node) return;
    nodes_[0] = node;
    if (Action(QStringLiteral("ActionFilter"))->isChecked()) ApplyFilter();
    else Refresh();
}

void TCoatingLogic::SetCoatingNode(const QModelIndex& node) {
    if (nodes_[1] == node) return;
    nodes_[1] = node;
    Refresh();
}

TCoating* TCoatingLogic::Coating() const { return ModelCast<TCoating>(CoatingNode()); }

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
        if (TAssembly* own = CoatingAssemblyOf(material, coating))
            for (TAssemblyMember* member : own->members()) members.emplace_back(member, 0);
        for (om::Object* group : parentsOf(material))
            if (TAssembly* inherited = CoatingAssemblyOf(group, coating))
                for (TAssemblyMember* member : inherited->members()) members.emplace_back(member, kCoatingInheritedTag);
    }
    for (auto& [member, tag] : members) member->tag = tag;
    std::vector<TPropDefEnumItem*> rows;
    if (TPropDef* list = CurrentList(); list && material && coating)
        for (TPropDefEnumItem* item : list->itemsOrdered()) rows.push_back(item);
    items_.SetRows(std::move(rows));
    items_.SetMembers(std::move(members));
    if (focusedRow_ >= items_.rowCount()) focusedRow_ = -1;
    if (focusedRow_ < 0 && items_.rowCount() > 0) focusedRow_ = 0;
    if (OnFocusRow) OnFocusRow(focusedRow_);
    SetFocusedRow(focusedRow_);
}

void TCoatingLogic::ReplaceCoatingTree() {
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
            config->setFilterObjectID(Material() ? TextOf(Material(), u"objectID") : QString());
            if (TPropDef* list = CurrentList()) config->setFilterPropDefID(list->objectID());
        } else {
            config->setFilterObjectID(QString());
        }
        config->setFilterObjectOn(on);
    }
    ReplaceCoatingTree();
    Refresh();
}

void TCoatingLogic::SetEditMode(bool on) {
    TModuleLogic::SetEditMode(on);
    if (!editMode_ && !Action(QStringLiteral("ActionFilter"))->isChecked()) {
        Action(QStringLiteral("ActionFilter"))->setChecked(true);
        ApplyFilter();
        UpdateActionStates();
    }
}

bool TCoatingLogic::FastFind(TlxSearchBoxController& controller, TlxButtonType button) {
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
    if (!Action(QStringLiteral("ActionEditList"))->isEnabled()) return;
    om::Object* material = Material();
    TCoating* coating = Coating();
    TPropDef* list = CurrentList();
    if (!material || !coating || !list || !ShowSetCoating) return;
    ShowSetCoating(material, coating, list, CoatingAssemblyOf(material, coating));
    saveSpace(space_);
    // The tree is read again (a coating may have become visible), the material kept.
    const bool filtered = Action(QStringLiteral("ActionFilter"))->isChecked();
    trees_[0]->SetAttached(false);
    trees_[0]->SetAttached(true);
    nodes_[0] = QPersistentModelIndex();
    Locate(0, material);
    if (filtered) ApplyFilter();
    Refresh();
}

void TCoatingLogic::Choose() {
    TAssemblyMember* member = FocusedMember();
    if (!selectMode_ || !member) return;
    result_ = member;
    if (GetFormManager().ChooseLocation(CoatingMemberLocation(member)) && OnClose) OnClose();
}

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
    if (OnStateChanged) OnStateChanged();
}

// ---- TSetCoatingLogic ----

TSetCoatingLogic::TSetCoatingLogic(TCatalogSpace& space, om::Object* material, TCoating* coating, TPropDef* list,
                                   TAssembly* assembly, QObject* parent)
    : QAbstractTableModel(parent), space_(space), material_(material), coating_(coating), list_(list), assembly_(assembly) {}

TSetCoatingLogic::~TSetCoatingLogic() {
    // A dialog destroyed without closing leaves nothing half-done.
    if (undoStarted_ && !closed_)
        if (TUndoManager* undo = space_.UndoManager()) undo->RollBack();
}

bool TSetCoatingLogic::Open() {
    if (!material_ || !coating_ || !list_) return false;
    TDesignationPattern* pattern = coating_->designationPattern();
    if (!pattern) {
        ShowInfoMessage(Tr(QStringLiteral("Шаблон обозначения покрытия не существует."), kSetCoatingSection));
        return false;
    }
    beginResetModel();
    std::set<TPropDef*> seen;
    for (TFieldDef* field : pattern->fieldDefOrdered()) {
        if (field->fieldType() != 1 || !field->propDef() || seen.contains(field->propDef())) continue;
        TPropDef* definition = field->propDef();
        seen.insert(definition);
        TColumn column;
        column.Definition = definition;
        column.Type = definition->propType();
        column.Unit = field->measurementUnit();
        column.DecimalSeparator = field->decimalSeparator();
        const QString shortName = GetFieldDefShortName(field);
        column.Caption = column.Unit && !column.Unit->designation().isEmpty()
                             ? QStringLiteral("%1 (%2)").arg(shortName, column.Unit->designation())
                             : shortName;
        if (column.Type == 1) {
            column.Items << QString();
            for (TPropDefEnumItem* item : definition->items()) column.Items << item->itemValue();
        }
        columns_.push_back(column);
    }
    if (TUndoManager* undo = space_.UndoManager()) {
        undo->Start(Tr(QStringLiteral("Назначение покрытия"), kSetCoatingSection));
        undoStarted_ = true;
    }
    // The rows in the module grid's order (a list read back from the database keeps no order of its own).
    for (TPropDefEnumItem* item : list_->itemsOrdered()) {
        TRow row;
        row.Item = item;
        row.State = csInherited;
        row.Texts.assign(columns_.size(), QString());
        row.Values.assign(columns_.size(), nullptr);
        if (TAssemblyMember* own = CoatingItemMember(assembly_, item)) {
            row.Own = own;
            row.State = csOwn;
        }
        row.Parent = ParentMemberOf(item);
        if (!row.Parent && !row.Own) row.State = csNone;
        if (row.Own) Fill(row, row.Own, true);
        else if (row.Parent) Fill(row, row.Parent, false);
        rows_.push_back(std::move(row));
    }
    endResetModel();
    shownSum_ = CheckSum();
    return true;
}

TAssemblyMember* TSetCoatingLogic::ParentMemberOf(TPropDefEnumItem* item) const {
    for (om::Object* group : parentsOf(material_))
        if (TAssemblyMember* member = CoatingItemMember(CoatingAssemblyOf(group, coating_), item)) return member;
    return nullptr;
}

QString TSetCoatingLogic::TextOfValue(const TColumn& column, TPropValue* value) const {
    if (!value) return {};
    if (value->formatType() != 1 && value->formatType() != 2) return value->format();
    if (!column.Unit) return value->format();
    TCoatingNumber number;
    number.Range = value->formatType() == 2;
    number.Low = column.Unit->FromBasicUnit(number.Range ? value->bu_Min() : value->bu_Origin());
    number.High = column.Unit->FromBasicUnit(value->bu_Max());
    return FormatCoatingNumber(number, column.DecimalSeparator);
}

void TSetCoatingLogic::Fill(TRow& row, TAssemblyMember* member, bool own) {
    for (size_t c = 0; c < columns_.size(); ++c) {
        row.Values[c] = nullptr;
        TPropValue* value = member ? FindPropValue(member, columns_[c].Definition, QString()) : nullptr;
        if (value && value->propHavingObject() != member) value = nullptr;
        row.Texts[c] = TextOfValue(columns_[c], value);
        if (own) row.Values[c] = value;
    }
}

QString TSetCoatingLogic::StatusText() const {
    return Tr(QStringLiteral("Материал: "), kSetCoatingSection) + TextOf(material_, u"displayValue");
}

QString TSetCoatingLogic::CoatingName() const { return coating_ ? coating_->name() : QString(); }

QString TSetCoatingLogic::PatternSchema() const {
    return coating_ && coating_->designationPattern() ? GetDesignationSchema(coating_->designationPattern()) : QString();
}

TAssembly* TSetCoatingLogic::EnsureAssembly() {
    if (assembly_ && !assembly_->isDeleted()) return assembly_;
    assembly_ = FindOrCreateExtAppAssembly(EnsureCoatingExtApp(space_), ModelCast<TPropHavingObject>(material_),
                                           coating_, true);
    return assembly_;
}

TAssemblyMember* TSetCoatingLogic::EnsureOwnMember(TRow& row) {
    if (row.Own && !row.Own->isDeleted()) return row.Own;
    auto* member = space_.System().create<TAssemblyMember>();
    member->setAssembly(EnsureAssembly());
    member->setEnumItem(row.Item);
    row.Own = member;
    return member;
}

bool TSetCoatingLogic::WriteValue(TPropValue* value, const TColumn& column, const QString& text) {
    const QString trimmed = text.trimmed();
    value->setPropDef(column.Definition);
    if (column.Type == 1) {
        // The item is looked up with the text as a variable: an apostrophe in it is just a character.
        om::Object* item = TCatalogSpace::ObjectOf(space_.Evaluate(QStringLiteral("items->select(itemValue=varText)->first"),
                                                                  column.Definition,
                                                                  {{QStringLiteral("varText"), om::ocl::Value(trimmed)}}));
        value->setEnumItem(ModelCast<TPropDefEnumItem>(item));
        value->setFormatType(5);
        return true;
    }
    if (column.Type == 2) {
        value->setTextValue(trimmed);
        value->setFormatType(4);
        return true;
    }
    TCoatingNumber number;
    if (!ParseCoatingNumber(trimmed, number)) return false;
    const TPropValueRec record = CoatingRecord(number, column.Unit);
    // A number the value cannot store in its basic unit is refused as one that does not read.
    if (UnstorableNumber(record) != TRecordNumber::None) return false;
    const TStoredNumbers stored = StoredNumbersOf(record);
    value->setFormatType(record.FormatType);
    value->setBu_Origin(stored.Origin);
    value->setBu_Min(stored.Min);
    value->setBu_Max(stored.Max);
    return true;
}

TPropValue* TSetCoatingLogic::NewValue(TAssemblyMember* member, const TColumn& column) {
    auto* value = space_.System().create<TPropValue>();
    value->setPropHavingObject(member);
    value->setPropDef(column.Definition);
    return value;
}

bool TSetCoatingLogic::SetCellText(int row, int column, const QString& text) {
    const int c = column - 3;
    if (row < 0 || row >= int(rows_.size()) || c < 0 || c >= int(columns_.size())) return false;
    TRow& r = rows_[size_t(row)];
    const TColumn& col = columns_[size_t(c)];
    QString shown = text.trimmed();
    // A number the value could not store in its basic unit (1e308 of a unit a thousand times the basic one) is
    // refused as one that does not read.
    const auto storable = [&col](const QString& cell) {
        TCoatingNumber number;
        return ParseCoatingNumber(cell, number) && UnstorableNumber(CoatingRecord(number, col.Unit)) == TRecordNumber::None;
    };
    if (col.Type == 0 && !shown.isEmpty() && (!CoatingCellText(text, col.DecimalSeparator, shown) || !storable(text))) {
        ShowErrorMessage(Tr(QStringLiteral("\"%1\" - Недопустимое значение свойства %2"), kSetCoatingSection).arg(text, col.Caption));
        return false;
    }
    if (r.State != csOwn) {
        // An inherited row becomes the object's own: its values are copied, its own values not yet made.
        std::fill(r.Values.begin(), r.Values.end(), nullptr);
        if (r.Own) Fill(r, r.Own, true);
    }
    r.Texts[size_t(c)] = shown;
    r.State = csOwn;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    UpdateOk();
    return true;
}

void TSetCoatingLogic::SetTyping(int row, const QString& text) {
    typingRow_ = row;
    typingText_ = text;
    UpdateOk();
}

void TSetCoatingLogic::EndTyping() {
    typingRow_ = -1;
    typingText_.clear();
    UpdateOk();
}

bool TSetCoatingLogic::OkEnabled() const {
    if (typingRow_ < 0 || typingRow_ >= int(rows_.size())) return true;
    return rows_[size_t(typingRow_)].State == csOwn || typingText_.trimmed().isEmpty();
}

void TSetCoatingLogic::UpdateOk() {
    const bool enabled = OkEnabled();
    if (enabled == okEnabled_) return;
    okEnabled_ = enabled;
    emit OkEnabledChanged(enabled);
}

void TSetCoatingLogic::SetChecked(int row, bool checked) {
    if (row < 0 || row >= int(rows_.size())) return;
    TRow& r = rows_[size_t(row)];
    if (r.State == csInherited) return;
    if (checked) {
        r.State = csOwn;
    } else if (r.State == csOwn) {
        TAssemblyMember* parent = r.Parent ? r.Parent : ParentMemberOf(r.Item);
        Fill(r, parent, false);
        r.Parent = parent;
        r.State = parent ? csInherited : csNone;
    }
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    UpdateOk();
}

void TSetCoatingLogic::EditNumber(int row, int column) {
    const int c = column - 3;
    if (!HasValueDialog(space_) || row < 0 || row >= int(rows_.size()) || c < 0 || c >= int(columns_.size()) || columns_[size_t(c)].Type != 0)
        return;
    TRow& r = rows_[size_t(row)];
    const TColumn& col = columns_[size_t(c)];
    TPropValue* value = r.State == csOwn ? r.Values[size_t(c)] : nullptr;
    const bool made = !value;
    if (made) {
        TAssemblyMember* member = EnsureOwnMember(r);
        value = NewValue(member, col);
        // A row taken over from a group keeps what it showed.
        if (r.State != csOwn)
            for (size_t k = 0; k < columns_.size(); ++k) r.Values[k] = nullptr;
    }
    const QString text = r.Texts[size_t(c)].trimmed();
    if (!WriteValue(value, col, text.isEmpty() ? QStringLiteral("0") : text)) WriteValue(value, col, QStringLiteral("0"));
    TPropValue* edited = ExecuteValueDialog(space_, 1, value, r.Own, 5, col.Unit, kCoatingValueHelp);
    if (!edited) {
        if (made && !value->isDeleted()) value->deleteObject();
        return;
    }
    if (edited->format().isEmpty()) {
        edited->deleteObject();
        r.Values[size_t(c)] = nullptr;
        r.Texts[size_t(c)].clear();
    } else {
        r.Values[size_t(c)] = edited;
        r.Texts[size_t(c)] = TextOfValue(col, edited);
    }
    r.State = csOwn;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    UpdateOk();
}

void TSetCoatingLogic::Accept() {
    for (TRow& row : rows_) {
        if (row.State != csOwn) {
            if (row.Own && !row.Own->isDeleted()) row.Own->deleteObject();
            row.Own = nullptr;
            std::fill(row.Values.begin(), row.Values.end(), nullptr);
            continue;
        }
        TAssemblyMember* member = EnsureOwnMember(row);
        for (size_t c = columns_.size(); c-- > 0;) {
            const QString text = row.Texts[c].trimmed();
            TPropValue*& value = row.Values[c];
            if (value && value->isDeleted()) value = nullptr;
            if (!value) value = FindPropValue(member, columns_[c].Definition, QString());
            if (value && value->propHavingObject() != member) value = nullptr;
            if (value) {
                if (text.isEmpty()) {
                    value->deleteObject();
                    value = nullptr;
                } else if (!WriteValue(value, columns_[c], text)) {
                    value->deleteObject();
                    value = nullptr;
                }
            } else if (!text.isEmpty()) {
                value = NewValue(member, columns_[c]);
                if (!WriteValue(value, columns_[c], text)) {
                    value->deleteObject();
                    value = nullptr;
                }
            }
        }
    }
    if (columns_.empty())
        for (TRow& row : rows_)
            if (row.State == csOwn) EnsureOwnMember(row);
    if (assembly_ && !assembly_->isDeleted() && assembly_->members().Count() <= 2) assembly_->deleteObject();
    closed_ = true;
    if (undoStarted_)
        if (TUndoManager* undo = space_.UndoManager()) undo->Commit();
}

bool TSetCoatingLogic::Changed() const {
    TUndoManager* undo = space_.UndoManager();
    return (undo && undo->GetDirtyCount() > 0) || CheckSum() != shownSum_;
}

bool TSetCoatingLogic::Cancel() {
    if (closed_) return true;
    if (Changed() && !AskYesNo(Tr(QStringLiteral("Отказываетесь от внесенных изменений?"), kSetCoatingSection))) return false;
    closed_ = true;
    if (undoStarted_)
        if (TUndoManager* undo = space_.UndoManager()) undo->RollBack();
    return true;
}

QByteArray TSetCoatingLogic::CheckSum() const {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const TRow& row : rows_) {
        hash.addData(QByteArray::number(row.State));
        for (const QString& text : row.Texts) hash.addData((text + u'\x1f').toUtf8());
    }
    return hash.result();
}

void TSetCoatingLogic::InformSource(int row) {
    if (row < 0 || row >= int(rows_.size()) || rows_[size_t(row)].State != csInherited) return;
    if (TAssemblyMember* parent = rows_[size_t(row)].Parent)
        if (om::Object* group = parent->propHavingObjectForCoating()) InformObjectByClass(group);
}

void TSetCoatingLogic::InformCoating() {
    if (coating_) InformObjectByClass(coating_);
}

int TSetCoatingLogic::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }
int TSetCoatingLogic::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3 + int(columns_.size()); }

QVariant TSetCoatingLogic::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    const TRow& row = rows_[size_t(index.row())];
    const int column = index.column();
    if (column == 0 && role == Qt::CheckStateRole)
        return row.State == csOwn ? Qt::Checked : row.State == csInherited ? Qt::PartiallyChecked : Qt::Unchecked;
    if (column == 1 && role == Qt::DecorationRole && row.State == csInherited) return QIcon(CommonImage(20));
    if (column == 1 && role == Qt::ToolTipRole && row.State == csInherited)
        return Tr(QStringLiteral("Информация об источнике..."), kSetCoatingSection);
    if (column == 2 && role == Qt::DisplayRole) return row.Item ? row.Item->itemValue() : QString();
    if (column >= 3 && (role == Qt::DisplayRole || role == Qt::EditRole)) return row.Texts[size_t(column - 3)];
    if (role == Qt::ForegroundRole && row.State == csInherited) return QColor(Qt::darkGray);
    return {};
}

bool TSetCoatingLogic::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid()) return false;
    if (index.column() == 0 && role == Qt::CheckStateRole) {
        SetChecked(index.row(), value.toInt() == Qt::Checked);
        return true;
    }
    if (index.column() >= 3 && role == Qt::EditRole) return SetCellText(index.row(), index.column(), value.toString());
    return false;
}

Qt::ItemFlags TSetCoatingLogic::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
    if (index.column() >= 3 && index.column() - 3 < int(columns_.size()) && columns_[size_t(index.column() - 3)].Type <= 2)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TSetCoatingLogic::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section == 2) return list_ ? list_->name() : QString();
    if (section >= 3 && section - 3 < int(columns_.size())) return columns_[size_t(section - 3)].Caption;
    return {};
}

}  // namespace materials
