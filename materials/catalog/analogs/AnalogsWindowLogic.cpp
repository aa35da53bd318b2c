/*
 * Finds analogues of a material, another catalog object or a single property value. The
 * constructor copies the source's values onto a temporary material, and those copies become the
 * rows, whose ticks live in the copies themselves. BuildConditions turns the rows into search
 * conditions, Search runs the enabled ones through a collector for each ticked kind, and Tree and
 * VisibleResults present what was kept. Contexts are disposable: BuildConditions replaces them
 * all, so a condition pointer is valid only until the next call of it, directly or through
 * Settings. The destructor removes the temporary material again.
 */
#include "materials/catalog/analogs/AnalogsWindowLogic.h"

#include "materials/catalog/search/AnalogSearch.h"
#include "materials/catalog/core/PropertiesPanel.h"
#include "materials/catalog/search/SearchDefs.h"
#include "materials/foundation/Crc64.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/Registry.h"
#include "materials/model/ModelCast.h"
#include "materials/model/PropValueText.h"
#include "materials/services/DatabaseLink.h"
#include "materials/space/ObjectSpace.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace materials {

namespace {

// Both flags are bits of the copied value's tmpOptions, so a row carries its own state and no
// parallel list of ticks is needed.
constexpr qint32 kInheritedFlag = 0x4;  // tmpCanAccept
constexpr qint32 kTickedFlag = 0x8;     // tmpSelected

// Indexed by TAnalogClassItem, like the two tables below and kTypes in BuildConditions. A new or
// moved item must change in all of them together.
const char16_t* const kItemClasses[aiCount] = {u"Material", u"Sortament", u"Processing",
                                               u"Shape",    u"GOST_Proxy", u"SortamentEx"};
// SortamentGroup stands here twice because sortament instances are shown under the groups of their
// sortaments. Code that meets such a group therefore cannot tell from its class which of the two
// kinds brought it in.
const char16_t* const kItemGroups[aiCount] = {u"MaterialGroup", u"SortamentGroup", u"ProcessingGroup",
                                              u"ShapeGroup",    u"GostGroup",      u"SortamentGroup"};
const char* const kRootTexts[aiCount] = {"Материалы", "Сортаменты", "Обработки",
                                         "Формы",     "Документы",  "Экземпляры сортаментов"};

// A null value reads as a cleared flag.
bool HasFlag(om::Object* value, qint32 flag) { return value && (IntOf(value, u"tmpOptions") & flag) != 0; }

// Changes one bit and keeps the rest. With options 4, setting flag 8 gives 12, and clearing it
// again gives 4, so ticking a row does not disturb its inherited mark.
void SetFlag(om::Object* value, qint32 flag, bool on) {
    if (!value) return;
    const qint32 options = IntOf(value, u"tmpOptions");
    value->set(u"tmpOptions", qint32(on ? options | flag : options & ~flag));
}

// Ends the stoppable operation of the program's indicator however the search ends.
struct TStoppableScope {
    // The stoppable operation is opened before the progress is started, and the destructor undoes
    // the two in reverse order, also when a collector throws.
    explicit TStoppableScope(const QString& prompt, int steps) {
        GetProgressIndicator().BeginStoppable(prompt);
        GetProgressIndicator().Start(steps);
    }
    ~TStoppableScope() {
        GetProgressIndicator().Finish();
        GetProgressIndicator().EndStoppable();
    }
};

}  // namespace

QString AnalogText(const QString& text) { return Tr(text, QStringLiteral("TfrmObjectAnalogs")); }

// An item outside 0 to 5 gives an empty string instead of reading past the table.
QString AnalogItemClass(int item) {
    return item >= 0 && item < aiCount ? QString::fromUtf16(kItemClasses[item]) : QString();
}

