/*
 * Keeps the numbered list of defined sizes of a sortament and offers the windows that fill and
 * order it. The order lives in "options" on each link between sortament and definition and should
 * run 1..n; adding, moving, sorting and deleting all rewrite it and then refresh the list. The
 * frame logic owns the list model and the selection, while the frame widget shows them and lends
 * the logic its progress bar, so the logic must outlive the widget. Adding a size also creates a
 * value on the sortament's living typo-sizes, and deleting one removes such values before the link
 * itself.
 */
#include "materials/catalog/sortament/SortamentPropDefs.h"

#include "materials/catalog/core/WindowTools.h"
#include "materials/forms/FormManager.h"
#include "materials/foundation/CommonDefs.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/ProgressIndicator.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/UndoManager.h"
#include "materials/space/ObjectSpace.h"
#include "materials/space/CatalogPersistence.h"
#include "materials/space/ObjectSpaceTools.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCollator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace materials {

namespace {

const QString kFrameSection = QStringLiteral("TfrmSortamentPropDef");
const QString kPropDefSelectSection = QStringLiteral("TfrmSortamentPropDefSelect");
const QString kOrderingSection = QStringLiteral("TfrmSortamentDefSizesOrdering");
constexpr TResourceString rsPdDeleteOne{"Удалить определяемый размер \"%s\"?"};
constexpr TResourceString rsPdDeleteMany{"Удалить выбранные определяемые размеры (%d шт.)?"};
constexpr TResourceString rsPdInPattern{"%s\nШаблон обозначения имеет поля данного типа!\nУдаление невозможно"};
constexpr TResourceString rsPdSelectCaption{"Выбор определяемых размеров"};
constexpr TResourceString rsPdOrderingCaption{"Сортировка определяемых размеров"};
const TResourceStringRegistration propDefTexts{
    "SortamentPropDef", {&rsPdDeleteOne, &rsPdDeleteMany, &rsPdInPattern, &rsPdSelectCaption, &rsPdOrderingCaption}};

constexpr int kFindSortamentPropDefs = 12;

// Describes the tree by expressions that are evaluated as nodes open. Groups without a parent are
// the roots; a group lists its subgroups and then its definitions. The two parts are sorted
// separately, so a subgroup "Z" still stands above a definition "a".
TTreeDescription PropDefTree(om::Object* domain) {
    TTreeDescription t;
    t.Name = QStringLiteral("btvPropDef");
    t.Kind = -1;
    if (domain) {
        t.RootObject = domain;
        t.RootExpression = QStringLiteral("propDefGroup->select(partOf=nil)->orderby(name)");
    } else {
        // Without a domain the filter rejects every group, which gives a valid description of an
        // empty tree instead of a description with no root expression.
        t.RootExpression = QStringLiteral("PropDefGroup.allInstances->select(false)");
    }
    TNodeDescription group;
    group.Name = QStringLiteral("PropDefGroup");
    group.ContextClass = QStringLiteral("PropDefGroup");
    TTreePart groups;
    groups.Expression = QStringLiteral("parts->filterOnType(PropDefGroup)->orderby(name)");
    TTreePart definitions;
    definitions.Expression = QStringLiteral("parts->filterOnType(PropDef)->orderby(name)");
    group.Parts = {groups, definitions};
    group.Text = QStringLiteral("name");
    t.Descriptions.push_back(group);
    // The leaf description has no parts, so a definition node never gets children.
    TNodeDescription leaf;
    leaf.Name = QStringLiteral("PropDef");
    leaf.ContextClass = QStringLiteral("PropDef");
    leaf.Text = QStringLiteral("name");
    t.Descriptions.push_back(leaf);
    return t;
}

}  // namespace

// The object space answers first, but just when it stands over this same system; otherwise, or
// when it has no such domain, the domain is searched by its GUID. Both ways mean the domain with
// index 1, so the two indexes must be changed together.
om::Object* SortamentPropDefDomain(TCatalogSpace& space) {
    if (TObjectSpace* objectSpace = GetObjectSpace(&space.System());
        objectSpace && objectSpace->GetSystem() == &space.System())
        if (om::Object* domain = objectSpace->GetPropDefDomain(1)) return domain;
    return FindPropDefDomain(space.System(), GuidToIdentifier(QString::fromLatin1(kPropDefDomains[1].Guid)));
}

// Returns a sorted copy without deleted links; no sortament gives an empty list. The sort is
// stable, so links with equal numbers keep their order in the role: numbers 3, 1, 1 give the two
// ones as they stood, then the three.
std::vector<om::Object*> OrderedDefinedSizes(TCatalogSpace& space, om::Object* sortament) {
    std::vector<om::Object*> links;
    if (!sortament) return links;
    for (om::Object* link : space.ListOf(sortament, u"sortamentPropDef"))
        if (IsLiving(link)) links.push_back(link);
    std::stable_sort(links.begin(), links.end(),
                     [](om::Object* a, om::Object* b) { return IntOf(a, u"options") < IntOf(b, u"options"); });
    return links;
}

// Takes the highest number plus one rather than the count plus one, so a new size lands at the end
// even when there are gaps: 1, 2, 5 gives 6. An empty list gives 1.
int NextDefinedSizeOrder(TCatalogSpace& space, om::Object* sortament) {
    int highest = 0;
    for (om::Object* link : OrderedDefinedSizes(space, sortament)) highest = std::max(highest, IntOf(link, u"options"));
    return highest + 1;
}

// ---- the frame ----

