// What the main window's "Сервис" and "Вид" menus refresh and filter: the whole catalog read again, the
// category filter and the assignment of categories, the outside classifier's mapped-object filters and the
// applicability mode.
#include "materials/catalog/MainWindowLogic.h"

#include "materials/catalog/core/ProgramClipboard.h"
#include "materials/catalog/favorites/FavoritesWindow.h"
#include "materials/catalog/suppliers/SuppliersWindow.h"
#include "materials/forms/FormManager.h"
#include "materials/model/ModelServices.h"
#include "materials/space/ClassificationEngine.h"

namespace materials {

// ---- refresh and filters ----

void TMainWindowLogic::Refresh(bool quick) {
    TFormManager& forms = GetFormManager();
    forms.PushCursor(Qt::WaitCursor);
    QString remembered;
    // The place is kept as reference text, not as a pointer, because the objects are loaded anew
    // below. With any control other than the typo-size or instance pane active, `remembered` stays
    // empty and nothing is navigated to at the end.
    if ((controlKind_ == ackTypoSizes || controlKind_ == ackSortamentEx) && instances_.GetCurrent())
        remembered = GetCurrentReference(instances_.GetCurrent());
    const bool edit = IsEditMode();
    // A full refresh leaves edit mode for the reload and enters it again at the end if it was on.
    // A quick refresh keeps the mode as it is and does not return to the remembered place.
    if (!quick) SetEditMode(false);
    try {
        // Everything bound to the objects lets go of them before the object space loads them anew.
        selectedPath_.clear();
        SetCurrentObject(nullptr);
        instances_.SetTypoSizeValue(nullptr);
        instances_.SetSortamentMaterial(nullptr);
        typoSizes_.SetSortamentMaterial(nullptr);
        definedSizes_.SetRoot(nullptr);
        substitutes_.SetRoot(nullptr);
        currentMaterial_ = nullptr;
        cutObject_ = nullptr;
        cutTree_ = -1;
        summaryRow_ = nullptr;
        legacyProperties_->SetLeaf(nullptr);
        for (auto& tree : trees_) tree->SetAttached(false);
        for (auto& s : selected_) s = QPersistentModelIndex();
        GetClipBoard().Detach(&space_.System());
        // The two notifications bracket the reload, false before it and true after it, just as the
        // clipboard is detached and attached around it. Anything added here that holds objects has
        // to let go before this point.
        forms.NotifyReload(false);
        // The reload itself is the callback's work. When none is set, the rest of the sequence
        // still runs over the objects already present.
        if (OnReloadObjectSpace) OnReloadObjectSpace();
        GetClipBoard().Attach(&space_.System());
        forms.NotifyReload(true);
        for (auto& tree : trees_) tree->SetAttached(true);
        // The filter setting is an attribute of a configuration object in the same space, so it is
        // evaluated again once the reload is over.
        UpdateCategoryFilterState();
    } catch (...) {
        // The failing path attaches the trees as well, so they do not stay detached, and pops the
        // cursor to balance the push at the top before the caller gets the exception.
        for (auto& tree : trees_) tree->SetAttached(true);
        forms.PopCursor();
        throw;
    }
    UpdatePanelsForTab();
    if (!quick) {
        SetEditMode(edit);
        if (!remembered.isEmpty()) Navigate(this, remembered);
    }
    forms.PopCursor();
    UpdateActionStates();
}

// In the instance pane a current instance is enough. Elsewhere a tree must be active, and the
// opener is asked again about the subject of its selected node.
bool TMainWindowLogic::CanAssignCategories() {
    if (!HasOpener(space_, extid::CategoriesAssign)) return false;
    if (controlKind_ == ackSortamentEx) return instances_.GetCurrent() != nullptr;
    if (!treeActive_) return false;
    om::Object* subject = GetNodeSubject(activeTab_, selected_[size_t(activeTab_)]);
    return subject && HasOpener(space_, extid::CategoriesAssign, subject);
}

// Handles several instances through `Objects`, whereas a tree node is passed as the single `Start`
// object. It checks its own preconditions and so does not depend on CanAssignCategories having
// been called.
void TMainWindowLogic::AssignCategoriesToInstances() {
    if (!HasOpener(space_, extid::CategoriesAssign) || !instances_.GetCurrent()) return;
    TOpenRequest request(space_);
    request.Objects = instances_.Selected();
    // With no rows selected, the current instance alone is taken, so the request holds at least
    // one object.
    if (request.Objects.empty()) request.Objects.push_back(instances_.GetCurrent());
    request.Editable = IsEditMode();
    OpenRegistered(extid::CategoriesAssign, request);
    if (OnRepaintTree) OnRepaintTree();
    UpdateActionStates();
}

void TMainWindowLogic::AssignCategories() {
    if (!CanAssignCategories()) return;
    if (controlKind_ == ackSortamentEx) {
        AssignCategoriesToInstances();
        return;
    }
    const QModelIndex node = selected_[size_t(activeTab_)];
    om::Object* object = Tree(activeTab_).ObjectAt(node);
    // A sortament-material pair stands for its material.
    if (IsKindOf(object, u"SortamentMaterial")) object = LinkOf(object, u"material");
    // This also catches a pair without a material, which the replacement above turns into null.
    if (!object) return;
    TOpenRequest request(space_);
    request.Start = object;
    request.Editable = IsEditMode();
    OpenRegistered(extid::CategoriesAssign, request);
    if (OnRepaintTree) OnRepaintTree();
    UpdateActionStates();
}

// Gives an empty text when the classifier's leaf has no linked object.
QString TMainWindowLogic::LegacyPrototypeText() const {
    om::Object* linked = legacyProperties_->Linked();
    return linked ? linked->get(u"displayValue").toString() : QString();
}

// The two actions exclude each other, but both may be off. Checking ActionWithPrototype unchecks
// its counterpart and stores true for legacyConnectedChecked and false for
// legacyNotConnectedChecked; unchecking it stores only its own false.
void TMainWindowLogic::ShowLegacyConnected(bool connected) {
    QAction* own = Action(connected ? QStringLiteral("ActionWithPrototype") : QStringLiteral("ActionWithoutPrototype"));
    QAction* other = Action(connected ? QStringLiteral("ActionWithoutPrototype") : QStringLiteral("ActionWithPrototype"));
    const bool checked = own->isChecked();
    if (checked) other->setChecked(false);
    for (om::Object* config : space_.EvaluateList(QStringLiteral("UserConfig.allInstances->select(isCurrent)"), nullptr))
        try {
            config->set(connected ? u"legacyConnectedChecked" : u"legacyNotConnectedChecked", checked);
            if (checked) config->set(connected ? u"legacyNotConnectedChecked" : u"legacyConnectedChecked", false);
        } catch (const std::exception&) {
            // a configuration that does not keep the setting shows every object
        }
    // Attaching follows the writing of the settings, so the tree is rebuilt with them in place.
    // The stored index and the shown leaf belong to the former nodes and are dropped.
    Tree(mtLegacy).SetAttached(false);
    Tree(mtLegacy).SetAttached(true);
    selected_[size_t(mtLegacy)] = QPersistentModelIndex();
    legacyProperties_->SetLeaf(nullptr);
    UpdateActionStates();
}

void TMainWindowLogic::ApplyLegacyFilters() {
    if (!ExecuteLegacyFilters(space_)) return;
    const om::ClassInfo* cls = space_.System().typeSystem().classInfo(u"ClassificationDispatcher");
    // When the type system does not know the class, the loop runs over an empty list and only the
    // tree is renewed.
    for (om::Object* dispatcher : cls ? space_.System().allInstances(*cls) : std::vector<om::Object*>()) {
        ModelServicesOf(*dispatcher).Classifier().ApplyFilters(*dispatcher);
        // An engine's tree is invalidated before the view is attached again, so that the view does
        // not read the former nodes. A dispatcher without an engine needs only its filters
        // applied.
        if (TClassificationEngine* engine = TClassificationEngine::EngineOf(*dispatcher)) engine->InvalidateClassifierTree();
    }
    // The classifier's root nodes are read again.
    Tree(mtLegacy).SetAttached(false);
    Tree(mtLegacy).SetAttached(true);
    selected_[size_t(mtLegacy)] = QPersistentModelIndex();
    legacyProperties_->SetLeaf(nullptr);
    UpdateActionStates();
}

void TMainWindowLogic::UpdateCategoryFilterState() {
    // The filter counts as disabled unless a Boolean says otherwise, so a missing current
    // configuration or a value of another type also leaves it off.
    bool filterDisabled = true;
    try {
        const om::ocl::Value v = space_.Evaluate(
            QStringLiteral("UserConfig.allInstances->select(isCurrent)->first.filterDisabled"), nullptr);
        if (v.isBoolean()) filterDisabled = v.toBool();
    } catch (const std::exception&) {
        filterDisabled = true;  // a configuration that cannot be read filters nothing
    }
    ApplyCategoryFilterState(filterDisabled);
}

void TMainWindowLogic::ApplyCategoryFilterState(bool filterDisabled) {
    // The flag is inverted: filterDisabled false makes CategoryFilter true, which shows the
    // filter's status panel.
    panels_.CategoryFilter = !filterDisabled;
    if (OnPanelsChanged) OnPanelsChanged();
    const QString expression = MaterialChildExpression(filterDisabled);
    // Materials appear in both trees, so both take the same child expression; changing one alone
    // would make them filter differently.
    Tree(mtMaterial).SetPartExpression(QStringLiteral("Material"), 0, expression);
    Tree(mtGost).SetPartExpression(QStringLiteral("Material"), 0, expression);
}

void TMainWindowLogic::ApplyAbilityMode(bool on) {
    for (om::Object* config : space_.EvaluateList(QStringLiteral("UserConfig.allInstances->select(isCurrent)"), nullptr))
        try {
            // The mode is stored before the trees are rebuilt below, so they are built with it
            // already in place.
            config->set(u"abilityChecked", on);
        } catch (const std::exception&) {
            // A configuration that does not keep the setting leaves the trees as they are.
        }
    // Every catalog tree is built again from its roots.
    for (int tab : {mtMaterial, mtSortament, mtProcessing, mtShape, mtGost}) {
        Tree(tab).SetAttached(false);
        Tree(tab).SetAttached(true);
        selected_[size_t(tab)] = QPersistentModelIndex();
    }
    // The active tree has just lost its selection, so the current object is cleared with it. The
    // classifier's tree is not rebuilt here, and its selection stays.
    if (activeTab_ != mtLegacy) ShowCurrentObject(QModelIndex());
    typoSizes_.Refresh();
    UpdateActionStates();
}

}  // namespace materials