int AnalogItemOf(om::Object* object) {
    if (!object) return -1;
    if (IsKindOf(object, u"Material") || IsKindOf(object, u"MaterialGroup")) return aiMaterials;
    // A sortament group always maps to aiSortaments, although kItemGroups lists it for sortament
    // instances too. Only a SortamentEx itself gives aiSortamentEx.
    if (IsKindOf(object, u"Sortament") || IsKindOf(object, u"SortamentGroup")) return aiSortaments;
    if (IsKindOf(object, u"Processing") || IsKindOf(object, u"ProcessingGroup")) return aiProcessings;
    if (IsKindOf(object, u"Shape") || IsKindOf(object, u"ShapeGroup")) return aiShapes;
    if (IsKindOf(object, u"GOST_Proxy") || IsKindOf(object, u"GostGroup") || IsKindOf(object, u"GOST"))
        return aiDocuments;
    if (IsKindOf(object, u"SortamentEx")) return aiSortamentEx;
    return -1;
}

// ---- stored settings ----

namespace {
// These strings are the keys under which the settings are stored. A renamed key makes Load fall
// back to the defaults for users who already have a stored value.
const QString kSettingsHeight = QStringLiteral("pnSettings.Height");
const QString kSubPropertiesWidth = QStringLiteral("pnSubProperties.Width");
const QString kViewSubProperties = QStringLiteral("ActionViewSubProperties.Checked");
}  // namespace

void TAnalogsSettings::Load(TCustomRegistry& registry) {
    // A negative stored size is raised to 0, the mark for "use the window's own size": -5 becomes
    // 0, while 240 stays 240.
    SettingsHeight = std::max(registry.ReadSize(kSettingsHeight, 0), 0);
    SubPropertiesWidth = std::max(registry.ReadSize(kSubPropertiesWidth, 0), 0);
    ViewSubProperties = registry.ReadBool(kViewSubProperties, false);
}

void TAnalogsSettings::Save(TCustomRegistry& registry) const {
    // A size never measured is not written, so the next opening keeps the window's own again.
    if (SettingsHeight > 0) registry.WriteInteger(kSettingsHeight, SettingsHeight);
    if (SubPropertiesWidth > 0) registry.WriteInteger(kSubPropertiesWidth, SubPropertiesWidth);
    // Unlike the sizes, the flag has no "unknown" state, so it is written each time.
    registry.WriteBool(kViewSubProperties, ViewSubProperties);
}

// ---- the logic ----

TObjectAnalogsLogic::TObjectAnalogsLogic(TCatalogSpace& space, om::Object* source, om::Object* owner)
    : space_(space), subProperties_(space, QStringLiteral("inhPropValue->orderby(propDef.name)")) {
    subProperties_.SetColumns(PropertyValueColumns(AnalogText(QStringLiteral("Свойство"))));
    om::System& system = space.System();
    // Temporary materials a closed program left behind go first.
    if (TObjectSpace* objectSpace = GetObjectSpace(&system); objectSpace && objectSpace->GetSystem() == &system) {
        // Clearing left-overs is only housekeeping, so a failure here must not keep the window
        // from opening.
        try {
            objectSpace->DeleteOrphanMaterials();
        } catch (const std::exception&) {
            // What cannot be read now is deleted next time.
        }
    }
    space.UpdateDatabase();
    temp_ = system.create(u"Material");
    temp_->set(u"name", QStringLiteral("$$$_tempObject"));
    if (IsKindOf(source, u"PropValue")) {
        // Both texts go into one arg call, which replaces the markers in a single pass. With
        // chained calls, a property name that contains "%2" would be filled in by the second one.
        caption_ = AnalogText(QStringLiteral("Поиск аналога \"%1\" [%2]"))
                       .arg(TextOf(LinkOf(source, u"propDef"), u"name"), TextOf(source, u"format"));
        // A single value is the whole point of the search, so its row starts ticked and is not
        // marked as inherited.
        CopyValue(source, false, true);
        holders_.push_back(LinkOf(source, u"propHavingObject"));
        // The owner decides the kind when given, since the value may be shown by an object other
        // than the one that holds it. A kind outside the six leaves every class unticked.
        const int item = AnalogItemOf(owner ? owner : LinkOf(source, u"propHavingObject"));
        if (item >= 0) classes_[size_t(item)] = true;
    } else if (source) {
        sourceObject_ = source;
        caption_ = AnalogText(QStringLiteral("Поиск аналога \"%1\""))
                       .arg(TextOf(source, u"displayValue"));
        // The list holds the source's own values and the inherited ones. Comparing the holder with
        // the source separates them: own values start ticked, inherited ones start unticked with
        // the inherited mark.
        for (om::Object* value : space.ListOf(source, u"inhPropValue")) {
            om::Object* holder = LinkOf(value, u"propHavingObject");
            CopyValue(value, holder != source, holder == source);
            holders_.push_back(holder);
        }
        const int item = AnalogItemOf(source);
        if (item >= 0) classes_[size_t(item)] = true;
    }
    // The rows: every copy but those of type 5, by property name (the holders follow their rows).
    std::vector<std::pair<om::Object*, om::Object*>> rows;
    // Copies of type 5 leave the rows here but stay attached to the temporary material. The
    // destructor still deletes them, because it goes through that material's value list and not
    // through the rows.
    for (size_t i = 0; i < rows_.size(); ++i)
        if (IntOf(LinkOf(rows_[i], u"propDef"), u"propType") != 5) rows.push_back({rows_[i], holders_[i]});
    // The sort is stable, so several values of one property keep the order in which they were
    // copied.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return QString::localeAwareCompare(TextOf(LinkOf(a.first, u"propDef"), u"name"),
                                           TextOf(LinkOf(b.first, u"propDef"), u"name")) < 0;
    });
    rows_.clear();
    holders_.clear();
    for (const auto& [row, holder] : rows) {
        rows_.push_back(row);
        holders_.push_back(holder);
    }
}