TSortamentPropDefFrameLogic::TSortamentPropDefFrameLogic(TCatalogSpace& space, QObject* parent)
    : QObject(parent),
      space_(space),
      list_(space, QStringLiteral("sortamentPropDef->orderby(options)")),
      selection_(&list_) {
    // The single column reads the name through the link, because the rows are links and not
    // definitions. The row order comes from the list expression, which sorts by "options".
    list_.SetColumns({TListColumnDef{Tr(QStringLiteral("Наименование"), kFrameSection), QStringLiteral("propDef.name"),
                                     {}, {}, {}}});
    // Both signals are needed: moving depends on the current row, deleting and informing on the
    // selected rows, and Qt can change one without the other.
    connect(&selection_, &QItemSelectionModel::currentRowChanged, this, [this] {
        if (OnChanged) OnChanged();
    });
    connect(&selection_, &QItemSelectionModel::selectionChanged, this, [this] {
        if (OnChanged) OnChanged();
    });
}

// Dropped before the members are torn down, so that a late signal of the selection does not call
// back into the owner.
TSortamentPropDefFrameLogic::~TSortamentPropDefFrameLogic() { OnChanged = nullptr; }

// Focusing the first row may already report a change through the selection signals. The call at
// the end covers the empty list too, where no row is focused.
void TSortamentPropDefFrameLogic::SetSortament(om::Object* sortament) {
    sortament_ = sortament;
    list_.SetRoot(sortament);
    if (list_.Count() > 0) FocusRow(0);
    if (OnChanged) OnChanged();
}

// The focus is remembered as an object and not as a row, since the link may stand in another row
// after the refresh. A link that has left the list is not focused again.
void TSortamentPropDefFrameLogic::Refresh() {
    om::Object* focused = FocusedDefinedSize();
    list_.Refresh();
    if (focused && list_.IndexOf(focused) >= 0) Focus(focused);
}

int TSortamentPropDefFrameLogic::OrderOf(om::Object* link) const { return IntOf(link, u"options"); }

// A row whose link has been deleted counts as no focus, so callers may use the result without
// testing it for life again.
om::Object* TSortamentPropDefFrameLogic::FocusedDefinedSize() const {
    const QModelIndex current = selection_.currentIndex();
    om::Object* link = current.isValid() ? list_.ObjectAt(current.row()) : nullptr;
    return IsLiving(link) ? link : nullptr;
}

