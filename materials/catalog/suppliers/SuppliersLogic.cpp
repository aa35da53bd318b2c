/*
 * Drives the window of manufacturers and suppliers: it keeps what is selected in the supplier tree
 * and on the two tabs of linked materials and sortament instances, and turns commands into model
 * edits. The window reports focus, tab, row and node changes through the setters; these store the
 * state, work out the shown object and the commentary, then recompute the action states, and the
 * window hears back through the On... callbacks. A change of supplier rereads both lists and
 * rebuilds both trees, which drops the old rows and nodes. Commands that edit the model need edit
 * mode, and an edited commentary is saved before its link object is replaced.
 */
#include "materials/catalog/suppliers/SuppliersLogic.h"

#include "materials/catalog/core/ActionBinding.h"
#include "materials/catalog/search/AnalogSearch.h"
#include "materials/catalog/search/FastFind.h"
#include "materials/catalog/wizards/MaterialSelect.h"
#include "materials/catalog/wizards/SortamentExSelect.h"
#include "materials/catalog/wizards/SupplierWizard.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/DeletionServices.h"

#include <QKeySequence>

#include <algorithm>
#include <unordered_set>

namespace materials {

namespace {

// A sortament-material pair stands for its material; anything else for itself.
om::Object* MaterialOfPair(om::Object* o) { return IsKindOf(o, u"SortamentMaterial") ? LinkOf(o, u"material") : o; }

const QString kSuppliersSection = QStringLiteral("TfrmSuppliers");
// Role under which an item keeps its model object as a number; SuppliersItem writes it,
// ObjectOfItem and ItemOf read it.
constexpr int kObjectRole = Qt::UserRole + 1;

// Builds one read-only tree row. The pointer is stored as a plain number, so ItemOf can match it
// by value; the row does not own the object, and the deletion listener has to take the row away
// when the object goes.
QStandardItem* SuppliersItem(om::Object* object, const QString& text) {
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    item->setData(QVariant::fromValue(quintptr(object)), kObjectRole);
    item->setIcon(ObjectClassIcon(object));
    return item;
}

// Sorts objects by the text of a model expression.
void SortByText(TCatalogSpace& space, std::vector<om::Object*>& list, const QString& expression) {
    // The expression is evaluated once per object instead of in every comparison. Upper-casing the
    // keys makes the order ignore case, and the stable sort leaves objects with equal text in the
    // order they came.
    std::vector<std::pair<QString, om::Object*>> keyed;
    for (om::Object* o : list) keyed.emplace_back(space.EvaluateText(expression, o).toUpper(), o);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < list.size(); ++i) list[i] = keyed[i].second;
}

}  // namespace

// The order in the body matters: the actions must exist before UpdateActionStates looks them up,
// and the listener works on members that are already built.
TSuppliersLogic::TSuppliersLogic(TCatalogSpace& space, QObject* parent)
    : QObject(parent),
      space_(space),
      suppliers_(std::make_unique<TCatalogTreeModel>(space, SupplierTreeDescription(), this)),
      materialList_(space, QStringLiteral("material->select(visible)->orderby(name)")),
      instanceList_(space, QStringLiteral("sortamentEx->select(visible)->orderby(name)")),
      properties_(space, QStringLiteral("inhPropValue->orderby(propDef.name)")) {
    materialList_.SetColumns({TListColumnDef{Tr(QStringLiteral("Наименование"), kSuppliersSection),
                                             QStringLiteral("name"), {}, {}, {}}});
    instanceList_.SetColumns({TListColumnDef{Tr(QStringLiteral("Наименование"), kSuppliersSection),
                                             QStringLiteral("name"), {}, {}, {}}});
    properties_.SetColumns(PropertyValueColumns(QStringLiteral("Свойство")));
    MakeActions();
    // A deleted object leaves what the window holds of it before it may be freed.
    deletionListener_ = space_.AddDeletionListener([this](om::Object* object) {
        if (shown_ == object) shown_ = nullptr;
        if (commentary_ == object) commentary_ = nullptr;
        // ItemOf gives one match at a time and removing a row takes its subtree along and shifts
        // its neighbours, so the search starts afresh after each removal until the object has no
        // row left in either tree.
        for (QStandardItemModel* tree : {&materialTree_, &instanceTree_})
            for (QModelIndex at = ItemOf(*tree, object); at.isValid(); at = ItemOf(*tree, object))
                tree->removeRow(at.row(), at.parent());
    });
    UpdateActionStates();
}

// The listener captures this, so it has to be withdrawn before the members it touches are
// destroyed.
TSuppliersLogic::~TSuppliersLogic() { space_.RemoveDeletionListener(deletionListener_); }

// Creates an action owned by this object and files it in actions_ under its object name, the key
// by which the rest of the class finds it. No handler is attached here; an action left without one
// stays disabled wherever UpdateActionStates decides its state.
QAction* TSuppliersLogic::Make(const char* name, const QString& caption, const QString& shortcut, bool checkable) {
    auto* action = new QAction(Tr(caption, kSuppliersSection), this);
    action->setObjectName(QString::fromLatin1(name));
    // The tooltip is the caption without the ampersand that marks the mnemonic.
    action->setToolTip(QString(action->text()).remove(u'&'));
    if (!shortcut.isEmpty()) action->setShortcut(QKeySequence(shortcut));
    action->setCheckable(checkable);
    actions_.insert(action->objectName(), action);
    return action;
}