TObjectAnalogsLogic::~TObjectAnalogsLogic() {
    // Conditions point at the row copies through SourceValue, so the contexts go before the copies
    // are deleted.
    contexts_.clear();
    // An exception must not leave a destructor, since that would end the program.
    try {
        // The values are deleted before the material that holds them. The isDeleted checks matter
        // because the value dialog may already have deleted some of the copies.
        for (om::Object* value : space_.ListOf(temp_, u"propValue"))
            if (!value->isDeleted()) value->deleteObject();
        if (!temp_->isDeleted()) temp_->deleteObject();
        space_.UpdateDatabase();
    } catch (const std::exception&) {
        // A temporary material left in the database is deleted when the window opens next.
    }
}

// Copies one value onto the temporary material and appends it as a row. Ticks and edits then touch
// the copy, not the source's value. An object that is not a TPropValue adds no row.
void TObjectAnalogsLogic::CopyValue(om::Object* value, bool inherited, bool ticked) {
    auto* original = ModelCast<TPropValue>(value);
    if (!original) return;
    TPropValue* copy = TPropValue::CreateFrom(original);
    copy->set(u"propHavingObject", temp_);
    SetFlag(copy, kInheritedFlag, inherited);
    SetFlag(copy, kTickedFlag, ticked);
    rows_.push_back(copy);
}

// A row index out of range, such as -1 for no selection, reads as not ticked; SetRowTicked ignores
// it likewise.
bool TObjectAnalogsLogic::RowTicked(int row) const {
    return row >= 0 && row < int(rows_.size()) && HasFlag(rows_[size_t(row)], kTickedFlag);
}

void TObjectAnalogsLogic::SetRowTicked(int row, bool on) {
    if (row >= 0 && row < int(rows_.size())) SetFlag(rows_[size_t(row)], kTickedFlag, on);
}

void TObjectAnalogsLogic::TickAll(bool on) {
    for (om::Object* row : rows_) SetFlag(row, kTickedFlag, on);
}

void TObjectAnalogsLogic::InvertTicks() {
    for (om::Object* row : rows_) SetFlag(row, kTickedFlag, !HasFlag(row, kTickedFlag));
}

bool TObjectAnalogsLogic::RowInherited(int row) const {
    return row >= 0 && row < int(rows_.size()) && HasFlag(rows_[size_t(row)], kInheritedFlag);
}

om::Object* TObjectAnalogsLogic::RowHolder(int row) const {
    return row >= 0 && row < int(holders_.size()) ? holders_[size_t(row)] : nullptr;
}

QString TObjectAnalogsLogic::RowValueText(int row) const {
    return row >= 0 && row < int(rows_.size()) ? TextOf(rows_[size_t(row)], u"format") : QString();
}