// Qt promises no order for the selected rows, so they are sorted first and the links come back in
// list order. Deleted links are left out.
std::vector<om::Object*> TSortamentPropDefFrameLogic::SelectedDefinedSizes() const {
    std::vector<int> rows;
    for (const QModelIndex& index : selection_.selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    std::vector<om::Object*> links;
    for (int row : rows)
        if (om::Object* link = list_.ObjectAt(row); IsLiving(link)) links.push_back(link);
    return links;
}

// A row outside the list clears both the selection and the current row. Focus relies on this when
// the link is not found, and the deletion passes -1 for an empty list.
void TSortamentPropDefFrameLogic::FocusRow(int row) {
    if (row < 0 || row >= list_.Count()) {
        selection_.clear();
        return;
    }
    // Replaces the selection by this one row, so the current row and the selected row agree
    // afterwards.
    selection_.setCurrentIndex(list_.index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TSortamentPropDefFrameLogic::Focus(om::Object* link) { FocusRow(list_.IndexOf(link)); }

// The deletion works on all selected rows and needs an editable frame. Inform opens one
// definition, hence exactly one row.
bool TSortamentPropDefFrameLogic::CanDelete() const { return editable_ && !SelectedDefinedSizes().empty(); }
bool TSortamentPropDefFrameLogic::CanInform() const { return SelectedDefinedSizes().size() == 1; }
bool TSortamentPropDefFrameLogic::CanSortAlphabetically() const { return list_.Count() > 1; }
bool TSortamentPropDefFrameLogic::CanMoveUp() const {
    om::Object* link = FocusedDefinedSize();
    return link && OrderOf(link) > 1;
}
// Compares the number with the row count, which tells the last row only while the numbers run
// 1..n. With three rows, number 2 may go down and number 3 may not. RenumberDefinedSizes restores
// this run after a deletion.
bool TSortamentPropDefFrameLogic::CanMoveDown() const {
    om::Object* link = FocusedDefinedSize();
    return link && OrderOf(link) < list_.Count();
}

// Each picked definition is added by the callback while the selection is still running; the object
// returned at the end serves just to tell whether anything was picked. SelectPropDefs, when set,
// replaces the selection window and must call the callback in the same way.
void TSortamentPropDefFrameLogic::AddPropDefs(om::Object* initialGroup) {
    if (!sortament_ || !editable_) return;
    auto onSelect = [this](om::Object* propDef) { AddDefinedSizeWithValues(propDef); };
    om::Object* chosen = SelectPropDefs ? SelectPropDefs(initialGroup, onSelect)
                                        : SelectSortamentPropDefs(space_, initialGroup, onSelect);
    if (!chosen) return;
    list_.Refresh();
    // A new size gets the highest number and so stands in the last row.
    if (list_.Count() > 0) FocusRow(list_.Count() - 1);
    if (OnChanged) OnChanged();
}

// Links the definition to the sortament, numbers the link and gives each living typo-size a value
// of it. Returns false and changes nothing when the definition is linked already, so a definition
// appears once in the list. The list model is not refreshed here; AddPropDefs does that once after
// all picks.
bool TSortamentPropDefFrameLogic::AddDefinedSizeWithValues(om::Object* propDef) {
    if (!sortament_ || !propDef || !propDef->isA(u"PropDef")) return false;
    for (om::Object* link : OrderedDefinedSizes(space_, sortament_))
        if (LinkOf(link, u"propDef") == propDef) return false;
    // Computed before the link exists, so it rests on the earlier links alone: sizes 1, 2, 3 give
    // the new one 4.
    const int order = NextDefinedSizeOrder(space_, sortament_);
    // Adding to the role creates the link object, but does not hand it over. The loop below finds
    // it by its definition, which is unambiguous because a definition already linked was turned
    // away above.
    sortament_->list(u"propDef").add(propDef);
    for (om::Object* link : space_.ListOf(sortament_, u"sortamentPropDef"))
        if (IsLiving(link) && LinkOf(link, u"propDef") == propDef) link->set(u"options", qint32(order));
    // Values of a definition with propType 0 get formatType 1; for the other types the new value
    // keeps the format it was created with.
    const bool numeric = IntOf(propDef, u"propType") == 0;
    for (om::Object* typoSize : space_.ListOf(sortament_, u"typoSizeValue")) {
        if (!IsLiving(typoSize)) continue;
        om::Object* value = space_.System().create(u"PropValue");
        value->set(u"propDef", propDef);
        value->set(u"propHavingObject", typoSize);
        if (numeric) value->set(u"formatType", qint32(1));
    }
    return true;
}

// Asks once, checks every selected size against the designation pattern, then deletes those the
// pattern does not use and names the others in one message. The refresh, the numbering and the
// focus at the end also run when the user says no.
void TSortamentPropDefFrameLogic::DeleteSelectedDefinedSizes() {
    if (!CanDelete()) return;
    const std::vector<om::Object*> selected = SelectedDefinedSizes();
    om::Object* focused = FocusedDefinedSize();
    const QString question =
        selected.size() == 1
            ? FillFormat(Tr(rsPdDeleteOne), {TextOf(LinkOf(focused ? focused : selected.front(), u"propDef"), u"name")})
            : FillFormat(Tr(rsPdDeleteMany), {QString::number(selected.size())});
    // Taken before anything is deleted, as the row to return to when the focused link itself goes
    // away.
    const int remembered = selection_.currentIndex().isValid() ? selection_.currentIndex().row() : 0;
    if (Confirm ? Confirm(question) : AskYesNo(question)) {
        QString refused;
        std::vector<om::Object*> doomed;
        // The links are gathered from the last to the first and the deletion below walks them
        // backwards again, so they go in list order. With A, B, C selected and B in use, doomed
        // holds C, A and the deletion takes A, then C.
        for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
            om::Object* link = *it;
            om::Object* propDef = LinkOf(link, u"propDef");
            // A failed check goes to the error handler before anything is deleted.
            const qint64 uses =
                space_.Evaluate(QStringLiteral("designationPattern.fieldDef->select(propDef=varPropDef)->size"),
                                LinkOf(link, u"sortament"),
                                om::ocl::Variables{{QStringLiteral("varPropDef"), TCatalogSpace::ValueOf(propDef)}})
                    .toInteger();
            // A single pattern field naming the definition is enough to keep the link and all its
            // values.
            if (uses > 0) refused += QStringLiteral("\"%1\"\n").arg(TextOf(propDef, u"name"));
            else doomed.push_back(link);
        }
        if (!refused.isEmpty()) ShowWarningMessage(FillFormat(Tr(rsPdInPattern), {refused}));
        for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
            // The values go before the link, because the sortament and the definition to look for
            // are read from the link.
            RemoveDefinedSizeValues(*it);
            if (IsLiving(*it)) (*it)->deleteObject();
        }
    }
    list_.Refresh();
    // Numbering clears the selection, so the focus has to be set after it.
    RenumberDefinedSizes();
    // The same link if it survived, else the row it stood in, else the first row. Of five rows,
    // deleting row 2 focuses the next size, now in row 2; deleting row 4, the last, leaves no row
    // 4 and focuses row 0.
    if (om::Object* now = IsLiving(focused) ? focused : nullptr; now && list_.IndexOf(now) >= 0) Focus(now);
    else if (remembered < list_.Count()) FocusRow(remembered);
    else FocusRow(list_.Count() > 0 ? 0 : -1);
    if (OnChanged) OnChanged();
}

namespace {

// The persistence of the object space over the system, none without one.
TCatalogPersistence* PersistenceOf(TCatalogSpace& space) {
    TObjectSpace* objectSpace = GetObjectSpace(&space.System());
    return objectSpace && objectSpace->GetSystem() == &space.System() ? objectSpace->Persistence() : nullptr;
}

// The stored roles of the objects' class that a deletion reads (its lists and the links kept at the other end),
// loaded for all of them at once instead of object by object.
void FetchRolesForDeletion(TCatalogPersistence& persistence, const std::vector<om::Object*>& objects) {
    // The class is read from the first object, so an empty list has to leave here.
    if (objects.empty()) return;
    for (const om::MemberInfo* member : objects.front()->classInfo().members)
        if (member->isRole() && member->persistent && (member->isMulti() || member->keptInOtherEnd))
            persistence.FetchRole(objects, *member);
}

// Where a value stands in a list read from the store: by id, a new one after the stored ones.
qint64 ListOrder(const om::Object* value) { return value->isNew() ? std::numeric_limits<qint64>::max() : value->dbId(); }

// The last value of the definition on each typo-size of a stored sortament whose value lists are not read yet, in
// the order of the typo-sizes: the values of that definition on the typo-sizes the store gives the sortament are
// read by one statement instead of every value of every typo-size, with the values changed in memory that now
// name the definition. Unset when the lists in memory may differ from the store (a typo-size read, new or moved,
// the sortament's list changed) or the store keeps the values elsewhere: the lists are read then.
std::optional<std::vector<om::Object*>> StoredValuesOfDefinition(om::System& system, TCatalogPersistence& persistence,
                                                                  om::Object* sortament,
                                                                  const std::vector<om::Object*>& typoSizes,
                                                                  om::Object* propDef) {
    // A new sortament has no rows in the store to ask for, and a list in a state other than
    // Current may name other typo-sizes than the store does.
    const om::MemberInfo* typoSizeList = sortament->classInfo().member(u"typoSizeValue");
    if (sortament->isNew() || !typoSizeList || sortament->memberState(typoSizeList->index) != om::PersistenceState::Current)
        return std::nullopt;
    const om::ClassInfo* valueClass = system.typeSystem().classInfo(u"PropValue");
    const om::ClassInfo* typoSizeClass = system.typeSystem().classInfo(u"TypoSizeValue");
    if (!valueClass || !typoSizeClass) return std::nullopt;
    const om::MemberInfo* owner = valueClass->member(u"propHavingObject");
    const om::MemberInfo* definition = valueClass->member(u"propDef");
    const om::MemberInfo* ownerSortament = typoSizeClass->member(u"sortament");
    const om::MemberInfo* values = typoSizeClass->member(u"propValue");
    if (!owner || !definition || !ownerSortament || !values) return std::nullopt;
    std::unordered_set<const om::Object*> living;
    living.reserve(typoSizes.size());
    for (om::Object* typoSize : typoSizes) {
        // A deleted typo-size is just passed over, while a new one or one whose values were
        // touched gives up the whole shortcut: one such among 500 sends all of them the long way.
        if (typoSize->isDeleted()) continue;
        if (typoSize->isNew() || !typoSize->classInfo().isA(typoSizeClass) ||
            typoSize->memberState(values->index) != om::PersistenceState::Invalid)
            return std::nullopt;
        living.insert(typoSize);
    }
    // Both columns in the one table of every kind of value; the typo-sizes' link to their sortament in theirs.
    const TCatalogMapping& mapping = persistence.Mapping();
    const TMemberPlace ownerPlace = mapping.Storage(*valueClass).Members[size_t(owner->index)];
    const TMemberPlace definitionPlace = mapping.Storage(*valueClass).Members[size_t(definition->index)];
    // The condition below names one value table for both columns, so both must lie in it, and
    // every concrete class of values must have it as its main table. Otherwise the statement could
    // miss values, and the lists are read instead.
    if (ownerPlace.Table < 0 || definitionPlace.Table != ownerPlace.Table) return std::nullopt;
    for (const om::ClassInfo* k : mapping.Storage(*valueClass).Concrete)
        if (mapping.Storage(*k).MainTable != ownerPlace.Table) return std::nullopt;
    const TMemberPlace sortamentPlace = mapping.Storage(*typoSizeClass).Members[size_t(ownerSortament->index)];
    if (sortamentPlace.Table < 0) return std::nullopt;
    std::vector<om::Object*> found;
    // A new definition has no id that a stored row could refer to; its values can then come just
    // from the objects changed in memory.
    if (!propDef->isNew()) {
        // The typo-size of each value of the definition is looked up by its key, rather than every typo-size of the
        // sortament gathered into a set first.
        const QString valueTable = mapping.Table(ownerPlace.Table).Name;
        // Selects the values of the definition whose typo-size belongs to the sortament. The first
        // question mark is the sortament's id and the second the definition's, and the parameters
        // must keep that order: with 7 and 12 it finds values of definition 12 on typo-sizes of
        // sortament 7. All five names are filled by one arg call, so a name is never searched for
        // placeholders itself.
        const QString condition =
            QStringLiteral("EXISTS (SELECT 1 FROM %1 t WHERE t.BOLD_ID = %2.%3 AND t.%4 = ?) AND %2.%5 = ?")
                .arg(mapping.Table(sortamentPlace.Table).Name, valueTable, TCatalogMapping::ColumnName(*owner),
                     TCatalogMapping::ColumnName(*ownerSortament), TCatalogMapping::ColumnName(*definition));
        found = persistence.LoadWhere(*valueClass, condition, {sortament->dbId(), propDef->dbId()});
    }
    // Values changed in memory: a stored one given this definition; those given another or moved away are dropped
    // below by what they hold now. The values read are gathered into a set only when one changed in memory comes.
    std::unordered_set<const om::Object*> read;
    bool gathered = false;
    for (om::Object* o : system.dirtyObjects()) {
        if (o->isDeleted() || !o->classInfo().isA(valueClass)) continue;
        if (!gathered) {
            read.insert(found.begin(), found.end());
            gathered = true;
        }
        if (!read.count(o)) found.push_back(o);
    }
    // The last value of the definition on each typo-size: a list is read in the order of the ids.
    std::unordered_map<const om::Object*, om::Object*> lastOf;
    lastOf.reserve(living.size());
    for (om::Object* value : found) {
        if (!IsLiving(value) || value->get(definition->index).toObject() != propDef) continue;
        const om::Object* typoSize = value->get(owner->index).toObject();
        // Drops values on typo-sizes of other sortaments, which the changed objects can bring in,
        // and values that hold no typo-size at all.
        if (!living.count(typoSize)) continue;
        // Starts as null for a typo-size met for the first time and then keeps the greater
        // position: of stored values 40 and 55 the 55 stays, and a new value beats both.
        om::Object*& last = lastOf[typoSize];
        if (!last || ListOrder(value) > ListOrder(last)) last = value;
    }
    // Walking the given typo-sizes instead of the map makes the order of deletion repeatable; a
    // typo-size without a value of the definition adds nothing.
    std::vector<om::Object*> doomed;
    for (om::Object* typoSize : typoSizes)
        if (const auto it = lastOf.find(typoSize); it != lastOf.end()) doomed.push_back(it->second);
    return doomed;
}

}  // namespace

// Finds at most one value for each typo-size, the last of the definition, and deletes them
// together. The short way asks the store for just those values; where it does not apply, the value
// lists of all typo-sizes are read. Both ways must choose the same values, so a change in one rule
// belongs in the other too.
void TSortamentPropDefFrameLogic::RemoveDefinedSizeValues(om::Object* link) {
    om::Object* sortament = LinkOf(link, u"sortament");
    om::Object* propDef = LinkOf(link, u"propDef");
    if (!sortament || !propDef) return;
    TCursorScope cursor;
    const std::vector<om::Object*> typoSizes = space_.ListOf(sortament, u"typoSizeValue");
    TCatalogPersistence* persistence = PersistenceOf(space_);
    std::optional<std::vector<om::Object*>> stored;
    if (persistence && !typoSizes.empty())
        stored = StoredValuesOfDefinition(space_.System(), *persistence, sortament, typoSizes, propDef);
    // An unset result means "read the lists"; a set but empty one means that there is nothing to
    // delete, and it ends here as well.
    if (stored) {
        DeleteValues(*stored);
        return;
    }
    if (persistence && !typoSizes.empty()) {
        // The values of every typo-size in blocks, before they are read one typo-size after another.
        if (const om::MemberInfo* values = typoSizes.front()->classInfo().member(u"propValue"))
            persistence->FetchRole(typoSizes, *values);
        // The lists are in memory now, but the values in them may not be; they are gathered over
        // all typo-sizes to be loaded together, with the progress shown.
        std::vector<om::Object*> all;
        for (om::Object* typoSize : typoSizes)
            for (om::Object* value : space_.ListOf(typoSize, u"propValue")) all.push_back(value);
        TOSFetcher(persistence).FetchList(all, Progress, QString());
    }
    // The last value of the definition on each typo-size.
    std::vector<om::Object*> doomed;
    for (om::Object* typoSize : typoSizes) {
        if (!IsLiving(typoSize)) continue;
        const std::vector<om::Object*> values = space_.ListOf(typoSize, u"propValue");
        // Searching from the end makes the first match the last value, and the break keeps it to
        // one per typo-size.
        for (auto it = values.rbegin(); it != values.rend(); ++it)
            if (IsLiving(*it) && LinkOf(*it, u"propDef") == propDef) {
                doomed.push_back(*it);
                break;
            }
    }
    DeleteValues(doomed);
}

// Loads the roles first, since each deletion reads them and would otherwise go to the store value
// by value. The position also advances for a value that is already gone, so the progress ends at
// the announced count.
void TSortamentPropDefFrameLogic::DeleteValues(const std::vector<om::Object*>& doomed) {
    if (TCatalogPersistence* persistence = PersistenceOf(space_)) FetchRolesForDeletion(*persistence, doomed);
    if (Progress) Progress->Start(int(doomed.size()));
    int position = 0;
    for (om::Object* value : doomed) {
        if (IsLiving(value)) value->deleteObject();
        if (Progress) Progress->Progress(++position);
    }
    if (Progress) Progress->Finish();
}

// Opens the definition behind the link, not the link.
void TSortamentPropDefFrameLogic::Inform() {
    if (!CanInform()) return;
    if (om::Object* propDef = LinkOf(SelectedDefinedSizes().front(), u"propDef")) InformObjectByClass(propDef);
}

// Exchanges numbers with the link above: for A 2 and B 3, moving B gives A 3 and B 2. It is a true
// exchange only while neighbours differ by one, because the moved link gets its own number minus
// one and not the neighbour's.
void TSortamentPropDefFrameLogic::MoveDefinedSizeUp() {
    if (!CanMoveUp()) return;
    om::Object* link = FocusedDefinedSize();
    const std::vector<om::Object*> links = OrderedDefinedSizes(space_, sortament_);
    const auto it = std::find(links.begin(), links.end(), link);
    // CanMoveUp looks at the number, this test at the place. A link numbered 4 that stands first
    // passes the former and stops here, before the element in front of it is touched.
    if (it == links.end() || it == links.begin()) return;
    const int a = OrderOf(link);
    (*(it - 1))->set(u"options", qint32(a));
    link->set(u"options", qint32(a - 1));
    // The refresh comes before the focus, which searches for the link's row in the new order.
    list_.Refresh();
    selection_.clearSelection();
    Focus(link);
    if (OnChanged) OnChanged();
}

// The mirror of MoveDefinedSizeUp: the link below takes this number and this link the next one, so
// A 2 and B 3 become B 2 and A 3.
void TSortamentPropDefFrameLogic::MoveDefinedSizeDown() {
    if (!CanMoveDown()) return;
    om::Object* link = FocusedDefinedSize();
    const std::vector<om::Object*> links = OrderedDefinedSizes(space_, sortament_);
    const auto it = std::find(links.begin(), links.end(), link);
    if (it == links.end() || it + 1 == links.end()) return;
    const int a = OrderOf(link);
    (*(it + 1))->set(u"options", qint32(a));
    link->set(u"options", qint32(a + 1));
    list_.Refresh();
    selection_.clearSelection();
    Focus(link);
    if (OnChanged) OnChanged();
}

// Sorts by definition name with Qt's collation, ignoring case, and renumbers from 1; equal names
// keep their order. Sizes "b", "A", "c" numbered 1, 2, 3 become A 1 and b 2, while c keeps 3 and
// is not written.
void TSortamentPropDefFrameLogic::SortDefinedSizesAlphabetically() {
    std::vector<om::Object*> links = OrderedDefinedSizes(space_, sortament_);
    if (links.empty()) return;
    om::Object* focused = FocusedDefinedSize();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(links.begin(), links.end(), [&](om::Object* a, om::Object* b) {
        return collator.compare(TextOf(LinkOf(a, u"propDef"), u"name"), TextOf(LinkOf(b, u"propDef"), u"name")) < 0;
    });
    int order = 0;
    // The number advances inside the comparison, so it counts every link, written or not.
    for (om::Object* link : links)
        if (IntOf(link, u"options") != ++order) link->set(u"options", qint32(order));
    list_.Refresh();
    if (focused) Focus(focused);
    if (OnChanged) OnChanged();
}

// Closes the gaps a deletion leaves: 1, 3, 4 becomes 1, 2, 3. The first refresh brings the rows up
// to date before counting, a deleted link takes no number, and the last refresh shows the result.
// The caller has to set the focus again.
void TSortamentPropDefFrameLogic::RenumberDefinedSizes() {
    selection_.clearSelection();
    list_.Refresh();
    int order = 0;
    for (om::Object* link : list_.Objects())
        if (IsLiving(link) && IntOf(link, u"options") != ++order) link->set(u"options", qint32(order));
    list_.Refresh();
}

TfrmSortamentPropDef::TfrmSortamentPropDef(TSortamentPropDefFrameLogic& logic, QWidget* parent)
    : QWidget(parent), logic_(logic) {
    setObjectName(QStringLiteral("frameSortamentPropDef"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tvSortamentPropDef_ = new QTableView(this);
    tvSortamentPropDef_->setObjectName(QStringLiteral("tvSortamentPropDef"));
    tvSortamentPropDef_->verticalHeader()->hide();
    tvSortamentPropDef_->horizontalHeader()->setStretchLastSection(true);
    tvSortamentPropDef_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvSortamentPropDef_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvSortamentPropDef_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The rows must stay in the order of the numbers, because moving up and down is defined by it.
    tvSortamentPropDef_->setSortingEnabled(false);
    tvSortamentPropDef_->setModel(&logic_.List());
    // setModel gives the view a selection model of its own, so the shared one has to be set after
    // it.
    tvSortamentPropDef_->setSelectionModel(&logic_.Selection());
    layout->addWidget(tvSortamentPropDef_, 1);
    pnProgressBar_ = new QWidget(this);
    pnProgressBar_->setObjectName(QStringLiteral("pnProgressBar"));
    auto* bar = new QHBoxLayout(pnProgressBar_);
    bar->setContentsMargins(0, 2, 0, 0);
    progressBar_ = new QProgressBar(pnProgressBar_);
    progressBar_->setObjectName(QStringLiteral("ProgressBar"));
    bar->addWidget(progressBar_);
    pnProgressBar_->hide();
    layout->addWidget(pnProgressBar_);
    progress_ = std::make_unique<TProgressIndicator>();
    progress_->SetHandler(true, [this](TProgressCode code, int value, const QString&) {
        switch (code) {
        case pcStart:
            pnProgressBar_->show();
            progressBar_->setMinimum(1);
            // An empty deletion starts with 0. Qt would then turn the range into 0..0, which shows
            // as an endless busy bar; at least 1 keeps it an ordinary one.
            progressBar_->setMaximum(std::max(1, value));
            progressBar_->setValue(1);
            break;
        case pcPosition:
            progressBar_->setValue(value);
            // Lets the bar repaint during a long deletion while clicks and keys wait, so the user
            // cannot start another command on the half-deleted list.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            break;
        case pcEnd:
            pnProgressBar_->hide();
            progressBar_->setValue(progressBar_->minimum());
            break;
        default: break;
        }
        update();
        return true;
    });
    // The logic only borrows the indicator; the widget owns it and takes the pointer back in its
    // destructor.
    logic_.Progress = progress_.get();
}

// The logic lives on after the widget, so it must not keep a pointer to the indicator that dies
// here, and the view lets go of the logic's model.
TfrmSortamentPropDef::~TfrmSortamentPropDef() {
    logic_.Progress = nullptr;
    tvSortamentPropDef_->setModel(nullptr);
}

// ---- the selection ----

TSortamentPropDefSelectLogic::TSortamentPropDefSelectLogic(TCatalogSpace& space,
                                                           std::function<void(om::Object*)> onSelect, QObject* parent)
    : TTreeSelectLogic(space, PropDefTree(SortamentPropDefDomain(space)), parent),
      onSelect_(std::move(onSelect)),
      domain_(SortamentPropDefDomain(space)) {
    FindKind = kFindSortamentPropDefs;
    FindFilter = ffVisible;
    // With a store under this system, all definitions are loaded together up front, so that the
    // tree does not have to load them singly to show their names.
    if (TObjectSpace* objectSpace = GetObjectSpace(&space.System());
        objectSpace && objectSpace->GetSystem() == &space.System() && objectSpace->Persistence())
        TOSFetcher(objectSpace).FetchList(space.EvaluateList(QStringLiteral("PropDef.allInstances"), nullptr), nullptr,
                                          QString());
    actionSelect_ = MakeAction("ActionSelect", QStringLiteral("Вы&брать"), kPropDefSelectSection, QStringLiteral("Ctrl+Return"));
    actionNewPropDef_ = MakeAction("ActionNewPropDef", QStringLiteral("Создать новый определяемый размер..."),
                                   kPropDefSelectSection, QStringLiteral("Ins"));
    actionNewGroup_ = MakeAction("ActionNewGroup", QStringLiteral("Создать новую группу..."), kPropDefSelectSection,
                                 QStringLiteral("Ctrl+Ins"));
    actionInform_ = MakeAction("ActionInform", QStringLiteral("Подробнее..."), kPropDefSelectSection, QStringLiteral("F3"));
    actionCollapse_ = MakeAction("ActionCollapse", QStringLiteral("Свернуть дерево"), kPropDefSelectSection, QStringLiteral("F5"));
    // Accepts only when Select returns true, that is with a definition focused and ContinuedSelect
    // off.
    connect(actionSelect_, &QAction::triggered, this, [this] {
        if (Select() && OnAccept) OnAccept();
    });
    connect(actionNewPropDef_, &QAction::triggered, this, [this] { NewPropDef(); });
    connect(actionNewGroup_, &QAction::triggered, this, [this] { NewGroup(); });
    connect(actionInform_, &QAction::triggered, this, [this] { Inform(); });
    connect(actionCollapse_, &QAction::triggered, this, [this] { FullCollapse(); });
    UpdateActions();
}

// Pending changes are applied first, because the initial object can only be located in a tree that
// is up to date. When it has no node, the focus stays where it was.
void TSortamentPropDefSelectLogic::FormShow() {
    if (Initial) {
        tree_->ApplyPendingChanges();
        const QModelIndex node = LocateNode(Initial);
        if (node.isValid()) SelectNodeNow(node);
    }
    UpdateActions();
}

void TSortamentPropDefSelectLogic::UpdateActions() {
    om::Object* current = CurrentElement();
    actionSelect_->setEnabled(IsKindOf(current, u"PropDef"));
    // Needs a node to take the parent group from and a registered picker that creates the
    // definition. A new group needs neither, so its action stays enabled even in an empty tree.
    actionNewPropDef_->setEnabled(current && space_.Extensions().Find<IObjectPicker>(extid::PropDefSortament));
    actionNewGroup_->setEnabled(true);
    actionInform_->setEnabled(current != nullptr);
    actionCollapse_->setEnabled(true);
}

// The focused node must be a definition, even when several nodes are selected. With a callback,
// every selected definition is passed to it and selected groups are skipped: group G with d1 and
// d2, focus on d2, passes d1 and d2. The result ends as the last selected element, so with a
// callback it tells that something was picked rather than what.
bool TSortamentPropDefSelectLogic::Select() {
    om::Object* current = CurrentElement();
    if (!IsKindOf(current, u"PropDef")) return false;
    result_ = current;
    if (onSelect_) {
        for (om::Object* element : SelectedElements()) {
            result_ = element;
            if (IsKindOf(element, u"PropDef")) onSelect_(element);
        }
    }
    // With ContinuedSelect on, the window stays open for further picks, although the callback has
    // already acted on these.
    return !ContinuedSelect;
}

void TSortamentPropDefSelectLogic::NewPropDef() {
    om::Object* current = CurrentElement();
    if (!current) return;
    TPickRequest request(space_);
    // A focused group becomes the parent itself; for a focused definition its own group does, so
    // the new one appears beside it.
    request.Parent = IsKindOf(current, u"PropDefGroup") ? current : LinkOf(current, u"partOf");
    if (om::Object* created = PickRegistered(extid::PropDefSortament, request)) ShowObject(created);
    UpdateActions();
}

void TSortamentPropDefSelectLogic::NewGroup() {
    // With nothing focused there is no node to model the group on, so its class and the domain are
    // given outright.
    if (CurrentElement()) NewGroupLikeSelected(space_, *this, domain_, true);
    else NewGroupInTree(space_, *this, QStringLiteral("PropDefGroup"), true, domain_);
    UpdateActions();
}

void TSortamentPropDefSelectLogic::Inform() {
    if (om::Object* current = CurrentElement()) InformObjectByClass(current);
}

TfrmSortamentPropDefSelect::TfrmSortamentPropDefSelect(TCatalogSpace& space, std::function<void(om::Object*)> onSelect,
                                                       QWidget* parent)
    : TfrmTreeSelect(std::make_unique<TSortamentPropDefSelectLogic>(space, std::move(onSelect)),
                     QStringLiteral("frmSortamentPropDefSelect"), 705, parent) {
    TSortamentPropDefSelectLogic& l = Logic();
    setWindowTitle(Tr(rsPdSelectCaption));
    AddCommands({l.ActionSelect(), nullptr, l.ActionNewGroup(), l.ActionNewPropDef(), l.ActionInform(), nullptr,
                 l.ActionCollapse()});
    SetSelectAction(l.ActionSelect());
    // Several definitions can be delivered only through the callback. Without one the caller gets
    // a single result, so multiple selection and the box for continued selecting are left off.
    SetMultiSelect(l.HasCallback());
    ContinuedSelectBox()->setVisible(l.HasCallback());
    resize(600, 420);
    CancelButton()->setText(Tr(QStringLiteral("&Закрыть"), kPropDefSelectSection));
}

// Opens the whole tree before the logic focuses the initial object, so that its node is found
// among nodes that already exist.
void TfrmSortamentPropDefSelect::FormShow() {
    TCatalogTreeModel& tree = Logic().Tree();
    std::function<void(const QModelIndex&)> expand = [&](const QModelIndex& parent) {
        for (int i = 0; i < tree.rowCount(parent); ++i) {
            const QModelIndex node = tree.index(i, 0, parent);
            // Children are made on demand, so the row count tells a leaf from a group only after
            // this call.
            tree.EnsureChildren(node);
            if (tree.rowCount(node) == 0) continue;
            Tree()->expand(node);
            expand(node);
        }
    };
    expand(QModelIndex());
    Logic().FormShow();
}

// The way the window was closed is not looked at. Result is set by Select alone: closing without a
// pick returns null, and closing after continued picks returns the last one.
om::Object* SelectSortamentPropDefs(TCatalogSpace& space, om::Object* initial, std::function<void(om::Object*)> onSelect) {
    TfrmSortamentPropDefSelect window(space, std::move(onSelect));
    window.Logic().Initial = initial;
    ExecModal(window);
    return window.Logic().Result();
}

// ---- the ordering window ----

TfrmSortamentDefSizesOrdering::TfrmSortamentDefSizesOrdering(TCatalogSpace& space, om::Object* sortament,
                                                             QWidget* parent)
    : TManagedForm(parent), space_(space), frame_(space) {
    setObjectName(QStringLiteral("frmSortamentDefSizesOrdering"));
    setWindowTitle(Tr(rsPdOrderingCaption));
    SetHelpContextOf(this, 812);
    resize(440, 380);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    QList<QAction*> actions;
    actionABC_ = MakeWindowAction(this, actions, "ActionSortOrderABC", QStringLiteral("По алфавиту"), kOrderingSection,
                                  QStringLiteral("Alt+A"));
    actionUp_ = MakeWindowAction(this, actions, "ActionCtrlUp", QStringLiteral("На позицию вверх"), kOrderingSection,
                                 QStringLiteral("Ctrl+Up"));
    actionDown_ = MakeWindowAction(this, actions, "ActionCtrlDown", QStringLiteral("На позицию вниз"), kOrderingSection,
                                   QStringLiteral("Ctrl+Down"));
    bar->addAction(actionABC_);
    bar->addSeparator();
    bar->addAction(actionUp_);
    bar->addAction(actionDown_);
    layout->addWidget(bar);
    // The frame refuses to delete or add unless it is editable; moving and sorting do not ask for
    // it.
    frame_.SetEditable(true);
    frameWidget_ = new TfrmSortamentPropDef(frame_, this);
    layout->addWidget(frameWidget_, 1);
    QTableView* grid = frameWidget_->Grid();
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(actionABC_);
        menu.addSeparator();
        menu.addAction(actionUp_);
        menu.addAction(actionDown_);
        menu.exec(grid->viewport()->mapToGlobal(at));
    });
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    btnOK_ = MakeNamedButton(Tr(QStringLiteral("O&K"), kOrderingSection), this, "btnOK");
    btnOK_->setDefault(true);
    btnCancel_ = MakeNamedButton(Tr(QStringLiteral("О&тмена"), kOrderingSection), this, "btnCancel");
    auto* help = MakeNamedButton(Tr(QStringLiteral("С&правка"), kOrderingSection), this, "btnHelp");
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnCancel_);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    connect(btnOK_, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel_, &QPushButton::clicked, this, [this] { CancelClick(); });
    connect(help, &QPushButton::clicked, this, [this] { ShowHelpContext(HelpContextOf(this)); });
    // The count is tested here because the sort itself does not test it; the two moves below check
    // their own conditions.
    connect(actionABC_, &QAction::triggered, this, [this] {
        if (frame_.CanSortAlphabetically()) frame_.SortDefinedSizesAlphabetically();
    });
    connect(actionUp_, &QAction::triggered, this, [this] { frame_.MoveDefinedSizeUp(); });
    connect(actionDown_, &QAction::triggered, this, [this] { frame_.MoveDefinedSizeDown(); });
    // Set before the sortament, so that focusing the first row already updates the actions.
    frame_.OnChanged = [this] { UpdateActions(); };
    frame_.SetSortament(sortament);
    UpdateActions();
}