// F3, F5 and F6 are each given to several actions. The action states depend on the focused part of
// the window, so that no two enabled actions compete for the same key; keep this in mind when
// adding a shortcut or loosening a condition.
void TSuppliersLogic::MakeActions() {
    BindAction(Make("ActionNewGroup", QStringLiteral("Новая группа..."), QStringLiteral("Ctrl+Ins")), this,
               [this] { NewGroup(); });
    BindAction(Make("ActionAddSupplier", QStringLiteral("Новый производитель/поставщик..."), QStringLiteral("Ins")),
               this, [this] { NewSupplier(); });
    BindAction(Make("ActionUpdateSupplier", QStringLiteral("Изменить..."), QStringLiteral("F4")), this,
               [this] { UpdateSupplier(); });
    BindAction(Make("ActionDelSupplier", QStringLiteral("Удалить"), QStringLiteral("Del")), this,
               [this] { DeleteSupplier(); });
    BindAction(Make("ActionInformSupplier", QStringLiteral("Подробнее..."), QStringLiteral("F3")), this,
               [this] { InformSupplier(); });
    BindAction(Make("ActionCollapse", QStringLiteral("Свернуть дерево"), QStringLiteral("F5")), this, [this] {
        // The value -1 stands for the supplier tree; the tabs' own collapse commands pass
        // stMaterials or stInstances instead.
        if (OnClearSelection) OnClearSelection(-1);
    });
    Make("ActionExpand", QStringLiteral("Развернуть дерево"), QStringLiteral("F6"));
    BindAction(Make("ActionInformMaterial", QStringLiteral("Подробнее..."), QStringLiteral("F3")), this,
               [this] { InformEntry(stMaterials); });
    BindAction(Make("ActionMaterialFind", QStringLiteral("Показать объект в справочнике")), this,
               [this] { FindEntry(stMaterials); });
    BindToggle(Make("ActionMaterialsAsTree", QStringLiteral("В виде дерева"), {}, true), this,
               [this](bool on) { SetAsTree(stMaterials, on); });
    BindAction(Make("ActionCollapseMatTree", QStringLiteral("Свернуть дерево"), QStringLiteral("F5")), this,
               [this] { if (OnClearSelection) OnClearSelection(stMaterials); });
    // No handler is bound here. Until one is attached, the HasActionHandler test in
    // UpdateActionStates keeps the command disabled even when the tree page is shown and filled.
    Make("ActionExpandMatTree", QStringLiteral("Развернуть дерево"), QStringLiteral("F6"));
    BindAction(Make("ActionAddMaterial", QStringLiteral("Связать с материалом...")), this, [this] { LinkMaterials(); });
    BindAction(Make("ActionDelMaterial", QStringLiteral("Удалить связь")), this, [this] { Unlink(stMaterials); });
    BindAction(Make("ActionInformSortamentEx", QStringLiteral("Подробнее...."), QStringLiteral("F3")), this,
               [this] { InformEntry(stInstances); });
    BindAction(Make("ActionSortamentExFind", QStringLiteral("Показать объект в справочнике")), this,
               [this] { FindEntry(stInstances); });
    BindToggle(Make("ActionSortExsAsTree", QStringLiteral("В виде дерева"), {}, true), this,
               [this](bool on) { SetAsTree(stInstances, on); });
    BindAction(Make("ActionCollapseSortTree", QStringLiteral("Свернуть дерево"), QStringLiteral("F5")), this,
               [this] { if (OnClearSelection) OnClearSelection(stInstances); });
    Make("ActionExpandSortTree", QStringLiteral("Развернуть дерево"), QStringLiteral("F6"));
    BindAction(Make("ActionAddSortEx", QStringLiteral("Связать с экземпляром сортамента...")), this,
               [this] { LinkInstances(); });
    BindAction(Make("ActionDelSortEx", QStringLiteral("Удалить связь")), this, [this] { Unlink(stInstances); });
    QAction* editMode = Make("ActionEditMode", QStringLiteral("Режим редактирования"), {}, true);
    // A click flips the check before the handler runs, so the check is first put back and
    // SetEditMode then sets it only if the switch is accepted. For example, a click in read mode
    // arrives with checked true, the action returns to unchecked, and it stays so if write access
    // is refused.
    BindAction(editMode, this, [this, editMode](bool checked) {
        editMode->setChecked(!checked);
        SetEditMode(checked);
    });
    BindAction(Make("ActionExit", QStringLiteral("Выход"), QStringLiteral("Alt+X")), this, [this] {
        if (OnHide) OnHide();
    });
    BindAction(Make("ActionPropDefs", QStringLiteral("Свойства производителей/поставщиков...")), this,
               [this] { ShowPropDefs(); });
    BindToggle(Make("ActionShowAbility", QStringLiteral("Показать с учетом применяемости"), {}, true), this,
               [this](bool on) { SetAbilityChecked(on); });
    Make("ActionCopyToClipBoard", QStringLiteral("Копировать в буфер обмена"));
    // Starts hidden, and UpdateActionStates leaves it alone, so whoever wants the command has to
    // show it.
    Make("ActionSelect", QStringLiteral("Выбрать"), QStringLiteral("Ctrl+Return"))->setVisible(false);
    // The pictures of the common image list: the tool bars show the commands by them, so that a tab's whole bar
    // fits beside the commentary (captions alone pushed the linking commands off its end).
    static const std::pair<const char*, int> kImages[] = {
        {"ActionNewGroup", 30},         {"ActionAddSupplier", 5},         {"ActionUpdateSupplier", 3},
        {"ActionDelSupplier", 0},       {"ActionInformSupplier", 1},      {"ActionCollapse", 62},
        {"ActionExpand", 61},           {"ActionInformMaterial", 1},      {"ActionMaterialFind", 18},
        {"ActionMaterialsAsTree", 67},  {"ActionCollapseMatTree", 62},    {"ActionExpandMatTree", 61},
        {"ActionAddMaterial", 83},      {"ActionDelMaterial", 81},        {"ActionInformSortamentEx", 1},
        {"ActionSortamentExFind", 18},  {"ActionSortExsAsTree", 67},      {"ActionCollapseSortTree", 62},
        {"ActionExpandSortTree", 61},   {"ActionAddSortEx", 83},          {"ActionDelSortEx", 81},
        {"ActionEditMode", 78},         {"ActionExit", 63},               {"ActionShowAbility", 72},
        {"ActionSelect", 40}};
    // The names must match those given to Make; an entry without an action is skipped silently,
    // and an action without an entry gets no picture property.
    for (const auto& [name, image] : kImages)
        if (QAction* a = actions_.value(QString::fromLatin1(name))) a->setProperty(kActionImageProperty, image);
    // The panels shown, each kept in the window's settings.
    for (const auto& [name, caption] :
         {std::pair{"ActionViewToolBar", "Панель инструментов"}, std::pair{"ActionViewStatusBar", "Строка состояния"},
          std::pair{"ActionViewProperties", "Панель свойств"}, std::pair{"ActionViewSelected", "Строка выбранного объекта"},
          std::pair{"ActionShowFastSearch", "Панель быстрого поиска"}, std::pair{"ActionViewCommentary", "Комментарий"}})
        BindToggle(Make(name, QString::fromUtf8(caption), {}, true), this, [this](bool) {
            // The new check is not passed on: whoever handles OnViewChanged has to read the
            // toggles themselves.
            if (OnViewChanged) OnViewChanged();
        });
    // Each name in kSuppliersViewToggles must have been made above, because the result of the
    // lookup is used without a null test.
    for (const char* name : kSuppliersViewToggles) actions_.value(QString::fromLatin1(name))->setChecked(true);
}