// Opens the value dialog on the row's copy with the temporary material as holder. Returns false
// for a bad index or when no panel provider exists; true says that the dialog ran, not that the
// value changed.
bool TObjectAnalogsLogic::EditRowValue(int row) {
    IPropertyPanelProvider* values = PropertyPanels(space_);
    if (row < 0 || row >= int(rows_.size()) || !values) return false;
    TValueDialog dialog(space_);
    dialog.Value = ModelCast<TPropValue>(rows_[size_t(row)]);
    dialog.Holder = temp_;
    values->EditValue(dialog);
    // Every row is checked, as the dialog may delete a row other than the edited one. Going from
    // the end keeps the indexes still to be visited valid after an erase, and both lists shrink
    // together so that holders stay beside their rows.
    for (size_t i = rows_.size(); i-- > 0;)
        if (rows_[i]->isDeleted()) {
            rows_.erase(rows_.begin() + std::ptrdiff_t(i));
            holders_.erase(holders_.begin() + std::ptrdiff_t(i));
        }
    return true;
}

QString TObjectAnalogsLogic::RowUnitText(int row) const {
    if (row < 0 || row >= int(rows_.size())) return {};
    auto* value = ModelCast<TPropValue>(rows_[size_t(row)]);
    // Only number properties, type 0, have a unit to show; other types give an empty text.
    if (!value || IntOf(LinkOf(value, u"propDef"), u"propType") != 0) return {};
    return TextOf(PropValueUserUnit(value), u"designation");
}

// Search would find nothing without a ticked row or without a ticked kind, so both are required.
bool TObjectAnalogsLogic::CanFind() const {
    const bool anyClass = std::any_of(classes_.begin(), classes_.end(), [](bool on) { return on; });
    const bool anyRow = std::any_of(rows_.begin(), rows_.end(), [](om::Object* r) { return HasFlag(r, kTickedFlag); });
    return anyClass && anyRow;
}

// Translates one row into conditions of the context: none, one or two, depending on the property
// type and number format. A row without a definition adds nothing.
void TObjectAnalogsLogic::AddConditions(TSearchContext& context, om::Object* row) {
    om::Object* definition = LinkOf(row, u"propDef");
    auto* value = ModelCast<TPropValue>(row);
    if (!definition || !value) return;
    auto make = [&](int operation) {
        TSearchCondition* c = context.AddCondition();
        c->PropDef = definition;
        c->SearchType = stPropValue;
        c->Operation = operation;
        c->MUnit = PropValueUserUnit(value);
        c->RangeStrong = false;
        c->SourceValue = row;
        // An unticked row still gets its condition, only disabled. Search skips it, while the
        // context keeps the full set of rows.
        c->Enabled = HasFlag(row, kTickedFlag);
        return c;
    };
    switch (IntOf(definition, u"propType")) {
    case 0: {
        // A format other than 1, 2 or 3 adds no condition, so ticking such a row does not narrow
        // the search.
        const int format = IntOf(row, u"formatType");
        if (format == 1) {
            // The number itself: a candidate's value must equal it.
            TSearchCondition* c = make(0);
            c->NumberValue = row->get(u"du_Origin").toDouble();
            c->CompareValue = row->get(u"bu_Origin").toDouble();
            c->RangeStrong = true;
        } else if (format == 2 || format == 3) {
            // A range: the candidate's range must overlap it.
            TSearchCondition* atMost = make(4);
            // The two conditions work as a pair: a row of 10 to 20 gives one holding 20 and one
            // holding 10, and Search keeps only objects that meet both. Each carries the number
            // twice, from the du_ and the bu_ member.
            atMost->NumberValue = row->get(u"du_Max").toDouble();
            atMost->CompareValue = row->get(u"bu_Max").toDouble();
            TSearchCondition* atLeast = make(5);
            atLeast->NumberValue = row->get(u"du_Min").toDouble();
            atLeast->CompareValue = row->get(u"bu_Min").toDouble();
        }
        break;
    }
    case 1:
    case 2:
    case 4: make(0)->Text = TextOf(row, u"format"); break;
    // The stored number is turned into the localized Boolean word, zero being false, because this
    // condition compares text.
    case 3: make(0)->Text = GetLocalizer()->BoolToText(row->get(u"bu_Origin").toDouble() != 0); break;
    default: break;
    }
}