// The frame widget is deleted by hand because its destructor still writes to frame_. Left to Qt,
// it would die with the other children, after the members of this window are gone. The callback is
// cleared first, so that selection changes during the teardown do not reach the actions.
TfrmSortamentDefSizesOrdering::~TfrmSortamentDefSizesOrdering() {
    frame_.OnChanged = nullptr;
    delete frameWidget_;
}

void TfrmSortamentDefSizesOrdering::UpdateActions() {
    actionABC_->setEnabled(frame_.CanSortAlphabetically());
    actionUp_->setEnabled(frame_.CanMoveUp());
    actionDown_->setEnabled(frame_.CanMoveDown());
}

// The undo manager may have the user confirm, and a refusal keeps the window open. Without an undo
// manager the window is rejected at once.
void TfrmSortamentDefSizesOrdering::CancelClick() {
    TUndoManager* undo = space_.UndoManager();
    if (undo && !undo->ConfirmCancel(1)) return;
    reject();
}

// The window changes the links while the user works, not on OK; the callback reports to
// RunModalEdit whether OK was pressed. Without a sortament no edit is started and the answer is
// false.
bool OrderDefinedSizes(TCatalogSpace& space, om::Object* sortament) {
    if (!sortament) return false;
    return space.RunModalEdit(Tr(rsPdOrderingCaption), [&] {
        TfrmSortamentDefSizesOrdering window(space, sortament);
        return ExecModal(window) == QDialog::Accepted;
    });
}

}  // namespace materials
