/*
 * Holds the state and rules behind the classifier's windows: the editor of one property value, the
 * properties list, the leaf and group windows and the filters window. A value change starts in the
 * list's ChangeValue, is saved by a direct toggle or by the value editor, and then has the
 * classifier tree invalidated, the rows rebuilt and the owner told through OnValueChanged. The
 * leaf window owns a properties list and asks it for the linked object. The filters window needs
 * Start before Apply or Cancel, which end its undo block.
 */
#include "materials/catalog/classifier/ClassifierEditors.h"

#include "materials/catalog/core/ActionBinding.h"
#include "materials/catalog/core/Extensions.h"
#include "materials/catalog/classifier/PrototypeSelect.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/foundation/CommonDefs.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/ValueFormater.h"
#include "materials/model/BusinessClasses.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/ModelServices.h"
#include "materials/model/ModelCast.h"
#include "materials/services/UndoManager.h"
#include "materials/space/ObjectSpace.h"
#include "materials/space/ClassificationEngine.h"

#include <QAction>

#include <algorithm>

namespace materials {

namespace {

constexpr TResourceString rsClassifierTypeChanged{"Смена типа объекта.\nСвязь с объектом справочника удалена."};
// The %s is replaced by hand in TClassLeafEditorLogic::Choose, so a translation has to keep it.
constexpr TResourceString rsClassifierRelink{"Объект внешего классификатора уже связан с \"%s\"\nПереназначить?"};
constexpr TResourceString rsClassifierReplaceCode{
    "Связанный объект имеет код материала.\nЗаменить его значение кодом материала внешнего классификатора?"};
constexpr TResourceString rsClassifierNoCode{"Отсутствует код материала"};
constexpr TResourceString rsClassifierExit{"В&ыход"};
constexpr TResourceString rsClassifierCancel{"О&тмена"};
// Passes the addresses of the texts under one group name while statics are initialised. A text
// added above has to be listed here too to be part of the registration.
const TResourceStringRegistration classifierEditorTexts{
    "ClassifierEditors",
    {&rsClassifierTypeChanged, &rsClassifierRelink, &rsClassifierReplaceCode, &rsClassifierNoCode, &rsClassifierExit,
     &rsClassifierCancel}};

// A number of one unit in another: the model's conversion, through the measurement manager.
double ClassifierConvertUnit(om::Object* from, om::Object* to, double value) {
    auto* unit = ModelCast<TMeasurementUnit>(from);
    // Without a usable pair of different units the number comes back unchanged, so callers need no
    // check of their own.
    if (!unit || !to || from == to) return value;
    return unit->ToUnit(ModelCast<TMeasurementUnit>(to), value);
}

// The dispatcher of the object space that holds the system; a system without one (built in memory) answers the
// first dispatcher it holds.
om::Object* ClassifierDispatcherOf(om::System& system) {
    if (TObjectSpace* objectSpace = GetObjectSpace(&system)) return objectSpace->ClassificationDispatcher();
    const om::ClassInfo* cls = system.typeSystem().classInfo(u"ClassificationDispatcher");
    const std::vector<om::Object*> all = cls ? system.allInstances(*cls) : std::vector<om::Object*>();
    return all.empty() ? nullptr : all.front();
}

// The classifier read again after a change (its windows save first: unsaved objects cannot be read again).
void ClassifierInvalidateTree(om::System& system) {
    om::Object* dispatcher = ClassifierDispatcherOf(system);
    if (TClassificationEngine* engine = dispatcher ? TClassificationEngine::EngineOf(*dispatcher) : nullptr)
        engine->InvalidateClassifierTree();
}

// Runs an edit of the catalog (saved when the outermost block ends); a failure is shown and answers false.
bool ClassifierSavedEdit(TCatalogSpace& space, const QString& label, const std::function<void()>& edit) {
    // A materials error carries its own message, while other standard exceptions go through
    // UserErrorText. Both paths end in false, which callers use to skip the steps that rely on a
    // saved change.
    try {
        space.RunEdit(label, edit);
        return true;
    } catch (const EMaterialsError& e) {
        ShowErrorMessage(e.Message());
    } catch (const std::exception& e) {
        ShowErrorMessage(UserErrorText(e));
    }
    return false;
}

}  // namespace

// ---- value editor ----

TExternalPropEditorLogic::TExternalPropEditorLogic(TCatalogSpace& space, om::Object& prop) : space_(space), prop_(prop) {
    // The definition decides everything that follows: the unit list, the enumeration items and, by
    // its propType, the page shown.
    definition_ = LinkOf(&prop, u"externalPropDef");
    dispatcher_ = ClassifierDispatcherOf(space.System());
    definitionUnit_ = LinkOf(definition_, u"measurementUnit");
    name_ = TextOf(definition_, u"name");
    if (definitionUnit_)
        for (om::Object* unit : space.EvaluateList(QStringLiteral("externalPropDef.measurementUnit.partOf.unitsOrdered"), &prop)) {
            // unitObjects_ and units_ grow together, so an index chosen among the designations is
            // also the index of the unit object. enumObjects_ and enumItems_ below are paired in
            // the same way.
            unitObjects_.push_back(unit);
            units_ << TextOf(unit, u"designation");
        }
    if (definition_)
        for (om::Object* item : space.EvaluateList(QStringLiteral("externalEnum->orderby(value)"), definition_)) {
            enumObjects_.push_back(item);
            enumItems_ << TextOf(item, u"value");
        }
    const QString display = TextOf(&prop, u"display");
    switch (IntOf(definition_, u"propType")) {
    case 1:
        page_ = pgEnum;
        // A shown value that is not among the items gives -1, which Confirm treats as no item
        // chosen.
        enumIndex_ = int(enumItems_.indexOf(display));
        break;
    case 0:
        page_ = pgNumber;
        // numberOriginal is kept in the definition's unit. Show therefore preselects that unit,
        // and Confirm converts back to it.
        numberText_ = FormatFloatValue(prop.get(u"numberOriginal").toDouble());
        break;
    default:
        page_ = pgText;
        text_ = display;
        break;
    }
}

// Answers null for -1 and for an index past the end, so the callers can pass a list's "nothing
// selected" index straight in.
om::Object* TExternalPropEditorLogic::UnitAt(int index) const {
    return index >= 0 && size_t(index) < unitObjects_.size() ? unitObjects_[size_t(index)] : nullptr;
}

void TExternalPropEditorLogic::Show() {
    if (!definitionUnit_) return;
    const auto it = std::find(unitObjects_.begin(), unitObjects_.end(), definitionUnit_);
    // A definition unit that is not in the list gives index -1 and no remembered unit.
    unitIndex_ = it == unitObjects_.end() ? -1 : int(it - unitObjects_.begin());
    rememberedUnit_ = UnitAt(unitIndex_);
}

void TExternalPropEditorLogic::ChooseUnit(int index) {
    om::Object* chosen = UnitAt(index);
    if (!chosen) return;
    // The number is converted from the unit remembered last, not from the definition's: 2 in
    // metres becomes 2000 when millimetres are chosen. The remembered unit must then move on to
    // the chosen one, or the next switch would convert from the wrong unit. The conversion starts
    // from the text shown, so any rounding of the formatting carries over.
    numberText_ = FormatFloatValue(ClassifierConvertUnit(rememberedUnit_, chosen, ParseFloat(numberText_)));
    unitIndex_ = index;
    rememberedUnit_ = chosen;
}

void TExternalPropEditorLogic::EditNumber(const QString& text) {
    numberText_ = text;
    Validate(text);
}

void TExternalPropEditorLogic::EditText(const QString& text) {
    text_ = text;
    Validate(text);
}

void TExternalPropEditorLogic::Validate(const QString& text) {
    // Only definitions with bit 2 in their options are checked: options 3 has the bit, options 4
    // does not. Without it the OK state stays as it was.
    if (!(IntOf(definition_, u"options") & 2)) return;
    // Counts as valid when there is no dispatcher to ask.
    bool valid = true;
    QString constraints;
    if (om::Object* d = dispatcher_) {
        valid = ModelServicesOf(*d).Classifier().ValidateValue(*d, QString(), TextOf(&prop_, u"extKey"), text,
                                                                constraints);
    }
    okEnabled_ = valid;
    errorVisible_ = !valid;
    // The text is kept for ShowError and emptied as soon as the input is valid, so no old message
    // remains.
    constraints_ = valid ? QString() : constraints;
}

void TExternalPropEditorLogic::ShowError() const { ShowErrorMessage(constraints_); }

// Writes only the member that belongs to the current page, and answers false without closing the
// matter when OK is disabled or the save fails.
bool TExternalPropEditorLogic::Confirm() {
    if (!okEnabled_) return false;
    const bool saved = ClassifierSavedEdit(space_, QStringLiteral("ExternalProp"), [&] {
        switch (page_) {
        case pgEnum: {
            om::Object* item = enumIndex_ >= 0 && size_t(enumIndex_) < enumObjects_.size() ? enumObjects_[size_t(enumIndex_)] : nullptr;
            prop_.set(u"enumValue", item);
            // The item's text is stored beside the link to it; with no item chosen the link
            // becomes null and the text empty.
            prop_.set(u"value", item ? TextOf(item, u"value") : QString());
            break;
        }
        case pgNumber: {
            double value = ParseFloat(numberText_);
            om::Object* chosen = UnitAt(unitIndex_);
            // Brings the number back to the definition's unit before it is stored: 1500 shown in
            // millimetres for a definition in metres is saved as 1.5.
            if (definitionUnit_ && chosen && chosen != definitionUnit_) value = ClassifierConvertUnit(chosen, definitionUnit_, value);
            prop_.set(u"numberOriginal", value);
            break;
        }
        case pgText: prop_.set(u"value", text_); break;
        }
    });
    if (!saved) return false;
    // Runs after the save because the new value can change the leaf's extClassID, which is
    // compared with the linked object here. Its answer does not affect the result, as the value
    // itself is already stored.
    DropMismatchedPrototype(space_, LinkOf(&prop_, u"classificationLeaf"));
    return true;
}

// Removes a leaf's link when the linked object is of the other kind: a Material under a leaf whose
// extClassID is SORTAMENTEX loses its link, and the user is told. Linked objects of neither class
// are left alone. Answers true only when a link was really removed.
bool DropMismatchedPrototype(TCatalogSpace& space, om::Object* leaf) {
    om::Object* prototype = LinkOf(leaf, u"protoType");
    if (!prototype) return false;
    const QString classId = TextOf(leaf, u"extClassID");
    const bool wrong = (prototype->isA(u"Material") && classId != u"MATERIAL") ||
                       (prototype->isA(u"SortamentEx") && classId != u"SORTAMENTEX");
    if (!wrong) return false;
    // The cast gives the null an object pointer type, so that set() receives an empty link.
    if (!ClassifierSavedEdit(space, QStringLiteral("ExternalProp"), [&] { leaf->set(u"protoType", static_cast<om::Object*>(nullptr)); }))
        return false;
    ShowWarningMessage(Tr(rsClassifierTypeChanged));
    return true;
}

// ---- properties frame ----

TLegacyPropertiesLogic::TLegacyPropertiesLogic(TCatalogSpace& space, QObject* parent) : QObject(parent), space_(space) {}

void TLegacyPropertiesLogic::BindActions(const QList<QAction*>& actions) {
    // Actions bound earlier are disconnected first; otherwise binding the same action again would
    // run its handler twice.
    for (QAction* a : actions_)
        if (a) a->disconnect(this);
    actions_ = actions;
    if (QAction* a = Action(0)) BindAction(a, this, [this] { Refresh(); });
    if (QAction* a = Action(1)) BindAction(a, this, [this] { ShowSource(); });
    if (QAction* a = Action(2)) BindAction(a, this, [this] { ChangeValue(current_); });
    // Grouping does not alter the rows, so a signal to redraw is enough and nothing is read again.
    if (QAction* a = Action(3)) BindAction(a, this, [this] { emit Changed(); });
    if (QAction* a = Action(4)) BindAction(a, this, [this] { ShowLinked(); });
    UpdateActions();
}

// Without the action inherited properties are shown, whereas grouping below is off without its
// action.
bool TLegacyPropertiesLogic::ViewInherited() const { return !Action(0) || Action(0)->isChecked(); }
bool TLegacyPropertiesLogic::Grouped() const { return Action(3) && Action(3)->isChecked(); }

void TLegacyPropertiesLogic::SetLeaf(om::Object* leaf) {
    leaf_ = leaf;
    // The selection belongs to the previous leaf and must not survive into the new one.
    current_ = nullptr;
    Refresh();
}

void TLegacyPropertiesLogic::SetEditAllowed(bool allowed) {
    editAllowed_ = allowed;
    UpdateActions();
}

void TLegacyPropertiesLogic::Refresh() {
    rows_.clear();
    // For a missing or deleted leaf the rows stay empty, but the actions are still updated and the
    // signal is still sent.
    if (leaf_ && !leaf_->isDeleted()) {
        const bool inherited = ViewInherited();
        for (om::Object* prop : space_.EvaluateList(QStringLiteral("externalProp->orderby(externalPropDef.name)"), leaf_)) {
            if (!prop) continue;
            TRow row;
            row.Prop = prop;
            row.Inherited = LinkOf(prop, u"inhFrom") != nullptr;
            if (row.Inherited && !inherited) continue;
            om::Object* definition = LinkOf(prop, u"externalPropDef");
            row.Name = TextOf(definition, u"name");
            row.Value = TextOf(prop, u"display");
            row.Unit = TextOf(definition, u"MUnitDesignation");
            row.Category = TextOf(LinkOf(definition, u"category"), u"name");
            rows_.push_back(row);
        }
    }
    // A selected property can vanish from the rows, for example an inherited one when the
    // inherited view is switched off. It is then deselected, so that the actions do not work on
    // something the user cannot see.
    if (current_ && std::none_of(rows_.begin(), rows_.end(), [&](const TRow& r) { return r.Prop == current_; }))
        current_ = nullptr;
    UpdateActions();
    emit Changed();
}

void TLegacyPropertiesLogic::SetCurrent(om::Object* prop) {
    current_ = prop;
    UpdateActions();
}

void TLegacyPropertiesLogic::UpdateActions() {
    if (QAction* a = Action(0)) a->setEnabled(leaf_ != nullptr);
    // The source of an inherited value shows in the property values' window (disabled without them).
    if (QAction* a = Action(1)) a->setEnabled(current_ && LinkOf(current_, u"inhFrom") && PropertyPanels(space_));
    if (QAction* a = Action(2)) a->setEnabled(current_ && editAllowed_);
    if (QAction* a = Action(3)) a->setEnabled(leaf_ != nullptr);
    // Needs both a live linked object and a handler to show it with.
    if (QAction* a = Action(4)) a->setEnabled(Linked() != nullptr && bool(OnShowObject));
}

void TLegacyPropertiesLogic::ChangeValue(om::Object* prop) {
    if (!prop || !editAllowed_) return;
    if (IntOf(LinkOf(prop, u"externalPropDef"), u"propType") == 3) {
        // Type 3 has no editor and switches in place: "0" becomes "1", and anything else, an empty
        // text included, becomes "0".
        const QString next = TextOf(prop, u"value") == u"0" ? QStringLiteral("1") : QStringLiteral("0");
        if (!ClassifierSavedEdit(space_, QStringLiteral("ExternalProp"), [&] { prop->set(u"value", next); })) return;
    } else {
        EditExternalProp(space_, *prop);
    }
    try {
        ClassifierInvalidateTree(space_.System());
    } catch (const std::exception&) {
        // unsaved changes elsewhere keep the classifier as it is read now
    }
    // The rows are rebuilt before the callback, so the owner already finds the new value in them.
    Refresh();
    if (OnValueChanged) OnValueChanged(prop);
}

void TLegacyPropertiesLogic::DoubleClick(om::Object* prop) {
    // A disabled change action blocks the double click too; where no such action is bound,
    // ChangeValue's own check of editAllowed_ decides.
    if (Action(2) && !Action(2)->isEnabled()) return;
    ChangeValue(prop);
}

void TLegacyPropertiesLogic::ShowSource() {
    om::Object* source = LinkOf(current_, u"inhFrom");
    if (IPropertyPanelProvider* values = PropertyPanels(space_); source && values) values->ShowSource(*source);
}

om::Object* TLegacyPropertiesLogic::Linked() const {
    om::Object* linked = LinkOf(leaf_, u"protoType");
    // A deleted object counts as no link, so callers such as LinkKind and DeleteLinkEnabled need
    // not test for it.
    return linked && !linked->isDeleted() ? linked : nullptr;
}

TLegacyPropertiesLogic::TLinkKind TLegacyPropertiesLogic::LinkKind() const {
    om::Object* linked = Linked();
    if (!linked) return lkNone;
    if (linked->isA(u"Material")) return lkMaterial;
    if (linked->isA(u"SortamentEx")) return lkSortamentEx;
    return lkNone;
}

QStringList TLegacyPropertiesLogic::MaterialPath() const {
    QStringList path;
    om::Object* material = LinkKind() == lkMaterial ? Linked() : nullptr;
    if (!material) return path;
    // Climbs from the material to the top group and prepends each name: a material M in group B
    // inside group A gives A, B, M. The limit of 256 ends the walk should the groups form a loop.
    for (om::Object* group = LinkOf(material, u"partOf"); group && path.size() < 256; group = LinkOf(group, u"partOf"))
        path.prepend(TextOf(group, u"displayValue"));
    path << TextOf(material, u"nameAndDocument");
    return path;
}

void TLegacyPropertiesLogic::ShowLinked() {
    if (om::Object* linked = Linked(); linked && OnShowObject) OnShowObject(TextOf(linked, u"simpleLocation"));
}

// ---- leaf window ----

TClassLeafEditorLogic::TClassLeafEditorLogic(TCatalogSpace& space, om::Object& leaf, int mode, QObject* parent)
    : QObject(parent), space_(space), leaf_(leaf), mode_(mode), properties_(space, this) {
    // Mode 2 is view only; the registration at the end passes it when no update is wanted, and 1
    // otherwise.
    properties_.SetEditAllowed(mode != 2);
    properties_.SetLeaf(&leaf);
    properties_.OnValueChanged = [this](om::Object*) { emit Changed(); };
}

QString TClassLeafEditorLogic::Caption() const { return GetModeCaption(mode_); }
QString TClassLeafEditorLogic::Code() const { return TextOf(&leaf_, u"code"); }
QString TClassLeafEditorLogic::LinkedText() const { return TextOf(properties_.Linked(), u"displayValue"); }

// Only leaves of these two external classes can be linked, since a link to another kind would not
// fit the check in DropMismatchedPrototype.
bool TClassLeafEditorLogic::SelectEnabled() const {
    const QString classId = TextOf(&leaf_, u"extClassID");
    return mode_ != 2 && (classId.compare(u"MATERIAL", Qt::CaseInsensitive) == 0 ||
                          classId.compare(u"SORTAMENTEX", Qt::CaseInsensitive) == 0);
}

bool TClassLeafEditorLogic::DeleteLinkEnabled() const { return mode_ != 2 && properties_.Linked() != nullptr; }

void TClassLeafEditorLogic::Select() {
    if (!SelectEnabled()) return;
    // The prototype picker answers the leaf's prototype as it was when the user leaves it: nothing changes then.
    om::Object* chosen = ExecuteLegacySelectPrototype(space_, leaf_);
    if (chosen) Choose(chosen);
}

void TClassLeafEditorLogic::Choose(om::Object* chosen) {
    if (!chosen || chosen == properties_.Linked()) return;
    om::Object* other = LinkOf(chosen, u"activeClassificationLeaf");
    // An object already linked from another leaf changes hands only after a yes. The other leaf
    // lets go first, so the object is not the prototype of both; a no leaves both leaves as they
    // were.
    if (other && other != &leaf_) {
        QString question = Tr(rsClassifierRelink);
        question.replace(QStringLiteral("%s"), TextOf(other, u"displayValue"));
        if (!AskYesNo(question)) return;
        other->set(u"protoType", static_cast<om::Object*>(nullptr));
    }
    leaf_.set(u"protoType", chosen);
    if (syncCode_) Synchronize(true);
    properties_.Refresh();
    emit Changed();
}

// Copies the leaf's code to the linked object. Choose passes ask as true, Close as false, and then
// neither the warning nor the question appears.
void TClassLeafEditorLogic::Synchronize(bool ask) {
    om::Object* linked = properties_.Linked();
    if (!linked) return;
    const QString code = Code();
    if (code.isEmpty()) {
        if (ask) ShowWarningMessage(Tr(rsClassifierNoCode));
        return;  // the linked object keeps its code
    }
    const QString current = TextOf(linked, u"persistentCode");
    // The question comes only when a different code would be lost: an object without a code, or
    // with the same one, is written without asking.
    if (ask && !current.isEmpty() && current != code && !AskYesNo(Tr(rsClassifierReplaceCode))) return;
    linked->set(u"code", code);
    if (linked->isA(u"Material")) linked->set(u"ability", qint32(1));
}

void TClassLeafEditorLogic::DeleteLink() {
    if (!DeleteLinkEnabled()) return;
    // Only the link goes; the object that was linked keeps the code it received.
    leaf_.set(u"protoType", static_cast<om::Object*>(nullptr));
    properties_.Refresh();
    emit Changed();
}

void TClassLeafEditorLogic::Close() {
    if (syncCode_ && mode_ != 2 && properties_.Linked() && !Code().isEmpty()) Synchronize(false);
}

// ---- group window ----

TClassNodeEditorLogic::TClassNodeEditorLogic(TCatalogSpace& space, om::Object& node, int mode)
    : space_(space), node_(node), mode_(static_cast<TBusinessClassesRoot&>(node).tag == 999 ? 0 : mode) {
    name_ = TextOf(&node, u"name");
    // A node without a parent counts as a root, and Confirm then writes an empty parent for it.
    root_ = LinkOf(&node, u"partOfG") == nullptr;
    // Only in mode 0 is the classifier asked whether such a node may be created; in the other
    // modes rootEnabled_ keeps its initial value.
    if (mode_ == 0)
        if (om::Object* dispatcher = ClassifierDispatcherOf(space.System()))
            rootEnabled_ = ModelServicesOf(*dispatcher).Classifier().CanCreateObject(
                *dispatcher, QStringLiteral("ClassificationNode"), QString());
}

QString TClassNodeEditorLogic::Caption() const { return GetModeCaption(mode_); }

bool TClassNodeEditorLogic::OkEnabled() const {
    // Spaces at the ends do not count, so a name of blanks has length 0 and keeps OK disabled.
    // Confirm stores the same trimmed text that is measured here.
    const qsizetype length = name_.trimmed().size();
    return mode_ != 2 && length >= 1 && length <= 255;
}

QString TClassNodeEditorLogic::CancelCaption() const { return Tr(mode_ == 2 ? rsClassifierExit : rsClassifierCancel); }

bool TClassNodeEditorLogic::Confirm(const std::function<bool()>& saveDescription) {
    if (!OkEnabled()) return false;
    node_.set(u"name", name_.trimmed());
    if (root_) node_.set(u"partOfG", static_cast<om::Object*>(nullptr));
    // The description is saved after the name is set, and its result becomes the answer; without a
    // callback the answer is true.
    return !saveDescription || saveDescription();
}

// ---- filters window ----

TLegacyFiltersLogic::TLegacyFiltersLogic(TCatalogSpace& space) : space_(space) {
    if (om::Object* dispatcher = ClassifierDispatcherOf(space.System()))
        filters_ = space.EvaluateList(QStringLiteral("activeRoutine.filters->orderby(name)"), dispatcher);
}

bool TLegacyFiltersLogic::Enabled(int row) const {
    return row >= 0 && size_t(row) < filters_.size() && filters_[size_t(row)]->get(u"enabled").toBool();
}

void TLegacyFiltersLogic::SetEnabled(int row, bool enabled) {
    // Writes straight to the filter object, so between Start and Apply the change falls inside the
    // undo block.
    if (row >= 0 && size_t(row) < filters_.size()) filters_[size_t(row)]->set(u"enabled", enabled);
}

TLegacyFiltersLogic::~TLegacyFiltersLogic() {
    // The system holds a pointer to this observer, which would dangle if the window went away
    // between Start and the end of the edit.
    if (started_) space_.System().removeObserver(this);
}

void TLegacyFiltersLogic::Start() {
    // Pending changes are saved before the undo block opens, so that a later Cancel takes back
    // only what was done in this window. The observer is added after that, on an emptied changed_.
    space_.UpdateDatabase();
    if (TUndoManager* undo = space_.UndoManager()) undo->Start(QStringLiteral("LegacyFilters"));
    changed_.clear();
    space_.System().addObserver(this);
    started_ = true;
}

bool TLegacyFiltersLogic::Apply() {
    if (!started_) return false;
    started_ = false;
    // The observer goes and the count is taken before the commit, so nothing the commit itself
    // does can count as a change by the user. The block is committed even when nothing changed,
    // but the answer is then false.
    space_.System().removeObserver(this);
    const size_t changed = changed_.size();
    if (TUndoManager* undo = space_.UndoManager()) undo->Commit();
    return changed > 0;
}

void TLegacyFiltersLogic::Cancel() {
    if (!started_) return;
    started_ = false;
    // Removed before the rollback, so that the objects being restored are not reported to this
    // logic.
    space_.System().removeObserver(this);
    if (TUndoManager* undo = space_.UndoManager()) undo->RollBack();
}

// ---- registration ----

void InstallClassifierWindows(TExtensionSet& into) {
    // The leaf window's own result is not used: the answer is simply whether an update was asked
    // for. The node window below passes its result on.
    into.Add<TObjectWindow>(QStringLiteral("ClassificationLeaf"), [](om::Object& leaf, bool update) {
        return RunWithCatalogSpace(leaf, [&](TCatalogSpace& space) {
            ShowClassLeafEditor(space, leaf, update ? 1 : 2);
            return update;
        });
    });
    into.Add<TObjectWindow>(QStringLiteral("ClassificationNode"), [](om::Object& node, bool update) {
        return RunWithCatalogSpace(node, [&](TCatalogSpace& space) { return ShowClassNodeEditor(space, node, update ? 1 : 2); });
    });
}

}  // namespace materials