void TObjectAnalogsLogic::BuildConditions() {
    // Object type and context type for each item. They are equal except for sortament instances,
    // which use object type 5 with context type 0.
    static const int kTypes[aiCount][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 0}};
    contexts_.clear();
    auto add = [this](int objectType, int contextType) {
        auto context = std::make_unique<TSearchContext>(space_);
        context->ObjectType = objectType;
        context->ContextType = contextType;
        // Every context receives the same rows, so the contexts differ only in their types. Search
        // and Settings rely on this when they read just the first one.
        for (om::Object* row : rows_) AddConditions(*context, row);
        contexts_.push_back(std::move(context));
    };
    for (int item = 0; item < aiCount; ++item)
        if (classes_[size_t(item)]) add(kTypes[item][0], kTypes[item][1]);
    // Keeps the list from being empty, since Search and Settings call contexts_.front() without a
    // check.
    if (contexts_.empty()) add(0, 0);
}

// Answers the progress indicator. The result is false in one case only, a stop that the user has
// confirmed; every other code lets the operation go on.
bool TObjectAnalogsLogic::HandleProgress(TProgressCode code, int, const QString& text) {
    switch (code) {
    case pcPosition:
        // The window handles its events in this call, so it comes first: a stop pressed during it
        // is seen at this same position and not one step later.
        if (OnPosition) OnPosition();
        if (stopRequested_) {
            // The request is cleared before the question, so after a "no" the search runs on and
            // asks again only after a new request.
            stopRequested_ = false;
            const QString prompt = GetProgressIndicator().StopPrompt();
            if (AskYesNo(prompt.isEmpty() ? AnalogText(QStringLiteral("Прервать поиск?")) : prompt)) return false;
        }
        return true;
    case pcStatusText:
        if (OnStatus) OnStatus(text);
        return true;
    // A request belongs to one stoppable operation. Clearing it at both ends keeps a late press
    // from stopping the next one.
    case pcStoppableBegin:
    case pcStoppableEnd: stopRequested_ = false; return true;
    default: return true;
    }
}