om::Object* TSuppliersLogic::ObjectOfItem(const QModelIndex& index) {
    return index.isValid() ? reinterpret_cast<om::Object*>(index.data(kObjectRole).value<quintptr>()) : nullptr;
}

// Searches all levels from the first top row and stops at the first hit, so an object that has
// several rows is found at the first of them. A null object or an object without a row gives an
// invalid index.
QModelIndex TSuppliersLogic::ItemOf(QStandardItemModel& tree, const om::Object* object) const {
    if (!object) return {};
    const QModelIndexList found =
        tree.match(tree.index(0, 0), kObjectRole, QVariant::fromValue(quintptr(object)), 1,
                   Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.front();
}

// ---- what the window reports ----

void TSuppliersLogic::SetFocusKind(int kind) {
    // The focused part decides both which object is shown and which commands are enabled, so both
    // are worked out again, the shown object first.
    focus_ = kind;
    UpdateShown();
    UpdateActionStates();
}

om::Object* TSuppliersLogic::CurrentTreeObject() const {
    return supplierNode_.isValid() ? suppliers_->ObjectAt(supplierNode_) : nullptr;
}

// The tree holds groups as well as suppliers; with a group selected this is null, and the linked
// lists, trees and link commands then have nothing to work on.
om::Object* TSuppliersLogic::CurrentSupplier() const {
    om::Object* o = CurrentTreeObject();
    return IsKindOf(o, u"Supplier") ? o : nullptr;
}

void TSuppliersLogic::SetSupplierNode(const QModelIndex& node) {
    // The objects are compared, not the nodes, and before supplierNode_ is overwritten, since
    // CurrentTreeObject reads it. When the same object is reported again, the lists keep their
    // rows and selections.
    const bool changed = suppliers_->ObjectAt(node) != CurrentTreeObject();
    supplierNode_ = node;
    if (changed) RereadLinked();
    UpdateShown();
    UpdateActionStates();
}

// Points both tabs at the current supplier and forgets everything selected there. Call it after
// supplierNode_ has its new value.
void TSuppliersLogic::RereadLinked() {
    om::Object* supplier = CurrentSupplier();
    materialList_.SetRoot(supplier);
    instanceList_.SetRoot(supplier);
    materialList_.Refresh();
    instanceList_.Refresh();
    // Row numbers and nodes refer to the previous supplier's contents; kept, a row number such as
    // 3 would silently name another object in the new list.
    for (int tab : {stMaterials, stInstances}) {
        listRow_[tab] = -1;
        listSelection_[tab].clear();
        treeNode_[tab] = QPersistentModelIndex();
        treeSelection_[tab].clear();
    }
    RebuildMaterialTree();
    RebuildInstanceTree();
}

void TSuppliersLogic::SetActiveTab(int tab) {
    tab_ = tab;
    UpdateShown();
    UpdateActionStates();
}

void TSuppliersLogic::SetListCurrent(int tab, int row) {
    listRow_[tab] = row;
    UpdateShown();
    UpdateActionStates();
}

// Only the action states are recomputed here: the shown object follows the current row, not the
// set of selected rows.
void TSuppliersLogic::SetListSelection(int tab, const std::vector<int>& rows) {
    listSelection_[tab] = rows;
    UpdateActionStates();
}

void TSuppliersLogic::SetTreeCurrent(int tab, const QModelIndex& node) {
    treeNode_[tab] = node;
    UpdateShown();
    UpdateActionStates();
}

void TSuppliersLogic::SetTreeSelection(int tab, const std::vector<QModelIndex>& nodes) {
    // The nodes are kept as persistent indexes, which follow row changes and turn invalid when the
    // tree is cleared.
    treeSelection_[tab].assign(nodes.begin(), nodes.end());
    UpdateActionStates();
}

// Reads the state of whichever page the tab shows. The list page gives a linked object or null,
// while the tree page may also give a group, a sortament or a sortament-material pair, so callers
// have to check the class.
om::Object* TSuppliersLogic::CurrentEntry(int tab) const {
    if (asTree_[tab]) return ObjectOfItem(treeNode_[tab]);
    const TExpressionListModel& list = tab == stMaterials ? materialList_ : instanceList_;
    return listRow_[tab] >= 0 ? list.ObjectAt(listRow_[tab]) : nullptr;
}

// Finds the object that stands for the link between the supplier and a linked object; the
// commentary belongs to that link, not to the material or instance.
om::Object* TSuppliersLogic::LinkObjectOf(int tab, om::Object* linked) const {
    om::Object* supplier = CurrentSupplier();
    if (!supplier || !linked) return nullptr;
    const QStringView list = tab == stMaterials ? u"material" : u"sortamentEx";
    const QStringView links = tab == stMaterials ? u"SupplierMaterial" : u"SupplierSortamentEx";
    const std::vector<om::Object*> objects = space_.ListOf(supplier, list);
    const std::vector<om::Object*> linkObjects = space_.ListOf(supplier, links);
    // The two lists run in parallel: the link object at a position belongs to the linked object at
    // the same position, so the third material is answered with linkObjects[2]. Stopping at the
    // shorter list keeps the index within both.
    for (size_t i = 0; i < objects.size() && i < linkObjects.size(); ++i)
        if (objects[i] == linked) return linkObjects[i];
    return nullptr;
}

// Works out the object whose properties are shown and the link object whose commentary is shown.
// The setters call it after storing their value and before UpdateActionStates.
void TSuppliersLogic::UpdateShown() {
    om::Object* shown = shown_;
    // With the focus in the supplier tree an empty selection clears the shown object. On the tabs
    // an object replaces it only if there is a current entry, and with the focus elsewhere, as in
    // the properties, the last one stays.
    if (focus_ == sfSuppliers) shown = CurrentTreeObject();
    else if (focus_ == sfMaterials && CurrentEntry(stMaterials)) shown = CurrentEntry(stMaterials);
    else if (focus_ == sfInstances && CurrentEntry(stInstances)) shown = CurrentEntry(stInstances);
    shown = MaterialOfPair(shown);
    // Has to come before commentary_ is replaced, because the text still in the editor belongs to
    // the old link object. It runs on each call, also when the selection turns out unchanged.
    SaveCommentary();
    om::Object* entry = CurrentEntry(tab_);
    om::Object* commentary = nullptr;
    // Only a material or an instance has a link object; groups, sortaments and pairs on the tree
    // pages leave the commentary empty.
    if (CurrentSupplier() && (IsKindOf(entry, u"Material") || IsKindOf(entry, u"SortamentEx")))
        commentary = LinkObjectOf(tab_, entry);
    // Both parts are compared, since the same material can stay shown while the supplier, and with
    // it the link object, changes. Without a change neither the property list nor the window is
    // touched.
    const bool changed = shown != shown_ || commentary != commentary_;
    shown_ = shown;
    commentary_ = commentary;
    if (changed) {
        properties_.SetRoot(IsKindOf(shown_, u"PropHavingObject") ? shown_ : nullptr);
        if (OnShownChanged) OnShownChanged();
    }
}

// ---- the trees of linked objects ----

void TSuppliersLogic::RebuildMaterialTree() {
    // The tree shows the supplier's visible materials under their groups. Clearing it invalidates
    // the stored nodes, so callers reset them or choose a new one afterwards.
    materialTree_.clear();
    om::Object* supplier = CurrentSupplier();
    if (!supplier) return;
    const std::vector<om::Object*> materials = space_.EvaluateList(QStringLiteral("material->select(visible)"), supplier);
    // Starts as the linked materials and grows by their parents; fill later uses it to decide
    // which parts of a group get a row.
    std::unordered_set<om::Object*> set(materials.begin(), materials.end());
    std::vector<om::Object*> roots;
    for (om::Object* m : materials)
        for (om::Object* g : space_.EvaluateList(QStringLiteral("allParents"), m)) {
            // A parent reached from an earlier material is skipped, so each root is listed once.
            // With M1 and M2 both in group G under root R, M1 adds G and R and makes R a root, and
            // M2 adds nothing.
            if (!set.insert(g).second) continue;
            if (!LinkOf(g, u"partOf")) roots.push_back(g);
        }
    SortByText(space_, roots, QStringLiteral("displayValue"));
    // Adds the rows below a group, calling itself for each subgroup; it is a std::function because
    // a lambda cannot name itself. Subgroups come before materials, and each kind is sorted on its
    // own.
    std::function<void(QStandardItem*, om::Object*)> fill = [&](QStandardItem* item, om::Object* group) {
        std::vector<om::Object*> groups, leaves;
        // A group's parts include materials that are not linked or not visible; the membership
        // test leaves them out, along with groups that hold none of the linked ones.
        for (om::Object* part : space_.ListOf(group, u"parts"))
            if (set.count(part)) (IsKindOf(part, u"AbsTreeNode") ? groups : leaves).push_back(part);
        SortByText(space_, groups, QStringLiteral("displayValue"));
        SortByText(space_, leaves, QStringLiteral("displayValue"));
        for (om::Object* g : groups) {
            QStandardItem* child = SuppliersItem(g, TextOf(g, u"name"));
            item->appendRow(child);
            fill(child, g);
        }
        for (om::Object* l : leaves) item->appendRow(SuppliersItem(l, TextOf(l, u"displayValue")));
    };
    for (om::Object* root : roots) {
        QStandardItem* item = SuppliersItem(root, TextOf(root, u"name"));
        materialTree_.appendRow(item);
        fill(item, root);
    }
}

// Same scheme as the material tree but with more levels: groups, sortament, sortament-material
// pair, instance. Only branches leading to a visible linked instance appear.
void TSuppliersLogic::RebuildInstanceTree() {
    instanceTree_.clear();
    om::Object* supplier = CurrentSupplier();
    if (!supplier) return;
    const std::vector<om::Object*> instances =
        space_.EvaluateList(QStringLiteral("sortamentEx->select(visible)"), supplier);
    std::unordered_set<om::Object*> set(instances.begin(), instances.end());
    std::vector<om::Object*> roots;
    for (om::Object* x : instances) {
        om::Object* pair = LinkOf(x, u"sortamentMaterial");
        om::Object* sortament = LinkOf(pair, u"sortament");
        // The pair and the sortament join the set too, otherwise fill would filter out the levels
        // between the groups and the instances.
        set.insert(pair);
        set.insert(sortament);
        for (om::Object* g : space_.EvaluateList(QStringLiteral("allParents"), sortament))
            if (set.insert(g).second && !LinkOf(g, u"partOf")) roots.push_back(g);
    }
    SortByText(space_, roots, QStringLiteral("displayValue"));
    // The class of the parent decides where its children come from and by what text they are
    // sorted. Each level is filtered by the set, so a sortament shows only the pairs through which
    // this supplier has instances.
    std::function<void(QStandardItem*, om::Object*)> fill = [&](QStandardItem* item, om::Object* parent) {
        std::vector<om::Object*> children;
        QString order = QStringLiteral("displayValue");
        if (IsKindOf(parent, u"AbsTreeNode")) {
            for (om::Object* part : space_.ListOf(parent, u"parts"))
                if (set.count(part)) children.push_back(part);
        } else if (IsKindOf(parent, u"Sortament")) {
            for (om::Object* pair : space_.ListOf(parent, u"sortamentMaterial"))
                if (set.count(pair)) children.push_back(pair);
            // A pair is shown by its material's text, so it is sorted by that text as well.
            order = QStringLiteral("material.displayValue");
        } else if (IsKindOf(parent, u"SortamentMaterial")) {
            for (om::Object* x : space_.ListOf(parent, u"sortamentEx"))
                if (set.count(x)) children.push_back(x);
            order = QStringLiteral("name");
        }
        SortByText(space_, children, order);
        for (om::Object* c : children) {
            QString text = IsKindOf(c, u"AbsTreeNode") ? TextOf(c, u"name")
                           : IsKindOf(c, u"SortamentMaterial") ? TextOf(LinkOf(c, u"material"), u"displayValue")
                           : IsKindOf(c, u"SortamentEx") ? TextOf(c, u"name")
                                                           : TextOf(c, u"displayValue");
            QStandardItem* child = SuppliersItem(c, text);
            // The icon follows the text: a pair's row looks like its material, although the row
            // still holds the pair itself.
            if (IsKindOf(c, u"SortamentMaterial")) child->setIcon(ObjectClassIcon(LinkOf(c, u"material")));
            item->appendRow(child);
            // Instances are the leaves, which ends the recursion.
            if (!IsKindOf(c, u"SortamentEx")) fill(child, c);
        }
    };
    for (om::Object* root : roots) {
        QStandardItem* item = SuppliersItem(root, TextOf(root, u"name"));
        instanceTree_.appendRow(item);
        fill(item, root);
    }
}

// ---- commands ----

QString TSuppliersLogic::EditStateText() const {
    return Tr(editMode_ ? QStringLiteral("Редактирование") : QStringLiteral("Чтение"), kSuppliersSection);
}

void TSuppliersLogic::SetEditMode(bool on) {
    if (on == editMode_) return;
    // Access is asked for only when switching on; going back to reading is always possible. If no
    // check is installed, the switch is allowed.
    if (on && CheckWriteAccess && !CheckWriteAccess()) return;
    // Must run while editMode_ is still true, since SaveCommentary does nothing in read mode and
    // the edited text would be lost.
    if (!on) SaveCommentary();
    editMode_ = on;
    actions_.value(QStringLiteral("ActionEditMode"))->setChecked(on);
    UpdateActionStates();
    // The shown object is the same, but the window is told again because what it allows to be
    // edited depends on the mode.
    if (OnShownChanged) OnShownChanged();
}

void TSuppliersLogic::SaveCommentary() {
    // Saving needs edit mode, a link object and a save callback. If there is no CommentaryModified
    // callback, the text counts as modified and is saved.
    if (!editMode_ || !commentary_ || !OnSaveCommentary || (CommentaryModified && !CommentaryModified())) return;
    // A private type thrown only to leave the edit block when the callback reports failure. It is
    // caught without a message, while real errors go to the second handler and are shown.
    struct TNotSaved {};
    try {
        space_.RunEdit(QStringLiteral("Commentary"), [this] {
            if (!OnSaveCommentary()) throw TNotSaved{};  // told already; the block is rolled back
        });
    } catch (const TNotSaved&) {
    } catch (const std::exception& error) {
        ShowErrorMessage(UserErrorText(error));
    }
}

void TSuppliersLogic::SetAbilityChecked(bool on) {
    // A switch of the running program, held in memory by the user's configuration: nothing to save, no undo step.
    const QString current = QStringLiteral("UserConfig.allInstances->select(isCurrent)");
    try {
        for (om::Object* config : space_.EvaluateList(current, nullptr)) config->set(u"abilityChecked", on);
    } catch (const std::exception& error) {
        // Told; the check and the trees stay with what the configuration holds.
        ShowErrorMessage(UserErrorText(error));
        if (QAction* ability = actions_.value(QStringLiteral("ActionShowAbility"))) {
            // Fallback if the configuration cannot be read either: the value before the click.
            // Otherwise the loop below replaces it by what the configuration really holds.
            bool held = !on;
            try {
                for (om::Object* config : space_.EvaluateList(current, nullptr))
                    held = config->get(u"abilityChecked").toBool();
            } catch (const std::exception&) {
            }
            // Without the blocker, putting the check back would fire the toggle and call this
            // method again.
            const QSignalBlocker block(ability);
            ability->setChecked(held);
        }
        return;
    }
    // Detaching and attaching makes the supplier tree be read under the new setting. Its old nodes
    // do not outlive that, so the current node is dropped and the linked lists and trees are
    // reread for no supplier.
    suppliers_->SetAttached(false);
    suppliers_->SetAttached(true);
    supplierNode_ = QPersistentModelIndex();
    RereadLinked();
    UpdateShown();
    UpdateActionStates();
}

bool TSuppliersLogic::AbilityChecked() const {
    QAction* ability = actions_.value(QStringLiteral("ActionShowAbility"));
    return ability && ability->isChecked();
}

// Searches from the current supplier node. A hit is first given to the window to select and then
// stored here; if the window has already reported the node back, SetSupplierNode sees the same
// object and rereads nothing. Only while the applicability toggle is checked is the search limited
// to visible objects.
bool TSuppliersLogic::FastFind(TlxSearchBoxController& controller, TlxButtonType button) {
    const bool found = FastFindInTree(
        space_, kSuppliersFindKind, *suppliers_, supplierNode_,
        [this](const QModelIndex& node) {
            if (OnSelectSupplierNode) OnSelectSupplierNode(node);
            SetSupplierNode(node);
        },
        controller, button, AbilityChecked() ? TFastFindFilter(ffVisible) : TFastFindFilter(0));
    UpdateActionStates();
    return found;
}

void TSuppliersLogic::ShowPropDefs() {
    if (!HasOpener(space_, extid::PropDefsSuppliers)) return;
    TOpenRequest request(space_);
    request.Editable = editMode_;
    OpenRegistered(extid::PropDefsSuppliers, request);
    // The database is updated only in edit mode; in read mode the definitions window was opened as
    // not editable.
    if (editMode_) space_.UpdateDatabase();
    properties_.Refresh();
    if (OnShownChanged) OnShownChanged();
    UpdateActionStates();
}

// Connects the logic to the model or lets go of it. Detaching saves the commentary first, while
// its link object is still known, then empties every list and tree so that no object of the space
// stays referenced by them.
void TSuppliersLogic::SetAttached(bool attached) {
    if (!attached) {
        SaveCommentary();
        supplierNode_ = QPersistentModelIndex();
        suppliers_->SetAttached(false);
        materialList_.SetRoot(nullptr);
        instanceList_.SetRoot(nullptr);
        properties_.SetRoot(nullptr);
        materialTree_.clear();
        instanceTree_.clear();
        shown_ = nullptr;
        commentary_ = nullptr;
        if (OnShownChanged) OnShownChanged();
        return;
    }
    suppliers_->SetAttached(true);
    // Also resets the row numbers and selections left from before the detach, which the detaching
    // branch does not touch.
    RereadLinked();
    UpdateShown();
    UpdateActionStates();
}

void TSuppliersLogic::ShowObject(om::Object* object) {
    // An object just created or moved may not have its node yet, so pending changes go in before
    // the search. If it is still not found, the selection stays as it was.
    suppliers_->ApplyPendingChanges();
    const QModelIndex node = suppliers_->Locate(object);
    if (!node.isValid()) return;
    if (OnSelectSupplierNode) OnSelectSupplierNode(node);
    SetSupplierNode(node);
}

void TSuppliersLogic::NewGroup() {
    if (!editMode_) return;
    NewGroupInTree(space_, *this, QStringLiteral("SupplierGroup"), false, nullptr);
    UpdateActionStates();
}

void TSuppliersLogic::NewSupplier() {
    // The action is disabled in read mode as well; the test here covers direct calls.
    if (!editMode_) return;
    NewLeafInTree(space_, *this, ExecuteSupplierWizard, false);
    UpdateActionStates();
}

void TSuppliersLogic::UpdateSupplier() {
    om::Object* o = CurrentTreeObject();
    if (!o || !editMode_) return;
    EditObjectByClass(o);
    // Editing can change where the object stands in the tree, so it is located and selected again.
    ShowObject(o);
}

void TSuppliersLogic::InformSupplier() {
    if (om::Object* o = CurrentTreeObject()) InformObjectByClass(o);
}

void TSuppliersLogic::DeleteSupplier() {
    om::Object* o = CurrentTreeObject();
    if (!o || !editMode_) return;
    // Tree groups and single suppliers are removed by different installed services, and a service
    // that is not installed leaves the object in place.
    if (IsKindOf(o, u"AbsTreeNode")) {
        const auto remove = DeletionServices::Installed().deleteTreeObjectWithCheck;
        if (remove) remove(*o, true);
    } else {
        const auto remove = DeletionServices::Installed().deleteObjectWithCheck;
        if (remove) remove(*o, nullptr, true, QString(), true, 1);
    }
    space_.UpdateDatabase();
    suppliers_->ApplyPendingChanges();
    // The node is dropped whatever the service did, because its result is not reported here; after
    // a cancelled deletion the supplier tree therefore has no current object either.
    supplierNode_ = QPersistentModelIndex();
    RereadLinked();
    UpdateShown();
    UpdateActionStates();
}

// Makes an object the current and only selected entry of a tab, on whichever page the tab shows. A
// null object, or one without a row or node there, changes nothing, so callers may pass the result
// of a pick or search unchecked.
void TSuppliersLogic::FocusEntry(int tab, om::Object* object) {
    if (!object) return;
    if (asTree_[tab]) {
        const QModelIndex node = ItemOf(tab == stMaterials ? materialTree_ : instanceTree_, object);
        if (!node.isValid()) return;
        // The own state is set before the window is told, so a selection change reported back
        // finds the values already in place.
        treeNode_[tab] = node;
        treeSelection_[tab].assign(1, QPersistentModelIndex(node));
        if (OnSelectTreeNode) OnSelectTreeNode(tab, node);
    } else {
        const int row = (tab == stMaterials ? materialList_ : instanceList_).IndexOf(object);
        if (row < 0) return;
        listRow_[tab] = row;
        listSelection_[tab].assign(1, row);
        if (OnFocusListRow) OnFocusListRow(tab, row);
    }
    UpdateShown();
    UpdateActionStates();
}

void TSuppliersLogic::LinkMaterials() {
    om::Object* supplier = CurrentSupplier();
    if (!supplier || !editMode_) return;
    // Remembers the last material newly linked. If everything chosen was linked before, it stays
    // null and FocusEntry at the end does nothing.
    om::Object* last = nullptr;
    TMaterialSelectSettings settings;
    InitMaterialSelectSettings(settings, [&](TMaterialSelectSettings& chosen) {
        // Each confirmation in the picker becomes one edit block, so all materials chosen together
        // are linked as one step.
        space_.RunEdit(QStringLiteral("LinkMaterials"), [&] {
            for (om::Object* m : chosen.Materials)
                if (!supplier->list(u"material").contains(m)) {
                    supplier->list(u"material").add(m);
                    last = m;
                }
        });
    });
    settings.ShowAll = true;
    settings.Current = CurrentEntry(stMaterials);
    settings.HelpContext = 40;
    SelectMaterials(space_, settings);
    materialList_.Refresh();
    RebuildMaterialTree();
    // The rebuild has thrown the old rows away; the current node stays empty unless FocusEntry
    // finds the new material on the tree page.
    treeNode_[stMaterials] = QPersistentModelIndex();
    FocusEntry(stMaterials, last);
}

void TSuppliersLogic::LinkInstances() {
    om::Object* supplier = CurrentSupplier();
    if (!supplier || !editMode_) return;
    // The picker runs each pick (every instance of it) in one edit block.
    om::Object* shown = ExecuteSortamentExSelect(space_, [&](om::Object* instance) {
        // An instance already linked is skipped, so no second link arises for it.
        if (!supplier->list(u"sortamentEx").contains(instance)) supplier->list(u"sortamentEx").add(instance);
    });
    instanceList_.Refresh();
    RebuildInstanceTree();
    treeNode_[stInstances] = QPersistentModelIndex();
    FocusEntry(stInstances, shown);
}

// Turns the selection of a tab into the linked objects it stands for, each once and in the order
// met. With M1 and M3 linked out of a group of M1, M2 and M3, selecting the group and M1 gives M1,
// M3: M2 is not linked, and the second M1 has been seen.
std::vector<om::Object*> TSuppliersLogic::SelectedLinked(int tab) const {
    om::Object* supplier = CurrentSupplier();
    std::vector<om::Object*> out;
    if (!supplier) return out;
    const std::vector<om::Object*> linkedList = space_.ListOf(supplier, tab == stMaterials ? u"material" : u"sortamentEx");
    // Taken from the whole link list, not only the visible entries, so a group also covers linked
    // objects that the filter hides.
    const std::unordered_set<om::Object*> linked(linkedList.begin(), linkedList.end());
    std::unordered_set<om::Object*> seen;
    auto take = [&](om::Object* o) {
        if (o && linked.count(o) && seen.insert(o).second) out.push_back(o);
    };
    if (asTree_[tab]) {
        std::vector<QPersistentModelIndex> nodes = treeSelection_[tab];
        // Without a reported selection the current node alone counts.
        if (nodes.empty() && treeNode_[tab].isValid()) nodes.push_back(treeNode_[tab]);
        for (const QPersistentModelIndex& node : nodes) {
            om::Object* o = ObjectOfItem(node);
            if (!o) continue;
            if (tab == stMaterials && IsKindOf(o, u"MaterialGroup")) {
                for (om::Object* m : space_.EvaluateList(QStringLiteral("members"), o))
                    if (IsKindOf(m, u"Material")) take(m);
            } else if (tab == stInstances && !IsKindOf(o, u"SortamentEx")) {
                // Everything below a group, a sortament or a pair.
                std::vector<om::Object*> pairs;
                // Every kind of branch is first reduced to its pairs: a pair is itself, a
                // sortament gives its own, and a group gives those of all sortaments among its
                // members. The instances of these pairs are then tried one by one.
                if (IsKindOf(o, u"SortamentMaterial")) pairs = {o};
                else if (IsKindOf(o, u"Sortament")) pairs = space_.ListOf(o, u"sortamentMaterial");
                else
                    for (om::Object* s : space_.EvaluateList(QStringLiteral("members"), o))
                        if (IsKindOf(s, u"Sortament"))
                            for (om::Object* p : space_.ListOf(s, u"sortamentMaterial")) pairs.push_back(p);
                for (om::Object* p : pairs)
                    for (om::Object* x : space_.ListOf(p, u"sortamentEx")) take(x);
            } else {
                take(o);
            }
        }
    } else {
        const TExpressionListModel& list = tab == stMaterials ? materialList_ : instanceList_;
        // The current row counts even if it is not among the selected rows; when it is in both,
        // take keeps it once.
        take(list.ObjectAt(listRow_[tab]));
        for (int row : listSelection_[tab]) take(list.ObjectAt(row));
    }
    return out;
}

void TSuppliersLogic::Unlink(int tab) {
    if (!editMode_ || !CurrentSupplier()) return;
    const QString question =
        Tr(QStringLiteral("Удалить связь производителя/поставщика с выделенными объектами?"), kSuppliersSection);
    // An installed Confirm callback replaces the standard question; a refusal leaves everything as
    // it was.
    if (!(Confirm ? Confirm(question) : AskYesNo(question))) return;
    UnlinkSelected(tab);
}

// Removes the selected links without asking and then puts the focus near the place where they
// were. Unlink checks edit mode and asks the user before calling it.
void TSuppliersLogic::UnlinkSelected(int tab) {
    om::Object* supplier = CurrentSupplier();
    if (!supplier) return;
    const std::vector<om::Object*> doomed = SelectedLinked(tab);
    if (doomed.empty()) return;
    TExpressionListModel& list = tab == stMaterials ? materialList_ : instanceList_;
    // The list page focuses the row that followed the focused one; the tree page the group (the pair) of the first.
    om::Object* next = !asTree_[tab] && listRow_[tab] >= 0 ? list.ObjectAt(listRow_[tab] + 1) : nullptr;
    om::Object* first = doomed.front();
    // The group or pair to return to is noted before the edit, like the following row above: with
    // current row 2 the object of row 3 is remembered as an object, because after the refresh its
    // row number will differ.
    om::Object* keep = tab == stMaterials ? LinkOf(first, u"partOf") : LinkOf(first, u"sortamentMaterial");
    // All links go in one edit block, so they are undone together.
    space_.RunEdit(QStringLiteral("Unlink"), [&] {
        const QStringView member = tab == stMaterials ? u"material" : u"sortamentEx";
        for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
            supplier->list(member).remove(*it);  // takes the link object (and its commentary) with it
    });
    list.Refresh();
    if (tab == stMaterials) RebuildMaterialTree();
    else RebuildInstanceTree();
    // The old nodes and row numbers no longer fit the refreshed contents and must be gone before
    // the window or FocusEntry uses them.
    treeNode_[tab] = QPersistentModelIndex();
    treeSelection_[tab].clear();
    listSelection_[tab].clear();
    listRow_[tab] = -1;
    if (OnClearSelection) OnClearSelection(tab);
    // If the last instance of a pair was unlinked, the pair has no row any more, so the walk goes
    // on to its sortament and then up through the groups. If the whole branch is gone, nothing is
    // focused.
    if (asTree_[tab]) {
        // The group (pair) is shown where it still is, else its nearest shown parent.
        for (om::Object* o = keep; o; o = IsKindOf(o, u"SortamentMaterial") ? LinkOf(o, u"sortament") : LinkOf(o, u"partOf"))
            if (ItemOf(tab == stMaterials ? materialTree_ : instanceTree_, o).isValid()) {
                FocusEntry(tab, o);
                break;
            }
    } else {
        // If the following row was itself unlinked, it is no longer in the list and FocusEntry
        // leaves the tab without a current row.
        FocusEntry(tab, next);
    }
    // Needed even after FocusEntry, which returns early without updating anything when it has
    // nothing to focus.
    UpdateShown();
    UpdateActionStates();
}

void TSuppliersLogic::SetAsTree(int tab, bool on) {
    if (asTree_[tab] == on) return;
    // Has to be read before asTree_ changes, because CurrentEntry looks at the page that flag
    // names.
    om::Object* entry = CurrentEntry(tab);
    asTree_[tab] = on;
    if (QAction* toggle = actions_.value(tab == stMaterials ? QStringLiteral("ActionMaterialsAsTree")
                                                           : QStringLiteral("ActionSortExsAsTree"))) {
        // The method may be called by the toggle itself or from code; the blocker keeps the check
        // in step without starting the handler a second time.
        const QSignalBlocker block(toggle);
        toggle->setChecked(on);
    }
    if (OnPageChanged) OnPageChanged(tab, on);
    // Going from list to tree, the entry may always be looked up. Going back, a group, sortament
    // or pair has no list row, so only a material or an instance is carried over.
    const bool leaf = tab == stMaterials ? IsKindOf(entry, u"Material") : IsKindOf(entry, u"SortamentEx");
    if (on || leaf) FocusEntry(tab, entry);
    UpdateShown();
    UpdateActionStates();
}

void TSuppliersLogic::InformEntry(int tab) {
    om::Object* entry = CurrentEntry(tab);
    entry = MaterialOfPair(entry);
    if (entry) InformObjectByClass(entry);
}

void TSuppliersLogic::FindEntry(int tab) {
    om::Object* entry = CurrentEntry(tab);
    entry = MaterialOfPair(entry);
    if (!entry || !Locate) return;
    // The window is hidden only if the entry was actually located; otherwise the user stays here.
    if (Locate(TextOf(entry, u"simpleLocation")) && OnHide) OnHide();
}

// Recomputes visibility and availability of the commands from the edit mode, the focused part and
// the current objects. Call it last after any change of these, since nothing here is updated by
// itself.
void TSuppliersLogic::UpdateActionStates() {
    const bool e = editMode_;
    const bool o = focus_ != sfProperties;
    const int k = focus_;
    om::Object* s = CurrentTreeObject();
    const bool supplier = IsKindOf(s, u"Supplier");
    // A hidden action is also disabled, so its shortcut does not work either, and an action
    // without a handler is disabled whatever the condition says. An unknown name is ignored.
    auto set = [this](const char* name, bool visible, bool enabled) {
        if (QAction* a = actions_.value(QString::fromLatin1(name))) {
            a->setVisible(visible);
            a->setEnabled(visible && enabled && HasActionHandler(a));
        }
    };
    set("ActionNewGroup", e, o && k == sfSuppliers);
    set("ActionAddSupplier", e, o && k == sfSuppliers && s);
    set("ActionUpdateSupplier", e, o && k == sfSuppliers && s && HasObjectWindow(s, true));
    const DeletionServices& deletion = DeletionServices::Installed();
    set("ActionDelSupplier", e, o && k == sfSuppliers && s &&
                                    (IsKindOf(s, u"AbsTreeNode") ? bool(deletion.deleteTreeObjectWithCheck)
                                                                 : bool(deletion.deleteObjectWithCheck)));
    set("ActionInformSupplier", true, o && k == sfSuppliers && s && HasObjectWindow(s, false));
    set("ActionExpand", false, false);
    set("ActionCollapse", true, o && k != sfMaterials && k != sfInstances);
    for (int tab : {stMaterials, stInstances}) {
        const bool m = tab == stMaterials;
        const int kind = m ? sfMaterials : sfInstances;
        om::Object* entry = CurrentEntry(tab);
        const bool treePage = asTree_[tab];
        const bool empty = (m ? materialTree_ : instanceTree_).rowCount() == 0;
        // A pair is judged by its material, as InformEntry opens the window of the material.
        om::Object* informed = MaterialOfPair(entry);
        set(m ? "ActionInformMaterial" : "ActionInformSortamentEx", true,
            o && k == kind && informed && HasObjectWindow(informed, false));
        set(m ? "ActionMaterialFind" : "ActionSortamentExFind", true, o && k == kind && entry && bool(Locate));
        set(m ? "ActionMaterialsAsTree" : "ActionSortExsAsTree", true, o && k == kind);
        set(m ? "ActionExpandMatTree" : "ActionExpandSortTree", treePage, o && k == kind && treePage && !empty);
        set(m ? "ActionCollapseMatTree" : "ActionCollapseSortTree", treePage, o && k == kind && treePage && !empty);
        set(m ? "ActionAddMaterial" : "ActionAddSortEx", e, o && k == kind && supplier);
        // What may be unlinked: on the material tab a material, or a group on the tree page; on
        // the instance tab any entry, because SelectedLinked breaks sortaments, pairs and groups
        // down to their linked instances.
        const bool linkedLeaf = m ? IsKindOf(entry, u"Material") || (treePage && IsKindOf(entry, u"MaterialGroup"))
                                  : entry != nullptr;
        set(m ? "ActionDelMaterial" : "ActionDelSortEx", e, o && k == kind && supplier && linkedLeaf);
    }
    set("ActionEditMode", true, true);
    set("ActionExit", true, true);
    set("ActionPropDefs", true, HasOpener(space_, extid::PropDefsSuppliers));
    set("ActionShowAbility", true, true);
    set("ActionCopyToClipBoard", true, true);
    // Comes last, so the window reads action states that are already complete.
    if (OnStateChanged) OnStateChanged();
}

}  // namespace materials
