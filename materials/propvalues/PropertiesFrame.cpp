/*
 * Drives a property value grid: it decides which values the list shows, which actions are usable,
 * and carries those actions out. A holder object is the list's root, and the list's expression,
 * built from the chosen filter, selects the rows. The handlers work on shared state, namely the
 * holder, the focused value and the selected values, and a deletion listener clears objects out of
 * that state as they go. Changes to values run through RunEdit, except designation values, which
 * go to the instance wizard. After a change the list is refreshed first and UpdateActions then
 * recomputes every action from the current state.
 */
#include "materials/propvalues/PropertiesFrame.h"

#include "materials/catalog/sortament/SortamentExWizard.h"
#include "materials/catalog/core/ActionBinding.h"
#include "materials/catalog/analogs/AnalogsWindow.h"
#include "materials/catalog/core/ProgramClipboard.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/ObjectHash.h"
#include "materials/services/RegistryConfig.h"
#include "materials/propvalues/InheritedPropValueInfo.h"
#include "materials/propvalues/OrderingProperties.h"
#include "materials/propvalues/PropDefFilters.h"
#include "materials/propvalues/PropValueDialog.h"
#include "materials/propvalues/PropValueEditors.h"
#include "materials/foundation/Exception.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QStyle>

namespace materials {

namespace {

constexpr TResourceString rsFrShowInherited{"Показать унаследованные свойства"};
constexpr TResourceString rsFrDeleteOne{"Удалить значение свойства?"};
constexpr TResourceString rsFrDeleteMany{"Удалить выделенные значения свойств?"};
// The %s here and the %d in rsFrCopied are filled with QString::replace by Paste, not by a
// printf-style call, so a translation must keep these exact markers.
constexpr TResourceString rsFrReplace{"Значение свойства \"%s\" уже существует. Заменить?"};
constexpr TResourceString rsFrCopied{"Скопировано объектов : %d"};
constexpr TResourceString rsFrObject{"Объект"};
constexpr TResourceString rsFrName{"Наименование"};
constexpr TResourceString rsFrValue{"Значение"};
constexpr TResourceString rsFrUnit{"Ед.изм."};
constexpr TResourceString rsFrContext{"Контекст"};
constexpr TResourceString rsFrAllProperties{"Все свойства"};
const TResourceStringRegistration frameTexts{"frameProperties",
    {&rsFrAllProperties, &rsFrShowInherited, &rsFrDeleteOne, &rsFrDeleteMany, &rsFrReplace, &rsFrCopied, &rsFrObject, &rsFrName,
     &rsFrValue, &rsFrUnit, &rsFrContext}};

// Indexes into the action list handed to BindActions, from 0 for fpViewInherited to 13 for
// fpAnalogs. Inserting or reordering an entry shifts the meaning of every later action, so
// callers' lists must change with it.
enum TFramePosition : int {
    fpViewInherited = 0, fpInheritedInfo, fpInsert, fpUpdate, fpDelete, fpCopy, fpPaste, fpClipBoard, fpInform,
    fpChangeFilter, fpSelect, fpSorting, fpShowDescriptionInHint, fpAnalogs,
};

// Compared in Paste with the domain id of a value's definition: 4 for supplier holders, 0 for
// other holders.
constexpr int kSupplierDomain = 4;
constexpr int kCommonDomain = 0;

// Made on the first call and kept, because the style icon needs a running QApplication and the
// list asks for the image row by row.
QImage inheritedImage() {
    static const QImage image =
        QApplication::style()->standardIcon(QStyle::SP_FileLinkIcon).pixmap(14, 14).toImage();
    return image;
}

}  // namespace

TPropertiesFrameLogic::TPropertiesFrameLogic(TCatalogSpace& space, TExpressionListModel& list, QObject* parent)
    : QObject(parent), space_(space), list_(list) {
    list_.SetExpression(QStringLiteral("coPropValues"));
    // The first column has no title or text: its image alone marks a row whose value belongs to an
    // object other than the holder. The image callback reads the holder at paint time, so it
    // follows SetPropHavingObject without new columns.
    list_.SetColumns({
        {QString(), {}, [](om::Object*) { return QString(); },
         [this](om::Object* v) { return IsOwn(v) ? QImage() : inheritedImage(); }, {}},
        {Tr(rsFrObject), {}, [](om::Object* v) { return TextOf(LinkOf(v, u"propHavingObject"), u"displayValue"); }, {}, {}},
        {Tr(rsFrName), QStringLiteral("propDef.name"), {}, {}, {}},
        {Tr(rsFrValue), {}, [](om::Object* v) { return TextOf(v, u"format"); }, {}, {}},
        {Tr(rsFrUnit), QStringLiteral("userUnit.designation"), {}, {}, {}},
        {Tr(rsFrContext), QStringLiteral("context.name"), {}, {}, {}},
    });
    // Keeps raw pointers from outliving their objects. The filter is cleared before ApplyFilter
    // runs, since ApplyFilter would otherwise hand the dying object to the list as varFilter.
    deletionListener_ = space_.AddDeletionListener([this](om::Object* object) {
        if (object == filter_) {
            filter_ = nullptr;
            ApplyFilter();
        }
        if (object == holder_) holder_ = nullptr;
        if (object == focused_) focused_ = nullptr;
        std::erase(selected_, object);
    });
}

// The listener captures this, so it has to be removed before the object goes.
TPropertiesFrameLogic::~TPropertiesFrameLogic() { space_.RemoveDeletionListener(deletionListener_); }

// Gives null both for a position beyond the list and for an empty slot, so a window may pass a
// shorter list or leave gaps.
QAction* TPropertiesFrameLogic::ActionAt(int position) const {
    return position >= 0 && position < actions_.size() ? actions_[position] : nullptr;
}

// Takes the actions by TFramePosition and wires each one present to its handler. fpSelect gets no
// handler, and UpdateActions keeps it disabled. The closing UpdateActions has to follow the
// binding because an action without a handler is never enabled.
void TPropertiesFrameLogic::BindActions(const QList<QAction*>& actions) {
    actions_ = actions;
    // The member pointer is captured by value because the inner callback lives on after this
    // function returns.
    const auto bind = [this](int position, void (TPropertiesFrameLogic::*handler)()) {
        if (QAction* a = ActionAt(position)) BindAction(a, this, [this, handler] { (this->*handler)(); });
    };
    if (QAction* a = ActionAt(fpViewInherited)) {
        a->setCheckable(true);
        a->setText(Tr(rsFrShowInherited));
        a->setToolTip(a->text());
        BindToggle(a, this, [this](bool on) { SetShowInherited(on); });
    }
    bind(fpInheritedInfo, &TPropertiesFrameLogic::InheritedInfo);
    bind(fpInsert, &TPropertiesFrameLogic::Insert);
    bind(fpUpdate, &TPropertiesFrameLogic::Update);
    bind(fpDelete, &TPropertiesFrameLogic::Delete);
    bind(fpCopy, &TPropertiesFrameLogic::Copy);
    bind(fpPaste, &TPropertiesFrameLogic::Paste);
    bind(fpClipBoard, &TPropertiesFrameLogic::ShowClipBoard);
    bind(fpInform, &TPropertiesFrameLogic::Inform);
    if (QAction* a = ActionAt(fpShowDescriptionInHint)) {
        a->setCheckable(true);
        BindToggle(a, this, [this](bool on) { SetShowDescriptionHints(on); });
    }
    bind(fpChangeFilter, &TPropertiesFrameLogic::ChangeFilter);
    bind(fpSorting, &TPropertiesFrameLogic::Sorting);
    bind(fpAnalogs, &TPropertiesFrameLogic::Analogs);
    UpdateActions();
}

// Resolves the object to the one that really holds the values: its reallyPropHavingObject if set,
// else the object itself if it is a PropHavingObject, else nothing. Selection and focus are
// dropped only when the holder changes, so showing the same object again keeps them.
void TPropertiesFrameLogic::SetPropHavingObject(om::Object* object) {
    om::Object* real = object ? object->get(u"reallyPropHavingObject").toObject() : nullptr;
    if (!real && IsKindOf(object, u"PropHavingObject")) real = object;
    if (real != holder_) {
        selected_.clear();
        focused_ = nullptr;
    }
    holder_ = real;
    // The key's flag decides which values the holder's ordered list holds; the key is made (with the default order)
    // only once an object is shown, never by a window that shows nothing.
    if (holder_)
        if (TConfigKey* key = SortPropertiesKey(space_); key && key->coViewInherited() != showInherited_)
            key->setCoViewInherited(showInherited_);
    // Set after the key's flag is brought in line, so the list reads the holder's values with the
    // right inherited setting.
    list_.SetRoot(holder_);
    UpdateActions();
}

// Decides visibility: without editing, insert, update, delete, copy, paste and clipboard are
// hidden, not just greyed.
void TPropertiesFrameLogic::SetAllowEdit(bool allow) {
    allowEdit_ = allow;
    UpdateActions();
}

// Decides enabling only: an inactive frame keeps its actions visible but disabled.
void TPropertiesFrameLogic::SetActive(bool active) {
    active_ = active;
    UpdateActions();
}

bool TPropertiesFrameLogic::ShowInherited() const { return showInherited_; }

// Reached from the toggle action and from code alike, so it also brings the action's check mark in
// line.
void TPropertiesFrameLogic::SetShowInherited(bool show) {
    showInherited_ = show;
    if (QAction* a = ActionAt(fpViewInherited)) {
        // Without the blocker, setChecked would emit toggled and call back into this method.
        const QSignalBlocker block(a);
        a->setChecked(show);
    }
    // With no holder the choice stays in showInherited_ and SetPropHavingObject writes it to the
    // key once an object is shown.
    if (holder_)
        if (TConfigKey* key = SortPropertiesKey(space_)) key->setCoViewInherited(show);
    list_.Refresh();
    UpdateActions();
}

void TPropertiesFrameLogic::SetShowDescriptionHints(bool show) {
    descriptionHints_ = show;
    if (QAction* a = ActionAt(fpShowDescriptionInHint)) {
        const QSignalBlocker block(a);
        a->setChecked(show);
    }
    list_.Refresh();
}

// Hashes the holder's own undeleted values, leaving inherited ones out, so that a wizard page can
// compare states by number. Without a holder the result is 0.
std::int64_t TPropertiesFrameLogic::GetOwnValuesChecksum() const {
    if (!holder_) return 0;
    std::vector<om::Object*> own;
    for (om::Object* value : holder_->list(u"propValue"))
        if (!value->isDeleted()) own.push_back(value);
    return GetObjectListHash(own);
}

TPropValue* TPropertiesFrameLogic::GetFocusedPropValue() const { return ModelCast<TPropValue>(focused_); }

// A value is own when its holder is exactly the shown one; a null value or a missing holder gives
// false. Editing and deleting rest on this test, which keeps inherited values from being changed
// through the wrong object.
bool TPropertiesFrameLogic::IsOwn(om::Object* value) const {
    return value && holder_ && LinkOf(value, u"propHavingObject") == holder_;
}

bool TPropertiesFrameLogic::IsDesignation(om::Object* value) {
    auto* v = ModelCast<TPropValue>(value);
    TPropDefDomain* domain = v && v->propDef() ? v->propDef()->propDefDomain() : nullptr;
    return domain && domain->isDesignation();
}

// Gives -1 when the object is no property value or its definition or domain is missing, so such a
// value matches neither of the domains Paste uses.
int TPropertiesFrameLogic::DomainId(om::Object* value) {
    auto* v = ModelCast<TPropValue>(value);
    TPropDefDomain* domain = v && v->propDef() ? v->propDef()->propDefDomain() : nullptr;
    return domain ? domain->id() : -1;
}

// An empty AcceptedDomains means no restriction, and then even an object that is no property value
// passes; UpdateActions therefore checks the class separately.
bool TPropertiesFrameLogic::Accepts(om::Object* object) const {
    if (AcceptedDomains.empty()) return true;
    return ModelCast<TPropValue>(object) && AcceptedDomains.count(DomainId(object)) > 0;
}

// Only two property types carry a description: type 1 takes it from the chosen enum item, type 4
// from the items of the set. Other types, and a type 1 value with no item, give an empty string.
QString TPropertiesFrameLogic::ValueDescription(om::Object* object) {
    auto* value = ModelCast<TPropValue>(object);
    if (!value || !value->propDef()) return {};
    if (value->propDef()->propType() == 1)
        return value->enumItem() ? value->enumItem()->descriptionAsString() : QString();
    if (value->propDef()->propType() == 4) return EnumSetDescription(value);
    return {};
}

QString TPropertiesFrameLogic::MarkedDescription(om::Object* value) const {
    if (!descriptionHints_) return {};
    // A value that cannot be read has no mark.
    try {
        return ValueDescription(value);
    } catch (const std::exception&) {
        return {};
    }
}

// The corner is 10 pixels wide and 8 high at the top right of the cell. For a cell at x 100, y 20
// and width 50, right is 150, so x from 140 to 149 and y from 20 to 27 count as inside.
bool TPropertiesFrameLogic::InDescriptionCorner(const QRect& cell, const QPoint& pos) {
    const int right = cell.x() + cell.width();
    return pos.x() >= right - 10 && pos.x() < right && pos.y() >= cell.y() && pos.y() < cell.y() + 8;
}

// Returns false when the mouse has not moved since the last call, leaving text untouched.
// Otherwise it returns true, with text empty when the pointer is off the rows, outside the corner
// or over a value without a description.
bool TPropertiesFrameLogic::DescriptionBalloonMove(const QPoint& pos, int row, const QRect& cell, QString& text) {
    if (balloonPos_ == pos) return false;
    balloonPos_ = pos;
    text = row >= 0 && InDescriptionCorner(cell, pos) ? MarkedDescription(list_.ObjectAt(row)) : QString();
    return true;
}

// The units come from the measurement entity of the value's definition, in the entity's order; a
// value without one gives an empty list.
std::vector<TMeasurementUnit*> TPropertiesFrameLogic::UnitsOf(om::Object* value) {
    std::vector<TMeasurementUnit*> units;
    auto* v = ModelCast<TPropValue>(value);
    TMeasurementEntity* entity = v && v->propDef() ? v->propDef()->measurementEntity() : nullptr;
    if (entity)
        for (TMeasurementUnit* unit : entity->unitsOrdered()) units.push_back(unit);
    return units;
}

// The choice is stored on the measurement entity, not on the value, so it is not tied to the one
// row it was made from. It is set in memory first, and a failed write to the configuration does
// not undo it.
void TPropertiesFrameLogic::SetUserUnit(om::Object* value, TMeasurementUnit* unit) {
    auto* v = ModelCast<TPropValue>(value);
    TMeasurementEntity* entity = v && v->propDef() ? v->propDef()->measurementEntity() : nullptr;
    if (!entity || !unit) return;
    entity->setUserUnitID(unit->ID());
    try {
        GetRegistryConfig()->WriteMeasurementBinding(entity->ID(), unit->ID());
    } catch (const std::exception&) {
        // Without a user configuration the choice holds for this run only.
    }
    list_.Refresh();
}

// Recomputes visibility and enabling of every action from the focused value, the selection size
// and the flags. With three values selected and an own, non-designation one focused, delete and
// copy are on, while update and inform are off because they need exactly one. With a single
// inherited value, update and delete are off and the inherited info is on. Call it after any
// change to the state it reads.
void TPropertiesFrameLogic::UpdateActions() {
    om::Object* value = focused_;
    const int n = int(selected_.size());
    const bool own = IsOwn(value);
    const bool designation = IsDesignation(value);
    // A hidden action is also disabled, so its shortcut cannot fire, and one without a handler
    // stays disabled whatever the state.
    const auto set = [this](int position, bool visible, bool enabled) {
        QAction* a = ActionAt(position);
        if (!a) return;
        a->setVisible(visible);
        a->setEnabled(visible && enabled && HasActionHandler(a));
    };
    set(fpInsert, allowEdit_, holder_ && active_);
    // A designation value of a sortament instance is changed in the instance wizard (not from the wizard's own
    // properties page, where it is chosen on the first step); of other holders not at all.
    const TMaterialsWizard* running = TMaterialsWizard::FindMaterialsWizard(QStringLiteral("TfrmSortamentExWizard"));
    const bool instance = holder_ && holder_->isA(u"SortamentEx") && !(running && running->EditedObject() == holder_);
    set(fpUpdate, allowEdit_, active_ && value && own && (!designation || instance) && n == 1);
    set(fpDelete, allowEdit_, active_ && value && own && !designation && n > 0);
    set(fpCopy, allowEdit_, active_ && value && !designation && n > 0);
    set(fpPaste, allowEdit_, active_ && holder_ && GetClipBoard().CountAccepted([this](om::Object* o) {
                                 return ModelCast<TPropValue>(o) && Accepts(o);
                             }) > 0);
    set(fpClipBoard, allowEdit_, active_ && GetClipBoard().CountOfClass(u"PropValue") > 0);
    set(fpInheritedInfo, true, active_ && value && !own && n == 1);
    set(fpInform, true, active_ && value && n == 1);
    set(fpViewInherited, true, active_ && holder_);
    set(fpChangeFilter, true, active_ && filtersAttached_);
    set(fpSelect, true, false);
    set(fpSorting, true, active_);
    set(fpShowDescriptionInHint, true, active_);
    auto* v = ModelCast<TPropValue>(value);
    set(fpAnalogs, true, active_ && v && v->propDef() && v->propDef()->propType() != 5);
    if (OnActionsUpdated) OnActionsUpdated();
}

// Runs a change as one labelled edit of the space. An exception ends here as an error message, so
// callers carry on after the call; the list and actions are refreshed either way.
void TPropertiesFrameLogic::RunEdit(const QString& label, const std::function<void()>& edit) {
    try {
        space_.RunEdit(label, edit);
    } catch (const std::exception& e) {
        ShowErrorMessage(UserErrorText(e));
    }
    list_.Refresh();
    UpdateActions();
}

// The dialog makes the value itself; there is no value to pass in, only the holder that will get
// it.
void TPropertiesFrameLogic::Insert() {
    if (!holder_) return;
    RunEdit(QStringLiteral("PropertiesInsert"), [this] {
        ExecutePropValueEditor(space_, pvmNew, nullptr, holder_, nullptr,
                               [this](TPropValue* made) {
                                   // The refresh comes first so that the new value has a row
                                   // before the window is asked to focus it.
                                   list_.Refresh();
                                   if (OnFocusValue) OnFocusValue(made);
                               },
                               pvfAll, QString(), -1);
    });
}

// Repeats the ownership and designation checks of UpdateActions, as the state may have changed
// since the action was enabled. A designation value takes the wizard path outside RunEdit, which
// is why that path catches errors and refreshes by itself.
void TPropertiesFrameLogic::Update() {
    TPropValue* value = GetFocusedPropValue();
    if (!value || !IsOwn(value)) return;
    // A designation value is chosen on the first step of the instance wizard, its row focused.
    if (IsDesignation(value)) {
        if (!holder_ || !holder_->isA(u"SortamentEx")) return;
        const TMaterialsWizard* running = TMaterialsWizard::FindMaterialsWizard(QStringLiteral("TfrmSortamentExWizard"));
        if (running && running->EditedObject() == holder_) return;
        om::Object* instance = holder_;
        om::Object* propDef = value->propDef();
        try {
            ExecuteSortamentExWizard(space_, 1, instance, propDef);
        } catch (const std::exception& e) {
            ShowErrorMessage(UserErrorText(e));
        }
        list_.Refresh();
        UpdateActions();
        return;
    }
    RunEdit(QStringLiteral("PropertiesUpdate"), [this, value] {
        ExecutePropValueEditor(space_, pvmEdit, value, holder_, nullptr, {}, pvfAll, QString(), -1);
    });
}

// The question depends on the size of the whole selection, but only own, non-designation values
// are deleted. With three selected, one of them inherited, the plural question is asked and two
// values go.
void TPropertiesFrameLogic::Delete() {
    if (selected_.empty()) return;
    if (!AskYesNo(Tr(selected_.size() == 1 ? rsFrDeleteOne : rsFrDeleteMany))) return;
    // Collected apart from selected_, because the deletion listener erases from selected_ and
    // would upset a loop running over it.
    std::vector<om::Object*> own;
    for (om::Object* value : selected_)
        if (IsOwn(value) && !IsDesignation(value)) own.push_back(value);
    RunEdit(QStringLiteral("PropertiesDelete"), [&own] {
        for (om::Object* value : own)
            if (!value->isDeleted()) value->deleteObject();
    });
}

// The window copies its rows and the values are added while the selection still stands; clearing
// comes last because it may empty selected_.
void TPropertiesFrameLogic::Copy() {
    if (OnCopyRows) OnCopyRows();
    for (om::Object* value : selected_) GetClipBoard().AddObject(value);
    if (OnClearSelection) OnClearSelection();
    UpdateActions();
}

// Copies clipboard values to the holder, taking only those of the domain that suits it. For a
// holder that is no supplier, values of domains 0, 0 and 4 lead to two pasted and one skipped, if
// no replacement is refused.
void TPropertiesFrameLogic::Paste() {
    if (!holder_) return;
    const bool supplier = IsKindOf(holder_, u"Supplier") || IsKindOf(holder_, u"SupplierGroup");
    const int domain = supplier ? kSupplierDomain : kCommonDomain;
    std::vector<om::Object*> values = GetClipBoard().GetObjectsOfClass(u"PropValue");
    int count = 0;
    RunEdit(QStringLiteral("PropertiesPaste"), [&] {
        // Walks the clipboard list from its end, so its last entry is pasted first.
        for (auto it = values.rbegin(); it != values.rend(); ++it) {
            auto* pasted = ModelCast<TPropValue>(*it);
            if (!pasted || pasted->isDeleted() || DomainId(pasted) != domain) continue;
            bool inherited = false;
            TPropValue* existing = FindPropValueInContext(holder_, pasted->propDef(), pasted->context(), inherited);
            // An inherited value of the same property and context is no obstacle: the holder gets
            // its own value beside it, with no question asked.
            if (inherited) existing = nullptr;
            if (existing) {
                const QString name = pasted->propDef() ? pasted->propDef()->name() : QString();
                if (!AskYesNo(Tr(rsFrReplace).replace(QStringLiteral("%s"), name))) continue;
                // A value pasted onto the object it came from finds itself. It must not be
                // deleted, as it is also the source, so it is left in place, no copy is made and
                // it still counts.
                if (existing != pasted) existing->deleteObject();
            }
            if (existing != pasted) {
                TPropValue* copy = TPropValue::CreateFrom(pasted);
                copy->setPropHavingObject(ModelCast<TPropHavingObject>(holder_));
            }
            ++count;
        }
    });
    if (count > 0) ShowInfoMessage(Tr(rsFrCopied).replace(QStringLiteral("%d"), QString::number(count)));
    if (OnClearSelection) OnClearSelection();
    UpdateActions();
}

void TPropertiesFrameLogic::ShowClipBoard() {
    if (OnShowClipBoard) OnShowClipBoard();
    UpdateActions();
}

// Opens the value for viewing with its real holder, which for an inherited value is not the shown
// object.
void TPropertiesFrameLogic::Inform() {
    if (TPropValue* value = GetFocusedPropValue())
        ExecutePropValueEditor(space_, pvmView, value, LinkOf(value, u"propHavingObject"), nullptr, {}, pvfAll, QString(), -1);
}

// Does nothing for an own value, whose source is the shown object itself.
void TPropertiesFrameLogic::InheritedInfo() {
    TPropValue* value = GetFocusedPropValue();
    if (value && !IsOwn(value)) ShowInheritedPropValueInfo(LinkOf(value, u"propHavingObject"));
}

void TPropertiesFrameLogic::Analogs() {
    TPropValue* value = GetFocusedPropValue();
    if (!value) return;
    ShowObjectAnalogs(space_, value, holder_, allowEdit_, OnLocate ? OnLocate : std::function<bool(const QString&)>());
}

// Whether filters are attached matters even with none chosen: it switches the list to visible
// definitions only. Any earlier choice is dropped.
void TPropertiesFrameLogic::AttachFilters(bool attached) {
    filtersAttached_ = attached;
    filter_ = nullptr;
    ApplyFilter();
}

// The entry for all properties always comes first, so filter names start at index 1; SelectFilter
// counts the same way.
QStringList TPropertiesFrameLogic::FilterEntries() const {
    QStringList entries{Tr(rsFrAllProperties)};
    for (const auto& [name, key] : GetPropDefFilterList(space_)) entries << name;
    return entries;
}

// Returns the index of the chosen entry in FilterEntries. With filters A and B, choosing B gives
// 2, while an empty or unknown name gives 0 and shows all properties. If a name occurs twice, the
// later filter is taken.
int TPropertiesFrameLogic::SelectFilter(const QString& name) {
    filter_ = nullptr;
    int entry = 0;
    int index = 1;
    for (const auto& [filterName, key] : GetPropDefFilterList(space_)) {
        if (!name.isEmpty() && filterName == name) {
            filter_ = key;
            entry = index;
        }
        ++index;
    }
    ApplyFilter();
    return entry;
}

QString TPropertiesFrameLogic::ChosenFilter() const { return filter_ ? filter_->id() : QString(); }

// Three cases: without attached filters all values are listed; with them but none chosen, those
// whose definition is visible; with one chosen, also only those whose definition belongs to one of
// the filter's groups.
void TPropertiesFrameLogic::ApplyFilter() {
    if (!filtersAttached_) {
        list_.SetExpression(QStringLiteral("coPropValues"));
    } else if (!filter_) {
        list_.SetExpression(QStringLiteral("coPropValues->select(propDef.visible)"));
    } else {
        // The variable is set before the expression that names it, so the expression finds it when
        // evaluated.
        list_.SetVariable(QStringLiteral("varFilter"), filter_);
        list_.SetExpression(QStringLiteral("coPropValues->select(propDef.visible and varFilter.propDefGroup->includes(propDef.partOf))"));
    }
    list_.Refresh();
    UpdateActions();
}

// The name the manager returns goes through SelectFilter before OnFiltersChanged is called, so the
// window already sees the new choice when it updates itself.
void TPropertiesFrameLogic::ChangeFilter() {
    QString name;
    if (ExecutePropDefFilterManager(space_, name)) {
        SelectFilter(name);
        if (OnFiltersChanged) OnFiltersChanged();
    }
    UpdateActions();
}

// The order belongs to the space's sort settings, so a confirmed dialog needs only a refresh here,
// not a new expression.
void TPropertiesFrameLogic::Sorting() {
    if (ExecuteOrderingProperties(space_)) list_.Refresh();
    UpdateActions();
}

// Triggers the first usable action in this order, so an own editable value is opened for editing
// and an inherited or read-only one for viewing. Going through the actions keeps the double click
// under the same conditions as the buttons.
void TPropertiesFrameLogic::DoubleClick() {
    for (int position : {fpUpdate, fpInform, fpInheritedInfo})
        if (QAction* a = ActionAt(position); a && a->isVisible() && a->isEnabled()) {
            a->trigger();
            return;
        }
}

}  // namespace materials