void TObjectAnalogsLogic::Search() {
    // Events are handled while a search runs, so a second call can arrive in the middle. It would
    // replace the contexts whose conditions the outer loop is using.
    if (searching_) return;
    // Resets the flag on every way out, including an exception from a collector; otherwise no
    // further search could start.
    struct TSearchingScope {
        explicit TSearchingScope(bool& flag) : flag_(flag) { flag_ = true; }
        ~TSearchingScope() { flag_ = false; }
        bool& flag_;
    } searching(searching_);
    stopped_ = false;
    stopRequested_ = false;
    // The tree is cached and its nodes come from the old results, so it is dropped together with
    // them.
    tree_.reset();
    results_.clear();
    BuildConditions();
    // These pointers belong to the first context and stay valid only while the contexts are not
    // rebuilt.
    std::vector<TSearchCondition*> conditions;
    for (int i = 0; i < contexts_.front()->Count(); ++i)
        if (contexts_.front()->Condition(i)->Enabled) conditions.push_back(contexts_.front()->Condition(i));
    std::vector<int> items;
    for (int item = 0; item < aiCount; ++item)
        if (classes_[size_t(item)]) items.push_back(item);
    TSearchList result;
    {
        // One step for each pair of kind and condition: 3 conditions over 2 kinds give 6 steps,
        // and the position runs on across the kinds.
        TStoppableScope progress(AnalogText(QStringLiteral("Прервать поиск?")), int(conditions.size() * items.size()));
        int position = 0;
        for (int item : items) {
            TSearchList classResult;
            // A flag is needed rather than a test for an empty list: if the first condition finds
            // nothing, the kind must stay empty and not be refilled by the second.
            bool first = true;
            for (TSearchCondition* condition : conditions) {
                std::unique_ptr<TInheritedObjects> collector = MakeInheritedCollector(AnalogItemClass(item), space_);
                if (!collector) break;
                const QString property = TextOf(condition->PropDef, u"name");
                if (OnStatus)
                    OnStatus(items.size() == 1 ? property : QStringLiteral("%1. %2").arg(collector->Caption(), property));
                TSearchList holders;
                collector->CollectByCondition(*condition, holders);
                // Objects holding a matching value count themselves, and those that inherit the
                // value from them are added.
                TSearchList found = holders;
                collector->AddInheritors(holders, found);
                if (first) {
                    classResult = std::move(found);
                } else {
                    // Later conditions narrow the kind: A, B, C from the first and B, C, D from
                    // the second leave B, C. The set avoids a linear search for each object.
                    const std::unordered_set<om::Object*> in(found.begin(), found.end());
                    std::erase_if(classResult, [&](om::Object* o) { return !in.count(o); });
                }
                first = false;
                if (!GetProgressIndicator().ForceProgress(++position)) {
                    // The kind at hand is kept, narrowed only by the conditions done so far, so it
                    // may hold objects that the remaining ones would have removed.
                    // ConditionsStatus reports this.
                    stopped_ = true;
                    break;
                }
            }
            AddUnique(result, classResult);
            if (stopped_) break;
        }
    }
    // Neither the source nor the temporary object is an analogue; groups and other holders drop out by class.
    if (OnStatus) OnStatus(AnalogText(QStringLiteral("Подготовка результатов")));
    std::erase_if(result, [&](om::Object* o) {
        if (!o || o == temp_ || o == sourceObject_ || o->isDeleted()) return true;
        // An object stays if it belongs to any ticked kind, not necessarily the one whose
        // collector found it.
        for (int item : items)
            if (IsKindOf(o, kItemClasses[item])) return false;
        return true;
    });
    FetchObjects(space_.System(), result);
    results_ = std::move(result);
    // Remembers what was searched for, so that ConditionsStatus can notice later changes. Settings
    // rebuilds the contexts and so ends the life of the conditions collected above; it must stay
    // after their last use.
    checksum_ = Crc64(Settings());
    if (OnStatus) OnStatus(QString());
    if (results_.empty()) ShowInfoMessage(AnalogText(QStringLiteral("Поиск не дал результатов")));
}

// Packs the search settings into bytes for the checksum: one byte for each kind, the first context
// as XML, then one byte for each row's tick. It has the side effect of rebuilding the contexts.
QByteArray TObjectAnalogsLogic::Settings() {
    QByteArray bytes;
    for (bool on : classes_) bytes.append(on ? '\1' : '\0');
    BuildConditions();
    bytes.append(contexts_.front()->AsXML().toUtf8());
    for (om::Object* row : rows_) bytes.append(HasFlag(row, kTickedFlag) ? '\1' : '\0');
    return bytes;
}

QString TObjectAnalogsLogic::ConditionsStatus(bool* changed) {
    if (changed) *changed = false;
    // Must come before Settings is called: rebuilding the contexts during a search would free the
    // conditions the search is walking through.
    if (searching_) return {};
    // Before the first search there is no checksum, so nothing is reported as changed. Restoring
    // the old settings makes the sums equal again and the message disappears.
    if (checksum_ && *checksum_ != Crc64(Settings())) {
        if (changed) *changed = true;
        return AnalogText(QStringLiteral("Условия поиска изменились"));
    }
    if (stopped_) return AnalogText(QStringLiteral("Поиск был прерван. Не все условия учтены."));
    return {};
}

// The filter works on a copy and leaves the results whole, so switching it off shows everything
// again without a new search.
TSearchList TObjectAnalogsLogic::VisibleResults() {
    return abilityChecked_ ? ApplicableOnly(space_, results_) : results_;
}

QString TObjectAnalogsLogic::CountText() {
    return AnalogText(QStringLiteral("Найдено объектов: %1")).arg(VisibleResults().size());
}

QString TObjectAnalogsLogic::RootText(int item) {
    return item >= 0 && item < aiCount ? AnalogText(QString::fromUtf8(kRootTexts[item])) : QString();
}

void TObjectAnalogsLogic::SetCurrentResult(om::Object* current) {
    om::Object* shown = StandsFor(current);
    // An object that cannot hold properties sets a null root instead of leaving the previous
    // result's values on show.
    subProperties_.SetRoot(IsKindOf(shown, u"PropHavingObject") ? shown : nullptr);
}

om::Object* TObjectAnalogsLogic::StandsFor(om::Object* current) {
    return IsKindOf(current, u"SortamentMaterial") ? LinkOf(current, u"material") : current;
}

// Returns the results together with the objects needed to place them: the parents of tree elements
// and, for sortament instances, their links, sortaments and the groups above those.
std::vector<om::Object*> TObjectAnalogsLogic::TreeList() {
    std::vector<om::Object*> tree = results_;
    // Appends what the expression finds and also returns it, so that the next expression can start
    // from it. A failed expression gives an empty list, and the tree is built from what is already
    // there.
    auto add = [&](const QString& expression, const TSearchList& on) {
        try {
            const TSearchList found = EvaluateOnList(space_, expression, on);
            AddUnique(tree, found);
            return found;
        } catch (const std::exception&) {
            return TSearchList{};
        }
    };
    add(QStringLiteral("self->filterOnType(AbsTreeElement).allParents->asSet"), results_);
    // The path goes step by step from instance to link, from link to sortament and from sortament
    // to its groups, because each expression works on the previous list.
    if (classes_[aiSortamentEx]) {
        const TSearchList links = add(QStringLiteral("self->filterOnType(SortamentEx).sortamentMaterial->asSet"), results_);
        const TSearchList sortaments = add(QStringLiteral("self.sortament->asSet"), links);
        add(QStringLiteral("self.allParents->asSet"), sortaments);
    }
    return tree;
}

const std::vector<TObjectAnalogsLogic::TNode>& TObjectAnalogsLogic::Tree() {
    if (tree_) return *tree_;
    const std::vector<om::Object*> treeList = TreeList();
    const std::unordered_set<om::Object*> inTree(treeList.begin(), treeList.end());
    const std::unordered_set<om::Object*> inResults(results_.begin(), results_.end());
    std::unordered_map<om::Object*, bool> shown;
    // Decides whether an object may appear while the applicability filter is on. Answers are
    // remembered for the build, since evaluating the expression is repeated work; an object whose
    // evaluation fails is shown.
    auto passes = [&](om::Object* o) {
        if (!abilityChecked_ || !IsKindOf(o, u"SelectedAbleObject")) return true;
        auto it = shown.find(o);
        if (it != shown.end()) return it->second;
        bool on = true;
        try {
            on = space_.Evaluate(QStringLiteral("abilited"), o).toBool();
        } catch (const std::exception&) {
        }
        return shown[o] = on;
    };
    auto text = [](om::Object* o) {
        if (IsKindOf(o, u"AbsTreeNode") || IsKindOf(o, u"SortamentEx")) return TextOf(o, u"name");
        if (IsKindOf(o, u"GOST_Proxy")) return DocumentTitleOf(o);
        return TextOf(o, u"displayValue");
    };
    auto sorted = [](std::vector<TNode>& nodes) {
        std::stable_sort(nodes.begin(), nodes.end(),
                         [](const TNode& a, const TNode& b) { return QString::localeAwareCompare(a.Text, b.Text) < 0; });
    };
    // The members of a group in a list, of a class.
    auto membersOf = [&](om::Object* group, const std::unordered_set<om::Object*>& in, QStringView cls) {
        std::vector<om::Object*> members;
        for (om::Object* o : treeList)
            if (in.count(o) && IsKindOf(o, cls) && LinkOf(o, u"partOf") == group && passes(o)) members.push_back(o);
        return members;
    };
    // Builds a group with its subgroups and leaves, and the caller drops it when it comes back
    // without children. At the depth limit the node returned is childless, so a cycle ends by
    // being dropped too.
    std::function<TNode(om::Object*, int, int)> groupNode = [&](om::Object* group, int item, int depth) {
        TNode node{group, text(group), {}, true};
        if (depth > 64) return node;  // no catalog tree is that deep; a cycle of groups stops here
        for (om::Object* sub : membersOf(group, inTree, kItemGroups[item])) {
            TNode child = groupNode(sub, item, depth + 1);
            if (!child.Children.empty()) node.Children.push_back(std::move(child));
        }
        std::vector<TNode> leaves;
        // Instances need two extra levels: group, sortament, link, instance. Here sortaments are
        // taken from the whole tree list, because they were brought in as parents and need not be
        // results themselves.
        if (item == aiSortamentEx) {
            for (om::Object* sortament : membersOf(group, inTree, u"Sortament")) {
                TNode s{sortament, text(sortament), {}, true};
                for (om::Object* link : treeList) {
                    if (!IsKindOf(link, u"SortamentMaterial") || LinkOf(link, u"sortament") != sortament) continue;
                    // The link is labelled with its material's text, matching StandsFor, which
                    // treats the link as that material.
                    TNode l{link, TextOf(LinkOf(link, u"material"), u"nameAndDocument"), {}, true};
                    for (om::Object* instance : results_)
                        if (IsKindOf(instance, u"SortamentEx") && LinkOf(instance, u"sortamentMaterial") == link &&
                            passes(instance))
                            l.Children.push_back({instance, text(instance), {}, true});
                    sorted(l.Children);
                    if (!l.Children.empty()) s.Children.push_back(std::move(l));
                }
                sorted(s.Children);
                if (!s.Children.empty()) leaves.push_back(std::move(s));
            }
        } else {
            for (om::Object* leaf : membersOf(group, inResults, kItemClasses[item]))
                leaves.push_back({leaf, text(leaf), {}, true});
        }
        // Groups and leaves are sorted apart and the leaves appended afterwards, so subgroups come
        // first at every level.
        sorted(node.Children);
        sorted(leaves);
        for (TNode& leaf : leaves) node.Children.push_back(std::move(leaf));
        return node;
    };
    auto has = [](const std::vector<om::Object*>& list, QStringView cls) {
        return std::any_of(list.begin(), list.end(), [&](om::Object* o) { return IsKindOf(o, cls); });
    };
    std::vector<TNode> roots;
    for (int item = 0; item < aiCount; ++item) {
        // A root is added for every item, ticked or not, so the index of a root equals its item
        // number. An unticked one stays disabled and empty.
        TNode root{nullptr, RootText(item), {}, false};
        if (classes_[size_t(item)]) {
            // Sortaments and their instances are tested by the objects themselves, not by groups.
            // Groups brought in by instances alone would otherwise enable the sortaments root with
            // nothing below it.
            root.Enabled = item == aiSortaments ? has(results_, u"Sortament")
                         : item == aiSortamentEx ? has(treeList, u"SortamentEx")
                                                 : has(treeList, kItemGroups[item]);
        }
        if (root.Enabled) {
            for (om::Object* top : membersOf(nullptr, inTree, kItemGroups[item])) {
                TNode child = groupNode(top, item, 0);
                if (!child.Children.empty()) root.Children.push_back(std::move(child));
            }
            sorted(root.Children);
        }
        roots.push_back(std::move(root));
    }
    tree_ = std::move(roots);
    return *tree_;
}

QStringList TObjectAnalogsLogic::SaveConditions(const QString& fileName) {
    BuildConditions();
    QStringList written;
    if (contexts_.size() == 1) {
        contexts_.front()->SaveToFile(fileName);
        written << fileName;
    } else {
        // The base name keeps inner dots: "a.b.xml" splits into "a.b" and "xml", so a kind
        // captioned K is saved as "a.b(K).xml". Without a suffix no dot is added.
        const QFileInfo info(fileName);
        const QString extension = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
        for (const auto& context : contexts_) {
            const QString name = info.dir().filePath(QStringLiteral("%1(%2)%3").arg(
                info.completeBaseName(), ObjectTypeCaption(context->ObjectType), extension));
            context->SaveToFile(name);
            written << name;
        }
    }
    // Nothing is lost by this, because Search and Settings build the contexts anew before reading
    // them.
    contexts_.clear();
    return written;
}

}  // namespace materials
